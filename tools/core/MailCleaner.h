#pragma once
// The mail attachments cleaner: the first opening searches the user's mail
// data on a thread of its own; the kinds and items lists show the result;
// ticks, header boxes and order choices change what is ticked and how it is
// ordered; the items' buttons reveal or open a file; Clean deletes the ticked
// files through the deletion front door.
//
// No widget: the mail page and the lists' models show what this tells by its
// signals and hand back what the user asks. The search and a clean's removals
// run on worker threads of this object's own and hand their results to the
// main thread; everything else runs on the main thread.
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <string>

#include "MailAttachments.h"
#include "WorkerThreads.h"

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

// What the page's boxes, Clean button, items order pop-up and status line show.
struct MailCleanerState {
    CheckState typeSelectAll = CheckState::Off;
    CheckState itemsSelectAll = CheckState::On;
    bool cleanEnabled = false;
    int itemPopupIndex = 0;
    QString statusText;
};

class MailCleaner : public QObject {
    Q_OBJECT

public:
    MailCleaner();
    ~MailCleaner() override;

    // Ready to open, deleting through `deletion` (which may be null: nothing
    // is then removed).
    void setUp(engine::DeletionFrontDoor* deletion);
    // The controller is going: the search's wait for the main thread is
    // given up and its thread joined, with no turn of the main loop.
    void shutDown();

    void mailClicked();
    // A worker (the search's or a clean's) has not ended.
    bool searching() const;
    // A clean was handed to its worker and its outcome has not been shown.
    bool cleaning() const { return cleaning_; }
    void showInFinder(const std::string& path);
    void quickLook(const std::string& path);
    void reLoadMain();
    void reloadSubList();

    const MailAttachments& model() const { return mail_; }
    const MailCleanerState& state() const { return state_; }

public slots:
    // The user's asks, as the page and the lists' models tell them. While a
    // clean runs the ticks and boxes stay as they are.
    void kindRowSelected(int row);  // -1: none
    // A kinds row's box and an items row's box, with the state the click left.
    void checkButton(int row, ostrelle::CheckState produced);
    void checkButtonItems(int row, bool checked);
    void kindsBoxClicked(ostrelle::CheckState boxState);
    void itemsBoxClicked(ostrelle::CheckState boxState);
    // Entries 0, 1, 2 of the order pop-ups.
    void kindsOrderChosen(int index);
    void itemsOrderChosen(int index);
    // Button 0 reveals an items row's file, button 1 opens it.
    void itemsRowButtonClicked(int row, int button);
    // Hands the ticked files to a worker, which removes them one by one
    // through the deletion front door; the lists show the outcome when it
    // comes back. Nothing while a clean runs.
    void cleanSelectedMail();
    void backFromMail();

signals:
    // Opening wants the panel's page selected.
    void pageAsked();
    // The back button: the tools page is wanted.
    void toolsPageAsked();
    // A file is to be shown selected in the file manager.
    void revealAsked(const std::string& path);
    // A file is to be opened with its application.
    void openAsked(const std::string& path);
    // A busy text shown at once, while the search or a clean runs.
    void progressTextChanged(const QString& text);
    // The progress bar runs (a search or a clean) or stands empty.
    void busyChanged(bool busy);
    void stateChanged(const ostrelle::MailCleanerState& state);
    // The kinds list and the items list changed rows; the items' ticks changed.
    void kindsReloaded();
    void itemsReloaded();
    void itemMarksChanged();
    // The kinds row (-1: none) or items row to be shown selected; the page
    // tells no selection back for it.
    void kindSelectionAsked(int row);
    void itemSelectionAsked(int row);

private:
    void loaded(MailSearchResult result);
    void cleaned(const MailCleanOutcome& outcome);
    void showState();
    void reselectKind(std::optional<std::size_t> row);
    void setAnimating(bool on);
    void showProgressText(const QString& text);

    MailAttachments mail_;
    engine::DeletionFrontDoor* deletion_ = nullptr;
    MailCleanerState state_;
    bool searchStarted_ = false;
    bool cleaning_ = false;
    // Set as this goes: a clean's worker hands no further file over.
    std::atomic<bool> abortClean_{false};
    bool connected_ = false;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::MailCleanerState)
