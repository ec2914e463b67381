#include "NotificationCenter.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* object,
                                                          Handler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Token token = next_++;
    // Tokens only grow, so entries_ stays sorted by token.
    entries_.push_back(Entry{token, name, object, std::make_shared<const Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = findEntry(token);
    if (it != entries_.end()) entries_.erase(it);
}

std::vector<NotificationCenter::Entry>::iterator NotificationCenter::findEntry(Token token) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), token,
                               [](const Entry& e, Token t) { return e.token < t; });
    return it != entries_.end() && it->token == token ? it : entries_.end();
}

void NotificationCenter::post(const Notification& n) {
    // Handlers run outside the lock, so one may add or remove observers, post
    // again, or wait on another thread that posts, without deadlock. Observers
    // added during a post hear from the next one.
    std::vector<std::pair<Token, std::shared_ptr<const Handler>>> targets;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.name != n.name) continue;
            if (e.object != nullptr && e.object != n.object) continue;
            targets.emplace_back(e.token, e.handler);
        }
    }
    for (const auto& [token, handler] : targets) {
        {
            // One removed earlier in this same post (by an earlier handler or
            // another thread) is not called any more.
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (findEntry(token) == entries_.end()) continue;
        }
        // Our own reference keeps the handler alive even if it removes itself.
        if (*handler) (*handler)(n);
    }
}

}  // namespace platform
