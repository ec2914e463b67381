#pragma once
// The mail attachments cleaner and its page, wired to each other: the page
// shows what the cleaner tells and tells it what the user asks, over list
// models made on the cleaner's lists. Main thread only.

namespace ostrelle {

class MailCleaner;
class MailPage;

// Connects the two; once. A file the cleaner asks to open is handed to the
// program that opens it.
void connectView(MailCleaner& cleaner, MailPage& page);

}  // namespace ostrelle
