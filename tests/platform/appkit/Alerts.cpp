// Scripted dialogs: answers by title in order, the unscripted handler, and
// sheets that answer on a later turn of the main loop as real ones do.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Alerts.h"
#include "Clock.h"
#include "TestEnvironment.h"
#include "Threads.h"

namespace {

using platform::AlertFirstButtonReturn;
using platform::AlertResponder;
using platform::Alerts;
using platform::AlertSpec;
using platform::OpenPanelSpec;
using Paths = std::vector<std::filesystem::path>;

// Serves the main loop until `done` holds, with a cap a loaded machine never reaches.
bool serveUntil(const std::function<bool()>& done) {
    const double deadline = platform::Clock::monotonicSeconds() + 30.0;
    while (!done() && platform::Clock::monotonicSeconds() < deadline) platform::Clock::runLoopSlice(0.001);
    return done();
}

AlertSpec alert(const std::string& title, std::vector<std::string> buttons = {"OK", "Cancel"}) {
    AlertSpec request;
    request.title = title;
    request.buttons = std::move(buttons);
    return request;
}

TEST(Alerts, ScriptedAnswersGoToTheirTitleFirstInFirstOut) {
    AlertResponder::scriptButton("Delete the files?", AlertFirstButtonReturn + 1);
    AlertResponder::scriptButton("Delete the files?", AlertFirstButtonReturn);
    AlertResponder::scriptButton("Quit now?", AlertFirstButtonReturn + 2);
    AlertResponder::script("Choose a folder", {0, {"/a", "/b"}});

    EXPECT_EQ(Alerts::runModal(alert("Delete the files?")), AlertFirstButtonReturn + 1);
    EXPECT_EQ(Alerts::runModal(alert("Quit now?", {"Quit", "Later", "Cancel"})), AlertFirstButtonReturn + 2);
    EXPECT_EQ(Alerts::runModal(alert("Delete the files?")), AlertFirstButtonReturn);
    EXPECT_EQ(Alerts::runOpenPanel({"Choose a folder", false, true, true, {}, {}}), (Paths{"/a", "/b"}));

    EXPECT_EQ(AlertResponder::shownTitles(),
              (std::vector<std::string>{"Delete the files?", "Quit now?", "Delete the files?", "Choose a folder"}));
}

TEST(Alerts, UnscriptedDialogsCallTheHandlerAndAnswerTheLastButtonOrNothing) {
    std::vector<std::string> unscripted;
    AlertResponder::enable([&](const std::string& title) { unscripted.push_back(title); });
    EXPECT_TRUE(AlertResponder::isEnabled());
    AlertResponder::scriptButton("Empty the Trash?", AlertFirstButtonReturn);

    EXPECT_EQ(Alerts::runModal(alert("Empty the Trash?", {"Empty", "Cancel"})), AlertFirstButtonReturn);
    // Its one scripted answer is used up: the second time it is unscripted.
    EXPECT_EQ(Alerts::runModal(alert("Empty the Trash?", {"Empty", "Cancel"})), AlertFirstButtonReturn + 1);
    EXPECT_EQ(Alerts::runModal(alert("Erase the disk?", {"Erase", "Keep", "Cancel"})), AlertFirstButtonReturn + 2);
    // No buttons means a single "OK".
    EXPECT_EQ(Alerts::runModal(alert("Done.", {})), AlertFirstButtonReturn);
    EXPECT_TRUE(Alerts::runOpenPanel({"Pick files", true, false, true, {}, {}}).empty());

    EXPECT_EQ(unscripted, (std::vector<std::string>{"Empty the Trash?", "Erase the disk?", "Done.", "Pick files"}));
    EXPECT_EQ(AlertResponder::shownTitles().size(), 5u);

    // Enabling again starts from a clean slate.
    AlertResponder::scriptButton("Left over", AlertFirstButtonReturn);
    AlertResponder::enable([&](const std::string& title) { unscripted.push_back(title); });
    EXPECT_TRUE(AlertResponder::shownTitles().empty());
    EXPECT_FALSE(AlertResponder::take("Left over").has_value());
    EXPECT_EQ(unscripted.back(), "Left over");

    AlertResponder::disable();
    EXPECT_FALSE(AlertResponder::isEnabled());
}

TEST(Alerts, SheetsAnswerOnALaterTurnOfTheMainLoop) {
    AlertResponder::scriptButton("Stop the scan?", AlertFirstButtonReturn + 1);
    AlertResponder::script("Add a folder", {0, {"/data/photos"}});

    int sheetAnswer = 0;
    std::optional<Paths> panelAnswer;
    Alerts::beginSheet(alert("Stop the scan?"), nullptr, [&](int code) { sheetAnswer = code; });
    Alerts::beginOpenPanelSheet({"Add a folder", false, true, false, {}, {}}, nullptr,
                                [&](Paths paths) { panelAnswer = std::move(paths); });
    // Shown at once, answered later: code after beginSheet runs before the answer.
    EXPECT_EQ(AlertResponder::shownTitles(), (std::vector<std::string>{"Stop the scan?", "Add a folder"}));
    EXPECT_EQ(sheetAnswer, 0);
    EXPECT_FALSE(panelAnswer.has_value());

    ASSERT_TRUE(serveUntil([&] { return sheetAnswer != 0 && panelAnswer.has_value(); }));
    EXPECT_EQ(sheetAnswer, AlertFirstButtonReturn + 1);
    EXPECT_EQ(*panelAnswer, (Paths{"/data/photos"}));

    // An unscripted sheet answers too (its last button), so no caller waits forever.
    std::vector<std::string> unscripted;
    AlertResponder::enable([&](const std::string& title) { unscripted.push_back(title); });
    sheetAnswer = 0;
    Alerts::beginSheet(alert("Replace it?", {"Replace", "Cancel"}), nullptr, [&](int code) { sheetAnswer = code; });
    ASSERT_TRUE(serveUntil([&] { return sheetAnswer != 0; }));
    EXPECT_EQ(sheetAnswer, AlertFirstButtonReturn + 1);
    EXPECT_EQ(unscripted, (std::vector<std::string>{"Replace it?"}));
}

TEST(Alerts, ScriptedAnswersAreTakenOnceEachFromManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    for (int i = 0; i < kThreads * kPerThread; ++i) AlertResponder::scriptButton("Busy", AlertFirstButtonReturn + i);

    std::vector<std::vector<int>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &answers] {
            for (int i = 0; i < kPerThread; ++i) answers[t].push_back(Alerts::runModal(alert("Busy")));
        });
    for (auto& thread : threads) thread.join();

    std::set<int> seen;
    for (const auto& perThread : answers) {
        // Each thread sees its answers in the order they were queued.
        EXPECT_TRUE(std::is_sorted(perThread.begin(), perThread.end()));
        seen.insert(perThread.begin(), perThread.end());
    }
    EXPECT_EQ(seen.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(AlertResponder::shownTitles().size(), size_t(kThreads * kPerThread));
}

