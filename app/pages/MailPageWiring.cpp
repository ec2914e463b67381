/*
 * Wires a mail cleaner and its page together. List models are made over the cleaner and handed to
 * the page. The cleaner's state, progress text, busy flag and row-selection requests then drive
 * the page, and the page's row, box, order, row-button, clean and back events go back to the
 * cleaner. Files the cleaner asks to open go to the workspace.
 */
#include "MailPageWiring.h"

#include "MailCleaner.h"
#include "MailListModels.h"
#include "Workspace.h"
#include "ToolPages.h"

namespace ostrelle {

void connectView(MailCleaner& cleaner, MailPage& page) {
    MailCleaner* c = &cleaner;
    MailPage* p = &page;
    // The models are built on the cleaner's own lists, and the page is given them before any
    // connection is made.
    const MailModels models = makeMailModels(cleaner);
    p->setModels(models.kinds, models.items);
    QObject::connect(c, &MailCleaner::stateChanged, p, &MailPage::showState);
    QObject::connect(c, &MailCleaner::progressTextChanged, p, &MailPage::showProgressText);
    QObject::connect(c, &MailCleaner::busyChanged, p, &MailPage::setBusy);
    QObject::connect(c, &MailCleaner::kindSelectionAsked, p, &MailPage::selectKindRow);
    QObject::connect(c, &MailCleaner::itemSelectionAsked, p, &MailPage::selectItemRow);
    QObject::connect(p, &MailPage::kindRowSelected, c, &MailCleaner::kindRowSelected);
    QObject::connect(p, &MailPage::kindsBoxClicked, c, &MailCleaner::kindsBoxClicked);
    QObject::connect(p, &MailPage::itemsBoxClicked, c, &MailCleaner::itemsBoxClicked);
    QObject::connect(p, &MailPage::kindsOrderChosen, c, &MailCleaner::kindsOrderChosen);
    QObject::connect(p, &MailPage::itemsOrderChosen, c, &MailCleaner::itemsOrderChosen);
    QObject::connect(p, &MailPage::rowButtonClicked, c, &MailCleaner::itemsRowButtonClicked);
    QObject::connect(p, &MailPage::cleanClicked, c, &MailCleaner::cleanSelectedMail);
    QObject::connect(p, &MailPage::backClicked, c, &MailCleaner::backFromMail);
    // The path is an argument to the opening program, never a command line.
    QObject::connect(c, &MailCleaner::openAsked, c, [](const std::string& path) { platform::Workspace::openFile(path); });
}

}  // namespace ostrelle
