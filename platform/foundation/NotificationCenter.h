#pragma once
// In-process notifications by name, delivered synchronously on the posting
// thread to every observer registered for that name, either from any sender
// (object == nullptr at registration) or from one object. Handlers run outside
// the centre's lock: one may add or remove observers (itself included) or post
// again. An observer removed before its turn in a post is not called.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    Token addObserver(const std::string& name, const void* object, Handler handler);
    void removeObserver(Token token);
    void post(const Notification& n);
    void post(const std::string& name, const void* object) { post(Notification{name, object, {}}); }

private:
    struct Entry {
        Token token;
        std::string name;
        const void* object;
        std::shared_ptr<const Handler> handler;
    };
    // The entry for `token`, or entries_.end(). Caller holds mutex_.
    std::vector<Entry>::iterator findEntry(Token token);
    std::recursive_mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

}  // namespace platform
