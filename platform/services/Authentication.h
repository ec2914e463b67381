#pragma once
// The shared tag store: string values under string tags, one SQLite database
// that every program of the suite (and some outside parties) read and write:
// ~/Library/Application Support/Larkspan/Tags.sqlite, table
// tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL), mode 0600.
// The same object also opens the maker's web pages and answers the user's
// login name. Every call is safe from any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class Authentication {
public:
    Authentication();
    ~Authentication();
    Authentication(const Authentication&) = delete;
    Authentication& operator=(const Authentication&) = delete;

    // Nothing for a tag never set (or when the store cannot be read).
    std::optional<std::string> GetValueForTag(const std::string& tag) const;
    // Answers false when the write failed (the failure is logged).
    bool SetValueForTag(const std::string& tag, const std::string& value);
    // The store's files (the store, its log and the log's index, a journal)
    // are written only while they are its own: a file there that has a
    // second name, or whose name is turned to another file as SQLite opens
    // it, is neither written nor narrowed. Reads then answer nothing and
    // writes fail, with the reason in the log.
    // Once this program's Library has moved since it was resolved
    // (libraryWriteRefusal in Paths.h), the store is neither read nor written
    // for the rest of the run: reads answer nothing, writes fail. The other
    // programs, which resolve their own Library, go on as they were.

    static std::filesystem::path storePath();

    // The maker's pages by index: 0 Facebook, 1 Twitter, 2 Google+, 4 help,
    // 5 FAQ, 6 support. Another index opens nothing.
    void pradixSoftwareWeb(int index) const;
    static std::optional<std::string> pageAddress(int index);

    // The current user's short login name (empty when the system has none).
    std::string getUserName() const;
    // This stand-in knows no lost-device service: the device is never lost.
    bool isLost() const { return false; }
};

}  // namespace platform
