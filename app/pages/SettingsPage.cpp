#include "SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>

#include "ButtonAutoMSwitch.h"
#include "ButtonSettingsTop.h"
#include "HoverButtonSettingsApply.h"
#include "MainWindowBuilding.h"
#include "RadioMatrix.h"
#include "SettingsWindow.h"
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

SettingsPage::SettingsPage(MainPageTabView& pages) {
    setObjectName(QStringLiteral("settingsPage"));
    // The settings panel: pale, with a border colour and width kept for it
    // (the panel draws no border).
    setBorderColor(QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f));
    setBorderWidth(4.0f);

    buttonSettingsTabGeneral = makeTab(this, QRect(20, 8, 150, 28), QStringLiteral("General Settings"));
    buttonSettingsTabAutoM = makeTab(this, QRect(176, 8, 150, 28), QStringLiteral("Schedule"));
    buttonSettingsTabNotification = makeTab(this, QRect(332, 8, 170, 28), QStringLiteral("Notification Settings"));
    buttonSettingsTabCookies = makeTab(this, QRect(508, 8, 150, 28), QStringLiteral("Manage Cookies"));
    buttonSettingsTabGeneral->setClicked(true);
    buttonCloseSettings = new controls::SmallImageButton(this);
    buttonCloseSettings->setGeometry(776, 8, 24, 24);

    tabViewSettings = new PageTabView(this);
    tabViewSettings->setGeometry(10, 44, 792, 354);
    auto* general = new QWidget;
    auto* autoM = new QWidget;
    auto* notification = new QWidget;
    viewBorderedCookies = new controls::ViewBorderedCookiesTab;
    QWidget* cookies = viewBorderedCookies;
    tabViewSettings->addPage("1", general);
    tabViewSettings->addPage("2", autoM);
    tabViewSettings->addPage("3", notification);
    tabViewSettings->addPage("4", cookies);

    // General.
    buttonToggleLoginItem = makeCheckBox(general, QRect(20, 10, 600, 22), QStringLiteral("Start Ostrelle at login"));
    buttonMinimizeOnLogin =
        makeCheckBox(general, QRect(44, 36, 600, 22), QStringLiteral("Keep the window hidden when started at login"));
    buttonCheckForUpdatesAuto =
        makeCheckBox(general, QRect(20, 66, 600, 22), QStringLiteral("Check for updates automatically"));
    makeText(general, QRect(20, 100, 400, 20), QStringLiteral("When files are removed:"));
    matrixFileDeletionOptions =
        new RadioMatrix({QStringLiteral("Delete them normally"), QStringLiteral("Erase them securely with:")}, general);
    matrixFileDeletionOptions->setGeometry(30, 124, 400, 50);
    popUpButtonFileDeletionMethod = new QComboBox(general);
    popUpButtonFileDeletionMethod->setGeometry(50, 178, 420, 26);

    // Auto maintenance: tab "1" is never shown; tab "2" holds the schedule.
    makeText(autoM, QRect(20, 8, 200, 20), QStringLiteral("Auto maintenance:"));
    buttonAutoMSwitch = new controls::ButtonAutoMSwitch(autoM);
    buttonAutoMSwitch->setGeometry(230, 12, 32, 11);
    tabViewAutoM = new PageTabView(autoM);
    tabViewAutoM->setGeometry(0, 34, 792, 320);
    tabViewAutoM->addPage("1", new QWidget);
    auto* schedule = new QWidget;
    tabViewAutoM->addPage("2", schedule);
    tabViewAutoM->selectTabViewItemWithIdentifier("2");
    matrixAutoMOnIdle = new QRadioButton(QStringLiteral("Run it every"), schedule);
    matrixAutoMOnIdle->setGeometry(20, 4, 160, 24);
    matrixAutoMOnIdle->setAutoExclusive(false);
    popUpButtonAutoMOnIdle = new QComboBox(schedule);
    popUpButtonAutoMOnIdle->setGeometry(190, 3, 140, 26);
    matrixAutoMOnSchedule = new QRadioButton(QStringLiteral("Run it on these days at:"), schedule);
    matrixAutoMOnSchedule->setGeometry(20, 36, 300, 24);
    matrixAutoMOnSchedule->setAutoExclusive(false);
    matrixAutoMOnSchedule->setChecked(true);
    const char* weekdayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i)
        weekdayCheckBoxes.push_back(
            makeCheckBox(schedule, QRect(40 + i * 64, 64, 60, 20), QString::fromLatin1(weekdayTitles[i])));
    datePickerAutoMSchedule = new QDateTimeEdit(schedule);
    datePickerAutoMSchedule->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    datePickerAutoMSchedule->setGeometry(40, 90, 140, 26);
    makeText(schedule, QRect(20, 124, 400, 20), QStringLiteral("A scheduled run cleans:"));
    outlineViewAutoM = new QTreeWidget(schedule);
    outlineViewAutoM->setGeometry(20, 148, 750, 166);
    outlineViewAutoM->setHeaderLabels({QStringLiteral("AutoM What To Clean")});
    outlineViewAutoM->header()->setVisible(false);

    // Notification.
    makeText(notification, QRect(20, 10, 400, 20), QStringLiteral("Notify me when:"));
    checkBoxNoteScanDoneAndMinimized = makeCheckBox(notification, QRect(30, 34, 600, 20),
                                                    QStringLiteral("A scan is done while the window is minimized"));
    checkBoxNoteAutoMStartAndDone =
        makeCheckBox(notification, QRect(30, 58, 600, 20), QStringLiteral("Auto maintenance starts and ends"));
    checkBoxNoteEnableAutoScanAndDone =
        makeCheckBox(notification, QRect(30, 82, 600, 20), QStringLiteral("An automatic scan is done"));

    // Cookies.
    checkBoxAutoQuitBrowsers = makeCheckBox(cookies, QRect(10, 4, 700, 22),
                                            QStringLiteral("Quit running browsers by themselves before cleaning them"));

    buttonSettingsCancel = makeApplyButton(this, QRect(500, 408, 90, 30), QStringLiteral("Cancel"));
    buttonSettingsApply = makeApplyButton(this, QRect(600, 408, 90, 30), QStringLiteral("Apply"));
    buttonSettingsOK = makeApplyButton(this, QRect(700, 408, 90, 30), QStringLiteral("OK"));
    buttonSettingsApply->setDisabled(true);

    // Tests find the controls by these names.
    matrixFileDeletionOptions->setObjectName(QStringLiteral("matrixFileDeletionOptions"));
    popUpButtonFileDeletionMethod->setObjectName(QStringLiteral("popUpButtonFileDeletionMethod"));
    popUpButtonAutoMOnIdle->setObjectName(QStringLiteral("popUpButtonAutoMOnIdle"));
    buttonAutoMSwitch->setObjectName(QStringLiteral("buttonAutoMSwitch"));
    datePickerAutoMSchedule->setObjectName(QStringLiteral("datePickerAutoMSchedule"));
    checkBoxNoteScanDoneAndMinimized->setObjectName(QStringLiteral("checkBoxNoteScanDoneAndMinimized"));
    checkBoxNoteAutoMStartAndDone->setObjectName(QStringLiteral("checkBoxNoteAutoMStartAndDone"));
    checkBoxNoteEnableAutoScanAndDone->setObjectName(QStringLiteral("checkBoxNoteEnableAutoScanAndDone"));
    for (int i = 0; i < 7; ++i)
        weekdayCheckBoxes[i]->setObjectName(QStringLiteral("checkBox%1").arg(QString::fromLatin1(weekdayTitles[i])));

    connect(matrixFileDeletionOptions, &RadioMatrix::clicked, this, &SettingsPage::fileDeletionOptionClicked);
    pages.addPage(Page::Settings, this);
}

