#pragma once
// What the iPhoto scan and clean share: how they reach the progress sheet and
// the other runs from their thread, the sheet's messages, and how a run ends
// (the texts the panel shows afterwards).
#include <cstdint>
#include <optional>
#include <string>

#include "NewDir.h"
#include "PlistValue.h"

namespace ostrelle {

// What a scan or clean asks from its worker thread: the progress sheet's
// messages, and whether the other scans and cleans have stopped. Each call
// waits until the main thread has done it.
class IPhotoJobServices {
public:
    virtual ~IPhotoJobServices() = default;
    virtual void updateProgress(const platform::PlistDict& message) const = 0;
    // True once every other scan and clean has stopped.
    virtual bool allScansAndCleansAborted() const = 0;
};

struct IPhotoJobEnd {
    enum class Kind {
        AbortedBeforeStart,  // stopped before the library was opened
        Failed,              // the library could not be used
        Finished,            // walked, completely or cut short by an abort
    };
    Kind kind = Kind::Finished;
    // The result box's texts and button (nothing for a clean aborted before start).
    std::string shortText;
    std::string longText;
    bool enableDetailedResults = false;
    // The entry button's subtitle: set (a text, or nothing for none) when
    // `subtitleChanges`.
    bool subtitleChanges = false;
    std::optional<std::string> subtitle;
    // The main window's totals text, when it changes.
    std::optional<std::string> totalsText;
    // The results as they stand at the end (handed back to the main thread).
    IPhotoRoots roots;
    std::uint64_t candidates = 0;
    // A clean that ran (or could not use the library) sends the panel back to
    // its library page, whose result box tells what it did.
    bool backToLibraryPage = false;
    // A clean: marked photos left as they were because a change was refused,
    // and whether the album data could not be written.
    std::uint64_t photosNotCleaned = 0;
    bool albumDataNotWritten = false;
};

// The totals text of the main window.
std::string iPhotoTotalsText(std::uint64_t bytes, std::uint64_t items);

namespace iphotoprogress {
platform::PlistDict start();
platform::PlistDict walkBegins1();
platform::PlistDict walkBegins2(double maximum);
platform::PlistDict status(const std::string& text);
platform::PlistDict statusAndValue(const std::string& text, double value);
platform::PlistDict value(double value);
platform::PlistDict done1(double maximum);
platform::PlistDict done2();
platform::PlistDict done3();
platform::PlistDict stop1(const std::string& status);
platform::PlistDict stop2();
platform::PlistDict stop3();
}  // namespace iphotoprogress

// "%@" of a format replaced, in order, by the arguments.
std::string iPhotoFormat(const std::string& format, std::initializer_list<std::string> arguments);

}  // namespace ostrelle
