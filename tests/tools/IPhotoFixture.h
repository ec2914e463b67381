/*
 * Builds a small iPhoto library on disk for the cleaner tests to scan and clean, and records what
 * a job reports. The Library constructor lays down the folders, Info.plist, the database tables
 * and the Library.apdb link; each add() then writes one photo's database rows and its two image
 * files and remembers the photo. writeAlbumData() lists only the photos remembered so far, so it
 * must be called after the last add(). value() reads the database back after a run, and
 * RecordingServices stands in for the job's services and collects every progress message.
 */
#pragma once
// A tiny iPhoto library made by the test in its own home: AlbumData.xml,
// Info.plist, Database/Library.apdb linked to a small database with the
// tables the cleaner reads, and each photo's original and edited image as
// real image files drawn here.
#include <QColor>
#include <QImage>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "IPhotoJob.h"
#include "IPhotoLibrary.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace iphototest {

namespace fs = std::filesystem;

// The key drives every derived identifier: key 3 gives GUID "version-3", original UUID
// "original-3" and master id 503.
struct Photo {
    int key = 0;
    std::vector<int> adjustments = {};
    int rotation = 0;
    // The master's original version's rotation (the thumbnail is turned
    // when both agree).
    int originalRotation = 0;
    std::string caption = "Photo";
    // When false, AlbumData.xml gets no ImagePath entry for this photo.
    bool withImagePath = true;
    // When false, no RKMaster row is written, so the master id in RKVersion points at no master.
    bool withMasterRow = true;
    // Original and edited image sizes in pixels.
    int width = 40, height = 30;
    // The original's left half red and right half green (else all red).
    bool twoTone = false;
    std::string guid() const { return "version-" + std::to_string(key); }
    std::string originalUuid() const { return "original-" + std::to_string(key); }
    int masterId() const { return 500 + key; }
};

// Only &, < and > are escaped; quotes pass through unchanged, since the text only goes into
// element content.
inline std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

class Library {
public:
    // An empty version writes an Info.plist with an empty dict, so there is no version string to
    // read.
    explicit Library(std::string name = "iPhoto Library", std::string version = "9.6.1")
        : location_((testenv::home() / "Pictures").string() + "/"), name_(std::move(name)) {
        fs::create_directories(folder() / "Database" / "apdb");
        if (!version.empty()) writeInfo(version);
        else testenv::writeFile(folder() / "Info.plist", plist("<dict></dict>"));
        testenv::Database db(databaseFile());
        // Each tested photo gets rows in RKVersion and, optionally, RKMaster and
        // RKImageAdjustment; RKImageAdjustment's modelId is left for SQLite to number.
        db.exec("CREATE TABLE RKImageAdjustment (modelId INTEGER PRIMARY KEY, versionUuid TEXT, adjIndex INTEGER);"
                "CREATE TABLE RKVersion (modelId INTEGER PRIMARY KEY, uuid TEXT, rotation INTEGER, masterId INTEGER,"
                " editState INTEGER, masterHeight INTEGER, masterWidth INTEGER, processedHeight INTEGER,"
                " processedWidth INTEGER);"
                "CREATE TABLE RKMaster (modelId INTEGER PRIMARY KEY, originalVersionUuid TEXT);");
        ::symlink("apdb/Library.apdb", (folder() / "Database" / "Library.apdb").c_str());
    }

    ostrelle::IPhotoLibrary library() const { return {location_, name_}; }
    // location_ already ends in "/", so plain concatenation gives Pictures/<name>.
    fs::path folder() const { return fs::path(location_ + name_); }
    fs::path databaseFile() const { return folder() / "Database" / "apdb" / "Library.apdb"; }
    fs::path originalOf(int key) const { return folder() / "Masters" / (std::to_string(key) + ".png"); }
    fs::path editedOf(int key) const { return folder() / "Previews" / (std::to_string(key) + ".png"); }

    void writeInfo(const std::string& version) {
        testenv::writeFile(folder() / "Info.plist",
                           plist("<dict><key>CFBundleShortVersionString</key><string>" + version +
                                 "</string></dict>"));
    }

