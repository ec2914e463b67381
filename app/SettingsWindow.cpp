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

#include "ButtonAutoMSwitch.h"
#include "ButtonSettingsSaved.h"
#include "ButtonSettingsTop.h"
#include "CookieSettingsPage.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "IssueMarks.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Presets.h"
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

const PlistValue* presentValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() || it->second.isNull() ? nullptr : &it->second;
}

// A stored flag as its control shows it: `fallback` when the value is of
// another type. Nothing when the key is missing (the control stays).
std::optional<bool> flagShown(const PlistDict& dict, const char* key, bool fallback) {
    const PlistValue* value = presentValue(dict, key);
    if (!value) return std::nullopt;
    return value->isNumber() ? value->toBool() : fallback;
}

// A stored number as its control shows it: `fallback` when the value is not
// a whole number in [low, high].
std::optional<std::int64_t> numberShown(const PlistDict& dict, const char* key, std::int64_t low, std::int64_t high,
                                        std::int64_t fallback) {
    const PlistValue* value = presentValue(dict, key);
    if (!value) return std::nullopt;
    if (!value->isInteger() && !value->isBool()) return fallback;
    const std::int64_t n = value->toInt();
    return n >= low && n <= high ? n : fallback;
}

bool isOn(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

void setChecked(QCheckBox* box, std::optional<bool> on) {
    if (!on) return;
    const QSignalBlocker quiet(box);
    box->setChecked(*on);
}

}  // namespace

SettingsWindow::SettingsWindow(Needs needs) : s_(std::move(needs)) {
    buildPage();
    wireControls();
}

SettingsWindow::~SettingsWindow() {
    // The cookie page belongs to the controller, not to this page's view tree.
    if (s_.cookiePage && s_.cookiePage->parentWidget()) s_.cookiePage->setParent(nullptr);
    if (viewSettingsSaved && !viewSettingsSaved->parentWidget()) delete viewSettingsSaved;
}

// ---- building

void SettingsWindow::buildPage() {
    // The page is the window's own, built as it shows; this part loads, reads
    // and wires its controls.
    SettingsPage& settings = s_.window->settingsPage();
    settings.handOver(*this);
    settings.applyLook([this](const char* name) -> const QPixmap& { return s_.image(name); });
    if (s_.cookiePage) {
        settings.placeCookieList(s_.cookiePage);
        s_.cookiePage->setApplyButton(buttonSettingsApply);
    }

    // The settings-saved dialog.
    viewSettingsSaved = new controls::ViewSettingsSaved;
    viewSettingsSaved->setGeometry(controls::qtFrameFromCocoa(QRect(390, 180, 230, 160), SettingsPage::kAreaHeight));
    textSettingStatus = new QLabel(viewSettingsSaved);
    textSettingStatus->setGeometry(16, 40, viewSettingsSaved->width() - 32, 50);
    textSettingStatus->setAlignment(Qt::AlignCenter);
    buttonCloseSettingsSaved = new controls::SmallImageButtonLevel2(viewSettingsSaved);
    const QSize closeSize = controls::SmallImageButton::kImageSize;
    buttonCloseSettingsSaved->setGeometry(viewSettingsSaved->width() - closeSize.width() - 8, 8, closeSize.width(),
                                          closeSize.height());
    buttonCloseSettingsSaved->setImageNormalHover(&s_.image("close-dialog-normal.png"),
                                                  &s_.image("close-dialog-hover.png"));
    buttonOKSettingsSaved = new controls::ButtonSettingsSaved(viewSettingsSaved);
    buttonOKSettingsSaved->setTitle(QStringLiteral("OK"));
    buttonOKSettingsSaved->setText(QStringLiteral("OK"));
    buttonOKSettingsSaved->setGeometry(viewSettingsSaved->width() / 2 - 40, viewSettingsSaved->height() - 42, 80, 26);
}

