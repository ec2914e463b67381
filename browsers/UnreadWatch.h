#pragma once
// What a count could not read. A store of a browser (a database, a cookie or
// history file) that is there but cannot be opened or read counts nothing;
// the reader notes why, and a watch living on the same thread gathers the
// first reason, so the count's 0 is told apart from an empty store. Watches
// nest: a note reaches every watch of the thread. A note with no watch does
// nothing. One thread each.
#include <string>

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

// The text of a system error for a note: strerror's words, lower case first.
std::string unreadReason(int error);

}  // namespace browsers
