/*
 * Loads the presets into the settings page and turns each control change into an edit of the live
 * preset dictionaries. On Apply, Cancel or OK it saves or restores those dictionaries against
 * their Temp copies, then shows a small saved-or-discarded dialog. setUp builds that dialog and
 * connects the page's signals once. buttonSettingsClicked reloads every control with loading_ set,
 * so signals raised by the loading change nothing. Work outside the page, such as showing dialogs,
 * the login item, the schedule and cookie reloads, is asked for through signals.
 */
#include "SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <system_error>
#include <utility>

#include "ButtonSettingsSaved.h"
#include "ButtonSettingsTop.h"
#include "CookieSettings.h"
#include "CookieSettingsPage.h"
#include "Drawing.h"
#include "Images.h"
#include "IssueMarks.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Presets.h"
#include "Run.h"
#include "ScanItem.h"
#include "BrowserLeaves.h"
#include "ScanTree.h"
#include "SmallImageButton.h"
#include "ViewBordered.h"
#include "ViewSettingsSaved.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// The item data role that holds an outline row's path: root, child and
// grandchild indexes.
constexpr int kPathRole = Qt::UserRole + 1;

// A missing key and a null value both count as absent, so callers leave the control as it is.
const PlistValue* presentValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() || it->second.isNull() ? nullptr : &it->second;
}

// A stored flag as its control shows it: `fallback` when the value is of
// another type. Nothing when the key is missing (the control stays).
std::optional<bool> flagShown(const PlistDict& dict, const char* key, bool fallback) {
    const PlistValue* value = presentValue(dict, key);
    if (!value) return std::nullopt;
    // A number of any kind is read through toBool; a string or any other type shows `fallback`
    // instead.
    return value->isNumber() ? value->toBool() : fallback;
}

// A stored number as its control shows it: `fallback` when the value is not
// a whole number in [low, high].
std::optional<std::int64_t> numberShown(const PlistDict& dict, const char* key, std::int64_t low, std::int64_t high,
                                        std::int64_t fallback) {
    const PlistValue* value = presentValue(dict, key);
    if (!value) return std::nullopt;
    // Bools pass as whole numbers, while floats and strings fall back. Example: with low -1 and
    // high 2, a stored 5 shows the fallback.
    if (!value->isInteger() && !value->isBool()) return fallback;
    const std::int64_t n = value->toInt();
    return n >= low && n <= high ? n : fallback;
}

}  // namespace

// The page is the window's own, built as it shows; this part loads and reads it.
SettingsWindow::SettingsWindow(Needs needs) : s_(std::move(needs)), page_(&s_.window->settingsPage()) {}

SettingsWindow::~SettingsWindow() {
    // The cookie page belongs to the cookie settings, not to this page's view tree.
    if (cookiePage_ && cookiePage_->parentWidget()) cookiePage_->setParent(nullptr);
    // Only a dialog without a parent is deleted here; a parented one is left to its parent.
    if (viewSettingsSaved && !viewSettingsSaved->parentWidget()) delete viewSettingsSaved;
}

// ---- building

const QPixmap& SettingsWindow::image(const char* name) const { return platform::imageNamedIn(s_.imagesFolder, name); }

// A missing scan or clean object counts as not running.
bool SettingsWindow::workRunning() const {
    return (s_.scan && s_.scan->scanRunning()) || (s_.clean && s_.clean->cleanRunning());
}

QWidget* SettingsWindow::savedDialog() const { return viewSettingsSaved; }

// The guard means repeated openings build the dialog and connect the signals only once; a second
// connect would run each handler twice per click.
void SettingsWindow::setUp() {
    if (setUp_) return;
    setUp_ = true;
    buildPage();
    wireControls();
}

