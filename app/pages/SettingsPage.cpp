/*
 * Builds the settings page as four tab buttons over a string-keyed stack of four panes holding
 * check boxes, radio buttons, pop-ups and a schedule outline, plus Cancel, Apply and OK.
 * wireSignals turns each control's user action into one of the page's own signals, and the
 * constructor calls it before registering the page with the main stack. The show and set members
 * put values into the controls, several under a QSignalBlocker so that showing stored settings
 * reaches no listener; the matching getters read them back.
 */
#include "SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "ButtonAutoMSwitch.h"
#include "ButtonSettingsTop.h"
#include "HoverButtonSettingsApply.h"
#include "MainWindowBuilding.h"
#include "RadioMatrix.h"
#include "SmallImageButton.h"

namespace ostrelle {

namespace {

using windowbuilding::makeText;

QCheckBox* makeCheckBox(QWidget* parent, const QRect& frame, const QString& title) {
    auto* box = new QCheckBox(title, parent);
    box->setGeometry(frame);
    return box;
}

// A button that draws its own title and carries it as its text too.
template <typename Button>
Button* makeTitled(QWidget* parent, const QRect& frame, const QString& title) {
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setText(title);
    button->setGeometry(frame);
    return button;
}

controls::HoverButtonSettingsApply* makeApplyButton(QWidget* parent, const QRect& frame, const QString& title) {
    return makeTitled<controls::HoverButtonSettingsApply>(parent, frame, title);
}

controls::ButtonSettingsTop* makeTab(QWidget* parent, const QRect& frame, const QString& title) {
    return makeTitled<controls::ButtonSettingsTop>(parent, frame, title);
}

}  // namespace

// Order matters: every control must exist before the names are set and wireSignals connects them,
// and the page joins `pages` last.
SettingsPage::SettingsPage(MainPageTabView& pages) {
    setObjectName(QStringLiteral("settingsPage"));
    // The settings panel: pale, with a border colour and width kept for it
    // (the panel draws no border).
    setBorderColor(QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f));
    setBorderWidth(4.0f);
    // The four tabs and seven options fill these slots by their enum values, and wireSignals walks
    // each range, so every slot must be set first.
    tabButtons_.resize(4);
    optionBoxes_.resize(7);

    tabButtons_[GeneralTab] = makeTab(this, QRect(20, 8, 150, 28), QStringLiteral("General Settings"));
    tabButtons_[ScheduleTab] = makeTab(this, QRect(176, 8, 150, 28), QStringLiteral("Schedule"));
    tabButtons_[NotificationTab] = makeTab(this, QRect(332, 8, 170, 28), QStringLiteral("Notification Settings"));
    tabButtons_[CookiesTab] = makeTab(this, QRect(508, 8, 150, 28), QStringLiteral("Manage Cookies"));
    // General starts marked, matching the stack, which shows its first page "1" until showTab is
    // called.
    tabButtons_[GeneralTab]->setClicked(true);
    // Its normal and hover images come later, from applyLook.
    buttonCloseSettings_ = new controls::SmallImageButton(this);
    buttonCloseSettings_->setGeometry(776, 8, 24, 24);

    tabViewSettings_ = new PageTabView(this);
    tabViewSettings_->setGeometry(10, 44, 792, 354);
    auto* general = new QWidget;
    auto* autoM = new QWidget;
    auto* notification = new QWidget;
    viewBorderedCookies_ = new controls::ViewBorderedCookiesTab;
    QWidget* cookies = viewBorderedCookies_;
    // Identifiers "1" to "4" follow the Tab order; showTab maps a tab to its identifier by that
    // position.
    tabViewSettings_->addPage("1", general);
    tabViewSettings_->addPage("2", autoM);
    tabViewSettings_->addPage("3", notification);
    tabViewSettings_->addPage("4", cookies);

    // General.
    optionBoxes_[RunOnLogin] = makeCheckBox(general, QRect(20, 10, 600, 22), QStringLiteral("Start Ostrelle at login"));
    optionBoxes_[MinimizeOnLogin] =
        makeCheckBox(general, QRect(44, 36, 600, 22), QStringLiteral("Keep the window hidden when started at login"));
    optionBoxes_[CheckForUpdates] =
        makeCheckBox(general, QRect(20, 66, 600, 22), QStringLiteral("Check for updates automatically"));
    makeText(general, QRect(20, 100, 400, 20), QStringLiteral("When files are removed:"));
    // Row 0 deletes normally and row 1 erases; showFileDeletionOption and erasesFiles depend on
    // that order.
    matrixFileDeletionOptions_ =
        new RadioMatrix({QStringLiteral("Delete them normally"), QStringLiteral("Erase them securely with:")}, general);
    matrixFileDeletionOptions_->setGeometry(30, 124, 400, 50);
    popUpButtonFileDeletionMethod_ = new QComboBox(general);
    popUpButtonFileDeletionMethod_->setGeometry(50, 178, 420, 26);

