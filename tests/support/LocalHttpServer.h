#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the network code: it
// answers GET requests from a table of paths on a thread of its own, so a
// test may fetch from any thread. An unknown path gets a 404 HTML page; a
// path marked silent is accepted and never answered. A response may also go
// without its length, break off after part of its body (a dropped connection),
// or answer a "Range: bytes=N-" request with the rest of its body.
#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <cstddef>
#include <string>
#include <vector>

namespace testenv {

class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool silent = false;
        bool omitLength = false;
        // The next `dropTimes` answers announce the whole body but close after
        // `dropAfter` bytes of it.
        std::size_t dropAfter = 0;
        int dropTimes = 0;
        bool ranges = false;
    };

    LocalHttpServer() {
        std::mutex ready;
        std::unique_lock<std::mutex> hold(ready);
        std::condition_variable started;
        bool up = false;
        thread_.reset(QThread::create([this, &ready, &started, &up] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            QEventLoop loop;
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
                while (QTcpSocket* socket = server.nextPendingConnection()) serve(socket);
            });
            {
                std::lock_guard<std::mutex> lock(ready);
                port_ = server.serverPort();
                loop_ = &loop;
                up = true;
            }
            started.notify_all();
            loop.exec();
        }));
        thread_->start();
        started.wait(hold, [&] { return up; });
    }

    ~LocalHttpServer() {
        QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
        thread_->wait();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void set(const std::string& path, Response response) {
        std::lock_guard<std::mutex> lock(mutex_);
        table_[path] = std::move(response);
    }
    void set(const std::string& path, const std::string& body) { set(path, Response{200, body, {}, false}); }

    // "http://127.0.0.1:<port>"
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The request targets (path and query) in the order they came.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const std::string target = line.size() >= 2 ? line[1].toStdString() : std::string();
            const std::string path = target.substr(0, target.find('?'));
            Response response{404, "<html><body><h1>404 Not Found</h1></body></html>", {}, false};
            bool drop = false;
            std::size_t from = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(target);
                if (auto it = table_.find(path); it != table_.end()) {
                    response = it->second;
                    if (it->second.dropTimes > 0) {
                        --it->second.dropTimes;
                        drop = true;
                    }
                }
            }
            const QByteArray headers = buffer->left(end).toLower();
            buffer->clear();
            if (response.silent) return;
            const qsizetype range = headers.indexOf("\r\nrange: bytes=");
            std::string status = std::to_string(response.status) + " X";
            std::string extra;
            if (response.ranges && range >= 0) {
                from = headers.mid(range + 15).split('-').front().toULongLong();
                if (from > response.body.size()) from = response.body.size();
                status = "206 Partial Content";
                extra = "Content-Range: bytes " + std::to_string(from) + "-" +
                        std::to_string(response.body.size() - 1) + "/" + std::to_string(response.body.size()) + "\r\n";
            }
            const std::string body = response.body.substr(from);
            std::string head = "HTTP/1.1 " + status + "\r\n" + extra;
            if (!response.omitLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            head += "Connection: close\r\n";
            for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
            head += "\r\n";
            socket->write(QByteArray::fromStdString(head + (drop ? body.substr(0, response.dropAfter) : body)));
            socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QThread> thread_;
    QEventLoop* loop_ = nullptr;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Response> table_;
    std::vector<std::string> requests_;
};

}  // namespace testenv