void SettingsWindow::buildPage() {
    page_->applyLook([this](const char* name) -> const QPixmap& { return image(name); });
    // Without cookie settings no cookie page is placed and cookiePage_ stays null, which the
    // destructor, loadSettings and the cookies tab all check.
    if (s_.cookies) {
        cookiePage_ = s_.cookies->page();
        page_->placeCookieList(cookiePage_);
        cookiePage_->setApplyButton(page_->applyButton());
    }

    // The settings-saved dialog.
    viewSettingsSaved = new controls::ViewSettingsSaved;
    // The frame is given in bottom-left-origin coordinates and converted by qtFrameFromCocoa
    // against SettingsPage::kAreaHeight.
    viewSettingsSaved->setGeometry(controls::qtFrameFromCocoa(QRect(390, 180, 230, 160), SettingsPage::kAreaHeight));
    viewSettingsSaved->setObjectName(QStringLiteral("viewSettingsSaved"));
    // The label's text is set by Apply or Cancel just before each showing.
    textSettingStatus = new QLabel(viewSettingsSaved);
    textSettingStatus->setObjectName(QStringLiteral("textSettingStatus"));
    textSettingStatus->setGeometry(16, 40, viewSettingsSaved->width() - 32, 50);
    textSettingStatus->setAlignment(Qt::AlignCenter);
    buttonCloseSettingsSaved = new controls::SmallImageButtonLevel2(viewSettingsSaved);
    const QSize closeSize = controls::SmallImageButton::kImageSize;
    // The close button sits 8 pixels in from the top-right corner; for a 230-wide dialog its x is
    // 222 minus the image width.
    buttonCloseSettingsSaved->setGeometry(viewSettingsSaved->width() - closeSize.width() - 8, 8, closeSize.width(),
                                          closeSize.height());
    buttonCloseSettingsSaved->setImageNormalHover(&image("close-dialog-normal.png"), &image("close-dialog-hover.png"));
    buttonCloseSettingsSaved->setObjectName(QStringLiteral("buttonCloseSettingsSaved"));
    buttonOKSettingsSaved = new controls::ButtonSettingsSaved(viewSettingsSaved);
    buttonOKSettingsSaved->setObjectName(QStringLiteral("buttonOKSettingsSaved"));
    buttonOKSettingsSaved->setTitle(QStringLiteral("OK"));
    buttonOKSettingsSaved->setText(QStringLiteral("OK"));
    // The button is 80 by 26, centred by x = width / 2 - 40, with its top 42 pixels above the
    // bottom edge.
    buttonOKSettingsSaved->setGeometry(viewSettingsSaved->width() / 2 - 40, viewSettingsSaved->height() - 42, 80, 26);
}

void SettingsWindow::wireControls() {
    SettingsPage* page = page_;
    QObject::connect(page, &SettingsPage::tabClicked, this, [this](SettingsPage::Tab tab) {
        switch (tab) {
        case SettingsPage::GeneralTab: buttonSettingsTabGeneralClicked(); break;
        case SettingsPage::ScheduleTab: buttonSettingsTabAutoMClicked(); break;
        case SettingsPage::NotificationTab: buttonSettingsTabNotificationClicked(); break;
        case SettingsPage::CookiesTab: buttonSettingsTabCookiesClicked(); break;
        }
    });
    QObject::connect(page, &SettingsPage::optionClicked, this, &SettingsWindow::optionClicked);
    QObject::connect(page, &SettingsPage::fileDeletionOptionClicked, this,
                     &SettingsWindow::matrixFileDeletionOptionsClicked);
    QObject::connect(page, &SettingsPage::fileDeletionMethodChosen, this,
                     &SettingsWindow::popUpButtonFileDeletionMethodClicked);
    QObject::connect(page, &SettingsPage::autoMaintenanceSwitchClicked, this, &SettingsWindow::buttonAutoMSwitchClicked);
    QObject::connect(page, &SettingsPage::onIdleClicked, this, &SettingsWindow::matrixAutoMOnIdleClicked);
    QObject::connect(page, &SettingsPage::weeklyClicked, this, &SettingsWindow::matrixAutoMOnScheduleClicked);
    QObject::connect(page, &SettingsPage::onIdleChoiceChosen, this, &SettingsWindow::popUpButtonAutoMOnIdleClicked);
    QObject::connect(page, &SettingsPage::weekdayClicked, this, &SettingsWindow::checkBoxWeekdayClicked);
    // Time changes raised while loadSettings fills the picker are ignored, so loading never writes
    // back into the schedule.
    QObject::connect(page, &SettingsPage::scheduleTimeChanged, this, [this] {
        if (!loading_) datePickerAutoMScheduleClicked();
    });
    QObject::connect(page, &SettingsPage::scheduledItemChanged, this, [this](QTreeWidgetItem* item) {
        if (loading_) return;
        // Only Unchecked becomes 0; both Checked and PartiallyChecked become 1, so clicking a
        // partial box marks it on.
        outlineViewAutoMMarkChanged(item, item->checkState(0) == Qt::Unchecked ? 0 : 1);
    });
    QObject::connect(page, &SettingsPage::applyClicked, this, &SettingsWindow::buttonSettingsApplyClicked);
    QObject::connect(page, &SettingsPage::cancelClicked, this, &SettingsWindow::buttonSettingsCancelClicked);
    QObject::connect(page, &SettingsPage::okClicked, this, &SettingsWindow::buttonSettingsOKClicked);
    QObject::connect(page, &SettingsPage::closeClicked, this, &SettingsWindow::buttonCloseSettingsClicked);
    // Both dialog buttons lead to the same handler, so OK and close behave alike.
    const auto on = [this](QAbstractButton* button) {
        QObject::connect(button, &QAbstractButton::clicked, this, &SettingsWindow::buttonOKOrCloseSettingsSaved);
    };
    on(buttonOKSettingsSaved);
    on(buttonCloseSettingsSaved);
}

