// The bundle's preferences command line (see DefaultsCommand.h).
#include <iostream>
#include <string>
#include <vector>

#include "DefaultsCommand.h"
#include "Paths.h"

int main(int argc, char** argv) {
    // The Library the program that started us resolved, when it handed one:
    // ~/Library may lead elsewhere by now. One refused is never replaced by
    // resolving ~/Library here.
    const platform::HandedLibrary library = platform::takeHandedLibrary();
    if (!library.refusal.empty()) {
        std::cerr << "The Library folder handed over (" << library.folder.string()
                  << ") is not used: " << library.refusal << "; defaults have not been changed.\n";
        return 1;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const engine::DefaultsOutcome outcome = engine::runDefaultsCommand(args);
    std::cout << outcome.output;
    std::cerr << outcome.error;
    return outcome.status;
}
