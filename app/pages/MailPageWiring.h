#pragma once
// The mail attachments cleaner and its page, wired to each other: the page
// shows what the cleaner tells and tells it what the user asks, over list
// models made on the cleaner's lists. Main thread only.
#include <functional>
#include <string>

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

class MailCleaner;
class MailPage;

struct MailPageNeeds {
    // What Clean removes through (null: nothing is removed). Must outlive
    // the cleaner.
    engine::DeletionFrontDoor* deletion = nullptr;
    // The window selects the mail page; the back button's Tools page.
    std::function<void()> showMailPage;
    std::function<void()> showToolsPage;
    // A file shown selected in the file manager.
    std::function<void(const std::string& path)> reveal;
};

// Connects the two and sets the cleaner up; once.
void connectView(MailCleaner& cleaner, MailPage& page, MailPageNeeds needs);

}  // namespace ostrelle