    // Auto maintenance: tab "1" is never shown; tab "2" holds the schedule.
    makeText(autoM, QRect(20, 8, 200, 20), QStringLiteral("Auto maintenance:"));
    // Its on and off images come later, from applyLook.
    buttonAutoMSwitch_ = new controls::ButtonAutoMSwitch(autoM);
    buttonAutoMSwitch_->setGeometry(230, 12, 32, 11);
    tabViewAutoM_ = new PageTabView(autoM);
    tabViewAutoM_->setGeometry(0, 34, 792, 320);
    tabViewAutoM_->addPage("1", new QWidget);
    auto* schedule = new QWidget;
    tabViewAutoM_->addPage("2", schedule);
    // Selected here and again by showAutoMaintenance, so the schedule is the only pane of this
    // stack that shows.
    tabViewAutoM_->selectTabViewItemWithIdentifier("2");
    matrixAutoMOnIdle_ = new QRadioButton(QStringLiteral("Run it every"), schedule);
    matrixAutoMOnIdle_->setGeometry(20, 4, 160, 24);
    // Neither schedule choice excludes the other by itself; showScheduleType checks exactly one of
    // them.
    matrixAutoMOnIdle_->setAutoExclusive(false);
    popUpButtonAutoMOnIdle_ = new QComboBox(schedule);
    popUpButtonAutoMOnIdle_->setGeometry(190, 3, 140, 26);
    matrixAutoMOnSchedule_ = new QRadioButton(QStringLiteral("Run it on these days at:"), schedule);
    matrixAutoMOnSchedule_->setGeometry(20, 36, 300, 24);
    matrixAutoMOnSchedule_->setAutoExclusive(false);
    // Weekly is the choice shown until showScheduleType says otherwise.
    matrixAutoMOnSchedule_->setChecked(true);
    const char* weekdayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Seven day boxes, Sunday first, 64 points apart: box i sits at x 40 + 64 i, so Saturday's at
    // 424. The index is the day number that showWeekday, weekdayOn and weekdayClicked use.
    for (int i = 0; i < 7; ++i)
        weekdayCheckBoxes_.push_back(
            makeCheckBox(schedule, QRect(40 + i * 64, 64, 60, 20), QString::fromLatin1(weekdayTitles[i])));
    datePickerAutoMSchedule_ = new QDateTimeEdit(schedule);
    // Shows only the time of day, on a 12-hour clock with AM or PM.
    datePickerAutoMSchedule_->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    datePickerAutoMSchedule_->setGeometry(40, 90, 140, 26);
    makeText(schedule, QRect(20, 124, 400, 20), QStringLiteral("A scheduled run cleans:"));
    outlineViewAutoM_ = new QTreeWidget(schedule);
    outlineViewAutoM_->setGeometry(20, 148, 750, 166);
    outlineViewAutoM_->setHeaderLabels({QStringLiteral("AutoM What To Clean")});
    outlineViewAutoM_->header()->setVisible(false);

    // Notification.
    makeText(notification, QRect(20, 10, 400, 20), QStringLiteral("Notify me when:"));
    optionBoxes_[NoteScanDoneAndMinimized] = makeCheckBox(notification, QRect(30, 34, 600, 20),
                                                    QStringLiteral("A scan is done while the window is minimized"));
    optionBoxes_[NoteAutoMStartAndDone] =
        makeCheckBox(notification, QRect(30, 58, 600, 20), QStringLiteral("Auto maintenance starts and ends"));
    optionBoxes_[NoteEnableAutoScanAndDone] =
        makeCheckBox(notification, QRect(30, 82, 600, 20), QStringLiteral("An automatic scan is done"));

    // Cookies.
    optionBoxes_[AutoQuitBrowsers] = makeCheckBox(cookies, QRect(10, 4, 700, 22),
                                            QStringLiteral("Quit running browsers by themselves before cleaning them"));

