/*
 * Maps each shell button to its object name, resource artwork path and tool tip. The strings are
 * literals, so the returned pointers stay valid for the program's life.
 */
#include "ShellButtons.h"

namespace toolkit {

ShellButtonLook shellButtonLook(ShellButton button) {
    switch (button) {
    case ShellButton::About: return {"shellButtonAbout", ":/toolkit/shell-about.png", "About"};
    case ShellButton::Facebook: return {"shellButtonFacebook", ":/toolkit/shell-facebook.png", "Facebook"};
    case ShellButton::Twitter: return {"shellButtonTwitter", ":/toolkit/shell-twitter.png", "Twitter"};
    case ShellButton::GooglePlus: return {"shellButtonGooglePlus", ":/toolkit/shell-googleplus.png", "Google+"};
    case ShellButton::Help: return {"shellButtonHelp", ":/toolkit/shell-help.png", "Help"};
    case ShellButton::FAQ: return {"shellButtonFAQ", ":/toolkit/shell-faq.png", "FAQ"};
    case ShellButton::Support: return {"shellButtonSupport", ":/toolkit/shell-support.png", "Support"};
    case ShellButton::Portal: return {"shellButtonPortal", ":/toolkit/shell-portal.png", "Halvern"};
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer, and
    // gives empty strings rather than null pointers.
    return {"", "", ""};
}

}  // namespace toolkit
