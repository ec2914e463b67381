#pragma once
// The mail attachments panel: the first opening searches the user's mail
// data on a thread of its own; the kinds list and the items list show the
// result; check boxes, header boxes and order pop-ups tick and order; the
// items' buttons reveal or open a file; Clean deletes the ticked files.
//
// The controller owns one MailCleaner, connects it to the panel's controls
// once and hears its signals. Everything but the search runs on the main thread; the
// search runs on a worker thread of this object's own and hands its result
// to the main thread.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MailAttachments.h"
#include "MailListModels.h"
#include "ToolWorkers.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTableView;

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

struct MailCleanerContext {
    QTableView* tableView = nullptr;       // kinds
    QTableView* tableViewItems = nullptr;  // items of the shown kind
    QCheckBox* typeSelectAllButton = nullptr;
    QCheckBox* itemsSelectAllButton = nullptr;
    // Order pop-ups; entries 0, 1, 2 carry the tags 101-103 and 201-203.
    QComboBox* typePopup = nullptr;
    QComboBox* itemPopup = nullptr;
    QAbstractButton* cleanMailButton = nullptr;
    QAbstractButton* emailBackButton = nullptr;
    QLabel* progressText = nullptr;
    QProgressBar* emailProgress = nullptr;
    // The deletion front door: what it removes, and what it left and why.
    engine::DeletionFrontDoor* deletion = nullptr;
    // A file opened with its application.
    std::function<void(const std::string&)> quickLook;
};

class MailCleaner : public QObject {
    Q_OBJECT

public:
    MailCleaner();
    ~MailCleaner() override;

    void connect(MailCleanerContext context);
    // The controller is going: the search's wait for the main thread is
    // given up and its thread joined, with no turn of the main loop.
    void shutDown();

    void mailClicked();
    bool searching() const;
    void commonButtonMailClicked(int tag);
    void checkButton(int row, CheckState produced);
    void checkButtonItems(int row, bool checked);
    void cleanSelectedMail(QObject* sender);
    void backFromMail(QObject* sender);
    void showInFinder(const std::string& path);
    void quickLook(const std::string& path);
    void reLoadMain();
    void reloadSubList();

    const MailAttachments& model() const { return mail_; }
    MailKindsModel* kindsModel() const { return kindsModel_; }
    MailItemsModel* itemsModel() const { return itemsModel_; }

signals:
    // Opening wants the panel's page selected.
    void pageAsked();
    // The back button: the tools page is wanted.
    void toolsPageAsked();
    // A file is to be shown selected in the file manager.
    void revealAsked(const std::string& path);

private:
    void loaded(MailSearchResult result);
    void showState();
    void kindsSelectionChanged();
    void itemsRowButtonClicked(int row, int button);
    void reselectKind(std::optional<std::size_t> row);
    void setAnimating(bool on);

    MailCleanerContext context_;
    MailAttachments mail_;
    bool searchStarted_ = false;
    bool reselecting_ = false;
    MailKindsModel* kindsModel_ = nullptr;
    MailItemsModel* itemsModel_ = nullptr;
    // The models no table took (a table owns its model).
    std::vector<std::unique_ptr<QObject>> modelsWithoutTable_;
    bool connected_ = false;
    ToolWorkers workers_;
};

}  // namespace ostrelle
