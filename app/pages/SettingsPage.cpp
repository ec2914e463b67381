#include "SettingsPage.h"

#include <QDateTimeEdit>

#include "ButtonAutoMSwitch.h"
#include "MainWindowBuilding.h"
#include "RadioMatrix.h"

namespace ostrelle {

void SettingsPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* settings = new QWidget;
    view_ = settings;
    pages.addPage(Page::Settings, settings);
    makeLabel(settings, QRect(20, 16, 400, 20))->setText(QStringLiteral("When files are removed:"));
    matrixFileDeletionOptions = new RadioMatrix(
        {QStringLiteral("Delete them normally"), QStringLiteral("Erase them securely with:")}, settings);
    matrixFileDeletionOptions->setGeometry(30, 40, 400, 50);
    popUpButtonFileDeletionMethod = new QComboBox(settings);
    popUpButtonFileDeletionMethod->setGeometry(50, 94, 420, 26);
    makeLabel(settings, QRect(20, 140, 400, 20))->setText(QStringLiteral("Run auto maintenance every:"));
    popUpButtonAutoMOnIdle = new QComboBox(settings);
    popUpButtonAutoMOnIdle->setGeometry(50, 164, 140, 26);

    makeLabel(settings, QRect(20, 204, 200, 20))->setText(QStringLiteral("Auto maintenance:"));
    buttonAutoMSwitch = new controls::ButtonAutoMSwitch(settings);
    buttonAutoMSwitch->setGeometry(230, 208, 32, 11);
    QCheckBox** weekdays[] = {&checkBoxSunday,   &checkBoxMonday, &checkBoxTuesday, &checkBoxWednesday,
                              &checkBoxThursday, &checkBoxFriday, &checkBoxSaturday};
    const char* weekdayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) {
        *weekdays[i] = new QCheckBox(QString::fromLatin1(weekdayTitles[i]), settings);
        (*weekdays[i])->setGeometry(50 + i * 64, 232, 60, 20);
    }
    datePickerAutoMSchedule = new QDateTimeEdit(settings);
    datePickerAutoMSchedule->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    datePickerAutoMSchedule->setGeometry(50, 258, 140, 26);

    makeLabel(settings, QRect(20, 300, 400, 20))->setText(QStringLiteral("Notify me when:"));
    checkBoxNoteScanDoneAndMinimized =
        new QCheckBox(QStringLiteral("A scan is done while the window is minimized"), settings);
    checkBoxNoteScanDoneAndMinimized->setGeometry(30, 324, 500, 20);
    checkBoxNoteAutoMStartAndDone = new QCheckBox(QStringLiteral("Auto maintenance starts and ends"), settings);
    checkBoxNoteAutoMStartAndDone->setGeometry(30, 348, 500, 20);
    checkBoxNoteEnableAutoScanAndDone = new QCheckBox(QStringLiteral("An automatic scan is done"), settings);
    checkBoxNoteEnableAutoScanAndDone->setGeometry(30, 372, 500, 20);
}

std::array<QCheckBox*, 7> SettingsPage::weekdayCheckBoxes() const {
    return {checkBoxSunday,   checkBoxMonday, checkBoxTuesday, checkBoxWednesday,
            checkBoxThursday, checkBoxFriday, checkBoxSaturday};
}

}  // namespace ostrelle
