#include "CalveskAppDelegate.h"
#include "Log.h"
#include "Paths.h"

int main() {
    // Started by Ostrelle (as it quits), the agent keeps its launch-agent
    // file and reads the schedule in the Library Ostrelle resolved, wherever
    // ~/Library leads by now; a folder handed over that may not be used is
    // never replaced by resolving ~/Library here. Started at login it is
    // handed nothing and resolves the Library itself.
    const platform::HandedLibrary library = platform::takeHandedLibrary();
    if (!library.refusal.empty()) {
        platform::NSLogf("Calvesk does not start: the Library folder handed over (%s) is not used: %s",
                         library.folder.c_str(), library.refusal.c_str());
        return 1;
    }
    return platform::runWindowlessApplication("Calvesk", [] { return std::make_unique<calvesk::AppDelegate>(); });
}
