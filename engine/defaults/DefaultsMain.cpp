// The bundle's preferences command line (see DefaultsCommand.h).
#include <iostream>
#include <string>
#include <vector>

#include "DefaultsCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const engine::DefaultsOutcome outcome = engine::runDefaultsCommand(args);
    std::cout << outcome.output;
    std::cerr << outcome.error;
    return outcome.status;
}
