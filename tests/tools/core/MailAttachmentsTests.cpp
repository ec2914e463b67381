// The mail attachments cleaner: the search's exclusions and kinds, the age
// texts, the ticks of kinds and items with the header boxes, the orders, and
// the clean.
#include <gtest/gtest.h>

#include <QLocale>
#include <QMimeDatabase>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Clock.h"
#include "MailAttachments.h"
#include "Paths.h"
#include "SizeText.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;
using std::chrono::seconds;

// A fixed instant, 1,700,000,000 seconds after the epoch, so every age below is measured against
// the same moment and the files' times can be set relative to it.
const platform::SystemTime kNow = platform::SystemTime(seconds(1'700'000'000));

// The age goes through the clock's date text, the way stored data would reach the status, instead
// of handing the status a time. A negative argument gives a date after kNow.
std::string ageText(long long secondsAgo) {
    return statusFromDateForMail(platform::Clock::dateDescription(kNow - seconds(secondsAgo)), kNow);
}

// Traced thresholds: zero is Not Used, and under 30 seconds either way is Just Now. Whole units
// are floored, so 119 seconds is 1 minute. A month is 30 days (359 days gives 11 months) and a
// year is 360 days (3599 days gives 9 Years). From 3600 days on it reads long ago. A negative age
// counts by its size, so -7200 reads as 2 hours.
TEST(MailAgeTexts, AcrossTheRanges) {
    const std::pair<long long, const char*> cases[] = {
        {0, "Not Used"},
        {1, "Just Now"},
        {29, "Just Now"},
        {-29, "Just Now"},
        {30, "Opened 30 seconds ago"},
        {59, "Opened 59 seconds ago"},
        {60, "Opened 1 minute ago"},
        {90, "Opened 1 minute ago"},
        {119, "Opened 1 minute ago"},
        {120, "Opened 2 minutes ago"},
        {3599, "Opened 59 minutes ago"},
        {3600, "Opened 1 hour ago"},
        {-7200, "Opened 2 hours ago"},
        {86400, "Opened 1 day ago"},
        {29 * 86400, "Opened 29 days ago"},
        {30 * 86400, "Opened 1 month ago"},
        {45 * 86400, "Opened 1 month ago"},
        {359 * 86400, "Opened 11 months ago"},
        {360 * 86400, "Opened 1 Year ago"},
        {400 * 86400, "Opened 1 Year ago"},
        {3599 * 86400, "Opened 9 Years ago"},
        {3600 * 86400, "Opened long ago"},
        {20LL * 365 * 86400, "Opened long ago"},
    };
    for (const auto& [ago, text] : cases) EXPECT_EQ(ageText(ago), text) << ago;
    // Text that cannot be read as a date falls back to Not Used.
    EXPECT_EQ(statusFromDateForMail("yesterday", kNow), "Not Used");
}

TEST(MailStrings, SubstringTestIsCaseSensitiveAndCanonical) {
    // The match is case-sensitive, but the precomposed and decomposed forms of the same letter
    // compare equal.
    EXPECT_TRUE(isStringPresent("JPEG image", "image"));
    EXPECT_FALSE(isStringPresent("JPEG Image", "image"));
    // "é" written as one character or as "e" and a combining accent.
    EXPECT_TRUE(isStringPresent("Caf\u00e9 menu", "Cafe\u0301"));
    EXPECT_TRUE(kindShowsPictures("GIF animation"));
    EXPECT_FALSE(kindShowsPictures("PDF document"));
}

// These are the three places under the user Library folder that the search looks in: the Mail
// folder, the mail container's downloads and its mail logs.
class MailSearch : public ::testing::Test {
protected:
    fs::path mail = platform::userLibraryDirectory() / "Mail";
    fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    fs::path logs = platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Logs/Mail";

    // Writes size filler bytes and sets both access and modification times to secondsAgo before
    // kNow, one hour by default, so the age text is predictable.
    fs::path file(const fs::path& path, std::size_t size, long long secondsAgo = 3600) {
        testenv::writeFile(path, std::string(size, '%'));
        const auto when = std::chrono::system_clock::to_time_t(kNow - seconds(secondsAgo));
        struct utimbuf times {when, when};
        ::utime(path.c_str(), &times);
        return path;
    }
    static std::vector<std::string> itemNames(const MailKind& kind) {
        std::vector<std::string> out;
        for (const MailItemRef& i : kind.items) out.push_back(i->name);
        return out;
    }
};

// Traced: a.pdf (1000 bytes, 90 seconds old) and b.pdf (500 bytes) are the only PDFs kept. The
// MailData files, both names containing .plist, the hidden folder and the hidden file, the folder
// named like a PDF and the dangling link are all left out. mail.log (7 bytes) is found under
// another kind, giving a total of 1507 bytes and three items in all.
TEST_F(MailSearch, FindsFilesUnderTheHomeFolderAndLeavesOutTheExclusions) {
    const std::string pdf = mailKindOfFile("x.pdf");
    // The test only means something if PDFs resolve to a named type rather than the Others
    // fallback.
    ASSERT_NE(pdf, "Others");
    file(mail / "V2" / "INBOX" / "a.pdf", 1000, 90);
    file(downloads / "b.pdf", 500);
    file(mail / "V2" / "MailData" / "Envelope Index", 10);
    file(mail / "V2" / "MailData" / "x.pdf", 10);
    file(mail / "Settings.plist", 10);
    file(mail / "Report.plist.pdf", 10);
    file(mail / ".hidden" / "c.pdf", 10);
    file(mail / ".d.pdf", 10);
    file(logs / "mail.log", 7);
    fs::create_directories(mail / "EmptyFolder.pdf");
    fs::create_symlink(mail / "gone.pdf", mail / "dangling.pdf");

    const MailSearchResult result = searchMail(kNow);
    ASSERT_TRUE(result.kinds.count(pdf));
    const MailKind& pdfs = result.kinds.at(pdf);
    EXPECT_EQ(itemNames(pdfs), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    EXPECT_EQ(pdfs.size, 1500u);
    // 90 seconds before kNow floors to one minute.
    EXPECT_EQ(pdfs.items[0]->modification, "Opened 1 minute ago");
    EXPECT_EQ(pdfs.items[0]->path, (mail / "V2" / "INBOX" / "a.pdf").string());
    // Found items start unticked.
    EXPECT_FALSE(pdfs.items[0]->check);
    EXPECT_EQ(result.size, 1507u);
    std::size_t items = 0;
    for (const auto& [name, kind] : result.kinds) items += kind.items.size();
    EXPECT_EQ(items, 3u);
}

// The kinds are named in English, as every other text of the page, whatever
// the user's language (the system's type names are translated to it).
TEST_F(MailSearch, KindsAreNamedInEnglishWhateverTheLanguage) {
    // QLocale::setDefault is process-wide, so the default is saved here and restored before any
    // skip; otherwise later tests would run in another language.
    const QLocale before;
    const QMimeDatabase database;
    const char* const files[] = {"x.pdf", "x.jpg", "x.eml", "x.txt"};
    auto described = [&](const char* file) {
        const QMimeType type = database.mimeTypeForFile(QString::fromLatin1(file), QMimeDatabase::MatchExtension);
        return type.comment().toStdString();
    };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<std::string> english;
    for (const char* file : files) english.push_back(described(file));
    int translated = 0;
    for (const char* language : {"de_DE", "ar_EG", "he_IL"}) {
        SCOPED_TRACE(language);
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        // A locale whose PDF description is still the English one has no translations on this
        // system, so comparing against it would prove nothing.
        if (described(files[0]) == english[0]) continue;  // no translation of the type names here
        ++translated;
        for (std::size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(mailKindOfFile(files[i]), english[i]) << files[i];
    }
    QLocale::setDefault(before);
    // The test is skipped only when none of the three locales translated the type names, because
    // then the check never ran.
    if (translated == 0) GTEST_SKIP() << "this system's MIME database has no German, Arabic or Hebrew type names";
}

TEST_F(MailSearch, NothingFound) {
    // With no files made, the search finds nothing, both lists are empty, and the status says so
    // instead of showing sizes.
    MailAttachments model;
    model.load(searchMail(kNow));
    EXPECT_TRUE(model.tableContents().empty());
    EXPECT_TRUE(model.tableContentsItems().empty());
    EXPECT_EQ(model.statusText(), "No mail attachments found.");
}

// Three kinds built by hand: "A" with three items, "B" with two, "C" with one.
class MailLists : public ::testing::Test {
protected:
    // Sizes are A 500, B 2000 and C 2000, 4500 in all, which the status prints as 4.50 KB. One KB
    // counts 1000 bytes here, so a2's 300 bytes print as 0.30 KB.
    MailAttachments model;
    void SetUp() override {
        MailSearchResult result;
        // Keeps each kind's size and the total in step with the items added.
        auto add = [&](const std::string& kind, const std::string& name, std::uint64_t size) {
            auto item = std::make_shared<MailItem>();
            item->name = name;
            item->path = (testenv::scratch() / name).string();
            item->size = size;
            // Each item also exists on disk as a one-byte file, so after a clean the model can
            // tell whether a path went or stayed.
            testenv::writeFile(item->path, "x");
            result.kinds[kind].items.push_back(item);
            result.kinds[kind].size += size;
            result.size += size;
        };
        add("A", "a1", 100);
        add("A", "a2", 300);
        add("A", "a3", 100);
        add("B", "b1", 1000);
        add("B", "b2", 1000);
        add("C", "c1", 2000);
        model.load(std::move(result));
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> out;
        for (const MailItemRef& i : model.tableContentsItems()) out.push_back(i->name);
        return out;
    }
    std::vector<std::string> itemNamesOfA() const {
        std::vector<std::string> out;
        for (const MailItemRef& i : model.category().at("A").items) out.push_back(i->name);
        return out;
    }
    // A kind's check reads YES, NO or MIX; "none" stands for no value.
    std::string mark(const std::string& kind) const { return model.category().at(kind).check.value_or("none"); }
};

// Loading selects the first kind, lists its items in their own order and ticks nothing, so the
// clean button stays off.
TEST_F(MailLists, LoadShowsTheFirstKindUnticked) {
    EXPECT_EQ(model.tableContents(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(model.statusText(), "Selected 0 KB/4.50 KB");
    EXPECT_FALSE(model.cleanEnabled());
}

TEST_F(MailLists, TickingItemsAndKinds) {
    model.selectKindRow(0);
    // Ticking a2 (300 bytes), one of A's three items, makes A mixed and both header boxes mixed,
    // and it enables the clean.
    model.checkButtonItems(1, true);
    EXPECT_EQ(mark("A"), "MIX");
    EXPECT_EQ(model.itemsSelectAll(), CheckState::Mixed);
    EXPECT_EQ(model.typeSelectAll(), CheckState::Mixed);
    EXPECT_TRUE(model.cleanEnabled());
    EXPECT_EQ(model.statusText(), "Selected 0.30 KB/4.50 KB");

    // A mixed kind and every other kind ticked: the kinds box is on.
    model.checkButton(1, CheckState::On);
    model.checkButton(2, CheckState::Mixed);  // a mixed box turns on
    EXPECT_EQ(mark("C"), "YES");
    EXPECT_EQ(model.typeSelectAll(), CheckState::On);
    // This is a2's 300 plus all of B and all of C.
    EXPECT_EQ(model.selectedSize(), 300u + 2000u + 2000u);

    // Ticking every item of A one by one ends with its box on.
    model.selectKindRow(0);
    // With a2 already ticked, ticking a1 and a3 completes A, so its box turns on and everything is
    // now selected.
    model.checkButtonItems(0, true);
    model.checkButtonItems(2, true);
    EXPECT_EQ(mark("A"), "YES");
    EXPECT_EQ(model.itemsSelectAll(), CheckState::On);
    EXPECT_EQ(model.statusText(), "Selected 4.50 KB/4.50 KB");

    // Clearing a kind row's box.
    model.checkButton(1, CheckState::Off);
    EXPECT_EQ(mark("B"), "NO");
    EXPECT_EQ(model.itemsSelectAll(), CheckState::Off);
    EXPECT_EQ(model.typeSelectAll(), CheckState::Mixed);
    // Unticking B leaves all of A and all of C: 500 plus 2000.
    EXPECT_EQ(model.selectedSize(), 2500u);
}

TEST_F(MailLists, HeaderBoxes) {
    // Clicking the kinds box while it is mixed ticks every kind and every item.
    model.kindsHeaderClicked(CheckState::Mixed);
    EXPECT_EQ(model.typeSelectAll(), CheckState::On);
    EXPECT_EQ(model.selectedSize(), model.totalSize());
    for (const auto& [name, kind] : model.category()) EXPECT_EQ(kind.check, std::optional<std::string>("YES"));
    model.kindsHeaderClicked(CheckState::Off);
    // After a clear by the header, the status prints 0.00 KB, unlike the 0 KB of a fresh load.
    EXPECT_EQ(model.statusText(), "Selected 0.00 KB/4.50 KB");
    EXPECT_FALSE(model.cleanEnabled());

    model.selectKindRow(1);
    // The items box ticks only the shown kind, B, so the kinds box turns mixed and 2000 bytes are
    // selected.
    model.itemsHeaderClicked(CheckState::On);
    EXPECT_EQ(mark("B"), "YES");
    EXPECT_EQ(model.typeSelectAll(), CheckState::Mixed);
    EXPECT_TRUE(model.cleanEnabled());
    EXPECT_EQ(model.selectedSize(), 2000u);
    model.itemsHeaderClicked(CheckState::Off);
    EXPECT_EQ(mark("B"), "NO");
    EXPECT_EQ(model.selectedSize(), 0u);
    EXPECT_FALSE(model.cleanEnabled());
}

TEST_F(MailLists, OrdersKeepTheKindsOwnList) {
    // Kinds sort by size, largest first.
    model.order(MailOrder::KindsBySize);
    // Equal sizes end in the reverse of their order before: B(2000) and C(2000).
    EXPECT_EQ(model.tableContents(), (std::vector<std::string>{"C", "B", "A"}));
    model.order(MailOrder::KindsByName);
    EXPECT_EQ(model.tableContents(), (std::vector<std::string>{"A", "B", "C"}));

    model.selectKindRow(0);
    // Items sort largest first: a2 (300), then a3 and a1 at 100 each, with the tie reversed. Only
    // the shown list is sorted; A's own list keeps its order.
    model.order(MailOrder::ItemsBySize);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a2", "a3", "a1"}));
    EXPECT_EQ(itemNamesOfA(), (std::vector<std::string>{"a1", "a2", "a3"}));
    // Ticking in the sorted list keeps the order and ticks the kind's items.
    model.checkButtonItems(0, true);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a2", "a3", "a1"}));
    EXPECT_TRUE(model.category().at("A").items[1]->check);
    model.order(MailOrder::ItemsByName);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a1", "a2", "a3"}));
    model.order(MailOrder::ItemsBySize);
    // Selecting a kind again shows its own order and resets the pop-up.
    model.selectKindRow(0);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(model.itemPopupIndex(), 0);
}

// What went leaves the lists and the sizes; a file still there afterwards
// stays listed, unticked and counted, and the status says it was left, and why.
TEST_F(MailLists, CleanTakesRemovedFilesOutAndKeepsWhatStayed) {
    // Ticked: a2 and a3 through the size-sorted rows, and C whole. The first callback receives the
    // paths in that order and removes all but a3. The second callback is asked only about a3, the
    // one file still present, and its answer becomes the reason shown in the status.
    model.selectKindRow(0);
    model.order(MailOrder::ItemsBySize);
    model.checkButtonItems(0, true);  // a2
    model.checkButtonItems(1, true);  // a3
    model.checkButton(2, CheckState::On);  // all of C
    std::vector<std::string> deleted;
    std::vector<std::string> asked;
    model.cleanSelectedMail(
        [&](const std::vector<std::string>& paths) {
            for (const std::string& p : paths) {
                deleted.push_back(fs::path(p).filename().string());
                if (fs::path(p).filename() != "a3") fs::remove(p);  // a3 cannot be removed
            }
        },
        [&](const std::string& path) {
            asked.push_back(fs::path(path).filename().string());
            return std::string("permission denied");
        });
    EXPECT_EQ(deleted, (std::vector<std::string>{"a2", "a3", "c1"}));
    EXPECT_EQ(asked, std::vector<std::string>{"a3"});
    // C was ticked whole and went: its row goes, its record stays.
    EXPECT_EQ(model.tableContents(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(model.category().count("C"));
    // A keeps a1 and a3. a3 is unticked but still counted, so A is 200 and the total is 200 plus
    // B's 2000.
    EXPECT_EQ(itemNamesOfA(), (std::vector<std::string>{"a1", "a3"}));
    EXPECT_FALSE(model.category().at("A").items[1]->check);
    EXPECT_EQ(model.category().at("A").size, 200u);
    EXPECT_EQ(model.totalSize(), 2200u);
    // A has no ticked item left, so its mark is NO rather than MIX.
    EXPECT_EQ(mark("A"), "NO");
    EXPECT_EQ(model.leftByClean(), 1u);
    EXPECT_EQ(model.statusText(), "Selected 0 KB/2.20 KB - 1 left in place: permission denied");
    EXPECT_FALSE(model.cleanEnabled());
    EXPECT_EQ(model.typeSelectAll(), CheckState::Off);
    // The default order of kinds lists the cleaned kind again, empty.
    model.order(MailOrder::KindsDefault);
    EXPECT_EQ(model.tableContents(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(model.kindAt(2)->items.empty());

    // Everything gone: nothing is told as left.
    model.checkButton(0, CheckState::On);
    // Only the removal callback is passed here.
    model.cleanSelectedMail([](const std::vector<std::string>& paths) {
        for (const std::string& p : paths) fs::remove(p);
    });
    // Nothing remains of what was ticked, so the left count returns to zero and the status has no
    // left-in-place part.
    EXPECT_EQ(model.leftByClean(), 0u);
    EXPECT_EQ(model.statusText(), "Selected 0 KB/2.00 KB");
}

}  // namespace