void SettingsWindow::wireControls() {
    const auto on = [](QAbstractButton* button, auto action) { QObject::connect(button, &QAbstractButton::clicked, action); };
    on(buttonSettingsTabGeneral, [this] { buttonSettingsTabGeneralClicked(); });
    on(buttonSettingsTabAutoM, [this] { buttonSettingsTabAutoMClicked(); });
    on(buttonSettingsTabNotification, [this] { buttonSettingsTabNotificationClicked(); });
    on(buttonSettingsTabCookies, [this] { buttonSettingsTabCookiesClicked(); });
    on(buttonToggleLoginItem, [this] { toggleLoginItem(); });
    on(buttonMinimizeOnLogin, [this] { buttonMinimizeOnLoginClicked(); });
    on(buttonCheckForUpdatesAuto, [this] { buttonCheckForUpdatesAutoClicked(); });
    QObject::connect(popUpButtonFileDeletionMethod, &QComboBox::activated,
                     [this] { popUpButtonFileDeletionMethodClicked(); });
    on(buttonAutoMSwitch, [this] { buttonAutoMSwitchClicked(); });
    on(matrixAutoMOnIdle, [this] { matrixAutoMOnIdleClicked(); });
    on(matrixAutoMOnSchedule, [this] { matrixAutoMOnScheduleClicked(); });
    QObject::connect(popUpButtonAutoMOnIdle, &QComboBox::activated, [this] { popUpButtonAutoMOnIdleClicked(); });
    for (int i = 0; i < int(weekdayCheckBoxes.size()); ++i) on(weekdayCheckBoxes[i], [this, i] { checkBoxWeekdayClicked(i); });
    QObject::connect(datePickerAutoMSchedule, &QDateTimeEdit::dateTimeChanged, [this] {
        if (!loading_) datePickerAutoMScheduleClicked();
    });
    on(checkBoxNoteScanDoneAndMinimized, [this] { checkBoxNoteScanDoneAndMinimizedClicked(); });
    on(checkBoxNoteAutoMStartAndDone, [this] { checkBoxNoteAutoMStartAndDoneClicked(); });
    on(checkBoxNoteEnableAutoScanAndDone, [this] { checkBoxNoteEnableAutoScanAndDoneClicked(); });
    on(checkBoxAutoQuitBrowsers, [this] { checkBoxAutoQuitBrowsersClicked(); });
    QObject::connect(outlineViewAutoM, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
        if (loading_) return;
        outlineViewAutoMMarkChanged(item, item->checkState(0) == Qt::Unchecked ? 0 : 1);
    });
    on(buttonSettingsApply, [this] { buttonSettingsApplyClicked(buttonSettingsApply); });
    on(buttonSettingsCancel, [this] { buttonSettingsCancelClicked(); });
    on(buttonSettingsOK, [this] { buttonSettingsOKClicked(); });
    on(buttonCloseSettings, [this] { buttonCloseSettingsClicked(); });
    on(buttonOKSettingsSaved, [this] { buttonOKOrCloseSettingsSaved(); });
    on(buttonCloseSettingsSaved, [this] { buttonOKOrCloseSettingsSaved(); });
}

// ---- opening and tabs

void SettingsWindow::buttonSettingsClicked() {
    if (s_.workRunning && s_.workRunning()) {
        s_.showProcessRunningDialog();
        return;
    }
    dismissSettingsOnDialogClose_ = false;
    leaveSettingsOnDialogClose_ = false;
    loadSettings();
    if (s_.showSettingsView) s_.showSettingsView();
    tabViewSettings->selectTabViewItemWithIdentifier("1");
    setSettingsTopButtonClicked(buttonSettingsTabGeneral);
}

