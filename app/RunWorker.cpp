#include "RunWorker.h"

#include "Threads.h"

#include <utility>

namespace ostrelle {

// A thread still waiting on the main thread gives up: the main thread is
// here, not serving its loop.
RunWorker::~RunWorker() {
    platform::giveUpWaitingCalls(tearingDown_);
    join();
}

void RunWorker::start(std::function<void()> work, std::function<void()> stop) {
    join();
    tearingDown_ = false;
    running_ = true;
    stop_ = std::move(stop);
    thread_ = std::thread(std::move(work));
}

void RunWorker::tearDown() {
    if (running_.load() && stop_) stop_();
    platform::giveUpWaitingCalls(tearingDown_);
    join();
}

void RunWorker::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace ostrelle
