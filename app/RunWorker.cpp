#include "RunWorker.h"

#include <utility>

#include "Threads.h"

namespace ostrelle {

void RunWorker::start(std::function<void()> work) {
    tearingDown_ = false;
    running_ = true;
    platform::detachThread(std::move(work));
}

}  // namespace ostrelle
