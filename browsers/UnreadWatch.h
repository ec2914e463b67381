#pragma once
// What a count could not read, and what a clean left. A store of a browser
// (a database, a cookie or history file) that is there but cannot be opened
// or read counts nothing; the reader notes why, and a watch living on the
// same thread gathers the first reason, so the count's 0 is told apart from
// an empty store. Watches nest: a note reaches every watch of the thread. A
// note with no watch does nothing. One thread each.
#include <string>
#include <utility>
#include <vector>

namespace browsers {

class UnreadWatch {
public:
    UnreadWatch();
    ~UnreadWatch();
    UnreadWatch(const UnreadWatch&) = delete;
    UnreadWatch& operator=(const UnreadWatch&) = delete;

    // Why the first store noted since this watch began could not be read
    // ("permission denied"), or empty when every store was read.
    const std::string& why() const { return why_; }

private:
    friend void noteUnread(const std::string& why);
    UnreadWatch* outer_;
    std::string why_;
};

// The store the current count reads is there but could not be read, for
// `why` (short, lower case: "permission denied", "it is not a database").
void noteUnread(const std::string& why);

// Why a clean left a store another program is writing to: its lock was
// waited for (SQLite.h), and never given up in time.
inline constexpr const char* kAnotherProgramWriting = "another program is writing to it";

// What a clean left of the stores it was to change. The code that gave a
// store up notes it with why; a watch living on the same thread gathers each
// store once (its first reason), in the order noted. Watches nest as
// UnreadWatch's do. A note with no watch does nothing. One thread each.
class LeftStoresWatch {
public:
    LeftStoresWatch();
    ~LeftStoresWatch();
    LeftStoresWatch(const LeftStoresWatch&) = delete;
    LeftStoresWatch& operator=(const LeftStoresWatch&) = delete;

    // (store path, why) of every store noted since this watch began.
    const std::vector<std::pair<std::string, std::string>>& left() const { return left_; }

private:
    friend void noteStoreLeft(const std::string& store, const std::string& why);
    LeftStoresWatch* outer_;
    std::vector<std::pair<std::string, std::string>> left_;
};

// The clean under way left the store at `store` as it was, for `why`.
void noteStoreLeft(const std::string& store, const std::string& why);

}  // namespace browsers