    void add(const Photo& photo) {
        photos_.push_back(photo);
        testenv::Database db(databaseFile());
        for (int adj : photo.adjustments)
            db.exec("INSERT INTO RKImageAdjustment (versionUuid, adjIndex) VALUES ('" + photo.guid() + "', " +
                    std::to_string(adj) + ");");
        // The order follows the columns masterHeight, masterWidth, processedHeight,
        // processedWidth, height first: the default 40x30 photo gives "30, 40, 30, 40".
        const std::string dims = std::to_string(photo.height) + ", " + std::to_string(photo.width) + ", " +
                                 std::to_string(photo.height) + ", " + std::to_string(photo.width);
        // The edited version's row: modelId is the key itself, and editState is 1.
        db.exec("INSERT INTO RKVersion VALUES (" + std::to_string(photo.key) + ", '" + photo.guid() + "', " +
                std::to_string(photo.rotation) + ", " + std::to_string(photo.masterId()) + ", 1, " + dims + ");");
        // The original version's row uses modelId key + 10000 so that it does not clash with an
        // edited row; key 3 gives 10003. Both rows share one master id.
        db.exec("INSERT INTO RKVersion VALUES (" + std::to_string(photo.key + 10000) + ", '" +
                photo.originalUuid() + "', " + std::to_string(photo.originalRotation) + ", " +
                std::to_string(photo.masterId()) + ", 1, " + dims + ");");
        if (photo.withMasterRow)
            db.exec("INSERT INTO RKMaster VALUES (" + std::to_string(photo.masterId()) + ", '" +
                    photo.originalUuid() + "');");
        writeImage(originalOf(photo.key), photo.width, photo.height, Qt::red, photo.twoTone);
        // The edited image is 4 pixels narrower and 2 shorter than the original and blue: 36x28
        // for the defaults. This lets a test tell the two files apart.
        writeImage(editedOf(photo.key), photo.width - 4, photo.height - 2, Qt::blue);
    }

    static void writeImage(const fs::path& file, int width, int height, QColor colour, bool twoTone = false) {
        fs::create_directories(file.parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        // When twoTone is false, x starts at width and the loop does nothing. For width 40 it
        // recolours columns 20 to 39.
        for (int x = twoTone ? width / 2 : width; x < width; ++x)
            for (int y = 0; y < height; ++y) image.setPixelColor(x, y, Qt::green);
        image.save(QString::fromStdString(file.string()), "PNG");
    }

    // AlbumData.xml with one event holding every photo added, plus one
    // album that is not an event. `pathFolder` stands for where iPhoto
    // last saw the library.
    void writeAlbumData(std::optional<std::string> pathFolder = std::nullopt) const {
        // Paths in the XML are built from this base, so a different pathFolder makes them point
        // away from the library's real folder.
        const std::string base = pathFolder.value_or(folder().string());
        std::string keys, master;
        for (const Photo& p : photos_) {
            const std::string k = std::to_string(p.key);
            keys += "<string>" + k + "</string>";
            master += "<key>" + k + "</key><dict><key>Caption</key><string>" + xmlEscaped(p.caption) +
                      "</string><key>GUID</key><string>" + p.guid() + "</string>";
            if (p.withImagePath)
                master += "<key>ImagePath</key><string>" + xmlEscaped(base) + "/Previews/" + k + ".png</string>";
            master += "<key>OriginalPath</key><string>" + xmlEscaped(base) + "/Masters/" + k + ".png</string></dict>";
        }
        // Both albums list every key: one is a "Special" album named Last Import, the other the
        // "Event" named Summer.
        testenv::writeFile(
            folder() / "AlbumData.xml",
            plist("<dict><key>List of Albums</key><array>"
                  "<dict><key>AlbumName</key><string>Last Import</string><key>Album Type</key><string>Special"
                  "</string><key>KeyList</key><array>" + keys + "</array><key>PhotoCount</key><integer>" +
                  std::to_string(photos_.size()) + "</integer></dict>"
                  "<dict><key>AlbumName</key><string>Summer</string><key>Album Type</key><string>Event</string>"
                  "<key>KeyList</key><array>" + keys + "</array><key>PhotoCount</key><integer>" +
                  std::to_string(photos_.size()) + "</integer></dict></array>"
                  "<key>Master Image List</key><dict>" + master + "</dict></dict>"));
    }

    // One integer column of one row, or nothing.
    std::optional<long long> value(const std::string& sql) const {
        // Opens its own connection on each call. The result is empty when the SQL fails to prepare
        // or yields no row, and a NULL column reads as 0.
        testenv::Database db(databaseFile());
        sqlite3_stmt* stmt = nullptr;
        std::optional<long long> out;
        if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return out;
    }

private:
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" + body + "</plist>\n";
    }

    std::string location_;
    std::string name_;
    // Filled only by add() and read only by writeAlbumData().
    std::vector<Photo> photos_;
};

// Services that record every progress message, show it to `watch` when set
// (on the job's thread), and never wait.
struct RecordingServices : ostrelle::IPhotoJobServices {
    // The message is stored before watch runs, so a watcher that inspects messages already sees
    // it.
    void updateProgress(const platform::PlistDict& message) const override {
        messages.push_back(message);
        if (watch) watch(message);
    }
    // Always true, so a job that waits for other runs to abort goes straight on.
    bool allScansAndCleansAborted() const override { return true; }
    const ostrelle::IPhotoJobServices& services() const { return *this; }

    // mutable because the overridden updateProgress is const.
    mutable std::vector<platform::PlistDict> messages;
    std::function<void(const platform::PlistDict&)> watch;
};

}  // namespace iphototest