// ---- opening and tabs

void SettingsWindow::buttonSettingsClicked() {
    setUp();
    // While a scan or clean runs, the page is not opened: a dialog is asked for, and the flags and
    // controls stay untouched.
    if (workRunning()) {
        emit processRunningDialogAsked();
        return;
    }
    // Both close-time flags are reset, because an earlier OK or Cancel may have left one set.
    dismissSettingsOnDialogClose_ = false;
    leaveSettingsOnDialogClose_ = false;
    // Controls are loaded before the page is asked for, so it never shows stale values.
    loadSettings();
    emit pageAsked();
    page_->showTab(SettingsPage::GeneralTab);
}

void SettingsWindow::loadSettings() {
    Presets& p = *s_.presets;
    SettingsPage& page = *page_;
    // loading_ stays true until the last step, so every control signal raised while filling is
    // ignored.
    loading_ = true;
    const PlistDict& general = p.dictGeneral;
    const auto show = [&page](SettingsPage::Option option, std::optional<bool> on) {
        if (on) page.showOption(option, *on);
    };

    // 1. The login item, and 2. the two other General flags.
    if (const std::optional<bool> run = flagShown(general, kRunOnLogin, true)) {
        page.showOption(SettingsPage::RunOnLogin, *run);
        // With login on, Minimize is only enabled here; its box is set by the next step.
        if (*run) {
            page.setOptionEnabled(SettingsPage::MinimizeOnLogin, true);
        } else {
            page.showOption(SettingsPage::MinimizeOnLogin, false);
            page.setOptionEnabled(SettingsPage::MinimizeOnLogin, false);
            // The false goes into dictGeneralTemp, the copy that Cancel restores from, not into
            // dictGeneral.
            p.dictGeneralTemp[kRunOnLogin] = false;
        }
    }
    show(SettingsPage::MinimizeOnLogin, flagShown(general, kMinimizeOnLogin, false));
    show(SettingsPage::CheckForUpdates, flagShown(general, kAutomaticallyCheckForUpdates, true));

    // 3. The deletion method.
    const int methods = page.fileDeletionMethodCount();
    // The accepted range runs from -1 to the last method index, with -1 as fallback. Example: with
    // 3 methods, a stored 2 shows option 0 with method 2. A stored -1 or 7 shows option -1 and
    // passes false and 0 to showFileDeletionMethod.
    if (const std::optional<std::int64_t> option = numberShown(general, kFileDeletionOption, -1, methods - 1, -1)) {
        page.showFileDeletionOption(*option >= 0 ? 0 : -1);
        page.showFileDeletionMethod(*option >= 0, *option >= 0 ? int(*option) : 0);
    }

    // 4. The auto-maintenance switch.
    const std::optional<bool> enabled = flagShown(p.dictAutoM, kEnableSchedule, true);
    if (enabled) {
        page.showAutoMaintenance(*enabled);
        // An off switch disables the days and time. An on switch leaves their enabled state to
        // step 6.
        if (!*enabled) page.setDaysAndTimeEnabled(false);
    }

    // 5. "Items to clean" rebuilt from a fresh tree and written.
    {
        PlistArray fresh;
        // The fresh tree is built against dictAutoM and its Temp copy, flushing presets through
        // the callback. The outline below is then read from dictAutoM, not from `fresh`.
        engine::populateArrayScanResults(fresh, browsers::browserLeafShapes(), p.dictAutoM, p.dictAutoMTemp,
                                         [&p](const PlistValue& preset) { p.flushPresetData(preset); });
        // The outline is rebuilt from dictAutoM's items, then shown with nothing selected and
        // every node collapsed.
        reloadOutlineViewAutoM();
        page.scheduledItems()->clearSelection();
        page.scheduledItems()->collapseAll();
    }

    // 6. The schedule.
    if (const PlistDict* schedule = liveSchedule(false); schedule && presentValue(*schedule, kScheduleType)) {
        // An on-idle index out of range, or not a whole number, shows the last choice.
        const int choices = page.onIdleChoiceCount();
        if (const auto index = numberShown(*schedule, kIndexOfOnIdleDaysPopup, 0, choices - 1, choices - 1))
            page.showOnIdleChoice(int(*index));
        for (int day = 0; day < SettingsPage::kWeekdays; ++day) {
            // A missing weekday key leaves its box as it is; a value that is not a number shows
            // checked.
            if (const std::optional<bool> on = flagShown(*schedule, kWeekdayKeys[day], true)) page.showWeekday(day, *on);
        }
        if (const PlistValue* date = presentValue(*schedule, kScheduleDate)) {
            // A value that is not a date shows Presets::defaultScheduleDate instead.
            const platform::PlistDate shown = date->date() ? *date->date() : Presets::defaultScheduleDate();
            // Sub-second parts are dropped, because the picker is set in whole seconds since the
            // epoch.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     shown.toSystemTime().time_since_epoch())
                                     .count();
            page.setScheduleTime(QDateTime::fromSecsSinceEpoch(seconds));
        }
        // Any present value other than 0 or 1 reads as 1, weekly.
        const std::optional<std::int64_t> type = numberShown(*schedule, kScheduleType, 0, 1, 1);
        if (type == 0) {
            page.showScheduleType(0);
            page.setDaysAndTimeEnabled(false);
        } else if (type == 1) {
            page.showScheduleType(1);
            // Weekly enables days and time only while the switch, as shown after step 4, is on.
            page.setDaysAndTimeEnabled(page.autoMaintenanceOn());
        }
    }

    // 7. Notification.
    show(SettingsPage::NoteScanDoneAndMinimized, flagShown(p.dictNotification, kScanDoneAndAppMinimized, false));
    show(SettingsPage::NoteAutoMStartAndDone, flagShown(p.dictNotification, kAutoMStartedAndDone, false));
    show(SettingsPage::NoteEnableAutoScanAndDone, flagShown(p.dictNotification, kEnableAutoScanAndDone, false));

    // 8. Cookies.
    emit cookiesReloadAsked();
    // cookiesReloadAsked goes out before the flag and the tables are refreshed.
    show(SettingsPage::AutoQuitBrowsers, flagShown(p.dictCookies, kAutoQuitBrowsers, true));
    if (CookieSettingsPage* cookies = cookiePage_) {
        for (browsers::CookieBrowser browser : CookieSettingsPage::kBrowsers) {
            for (browsers::CookieTable table : {browsers::CookieTable::ToDelete, browsers::CookieTable::ToKeep}) {
                QLineEdit* field = cookies->searchField(browser, table);
                {
                    // The blocker keeps the cleared text from firing the field's own change
                    // signals; instead, each clearing is announced once through
                    // cookieSearchCleared.
                    const QSignalBlocker quiet(field);
                    field->setText(QString());
                }
                emit cookieSearchCleared(browser, table);
            }
            for (browsers::CookieTable table : {browsers::CookieTable::ToDelete, browsers::CookieTable::ToKeep}) {
                // For every browser, both the delete and keep tables are reloaded, deselected, and
                // their send buttons disabled.
                cookies->model(browser, table)->reload();
                cookies->table(browser, table)->clearSelection();
                cookies->sendButton(browser, table)->setEnabled(false);
            }
        }
    }

    // 9.
    page.setApplyEnabled(false);
    // Apply starts disabled after loading, even where loading wrote into the Temp copies, and
    // loading_ is cleared only after every control is set.
    loading_ = false;
}

