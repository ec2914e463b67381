// Scripted whole-program runs. With OSTRELLE_AUTOMATION_REPORT set to a file
// when the program starts, the start-up scan is followed by a clean with the
// marks as the scan left them, then by a second scan, and the program quits as
// on a quit request. After each of the three runs the result tree is appended
// to the file, one line per node:
//
//   <run> TAB <path> TAB <mark> TAB <count> TAB <bytes>
//
// where <run> is "scan" or "clean" and <path> joins the node's description
// to those of its parents with "/" ("Internet Issues/Safari Issues/Cookies"),
// and each run closes with the line "end <run>". The line "done" comes last.
// Nothing of this runs without the variable: it exists for the end-to-end
// tests, which cannot click in another process.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppDelegate.h"
#include "RunValues.h"
#include "Log.h"
#include "ScanTree.h"
#include "Threads.h"

namespace ostrelle {

using platform::PlistValue;
namespace key = engine::scanitem;

namespace {

void describe(std::string& out, const char* run, const PlistValue& node, const std::string& parent) {
    const std::string path = parent + engine::itemDescription(node).value_or("");
    const PlistValue* mark = node.find(key::kMark);
    out += run;
    out += '\t' + path;
    out += '\t' + std::to_string(mark && !mark->isNull() ? mark->toInt() : 0);
    out += '\t' + std::to_string(drivers::nodeNumber(node, key::kCount));
    out += '\t' + std::to_string(drivers::nodeNumber(node, key::kSizeNum));
    out += '\n';
    if (const platform::PlistArray* children = engine::itemChildren(node))
        for (const PlistValue& child : *children) describe(out, run, child, path + "/");
}

// One write in append mode, so a reader never sees half a run.
void append(const std::filesystem::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        platform::NSLogf("automation report %s not written: %s", file.c_str(), std::strerror(errno));
        return;
    }
    const char* data = text.data();
    std::size_t left = text.size();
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

std::filesystem::path AppDelegate::automationReportFromEnvironment() {
    const char* path = std::getenv("OSTRELLE_AUTOMATION_REPORT");
    if (!path || !*path) return {};
    return path;
}

void AppDelegate::automationRunEnded(bool wasClean) {
    if (automationReport.empty()) return;
    // The run's thread asks for this before its last step: once it is done,
    // the next run may start.
    if (isScanThreadRunning() || scanRunning.load() || cleanRunning.load()) {
        platform::dispatchAsyncMain([this, wasClean, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) automationRunEnded(wasClean);
        });
        return;
    }
    const char* run = wasClean ? "clean" : "scan";
    std::string text;
    for (const PlistValue& root : arrayScanResults) describe(text, run, root, "");
    text += std::string("end ") + run + "\n";
    ++automationRunsSeen;
    if (automationRunsSeen == 1 && !wasClean) {
        append(automationReport, text);
        clean(this);
    } else if (automationRunsSeen == 2 && wasClean) {
        append(automationReport, text);
        scan(this);
    } else {
        append(automationReport, text + "done\n");
        automationReport.clear();
        platform::terminateApplication();
    }
}

}  // namespace ostrelle
