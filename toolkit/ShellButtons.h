#pragma once
// The shell's buttons a tool may show in its bar, each with its artwork,
// tool tip and object name ("shellButtonHelp", ...). A tool hands the shell
// the list of those it wires (ToolShell::shellButtons).
#include <QString>

namespace toolkit {

enum class ShellButton { About, Facebook, Twitter, GooglePlus, Help, FAQ, Support, Portal };

struct ShellButtonLook {
    const char* objectName;
    const char* image;  // in the tool kit's resources
    const char* toolTip;
};

ShellButtonLook shellButtonLook(ShellButton button);

}  // namespace toolkit
