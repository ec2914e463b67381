#pragma once
// Figures of a scan or a clean as a test sets them, for the parts that only
// read them (the result page, the usage report): what a run that found,
// fixed, removed and left so much would have them read, without a run behind
// it. Any thread.
#include <array>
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
        // Of the fixed in each category row, what lay beyond the scan's count.
        std::array<std::uint64_t, 5> beyondScan{};
    };
    explicit FakeCleanFigures(Values values) : v_(values) {}

    bool cleanRunning() const override { return false; }
    bool cleanStopAsked() const override { return v_.stopAsked; }
    std::uint64_t cleanFixedCount() const override { return v_.fixed; }
    std::uint64_t cleanFixedSize() const override { return v_.bytes; }
    std::uint64_t cleanIssuesLeft() const override { return v_.left; }
    std::uint64_t cleanFixedBeyondScan(int row) const override {
        return row >= 0 && row < int(v_.beyondScan.size()) ? v_.beyondScan[std::size_t(row)] : 0;
    }

private:
    Values v_;
};

// A scan that ended with so many issues after so long.
class FakeScanFigures final : public ostrelle::ScanFigures {
public:
    struct Values {
        std::uint64_t issues = 0;
        double duration = 0.0;
        bool scheduled = false;
    };
    explicit FakeScanFigures(Values values) : v_(values) {}

    bool scanRunning() const override { return false; }
    bool scanStopAsked() const override { return false; }
    bool scanSkipsInternetIssues() const override { return false; }
    std::uint64_t scanIssuesFound() const override { return v_.issues; }
    bool scanScheduled() const override { return v_.scheduled; }
    double scanDuration() const override { return v_.duration; }
    ostrelle::ScanReach scanReach() const override { return {}; }

private:
    Values v_;
};

}  // namespace testenv
