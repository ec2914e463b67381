// The scripted whole-program runs (Automation.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Automation.h"
#include "Run.h"
#include "RunValues.h"
#include "RunWorker.h"
#include "Log.h"
#include "ScanTree.h"
#include "Threads.h"

namespace ostrelle {

using platform::PlistValue;
namespace key = engine::scanitem;

namespace {

// A count of a node; missing or null reads as 0.
void describe(std::string& out, const char* run, const PlistValue& node, const std::string& parent) {
    // The parent passed for a child already ends in "/", so root "Internet Issues" with child
    // "Safari Issues" gives "Internet Issues/Safari Issues"; a missing description adds nothing.
    const std::string path = parent + engine::itemDescription(node).value_or("");
    const PlistValue* mark = node.find(key::kMark);
    out += run;
    out += '\t' + path;
    out += '\t' + std::to_string(mark && !mark->isNull() ? mark->toInt() : 0);
    out += '\t' + std::to_string(drivers::nodeNumber(node, key::kCount));
    out += '\t' + std::to_string(drivers::nodeNumber(node, key::kSizeNum));
    out += '\n';
    // The extra line is written only when the reason is a string, right after the node's own line.
    if (const PlistValue* why = node.find(key::kNotRead); why && why->isString())
        out += std::string(run) + ":not read\t" + path + '\t' + why->toString() + '\n';
    // Depth first: each node's line comes before its children's lines.
    if (const platform::PlistArray* children = engine::itemChildren(node))
        for (const PlistValue& child : *children) describe(out, run, child, path + "/");
}

// A text on one report line: no tab, its line breaks as " | ".
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // "a\tb\nc" becomes "a b | c", so a page text can neither add a column nor break the line.
        if (c == '\n')
            out += " | ";
        else
            out += c == '\t' ? ' ' : c;
    }
    return out;
}

// One write in append mode, so a reader never sees half a run.
void append(const std::filesystem::path& file, const std::string& text) {
    // O_APPEND places the write at the end; O_NOFOLLOW refuses a symlink as the last path part; a
    // new file is created with mode 0600.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        platform::NSLogf("automation report %s not written: %s", file.c_str(), std::strerror(errno));
        return;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    // A write may take fewer bytes than asked, so it loops; EINTR is retried, and any other
    // failure or a zero write ends the loop.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data += n;
        left -= std::size_t(n);
    }
    ::close(fd);
}

}  // namespace

Automation::Automation(Needs needs) : s_(std::move(needs)) {}

std::filesystem::path Automation::reportFromEnvironment() {
    const char* path = std::getenv("OSTRELLE_AUTOMATION_REPORT");
    // An empty value counts as unset.
    if (!path || !*path) return {};
    return path;
}

bool Automation::workRunning() const {
    return (s_.worker && s_.worker->running()) || (s_.scan && s_.scan->scanRunning()) ||
           (s_.clean && s_.clean->cleanRunning());
}

void Automation::runEnded(bool wasClean) {
    // This also ends every call after the script, because report_ is cleared then.
    if (report_.empty()) return;
    // The run's thread asks for this before its last step: once it is done,
    // the next run may start.
    if (workRunning()) {
        // The call comes back on later turns of the main loop until no work runs; the weak pointer
        // drops it once this object is gone.
        platform::dispatchAsyncMain([this, wasClean, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) runEnded(wasClean);
        });
        return;
    }
    const char* run = wasClean ? "clean" : "scan";
    std::string text;
    for (const PlistValue& root : *s_.scanResults) describe(text, run, root, "");
    if (s_.pageTexts)
        for (const auto& [name, shown] : s_.pageTexts())
            text += std::string(run) + ":page\t" + name + '\t' + oneLine(shown) + '\n';
    text += std::string("end ") + run + "\n";
    // First run a scan: a clean is asked. Second run a clean: a scan is asked. Any other run or
    // order writes "done", clears the report and quits.
    ++runsSeen_;
    if (runsSeen_ == 1 && !wasClean) {
        append(report_, text);
        emit cleanAsked(this);
    } else if (runsSeen_ == 2 && wasClean) {
        append(report_, text);
        emit scanAsked(this);
    } else {
        append(report_, text + "done\n");
        report_.clear();
        s_.terminate();
    }
}

}  // namespace ostrelle