    buttonSettingsCancel_ = makeApplyButton(this, QRect(500, 408, 90, 30), QStringLiteral("Cancel"));
    buttonSettingsApply_ = makeApplyButton(this, QRect(600, 408, 90, 30), QStringLiteral("Apply"));
    buttonSettingsOK_ = makeApplyButton(this, QRect(700, 408, 90, 30), QStringLiteral("OK"));
    // Apply starts disabled; setApplyEnabled turns it on and off.
    buttonSettingsApply_->setDisabled(true);

    // Tests find the controls by these names.
    const std::pair<QWidget*, const char*> named[] = {
        {tabButtons_[GeneralTab], "buttonSettingsTabGeneral"},
        {tabButtons_[ScheduleTab], "buttonSettingsTabAutoM"},
        {tabButtons_[NotificationTab], "buttonSettingsTabNotification"},
        {tabButtons_[CookiesTab], "buttonSettingsTabCookies"},
        {buttonCloseSettings_, "buttonCloseSettings"},
        {tabViewSettings_, "tabViewSettings"},
        {viewBorderedCookies_, "viewBorderedCookies"},
        {optionBoxes_[RunOnLogin], "buttonToggleLoginItem"},
        {optionBoxes_[MinimizeOnLogin], "buttonMinimizeOnLogin"},
        {optionBoxes_[CheckForUpdates], "buttonCheckForUpdatesAuto"},
        {optionBoxes_[NoteScanDoneAndMinimized], "checkBoxNoteScanDoneAndMinimized"},
        {optionBoxes_[NoteAutoMStartAndDone], "checkBoxNoteAutoMStartAndDone"},
        {optionBoxes_[NoteEnableAutoScanAndDone], "checkBoxNoteEnableAutoScanAndDone"},
        {optionBoxes_[AutoQuitBrowsers], "checkBoxAutoQuitBrowsers"},
        {matrixFileDeletionOptions_, "matrixFileDeletionOptions"},
        {popUpButtonFileDeletionMethod_, "popUpButtonFileDeletionMethod"},
        {buttonAutoMSwitch_, "buttonAutoMSwitch"},
        {matrixAutoMOnIdle_, "matrixAutoMOnIdle"},
        {matrixAutoMOnSchedule_, "matrixAutoMOnSchedule"},
        {popUpButtonAutoMOnIdle_, "popUpButtonAutoMOnIdle"},
        {datePickerAutoMSchedule_, "datePickerAutoMSchedule"},
        {outlineViewAutoM_, "outlineViewAutoM"},
        {buttonSettingsOK_, "buttonSettingsOK"},
        {buttonSettingsCancel_, "buttonSettingsCancel"},
        {buttonSettingsApply_, "buttonSettingsApply"},
    };
    // Set only here, after every pointer in the table has been built above.
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
    // Day boxes are named from their titles, "checkBoxSun" through "checkBoxSat".
    for (int i = 0; i < kWeekdays; ++i)
        weekdayCheckBoxes_[i]->setObjectName(QStringLiteral("checkBox%1").arg(QString::fromLatin1(weekdayTitles[i])));

    // wireSignals reads every control built above, so it has to follow them.
    wireSignals();
    // Registering last makes the stack this page's parent; the constructor itself takes none.
    pages.addPage(Page::Settings, this);
}

void SettingsPage::wireSignals() {
    // For plain links from a button's click to one of this page's signals.
    const auto on = [this](QAbstractButton* button, auto signal) {
        connect(button, &QAbstractButton::clicked, this, signal);
    };
    // These loops rely on the enum values running without gaps from GeneralTab to CookiesTab and
    // from RunOnLogin to AutoQuitBrowsers; each lambda keeps its own index.
    for (int t = GeneralTab; t <= CookiesTab; ++t)
        connect(tabButtons_[t], &QAbstractButton::clicked, this, [this, t] { emit tabClicked(Tab(t)); });
    for (int o = RunOnLogin; o <= AutoQuitBrowsers; ++o)
        connect(optionBoxes_[o], &QAbstractButton::clicked, this, [this, o] { emit optionClicked(Option(o)); });
    connect(matrixFileDeletionOptions_, &RadioMatrix::clicked, this, &SettingsPage::fileDeletionOptionClicked);
    // activated comes only from the user's choice, not from setCurrentIndex, so a method set from
    // code sends nothing.
    connect(popUpButtonFileDeletionMethod_, &QComboBox::activated, this, &SettingsPage::fileDeletionMethodChosen);
    on(buttonAutoMSwitch_, &SettingsPage::autoMaintenanceSwitchClicked);
    on(matrixAutoMOnIdle_, &SettingsPage::onIdleClicked);
    on(matrixAutoMOnSchedule_, &SettingsPage::weeklyClicked);
    connect(popUpButtonAutoMOnIdle_, &QComboBox::activated, this, &SettingsPage::onIdleChoiceChosen);
    for (int day = 0; day < kWeekdays; ++day)
        connect(weekdayCheckBoxes_[day], &QAbstractButton::clicked, this, [this, day] { emit weekdayClicked(day); });
    connect(datePickerAutoMSchedule_, &QDateTimeEdit::dateTimeChanged, this, &SettingsPage::scheduleTimeChanged);
    // itemChanged fires on any change to an item's data, check states included, also while the
    // rows are being filled.
    connect(outlineViewAutoM_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { emit scheduledItemChanged(item); });
    on(buttonSettingsApply_, &SettingsPage::applyClicked);
    on(buttonSettingsCancel_, &SettingsPage::cancelClicked);
    on(buttonSettingsOK_, &SettingsPage::okClicked);
    on(buttonCloseSettings_, &SettingsPage::closeClicked);
}