void SettingsPage::applyLook(const ImageLookup& image) {
    buttonCloseSettings->setImageNormalHover(&image("Close Button Normal.png"), &image("Close Button Onclick.png"));
    buttonAutoMSwitch->setImageONOFF(&image("Scheduling-On.png"), &image("Scheduling-Off.png"));
}

void SettingsPage::placeCookieList(QWidget* list) {
    list->setParent(viewBorderedCookies);
    list->setGeometry(0, 30, 792, 324);
    list->show();
}

void SettingsPage::handOver(SettingsWindow& window) {
    window.page = this;
    window.viewSettings = this;
    static_cast<SettingsControls&>(window) = *this;
}

void SettingsPage::setDeletionMethods(const QStringList& titles) {
    popUpButtonFileDeletionMethod->clear();
    popUpButtonFileDeletionMethod->addItems(titles);
}

void SettingsPage::showFileDeletionOption(int option) {
    if (option == -1) {
        matrixFileDeletionOptions->selectCellAtRow(0, 0);
        popUpButtonFileDeletionMethod->setEnabled(false);
    } else if (option >= 0) {
        matrixFileDeletionOptions->selectCellAtRow(1, 0);
        popUpButtonFileDeletionMethod->setEnabled(true);
        // An option beyond the methods leaves the selection as it was.
        if (option < popUpButtonFileDeletionMethod->count()) popUpButtonFileDeletionMethod->setCurrentIndex(option);
    }
}

void SettingsPage::setOnIdleChoices(const QStringList& titles) {
    popUpButtonAutoMOnIdle->clear();
    popUpButtonAutoMOnIdle->addItems(titles);
}

void SettingsPage::setScheduleTime(const QDateTime& time) { datePickerAutoMSchedule->setDateTime(time); }

void SettingsPage::showAutoMaintenanceOff() {
    buttonAutoMSwitch->setButtonState(0);
    for (QCheckBox* day : weekdayCheckBoxes) day->setEnabled(false);
    datePickerAutoMSchedule->setEnabled(false);
}

void SettingsPage::setNotification(Notification notification, bool on) {
    QCheckBox* const boxes[] = {checkBoxNoteScanDoneAndMinimized, checkBoxNoteAutoMStartAndDone,
                                checkBoxNoteEnableAutoScanAndDone};
    boxes[notification]->setChecked(on);
}

}  // namespace ostrelle