// The real dialogs, driven by hand: a button's place gives its return code.
template <typename DialogType>
DialogType* visibleDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<DialogType*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

void clickButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
    box->reject();
}

TEST(Alerts, RealDialogsAnswerTheClickedButton) {
    AlertResponder::disable();

    // A modal alert, clicked from a later turn of its own loop.
    QString shownText;
    platform::dispatchAsyncMain([&] {
        QMessageBox* box = visibleDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        clickButton(box, "Later");
    });
    EXPECT_EQ(Alerts::runModal(alert("Restart now?", {"Restart", "Later", "Cancel"})), AlertFirstButtonReturn + 1);
    EXPECT_EQ(shownText, "Restart now?");

    // A sheet is window-modal and returns at once.
    QWidget window;
    window.show();
    int answer = 0;
    Alerts::beginSheet(alert("Move to Trash?", {"Move", "Cancel"}), &window, [&](int code) { answer = code; });
    QMessageBox* sheet = visibleDialog<QMessageBox>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(answer, 0);
    clickButton(sheet, "Cancel");
    ASSERT_TRUE(serveUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, AlertFirstButtonReturn + 1);

    // An open panel sheet gives the chosen folder, and nothing when cancelled.
    const auto folder = testenv::scratch() / "Pictures";
    std::filesystem::create_directories(folder);
    std::optional<Paths> chosen;
    const OpenPanelSpec panel{"Choose", false, true, false, folder, {}};
    for (bool accept : {true, false}) {
        chosen.reset();
        Alerts::beginOpenPanelSheet(panel, &window, [&](Paths paths) { chosen = std::move(paths); });
        QFileDialog* dialog = visibleDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        if (accept) {
            dialog->selectFile(QString::fromStdString(folder.string()));
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(serveUntil([&] { return chosen.has_value(); }));
        if (accept) {
            ASSERT_EQ(chosen->size(), 1u);
            EXPECT_EQ(std::filesystem::canonical(chosen->front()), std::filesystem::canonical(folder));
        } else {
            EXPECT_TRUE(chosen->empty());
        }
    }
}

// Names from outside (a file, a drive's model) are shown as they stand, never
// read as markup that could hide the rest of the text; Return presses the
// button the alert names as its default, and only that one.
TEST(Alerts, RealDialogsShowPlainTextAndReturnPressesTheNamedDefault) {
    AlertResponder::disable();
    QWidget window;
    window.show();
    for (int defaultButton : {0, 1}) {
        SCOPED_TRACE(defaultButton);
        AlertSpec request = alert("Erase <b>Photos</b><!--?", {"YES", "NO"});
        request.informativeText = "Drive: <b>Photos</b><!-- (/dev/sdb)\nSize: 8 GB";
        request.defaultButton = defaultButton;
        int answer = 0;
        Alerts::beginSheet(request, &window, [&](int code) { answer = code; });
        QMessageBox* box = visibleDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        }
        EXPECT_EQ(box->informativeText(), QString::fromStdString(request.informativeText));
        // As wide as its widest line, not as narrow as its title: no wrap
        // falls inside the node.
        auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        serveUntil([&] { return informative->width() > 0; });
        EXPECT_GE(informative->width(),
                  QFontMetrics(informative->font()).horizontalAdvance("Drive: <b>Photos</b><!-- (/dev/sdb)"));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), defaultButton == 0 ? "YES" : "NO");
        QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        ASSERT_TRUE(serveUntil([&] { return answer != 0; }));
        EXPECT_EQ(answer, AlertFirstButtonReturn + defaultButton);
    }
}