void SettingsWindow::buttonSettingsTabGeneralClicked() { page_->showTab(SettingsPage::GeneralTab); }

void SettingsWindow::buttonSettingsTabAutoMClicked() { page_->showTab(SettingsPage::ScheduleTab); }

void SettingsWindow::buttonSettingsTabNotificationClicked() { page_->showTab(SettingsPage::NotificationTab); }

// A browser tab is enabled only if its application bundle exists. The first installed browser is
// selected, or the no-browser item when none is installed.
void SettingsWindow::buttonSettingsTabCookiesClicked() {
    page_->showTab(SettingsPage::CookiesTab);
    CookieSettingsPage* cookies = cookiePage_;
    if (!cookies) return;
    // Paired by index with CookieSettingsPage::kBrowsers, which the loop reads with the same i.
    static constexpr const char* kApplications[4] = {"/Applications/Safari.app", "/Applications/Firefox.app",
                                                     "/Applications/Google Chrome.app", "/Applications/Opera.app"};
    controls::ButtonSettingsTop* first = nullptr;
    browsers::CookieBrowser firstBrowser = browsers::CookieBrowser::Safari;
    for (std::size_t i = 0; i < 4; ++i) {
        const browsers::CookieBrowser browser = CookieSettingsPage::kBrowsers[i];
        controls::ButtonSettingsTop* tab = cookies->browserControls(browser).tab;
        std::error_code ec;
        // With the error_code overload, a filesystem error returns false instead of throwing, so
        // the tab simply reads as not installed.
        const bool installed = std::filesystem::exists(platform::systemPath(kApplications[i]), ec);
        tab->setDisabled(!installed);
        if (installed && !first) {
            first = tab;
            firstBrowser = browser;
        }
    }
    if (!first) {
        cookies->tabViewCookies->selectTabViewItemWithIdentifier(CookieSettingsPage::kItemNoBrowser);
        return;
    }
    cookies->tabViewCookies->selectTabViewItemWithIdentifier(CookieSettingsPage::itemIdentifier(firstBrowser));
    // cookieTabChosen is emitted only when some browser was found, and it carries that browser's
    // tab.
    emit cookieTabChosen(first);
}

