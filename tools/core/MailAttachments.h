#pragma once
// The mail attachments cleaner's model and the user's work on it: the files
// the mail program keeps for the user (messages, downloaded attachments,
// logs) grouped by kind, the ticks of kinds and items, the two "Select All"
// boxes, the orders of the two lists, the status text and the clean.
//
// No widget. The search runs once on a worker thread and hands its model to
// the main thread; a clean's removals run on a worker thread and hand what
// they left to the main thread; everything else runs on the main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ExtensionLists.h"

namespace ostrelle {

namespace mailmarks {
inline constexpr const char* kYes = "YES";
inline constexpr const char* kMix = "MIX";
inline constexpr const char* kNo = "NO";
inline constexpr const char* kOthers = "Others";
}  // namespace mailmarks

struct MailItem {
    std::string path;
    std::string name;           // the path's last component
    std::uint64_t size = 0;     // its own size (a link not followed)
    std::string modification;  // age text of its modification date
    bool check = false;
};
// An item is shared by its kind's list and a sorted copy shown beside it.
using MailItemRef = std::shared_ptr<MailItem>;

struct MailKind {
    std::vector<MailItemRef> items;  // in the order the search found them
    std::uint64_t size = 0;
    std::optional<std::string> check;  // "YES", "MIX", "NO"; none counts as "NO"
    bool ticked() const { return check == mailmarks::kYes || check == mailmarks::kMix; }
};

// The kinds by name, in the order the model keeps them.
using MailCategory = std::map<std::string, MailKind>;

struct MailSearchResult {
    MailCategory kinds;
    std::uint64_t size = 0;  // all items found
};

// The three folders of the user's mail data, in search order.
std::vector<std::filesystem::path> mailFolders();
// The kind of a file: the desktop's description of its type in English (the
// language of every text of the page, whatever the user's), or "Others".
std::string mailKindOfFile(const std::filesystem::path& path);
// Walks one folder into the model (hidden entries, property lists and the
// mail program's own index are left out).
void addMailFolder(const std::filesystem::path& folder, MailSearchResult& result, platform::SystemTime now);
// The whole search.
MailSearchResult searchMail(platform::SystemTime now);

// The age text of a date description ("2015-10-12 10:20:30 +0000") at `now`.
std::string statusFromDateForMail(const std::string& dateText, platform::SystemTime now);
// YES when `part` occurs in `text` (case-sensitive).
bool isStringPresent(const std::string& text, const std::string& part);
// The items of a kind whose name says pictures show the picture itself.
bool kindShowsPictures(const std::string& kindName);

// What a clean's removals did with the ticked files: those still there
// afterwards, each with the reason it was left (path, why).
struct MailCleanOutcome {
    std::vector<std::pair<std::string, std::string>> left;
};
// A clean's removals (any thread): hands each path in turn to `deleteFiles`
// and takes one still there afterwards as left, with the reason `whyLeft`
// gives for its path (unset or empty: it could not be removed). Once `abort`
// is set no further path is handed over.
MailCleanOutcome removeMailFiles(const std::vector<std::string>& paths,
                                 const std::function<void(const std::vector<std::string>&)>& deleteFiles,
                                 const std::function<std::string(const std::string& path)>& whyLeft = {},
                                 const std::atomic<bool>* abort = nullptr);

// The panel's orders, by the controls' tags.
enum class MailOrder { KindsDefault = 101, KindsBySize = 102, KindsByName = 103,
                       ItemsDefault = 201, ItemsBySize = 202, ItemsByName = 203 };

// The status line of a search that found no attachment at all.
inline constexpr const char* kNothingFoundText = "No mail attachments found.";

class MailAttachments {
public:
    // The search's model, shown: kinds in the model's order, the first
    // kind's items, nothing ticked.
    void load(MailSearchResult result);
    bool loaded() const { return loaded_; }

    const MailCategory& category() const { return category_; }
    std::uint64_t totalSize() const { return size_; }
    std::uint64_t selectedSize() const { return selected_; }
    const std::vector<std::string>& tableContents() const { return tableContents_; }
    const std::vector<MailItemRef>& tableContentsItems() const { return tableContentsItems_; }
    const MailKind* kindAt(std::size_t row) const;

    // The kinds list's selection; the selection rule shows the kind's items.
    std::optional<std::size_t> selectedKindRow() const { return selectedKindRow_; }
    void selectKindRow(std::optional<std::size_t> row);

    // A kinds row's box and an items row's box (the state the click left).
    void checkButton(std::size_t row, CheckState produced);
    void checkButtonItems(std::size_t row, bool checked);
    // The two header boxes (tags 100 and 200).
    void kindsHeaderClicked(CheckState produced);
    void itemsHeaderClicked(CheckState produced);
    void order(MailOrder order);

    void setTypeSelectButtonState(const std::optional<std::string>& mark);
    CheckState itemsStatus() const;
    bool cleanStatus() const;

    // Deletes every ticked file through `deleteFiles` and takes each one gone
    // out of the lists and the sizes. A file still there afterwards stays
    // listed, unticked, in its sizes, and is counted as left with the reason
    // `whyLeft` gives for its path (unset: it could not be removed); the
    // status text and the log say how many were left and why.
    void cleanSelectedMail(const std::function<void(const std::vector<std::string>&)>& deleteFiles,
                           const std::function<std::string(const std::string& path)>& whyLeft = {});
    // The same clean in two halves, for removals on another thread: the
    // ticked files in the order the clean takes them, then the lists and
    // sizes after removals that had this outcome (the ticks unchanged since).
    std::vector<std::string> cleanPaths() const;
    void cleaned(const MailCleanOutcome& outcome);
    // How many files the last clean left in place.
    std::size_t leftByClean() const { return leftByClean_; }

    CheckState typeSelectAll() const { return typeSelectAll_; }
    CheckState itemsSelectAll() const { return itemsSelectAll_; }
    bool cleanEnabled() const { return cleanEnabled_; }
    int itemPopupIndex() const { return itemPopupIndex_; }
    const std::string& statusText() const { return statusText_; }

private:
    MailKind* shownKind();
    void showKind(const std::string& name);
    void tickShownItems(bool on);
    void status();
    std::vector<std::string> kindNames() const;

    bool loaded_ = false;
    MailCategory category_;
    std::uint64_t size_ = 0;
    std::uint64_t selected_ = 0;
    std::vector<std::string> tableContents_;
    std::vector<MailItemRef> tableContentsItems_;
    // The kind whose items are shown (also before any row is selected).
    std::optional<std::string> shownKind_;
    std::optional<std::size_t> selectedKindRow_;
    bool itemClick_ = false;
    CheckState typeSelectAll_ = CheckState::Off;
    CheckState itemsSelectAll_ = CheckState::On;
    bool cleanEnabled_ = false;
    int itemPopupIndex_ = 0;
    std::string statusText_;
    std::size_t leftByClean_ = 0;
};

}  // namespace ostrelle