void SettingsWindow::loadSettings() {
    Presets& p = *s_.presets;
    loading_ = true;
    const PlistDict& general = p.dictGeneral;

    // 1. The login item, and 2. the two other General flags.
    if (const std::optional<bool> run = flagShown(general, kRunOnLogin, true)) {
        setChecked(buttonToggleLoginItem, *run);
        if (*run) {
            buttonMinimizeOnLogin->setEnabled(true);
        } else {
            setChecked(buttonMinimizeOnLogin, false);
            buttonMinimizeOnLogin->setEnabled(false);
            p.dictGeneralTemp[kRunOnLogin] = false;
        }
    }
    setChecked(buttonMinimizeOnLogin, flagShown(general, kMinimizeOnLogin, false));
    setChecked(buttonCheckForUpdatesAuto, flagShown(general, kAutomaticallyCheckForUpdates, true));

    // 3. The deletion method.
    const int methods = popUpButtonFileDeletionMethod->count();
    if (const std::optional<std::int64_t> option = numberShown(general, kFileDeletionOption, -1, methods - 1, -1)) {
        const QSignalBlocker quiet(popUpButtonFileDeletionMethod);
        if (*option >= 0) {
            matrixFileDeletionOptions->selectCellAtRow(1, 0);
            popUpButtonFileDeletionMethod->setEnabled(true);
            popUpButtonFileDeletionMethod->setCurrentIndex(int(*option));
        } else {
            matrixFileDeletionOptions->selectCellAtRow(0, 0);
            popUpButtonFileDeletionMethod->setEnabled(false);
            popUpButtonFileDeletionMethod->setCurrentIndex(0);
        }
    }

    // 4. The auto-maintenance switch.
    const std::optional<bool> enabled = flagShown(p.dictAutoM, kEnableSchedule, true);
    if (enabled) {
        buttonAutoMSwitch->setButtonState(*enabled ? 1 : 0);
        tabViewAutoM->selectTabViewItemWithIdentifier("2");
        if (!*enabled) setWeekdaysAndDatePickerEnabled(false);
    }

    // 5. "Items to clean" rebuilt from a fresh tree and written.
    {
        PlistArray fresh;
        engine::populateArrayScanResults(fresh, browsers::browserLeafShapes(),
                                         p.dictAutoM, p.dictAutoMTemp, s_.flushPresetData);
        reloadOutlineViewAutoM();
        outlineViewAutoM->clearSelection();
        outlineViewAutoM->collapseAll();
    }

    // 6. The schedule.
    if (const PlistDict* schedule = liveSchedule(false); schedule && presentValue(*schedule, kScheduleType)) {
        const QSignalBlocker quietPopUp(popUpButtonAutoMOnIdle);
        if (const auto index = numberShown(*schedule, kIndexOfOnIdleDaysPopup, 0, popUpButtonAutoMOnIdle->count() - 1,
                                           popUpButtonAutoMOnIdle->count() - 1))
            popUpButtonAutoMOnIdle->setCurrentIndex(int(*index));
        for (std::size_t i = 0; i < weekdayCheckBoxes.size(); ++i)
            setChecked(weekdayCheckBoxes[i], flagShown(*schedule, kWeekdayKeys[i], true));
        if (const PlistValue* date = presentValue(*schedule, kScheduleDate)) {
            const platform::PlistDate shown = date->date() ? *date->date() : Presets::defaultScheduleDate();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     shown.toSystemTime().time_since_epoch())
                                     .count();
            datePickerAutoMSchedule->setDateTime(QDateTime::fromSecsSinceEpoch(seconds));
        }
        const std::optional<std::int64_t> type = numberShown(*schedule, kScheduleType, 0, 1, 1);
        if (type == 0) {
            matrixAutoMOnIdle->setChecked(true);
            matrixAutoMOnSchedule->setChecked(false);
            setWeekdaysAndDatePickerEnabled(false);
            popUpButtonAutoMOnIdle->setEnabled(true);
        } else if (type == 1) {
            matrixAutoMOnIdle->setChecked(false);
            matrixAutoMOnSchedule->setChecked(true);
            popUpButtonAutoMOnIdle->setEnabled(false);
            setWeekdaysAndDatePickerEnabled(buttonAutoMSwitch->buttonState() == 1);
        }
    }

    // 7. Notification.
    setChecked(checkBoxNoteScanDoneAndMinimized, flagShown(p.dictNotification, kScanDoneAndAppMinimized, false));
    setChecked(checkBoxNoteAutoMStartAndDone, flagShown(p.dictNotification, kAutoMStartedAndDone, false));
    setChecked(checkBoxNoteEnableAutoScanAndDone, flagShown(p.dictNotification, kEnableAutoScanAndDone, false));

    // 8. Cookies.
    if (s_.reloadCookies) s_.reloadCookies();
    setChecked(checkBoxAutoQuitBrowsers, flagShown(p.dictCookies, kAutoQuitBrowsers, true));
    if (CookieSettingsPage* cookies = s_.cookiePage) {
        for (browsers::CookieBrowser browser : CookieSettingsPage::kBrowsers) {
            for (browsers::CookieTable table : {browsers::CookieTable::ToDelete, browsers::CookieTable::ToKeep}) {
                QLineEdit* field = cookies->searchField(browser, table);
                {
                    const QSignalBlocker quiet(field);
                    field->setText(QString());
                }
                if (s_.searchCookies) s_.searchCookies(browser, table);
            }
            for (browsers::CookieTable table : {browsers::CookieTable::ToDelete, browsers::CookieTable::ToKeep}) {
                cookies->model(browser, table)->reload();
                cookies->table(browser, table)->clearSelection();
                cookies->sendButton(browser, table)->setEnabled(false);
            }
        }
    }

    // 9.
    buttonSettingsApply->setDisabled(true);
    loading_ = false;
}