// ---- control handlers

void SettingsWindow::updateApplyButton() { page_->setApplyEnabled(!s_.presets->matchedPrefs()); }

// Reads the control's new state, writes it straight into the live dictionary, then re-evaluates
// Apply.
void SettingsWindow::optionClicked(SettingsPage::Option option) {
    SettingsPage& page = *page_;
    PlistDict& general = s_.presets->dictGeneral;
    const bool on = page.optionOn(option);
    switch (option) {
    case SettingsPage::RunOnLogin:
        general[kRunOnLogin] = on;
        // Turning login off also turns Minimize off, both in the preset and on screen; its box
        // stays enabled only while login is on.
        if (!on) {
            general[kMinimizeOnLogin] = false;
            page.showOption(SettingsPage::MinimizeOnLogin, false);
        }
        page.setOptionEnabled(SettingsPage::MinimizeOnLogin, on);
        break;
    case SettingsPage::MinimizeOnLogin: general[kMinimizeOnLogin] = on; break;
    case SettingsPage::CheckForUpdates: general[kAutomaticallyCheckForUpdates] = on; break;
    case SettingsPage::NoteScanDoneAndMinimized: s_.presets->dictNotification[kScanDoneAndAppMinimized] = on; break;
    case SettingsPage::NoteAutoMStartAndDone: s_.presets->dictNotification[kAutoMStartedAndDone] = on; break;
    case SettingsPage::NoteEnableAutoScanAndDone: s_.presets->dictNotification[kEnableAutoScanAndDone] = on; break;
    case SettingsPage::AutoQuitBrowsers: s_.presets->dictCookies[kAutoQuitBrowsers] = on; break;
    }
    updateApplyButton();
}

void SettingsWindow::matrixFileDeletionOptionsClicked() {
    const bool erase = page_->erasesFiles();
    // Erase stores 0, the first method, and shows that method; the other option stores -1 and
    // passes false to showFileDeletionMethod.
    s_.presets->dictGeneral[kFileDeletionOption] = erase ? 0 : -1;
    page_->showFileDeletionMethod(erase, 0);
    updateApplyButton();
}