void SettingsPage::applyLook(const ImageLookup& image) {
    // Each image is looked up by file name: the close button gets its normal and pressed images,
    // the switch its on and off images.
    buttonCloseSettings_->setImageNormalHover(&image("Close Button Normal.png"), &image("Close Button Onclick.png"));
    buttonAutoMSwitch_->setImageONOFF(&image("Scheduling-On.png"), &image("Scheduling-Off.png"));
}

void SettingsPage::placeCookieList(QWidget* list) {
    // Puts the list under the 30-point row holding the auto-quit box, filling the rest of the
    // 354-point pane: 30 + 324.
    list->setParent(viewBorderedCookies_);
    list->setGeometry(0, 30, 792, 324);
    // Reparenting hides a widget, so it has to be shown again.
    list->show();
}

// ---- tabs

controls::ButtonSettingsTop* SettingsPage::tabButton(Tab tab) const { return tabButtons_[std::size_t(tab)]; }

void SettingsPage::showTab(Tab tab) {
    // Tab t shows pane "t + 1", so NotificationTab shows "3", and only that tab's button stays
    // marked.
    static constexpr const char* kIdentifiers[] = {"1", "2", "3", "4"};
    tabViewSettings_->selectTabViewItemWithIdentifier(kIdentifiers[tab]);
    for (controls::ButtonSettingsTop* each : tabButtons_) each->setClicked(each == tabButton(tab));
}

void SettingsPage::refreshTabs() {
    // Only repaints; which tab is marked stays as it is.
    for (controls::ButtonSettingsTop* each : tabButtons_) each->update();
}

// ---- on-off choices

QCheckBox* SettingsPage::optionBox(Option option) const { return optionBoxes_[std::size_t(option)]; }

void SettingsPage::showOption(Option option, bool on) {
    // Blocked while set, so listeners to the box's state hear nothing when a stored option is
    // shown; clicked comes only from the user anyway.
    const QSignalBlocker quiet(optionBox(option));
    optionBox(option)->setChecked(on);
}

// Reads the check state, so a partly checked box counts as off.
bool SettingsPage::optionOn(Option option) const { return optionBox(option)->checkState() == Qt::Checked; }

void SettingsPage::setOptionEnabled(Option option, bool enabled) { optionBox(option)->setEnabled(enabled); }

void SettingsPage::setNotification(Notification notification, bool on) {
    const Option options[] = {NoteScanDoneAndMinimized, NoteAutoMStartAndDone, NoteEnableAutoScanAndDone};
    // Notifications 0, 1 and 2 map to the three notification boxes in order; unlike showOption
    // this is not blocked, so listeners to the box's state hear it.
    optionBox(options[notification])->setChecked(on);
}

// ---- file deletion

void SettingsPage::setDeletionMethods(const QStringList& titles) {
    // Refilling loses the current method; showFileDeletionOption or showFileDeletionMethod picks
    // it again.
    popUpButtonFileDeletionMethod_->clear();
    popUpButtonFileDeletionMethod_->addItems(titles);
}

void SettingsPage::showFileDeletionOption(int option) {
    // -1 means normal deletion, row 0 with the method pop-up disabled; any number from 0 selects
    // erasing with that method; any other negative changes nothing.
    if (option == -1) {
        matrixFileDeletionOptions_->selectCellAtRow(0, 0);
        popUpButtonFileDeletionMethod_->setEnabled(false);
    } else if (option >= 0) {
        matrixFileDeletionOptions_->selectCellAtRow(1, 0);
        popUpButtonFileDeletionMethod_->setEnabled(true);
        // An option beyond the methods leaves the selection as it was.
        if (option < popUpButtonFileDeletionMethod_->count()) popUpButtonFileDeletionMethod_->setCurrentIndex(option);
    }
}