void SettingsWindow::setSettingsTopButtonClicked(controls::ButtonSettingsTop* tab) {
    for (controls::ButtonSettingsTop* each :
         {buttonSettingsTabGeneral, buttonSettingsTabAutoM, buttonSettingsTabNotification, buttonSettingsTabCookies})
        each->setClicked(each == tab);
}

void SettingsWindow::buttonSettingsTabGeneralClicked() {
    tabViewSettings->selectTabViewItemWithIdentifier("1");
    setSettingsTopButtonClicked(buttonSettingsTabGeneral);
}

void SettingsWindow::buttonSettingsTabAutoMClicked() {
    tabViewSettings->selectTabViewItemWithIdentifier("2");
    setSettingsTopButtonClicked(buttonSettingsTabAutoM);
}

void SettingsWindow::buttonSettingsTabNotificationClicked() {
    tabViewSettings->selectTabViewItemWithIdentifier("3");
    setSettingsTopButtonClicked(buttonSettingsTabNotification);
}

void SettingsWindow::buttonSettingsTabCookiesClicked() {
    tabViewSettings->selectTabViewItemWithIdentifier("4");
    setSettingsTopButtonClicked(buttonSettingsTabCookies);
    CookieSettingsPage* cookies = s_.cookiePage;
    if (!cookies) return;
    static constexpr const char* kApplications[4] = {"/Applications/Safari.app", "/Applications/Firefox.app",
                                                     "/Applications/Google Chrome.app", "/Applications/Opera.app"};
    controls::ButtonSettingsTop* first = nullptr;
    browsers::CookieBrowser firstBrowser = browsers::CookieBrowser::Safari;
    for (std::size_t i = 0; i < 4; ++i) {
        const browsers::CookieBrowser browser = CookieSettingsPage::kBrowsers[i];
        controls::ButtonSettingsTop* tab = cookies->browserControls(browser).tab;
        std::error_code ec;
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
    if (s_.setCookiesSettingsTopButtonClicked) s_.setCookiesSettingsTopButtonClicked(first);
}

// ---- control handlers

void SettingsWindow::updateApplyButton() {
    buttonSettingsApply->setDisabled(s_.presets->matchedPrefs());
    buttonSettingsApply->update();
}

void SettingsWindow::toggleLoginItem() {
    PlistDict& general = s_.presets->dictGeneral;
    if (isOn(buttonToggleLoginItem)) {
        general[kRunOnLogin] = true;
        buttonMinimizeOnLogin->setEnabled(true);
    } else {
        general[kRunOnLogin] = false;
        general[kMinimizeOnLogin] = false;
        buttonMinimizeOnLogin->setChecked(false);
        buttonMinimizeOnLogin->setEnabled(false);
    }
    updateApplyButton();
}

void SettingsWindow::buttonMinimizeOnLoginClicked() {
    s_.presets->dictGeneral[kMinimizeOnLogin] = isOn(buttonMinimizeOnLogin);
    updateApplyButton();
}

void SettingsWindow::buttonCheckForUpdatesAutoClicked() {
    s_.presets->dictGeneral[kAutomaticallyCheckForUpdates] = isOn(buttonCheckForUpdatesAuto);
    updateApplyButton();
}

void SettingsWindow::matrixFileDeletionOptionsClicked() {
    const QSignalBlocker quiet(popUpButtonFileDeletionMethod);
    if (matrixFileDeletionOptions->selectedRow() == 0) {
        s_.presets->dictGeneral[kFileDeletionOption] = -1;
        popUpButtonFileDeletionMethod->setEnabled(false);
    } else {
        s_.presets->dictGeneral[kFileDeletionOption] = 0;
        popUpButtonFileDeletionMethod->setEnabled(true);
    }
    popUpButtonFileDeletionMethod->setCurrentIndex(0);
    updateApplyButton();
}

void SettingsWindow::popUpButtonFileDeletionMethodClicked() {
    s_.presets->dictGeneral[kFileDeletionOption] = popUpButtonFileDeletionMethod->currentIndex();
    updateApplyButton();
}

void SettingsWindow::setWeekdaysAndDatePickerEnabled(bool enabled) {
    for (QCheckBox* box : weekdayCheckBoxes) box->setEnabled(enabled);
    datePickerAutoMSchedule->setEnabled(enabled);
}

PlistDict* SettingsWindow::liveSchedule(bool create) {
    PlistDict& autoM = s_.presets->dictAutoM;
    auto it = autoM.find(kScheduleDictionary);
    if (it != autoM.end() && it->second.dict()) return it->second.dict();
    if (!create) return nullptr;
    autoM[kScheduleDictionary] = PlistDict{};
    return autoM[kScheduleDictionary].dict();
}

void SettingsWindow::buttonAutoMSwitchClicked() {
    if (buttonAutoMSwitch->buttonState() == 0) {
        buttonAutoMSwitch->setButtonState(1);
        tabViewAutoM->selectTabViewItemWithIdentifier("2");
        s_.presets->dictAutoM[kEnableSchedule] = true;
        setWeekdaysAndDatePickerEnabled(true);
    } else {
        buttonAutoMSwitch->setButtonState(0);
        setWeekdaysAndDatePickerEnabled(false);
        s_.presets->dictAutoM[kEnableSchedule] = false;
    }
    updateApplyButton();
}

void SettingsWindow::matrixAutoMOnIdleClicked() {
    matrixAutoMOnIdle->setChecked(true);
    matrixAutoMOnSchedule->setChecked(false);
    setWeekdaysAndDatePickerEnabled(false);
    popUpButtonAutoMOnIdle->setEnabled(true);
    (*liveSchedule(true))[kScheduleType] = 0;
    updateApplyButton();
}

void SettingsWindow::matrixAutoMOnScheduleClicked() {
    matrixAutoMOnSchedule->setChecked(true);
    matrixAutoMOnIdle->setChecked(false);
    popUpButtonAutoMOnIdle->setEnabled(false);
    setWeekdaysAndDatePickerEnabled(true);
    (*liveSchedule(true))[kScheduleType] = 1;
    updateApplyButton();
}

void SettingsWindow::popUpButtonAutoMOnIdleClicked() {
    (*liveSchedule(true))[kIndexOfOnIdleDaysPopup] = popUpButtonAutoMOnIdle->currentIndex();
    updateApplyButton();
}

void SettingsWindow::checkBoxWeekdayClicked(int weekday) {
    if (weekday < 0 || weekday >= int(weekdayCheckBoxes.size())) return;
    if (PlistDict* schedule = liveSchedule(false))
        (*schedule)[kWeekdayKeys[weekday]] = isOn(weekdayCheckBoxes[std::size_t(weekday)]);
    updateApplyButton();
}

void SettingsWindow::datePickerAutoMScheduleClicked() {
    if (PlistDict* schedule = liveSchedule(false)) {
        const std::chrono::system_clock::time_point when{
            std::chrono::seconds(datePickerAutoMSchedule->dateTime().toSecsSinceEpoch())};
        (*schedule)[kScheduleDate] = platform::PlistDate::fromSystemTime(when);
    }
    updateApplyButton();
}

void SettingsWindow::checkBoxNoteScanDoneAndMinimizedClicked() {
    s_.presets->dictNotification[kScanDoneAndAppMinimized] = isOn(checkBoxNoteScanDoneAndMinimized);
    updateApplyButton();
}

void SettingsWindow::checkBoxNoteAutoMStartAndDoneClicked() {
    s_.presets->dictNotification[kAutoMStartedAndDone] = isOn(checkBoxNoteAutoMStartAndDone);
    updateApplyButton();
}

void SettingsWindow::checkBoxNoteEnableAutoScanAndDoneClicked() {
    s_.presets->dictNotification[kEnableAutoScanAndDone] = isOn(checkBoxNoteEnableAutoScanAndDone);
    updateApplyButton();
}

void SettingsWindow::checkBoxAutoQuitBrowsersClicked() {
    s_.presets->dictCookies[kAutoQuitBrowsers] = isOn(checkBoxAutoQuitBrowsers);
    updateApplyButton();
}

// ---- the auto-maintenance outline

namespace {

Qt::CheckState boxState(const PlistValue& node) {
    const int mark = issuemarks::displayedScheduleMark(node);
    return mark == issuemarks::kMarkOn ? Qt::Checked
                                       : (mark == issuemarks::kMarkOff ? Qt::Unchecked : Qt::PartiallyChecked);
}

// The list node an outline item shows (its path of row numbers, at most
// three levels), or nothing.
PlistValue* nodeOfItem(PlistArray& items, const QTreeWidgetItem* item) {
    const QList<QVariant> at = item->data(0, kPathRole).toList();
    int path[3] = {0, 0, 0};
    const int depth = std::min(int(at.size()), 3);
    for (int i = 0; i < depth; ++i) path[i] = at[i].toInt();
    return issuemarks::nodeAtPath(items, path, depth);
}

}  // namespace

void SettingsWindow::reloadOutlineViewAutoM() {
    const bool wasLoading = loading_;
    loading_ = true;
    outlineViewAutoM->clear();
    auto it = s_.presets->dictAutoM.find(kItemsToClean);
    const PlistArray* items = it != s_.presets->dictAutoM.end() ? it->second.array() : nullptr;
    if (items) {
        const auto nameOf = [](const PlistValue& node) {
            const PlistValue* description = node.find(engine::scanitem::kDescriptionDictionary);
            const PlistValue* name = description ? description->find(engine::scanitem::kDescription) : nullptr;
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
            item->setData(0, kPathRole, path);
            return item;
        };
        for (int r = 0; r < int(items->size()); ++r) {
            const PlistValue& root = (*items)[std::size_t(r)];
            QTreeWidgetItem* rootItem = makeItem(root, {r});
            outlineViewAutoM->addTopLevelItem(rootItem);
            const PlistArray* level1 = children(root);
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
    if (PlistValue* node = nodeOfItem(*items, item))
        issuemarks::setMarkDown(*node, engine::scanitem::kMarkScheduleItem, value);
    // The boxes take the new marks in place: this runs inside the changed
    // item's own signal, so the items must not be rebuilt (that would free
    // the item Qt is still working on).
    const bool wasLoading = loading_;
    loading_ = true;
    for (QTreeWidgetItemIterator each(outlineViewAutoM); *each; ++each) {
        if (const PlistValue* node = nodeOfItem(*items, *each))
            (*each)->setCheckState(0, boxState(*node));
    }
    loading_ = wasLoading;
    updateApplyButton();
}

// ---- buttons

void SettingsWindow::buttonSettingsApplyClicked(controls::HoverButtonSettingsApply* sender) {
    if (sender && sender->disabled()) return;
    Presets& p = *s_.presets;
    bool anyDay = false;
    for (QCheckBox* box : weekdayCheckBoxes) anyDay = anyDay || isOn(box);
    if (matrixAutoMOnSchedule->isChecked() && !anyDay && buttonAutoMSwitch->buttonState() == 1) {
        s_.showSelectDayPrompt();
        return;
    }
    s_.flushPresetData(p.dictGeneral);
    p.dictGeneralTemp = p.dictGeneral;
    if (s_.enableOrDisableLoginItem) s_.enableOrDisableLoginItem();

    s_.flushPresetData(p.dictCookies);
    p.dictCookiesTemp = p.dictCookies;

    s_.flushPresetData(p.dictAutoM);
    PlistDict snapshot = p.dictAutoM;
    snapshot.erase(kItemsToClean);
    if (auto it = p.dictAutoM.find(kItemsToClean); it != p.dictAutoM.end() && it->second.array()) {
        PlistArray copy;
        engine::copyItemsArray(*it->second.array(), copy);
        snapshot[kItemsToClean] = std::move(copy);
    }
    p.dictAutoMTemp = std::move(snapshot);

    if (presetFlag(p.dictAutoM, kEnableSchedule)) {
        const PlistDict* schedule = liveSchedule(false);
        if (s_.updateSchedule) s_.updateSchedule(schedule ? *schedule : PlistDict());
    } else if (s_.stopSchedule) {
        s_.stopSchedule();
    }

    s_.flushPresetData(p.dictNotification);
    p.dictNotificationTemp = p.dictNotification;

    buttonSettingsApply->setDisabled(true);
    textSettingStatus->setText(QString::fromUtf8(kSettingsSaved));
    showSettingsSavedDialog();
}

void SettingsWindow::buttonSettingsCancelClicked() {
    Presets& p = *s_.presets;
    p.dictGeneral = p.dictGeneralTemp;
    p.dictCookies = p.dictCookiesTemp;
    s_.flushPresetData(p.dictCookies);
    PlistDict autoM = p.dictAutoMTemp;
    autoM.erase(kItemsToClean);
    if (auto it = p.dictAutoMTemp.find(kItemsToClean); it != p.dictAutoMTemp.end() && it->second.array()) {
        PlistArray copy;
        engine::copyItemsArray(*it->second.array(), copy);
        autoM[kItemsToClean] = std::move(copy);
    }
    p.dictAutoM = std::move(autoM);
    s_.flushPresetData(p.dictAutoM);
    p.dictNotification = p.dictNotificationTemp;

    buttonSettingsApply->setDisabled(true);
    textSettingStatus->setText(QString::fromUtf8(kSettingsDiscarded));
    buttonSettingsClicked();
    leaveSettingsOnDialogClose_ = true;
    showSettingsSavedDialog();
}

void SettingsWindow::buttonSettingsOKClicked() {
    dismissSettingsOnDialogClose_ = true;
    if (buttonSettingsApply->disabled())
        buttonSettingsClicked();
    else
        buttonSettingsApplyClicked(buttonSettingsApply);
}

void SettingsWindow::buttonCloseSettingsClicked() { buttonSettingsCancelClicked(); }

void SettingsWindow::showSettingsSavedDialog() {
    s_.showOverlayDialog(viewSettingsSaved, {buttonCloseSettingsSaved, buttonOKSettingsSaved});
}

void SettingsWindow::removeSettingsSavedDialog() {
    if (viewSettingsSaved->parentWidget()) s_.removeOverlayDialog(viewSettingsSaved);
    for (controls::ButtonSettingsTop* each :
         {buttonSettingsTabGeneral, buttonSettingsTabAutoM, buttonSettingsTabNotification, buttonSettingsTabCookies})
        each->update();
}

void SettingsWindow::buttonOKOrCloseSettingsSaved() {
    removeSettingsSavedDialog();
    if (std::exchange(leaveSettingsOnDialogClose_, false)) {
        if (s_.leaveSettingsView) s_.leaveSettingsView();
        return;
    }
    // Dismissing the settings shows the page anew from the presets.
    if (dismissSettingsOnDialogClose_) buttonSettingsClicked();
}

}  // namespace ostrelle