void SettingsWindow::popUpButtonFileDeletionMethodClicked() {
    // The chosen method index replaces the option value directly.
    s_.presets->dictGeneral[kFileDeletionOption] = page_->fileDeletionMethod();
    updateApplyButton();
}

// With create false, a missing or non-dictionary Schedule Dictionary yields null. With create
// true, it is replaced by an empty dictionary; for example, one stored as a string is overwritten
// on the first schedule-type click.
PlistDict* SettingsWindow::liveSchedule(bool create) {
    PlistDict& autoM = s_.presets->dictAutoM;
    auto it = autoM.find(kScheduleDictionary);
    if (it != autoM.end() && it->second.dict()) return it->second.dict();
    if (!create) return nullptr;
    autoM[kScheduleDictionary] = PlistDict{};
    return autoM[kScheduleDictionary].dict();
}

void SettingsWindow::buttonAutoMSwitchClicked() {
    // The new state is the inverse of what the page shows, not a value read from the preset.
    const bool on = !page_->autoMaintenanceOn();
    page_->showAutoMaintenance(on);
    s_.presets->dictAutoM[kEnableSchedule] = on;
    page_->setDaysAndTimeEnabled(on);
    updateApplyButton();
}

// On idle is type 0: days and time are disabled, and a missing schedule dictionary is created.
void SettingsWindow::matrixAutoMOnIdleClicked() {
    page_->showScheduleType(0);
    page_->setDaysAndTimeEnabled(false);
    (*liveSchedule(true))[kScheduleType] = 0;
    updateApplyButton();
}

void SettingsWindow::matrixAutoMOnScheduleClicked() {
    page_->showScheduleType(1);
    page_->setDaysAndTimeEnabled(true);
    (*liveSchedule(true))[kScheduleType] = 1;
    updateApplyButton();
}

void SettingsWindow::popUpButtonAutoMOnIdleClicked() {
    (*liveSchedule(true))[kIndexOfOnIdleDaysPopup] = page_->onIdleChoice();
    updateApplyButton();
}

void SettingsWindow::checkBoxWeekdayClicked(int weekday) {
    // Out-of-range weekday indexes are ignored. Without a schedule dictionary the click is not
    // recorded, but Apply is still re-evaluated.
    if (weekday < 0 || weekday >= SettingsPage::kWeekdays) return;
    if (PlistDict* schedule = liveSchedule(false)) (*schedule)[kWeekdayKeys[weekday]] = page_->weekdayOn(weekday);
    updateApplyButton();
}

void SettingsWindow::datePickerAutoMScheduleClicked() {
    if (PlistDict* schedule = liveSchedule(false)) {
        // The picker's time is kept in whole seconds.
        const std::chrono::system_clock::time_point when{std::chrono::seconds(page_->scheduleTime().toSecsSinceEpoch())};
        (*schedule)[kScheduleDate] = platform::PlistDate::fromSystemTime(when);
    }
    updateApplyButton();
}

// ---- the auto-maintenance outline

namespace {

Qt::CheckState boxState(const PlistValue& node) {
    // Any mark other than kMarkOn or kMarkOff shows as partially checked.
    const int mark = issuemarks::displayedScheduleMark(node);
    return mark == issuemarks::kMarkOn ? Qt::Checked
                                       : (mark == issuemarks::kMarkOff ? Qt::Unchecked : Qt::PartiallyChecked);
}

// The list node an outline item shows (its path of row numbers, at most
// three levels), or nothing.
PlistValue* nodeOfItem(PlistArray& items, const QTreeWidgetItem* item) {
    // A path longer than three entries is cut to three; a missing path role gives depth 0.
    const QList<QVariant> at = item->data(0, kPathRole).toList();
    int path[3] = {0, 0, 0};
    const int depth = std::min(int(at.size()), 3);
    for (int i = 0; i < depth; ++i) path[i] = at[i].toInt();
    return issuemarks::nodeAtPath(items, path, depth);
}

}  // namespace

