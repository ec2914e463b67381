/*
 * Keeps a chain of the live UnreadWatch and LeftStoresWatch objects for each thread: each
 * constructor makes itself innermost and each destructor restores the outer watch. Watches must
 * therefore end in the reverse order of their start.
 */
#include "UnreadWatch.h"

#include <algorithm>

namespace browsers {

namespace {

thread_local UnreadWatch* innermost = nullptr;
thread_local LeftStoresWatch* innermostLeft = nullptr;

}  // namespace

UnreadWatch::UnreadWatch() : outer_(innermost) { innermost = this; }

UnreadWatch::~UnreadWatch() { innermost = outer_; }

void noteUnread(const std::string& why) {
    for (UnreadWatch* watch = innermost; watch; watch = watch->outer_)
        if (watch->why_.empty()) watch->why_ = why.empty() ? "it cannot be read" : why;
}

LeftStoresWatch::LeftStoresWatch() : outer_(innermostLeft) { innermostLeft = this; }

LeftStoresWatch::~LeftStoresWatch() { innermostLeft = outer_; }

void noteStoreLeft(const std::string& store, const std::string& why) {
    for (LeftStoresWatch* watch = innermostLeft; watch; watch = watch->outer_) {
        const bool known = std::any_of(watch->left_.begin(), watch->left_.end(),
                                       [&store](const auto& entry) { return entry.first == store; });
        // A store that is already listed keeps its first reason and its place in the order.
        if (!known) watch->left_.emplace_back(store, why);
    }
}

}  // namespace browsers
