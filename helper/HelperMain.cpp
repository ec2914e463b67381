// The privileged helper tool. Installed and started by the main application
// (as root through pkexec), it takes no arguments: its job property list,
// beside it under the system root, names the socket it serves, the user who
// installed it and the one application executable it answers.
#include "HelperTool.h"

int main() { return helper::runHelperTool(); }