// A panel for files and folders alike: a file dialog with a name field to
// type or paste a path into, its button titled as asked, and either kind of
// item taken as the answer.
TEST(Alerts, FileOrFolderPanelTakesEitherKindAndATypedPath) {
    AlertResponder::disable();
    QWidget window;
    window.show();
    const auto folder = testenv::scratch() / "Pictures";
    std::filesystem::create_directories(folder / "Holiday");
    testenv::writeFile(folder / "notes.txt", "x");
    struct Case {
        const char* what;
        std::filesystem::path pick;
        bool typed;
    };
    const Case cases[] = {
        {"a folder picked by name", folder / "Holiday", false},
        {"a file picked by name", folder / "notes.txt", false},
        {"a folder's whole path typed", folder / "Holiday", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Paths> chosen;
        const OpenPanelSpec panel{"Locate Drive/Folder to add", true, true, false, folder, "Scan"};
        Alerts::beginOpenPanelSheet(panel, &window, [&](Paths paths) { chosen = std::move(paths); });
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(serveUntil([&] { return (dialog = visibleDialog<QFileDialog>()) != nullptr; }));
        QLineEdit* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isVisible());
        QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        const QList<QAbstractButton*> buttons = box->buttons();
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->text() == "Scan"; }));
        if (c.typed)
            field->setText(QString::fromStdString(c.pick.string()));
        else
            dialog->selectFile(QString::fromStdString(c.pick.string()));
        static_cast<QDialog*>(dialog)->accept();
        ASSERT_TRUE(serveUntil([&] { return chosen.has_value(); }));
        ASSERT_EQ(chosen->size(), 1u);
        EXPECT_EQ(std::filesystem::canonical(chosen->front()), std::filesystem::canonical(c.pick));
    }
}

}  // namespace
