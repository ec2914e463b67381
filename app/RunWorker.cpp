#include "RunWorker.h"

#include <utility>

namespace ostrelle {

RunWorker::~RunWorker() { join(); }

void RunWorker::start(std::function<void()> work) {
    join();
    tearingDown_ = false;
    running_ = true;
    thread_ = std::thread(std::move(work));
}

void RunWorker::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace ostrelle
