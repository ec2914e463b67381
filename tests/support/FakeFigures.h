#pragma once
// Figures of a clean as a test sets them, for the parts that only read them
// (the result page): what a clean that fixed, removed and left so much would
// have them read, without a clean behind it. Any thread.
#include <cstdint>

#include "RunFigures.h"

namespace testenv {

class FakeCleanFigures final : public ostrelle::CleanFigures {
public:
    struct Values {
        std::uint64_t fixed = 0;
        std::uint64_t bytes = 0;
        std::uint64_t left = 0;
        bool stopAsked = false;
    };
    explicit FakeCleanFigures(Values values) : v_(values) {}

    bool cleanRunning() const override { return false; }
    bool cleanStopAsked() const override { return v_.stopAsked; }
    std::uint64_t cleanFixedCount() const override { return v_.fixed; }
    std::uint64_t cleanFixedSize() const override { return v_.bytes; }
    std::uint64_t cleanIssuesLeft() const override { return v_.left; }

private:
    Values v_;
};

}  // namespace testenv
