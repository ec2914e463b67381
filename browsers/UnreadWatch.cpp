#include "UnreadWatch.h"

#include <cctype>
#include <cstring>

namespace browsers {

namespace {

thread_local UnreadWatch* innermost = nullptr;

}  // namespace

UnreadWatch::UnreadWatch() : outer_(innermost) { innermost = this; }

UnreadWatch::~UnreadWatch() { innermost = outer_; }

void noteUnread(const std::string& why) {
    for (UnreadWatch* watch = innermost; watch; watch = watch->outer_)
        if (watch->why_.empty()) watch->why_ = why.empty() ? "it cannot be read" : why;
}

std::string unreadReason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace browsers
