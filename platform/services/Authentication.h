#pragma once
// The shared tag store: string values under string tags, one SQLite database
// that every program of the suite (and some outside parties) read and write:
// ~/Library/Application Support/Larkspan/Tags.sqlite, table
// tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL), mode 0600.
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

    static std::filesystem::path storePath();
};

}  // namespace platform