void SettingsWindow::reloadOutlineViewAutoM() {
    QTreeWidget* outlineViewAutoM = page_->scheduledItems();
    const bool wasLoading = loading_;
    // loading_ is saved and set so check-state signals from the new items are ignored, then
    // restored, because this also runs inside loadSettings.
    loading_ = true;
    outlineViewAutoM->clear();
    auto it = s_.presets->dictAutoM.find(kItemsToClean);
    // A missing or non-array Items to clean leaves the outline empty.
    const PlistArray* items = it != s_.presets->dictAutoM.end() ? it->second.array() : nullptr;
    if (items) {
        const auto nameOf = [](const PlistValue& node) {
            const PlistValue* description = node.find(engine::scanitem::kDescriptionDictionary);
            const PlistValue* name = description ? description->find(engine::scanitem::kDescription) : nullptr;
            // A node without a string description shows an empty name.
            return name && name->isString() ? QString::fromStdString(name->toString()) : QString();
        };
        const auto children = [](const PlistValue& node) -> const PlistArray* {
            const PlistValue* list = node.find(engine::scanitem::kChildrenArray);
            return list ? list->array() : nullptr;
        };
        const auto makeItem = [&](const PlistValue& node, QList<QVariant> path) {
            auto* item = new QTreeWidgetItem({nameOf(node)});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, boxState(node));
            // The stored path, for example {0, 2, 1} for root 0, child 2, grandchild 1, is how
            // nodeOfItem finds the node again.
            item->setData(0, kPathRole, path);
            return item;
        };
        for (int r = 0; r < int(items->size()); ++r) {
            const PlistValue& root = (*items)[std::size_t(r)];
            QTreeWidgetItem* rootItem = makeItem(root, {r});
            outlineViewAutoM->addTopLevelItem(rootItem);
            const PlistArray* level1 = children(root);
            // Only three levels are built; deeper children are not shown.
            for (int c = 0; level1 && c < int(level1->size()); ++c) {
                const PlistValue& child = (*level1)[std::size_t(c)];
                QTreeWidgetItem* childItem = makeItem(child, {r, c});
                rootItem->addChild(childItem);
                const PlistArray* level2 = children(child);
                for (int g = 0; level2 && g < int(level2->size()); ++g)
                    childItem->addChild(makeItem((*level2)[std::size_t(g)], {r, c, g}));
            }
        }
    }
    loading_ = wasLoading;
}

void SettingsWindow::outlineViewAutoMMarkChanged(QTreeWidgetItem* item, int value) {
    auto it = s_.presets->dictAutoM.find(kItemsToClean);
    PlistArray* items = it != s_.presets->dictAutoM.end() ? it->second.array() : nullptr;
    if (!item || !items) return;
    // When no node matches the item's path, no mark changes, but every box is still refreshed
    // below.
    if (PlistValue* node = nodeOfItem(*items, item))
        issuemarks::setMarkDown(*node, engine::scanitem::kMarkScheduleItem, value);
    // The boxes take the new marks in place: this runs inside the changed
    // item's own signal, so the items must not be rebuilt (that would free
    // the item Qt is still working on).
    const bool wasLoading = loading_;
    loading_ = true;
    // Every box, parents included, re-reads its node, so the states above and below the changed
    // item follow the new marks.
    for (QTreeWidgetItemIterator each(page_->scheduledItems()); *each; ++each) {
        if (const PlistValue* node = nodeOfItem(*items, *each))
            (*each)->setCheckState(0, boxState(*node));
    }
    loading_ = wasLoading;
    updateApplyButton();
}

// ---- buttons