int SettingsPage::fileDeletionMethodCount() const { return popUpButtonFileDeletionMethod_->count(); }

// Anything but row 0 counts as erasing, so with no row checked (-1) this is true.
bool SettingsPage::erasesFiles() const { return matrixFileDeletionOptions_->selectedRow() != 0; }

// -1 while the pop-up is empty.
int SettingsPage::fileDeletionMethod() const { return popUpButtonFileDeletionMethod_->currentIndex(); }

void SettingsPage::showFileDeletionMethod(bool offered, int method) {
    // Blocked, so showing a stored method sends nothing to the pop-up's listeners.
    const QSignalBlocker quiet(popUpButtonFileDeletionMethod_);
    popUpButtonFileDeletionMethod_->setEnabled(offered);
    popUpButtonFileDeletionMethod_->setCurrentIndex(method);
}

// ---- auto maintenance

void SettingsPage::showAutoMaintenance(bool on) {
    // State 1 is on and 0 off, as autoMaintenanceOn reads it; the schedule pane is selected
    // whatever the state.
    buttonAutoMSwitch_->setButtonState(on ? 1 : 0);
    tabViewAutoM_->selectTabViewItemWithIdentifier("2");
}

bool SettingsPage::autoMaintenanceOn() const { return buttonAutoMSwitch_->buttonState() == 1; }

void SettingsPage::showAutoMaintenanceOff() {
    buttonAutoMSwitch_->setButtonState(0);
    // Also greys out the days and the time, which showAutoMaintenance leaves as they are.
    setDaysAndTimeEnabled(false);
}

void SettingsPage::setDaysAndTimeEnabled(bool enabled) {
    for (QCheckBox* day : weekdayCheckBoxes_) day->setEnabled(enabled);
    datePickerAutoMSchedule_->setEnabled(enabled);
}

void SettingsPage::showScheduleType(int type) {
    // 0 means on idle and any other value weekly; exactly one choice ends up checked, and the
    // interval pop-up is usable only for on idle.
    matrixAutoMOnIdle_->setChecked(type == 0);
    matrixAutoMOnSchedule_->setChecked(type != 0);
    popUpButtonAutoMOnIdle_->setEnabled(type == 0);
}

bool SettingsPage::weeklyChosen() const { return matrixAutoMOnSchedule_->isChecked(); }

// Refilling loses the current choice; showOnIdleChoice picks it again.
void SettingsPage::setOnIdleChoices(const QStringList& titles) {
    popUpButtonAutoMOnIdle_->clear();
    popUpButtonAutoMOnIdle_->addItems(titles);
}

int SettingsPage::onIdleChoiceCount() const { return popUpButtonAutoMOnIdle_->count(); }

void SettingsPage::showOnIdleChoice(int index) {
    // Blocked like showFileDeletionMethod, so a stored choice sends nothing.
    const QSignalBlocker quiet(popUpButtonAutoMOnIdle_);
    popUpButtonAutoMOnIdle_->setCurrentIndex(index);
}

int SettingsPage::onIdleChoice() const { return popUpButtonAutoMOnIdle_->currentIndex(); }

void SettingsPage::showWeekday(int day, bool on) {
    // day runs from 0 for Sunday to 6 for Saturday and must lie in that range.
    const QSignalBlocker quiet(weekdayCheckBoxes_[std::size_t(day)]);
    weekdayCheckBoxes_[std::size_t(day)]->setChecked(on);
}

bool SettingsPage::weekdayOn(int day) const {
    return weekdayCheckBoxes_[std::size_t(day)]->checkState() == Qt::Checked;
}

// Not blocked: scheduleTimeChanged fires for this call as well as for the user's edits.
void SettingsPage::setScheduleTime(const QDateTime& time) { datePickerAutoMSchedule_->setDateTime(time); }

QDateTime SettingsPage::scheduleTime() const { return datePickerAutoMSchedule_->dateTime(); }

// ---- Apply

void SettingsPage::setApplyEnabled(bool enabled) {
    // The button keeps a disabled flag, so the value is inverted; update repaints it at once.
    buttonSettingsApply_->setDisabled(!enabled);
    buttonSettingsApply_->update();
}

bool SettingsPage::applyEnabled() const { return !buttonSettingsApply_->disabled(); }

}  // namespace ostrelle
