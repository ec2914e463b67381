#pragma once
// What the rest of the program reads of the scan and the clean: two small
// query interfaces the runs implement, handed at construction to the parts
// that only read them (the clean reads the scan; the results part and the
// main button read both; the popups and the quit read whether they run).
// Any thread.
#include <cstdint>

#include "ScanReach.h"

namespace ostrelle {

class ScanFigures {
public:
    virtual bool scanRunning() const = 0;
    virtual bool scanStopAsked() const = 0;
    // "Internet Issues" was left out of the last scan.
    virtual bool scanSkipsInternetIssues() const = 0;
    // Issues the last scan found (the issues left once a clean ends).
    virtual std::uint64_t scanIssuesFound() const = 0;
    // The last scan was the schedule's.
    virtual bool scanScheduled() const = 0;
    // How long the last scan lasted, in program seconds.
    virtual double scanDuration() const = 0;
    // What the last scan's counts stand on.
    virtual ScanReach scanReach() const = 0;

    // A scan that never ran: for a part built without one.
    static const ScanFigures& none();

protected:
    ~ScanFigures() = default;
};

class CleanFigures {
public:
    virtual bool cleanRunning() const = 0;
    virtual bool cleanStopAsked() const = 0;
    // Issues and bytes the last clean removed, and the issues it left.
    virtual std::uint64_t cleanFixedCount() const = 0;
    virtual std::uint64_t cleanFixedSize() const = 0;
    virtual std::uint64_t cleanIssuesLeft() const = 0;
    // Of what the last clean fixed in the category on `row` (0 to 4), what
    // lay beyond the scan's count of it: a stop had cut that count short, and
    // the clean counted the category itself as it began.
    virtual std::uint64_t cleanFixedBeyondScan(int row) const {
        (void)row;
        return 0;
    }

    // A clean that never ran: for a part built without one.
    static const CleanFigures& none();

protected:
    ~CleanFigures() = default;
};

inline const ScanFigures& ScanFigures::none() {
    struct None final : ScanFigures {
        bool scanRunning() const override { return false; }
        bool scanStopAsked() const override { return false; }
        bool scanSkipsInternetIssues() const override { return false; }
        std::uint64_t scanIssuesFound() const override { return 0; }
        bool scanScheduled() const override { return false; }
        double scanDuration() const override { return 0.0; }
        ScanReach scanReach() const override { return {}; }
    };
    static const None none;
    return none;
}

inline const CleanFigures& CleanFigures::none() {
    struct None final : CleanFigures {
        bool cleanRunning() const override { return false; }
        bool cleanStopAsked() const override { return false; }
        std::uint64_t cleanFixedCount() const override { return 0; }
        std::uint64_t cleanFixedSize() const override { return 0; }
        std::uint64_t cleanIssuesLeft() const override { return 0; }
    };
    static const None none;
    return none;
}

}  // namespace ostrelle