void SettingsWindow::buttonSettingsApplyClicked() {
    SettingsPage& page = *page_;
    // With Apply disabled, as after loading or saving, a click does nothing.
    if (!page.applyEnabled()) return;
    Presets& p = *s_.presets;
    bool anyDay = false;
    for (int day = 0; day < SettingsPage::kWeekdays; ++day) anyDay = anyDay || page.weekdayOn(day);
    // Weekly with no day chosen while maintenance is on asks for a day and saves nothing.
    if (page.weeklyChosen() && !anyDay && page.autoMaintenanceOn()) {
        emit selectDayPromptAsked();
        return;
    }
    // Each section is flushed, then copied into its Temp dictionary, which becomes the state that
    // Cancel restores.
    p.flushPresetData(p.dictGeneral);
    p.dictGeneralTemp = p.dictGeneral;
    emit loginItemApplied();

    p.flushPresetData(p.dictCookies);
    p.dictCookiesTemp = p.dictCookies;

    p.flushPresetData(p.dictAutoM);
    // Items to clean is taken out of the plain copy and replaced by copyItemsArray's copy of the
    // live array.
    PlistDict snapshot = p.dictAutoM;
    snapshot.erase(kItemsToClean);
    if (auto it = p.dictAutoM.find(kItemsToClean); it != p.dictAutoM.end() && it->second.array()) {
        PlistArray copy;
        engine::copyItemsArray(*it->second.array(), copy);
        snapshot[kItemsToClean] = std::move(copy);
    }
    p.dictAutoMTemp = std::move(snapshot);

    // The schedule is handed on only while the switch is on; a missing schedule dictionary is sent
    // as an empty one.
    if (presetFlag(p.dictAutoM, kEnableSchedule)) {
        const PlistDict* schedule = liveSchedule(false);
        emit scheduleApplied(schedule ? *schedule : PlistDict());
    } else {
        emit scheduleStopped();
    }

    p.flushPresetData(p.dictNotification);
    p.dictNotificationTemp = p.dictNotification;

    // Apply is disabled before the dialog shows, so a second click does nothing.
    page.setApplyEnabled(false);
    textSettingStatus->setText(QString::fromUtf8(kSettingsSaved));
    showSettingsSavedDialog();
}

void SettingsWindow::buttonSettingsCancelClicked() {
    Presets& p = *s_.presets;
    // Each live dictionary is reset from its Temp copy, and Items to clean is rebuilt through
    // copyItemsArray, as on Apply.
    p.dictGeneral = p.dictGeneralTemp;
    p.dictCookies = p.dictCookiesTemp;
    p.flushPresetData(p.dictCookies);
    PlistDict autoM = p.dictAutoMTemp;
    autoM.erase(kItemsToClean);
    if (auto it = p.dictAutoMTemp.find(kItemsToClean); it != p.dictAutoMTemp.end() && it->second.array()) {
        PlistArray copy;
        engine::copyItemsArray(*it->second.array(), copy);
        autoM[kItemsToClean] = std::move(copy);
    }
    p.dictAutoM = std::move(autoM);
    p.flushPresetData(p.dictAutoM);
    p.dictNotification = p.dictNotificationTemp;

    page_->setApplyEnabled(false);
    textSettingStatus->setText(QString::fromUtf8(kSettingsDiscarded));
    // buttonSettingsClicked reloads the controls from the restored presets and resets both close
    // flags, so the leave flag must be set after it.
    buttonSettingsClicked();
    leaveSettingsOnDialogClose_ = true;
    showSettingsSavedDialog();
}

void SettingsWindow::buttonSettingsOKClicked() {
    dismissSettingsOnDialogClose_ = true;
    // OK with nothing to apply reloads the page; otherwise Apply saves, and the set flag makes
    // closing the dialog reload the page.
    if (!page_->applyEnabled())
        buttonSettingsClicked();
    else
        buttonSettingsApplyClicked();
}

// Closing the page discards unapplied changes, exactly as Cancel does.
void SettingsWindow::buttonCloseSettingsClicked() { buttonSettingsCancelClicked(); }

void SettingsWindow::showSettingsSavedDialog() {
    emit dialogShown(viewSettingsSaved, {buttonCloseSettingsSaved, buttonOKSettingsSaved});
}

void SettingsWindow::removeSettingsSavedDialog() {
    // Removal is asked for only while the dialog has a parent.
    if (viewSettingsSaved->parentWidget()) emit dialogRemoved(viewSettingsSaved);
    page_->refreshTabs();
}

void SettingsWindow::buttonOKOrCloseSettingsSaved() {
    removeSettingsSavedDialog();
    // std::exchange clears the leave flag as it reads it, so it acts for one closing only, and
    // leaving is checked before dismissing.
    if (std::exchange(leaveSettingsOnDialogClose_, false)) {
        emit leaveAsked();
        return;
    }
    // Dismissing the settings shows the page anew from the presets.
    if (dismissSettingsOnDialogClose_) buttonSettingsClicked();
}

}  // namespace ostrelle
