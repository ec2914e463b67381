#include "ProgressSheet.h"

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Alerts.h"
#include "AppDelegate.h"
#include "MainWindow.h"

namespace ostrelle {

using platform::PlistDict;
using platform::PlistValue;

// ---- ProgressIndicator

namespace {
// Steps of the bar between the range's ends.
constexpr int kBarSteps = 10000;
}  // namespace

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    showValue();
}

void ProgressIndicator::setIndeterminate(bool on) {
    indeterminate_ = on;
    showValue();
}

void ProgressIndicator::setMinValue(double value) {
    min_ = value;
    showValue();
}

void ProgressIndicator::setMaxValue(double value) {
    max_ = value;
    showValue();
}

void ProgressIndicator::setDoubleValue(double value) {
    value_ = value;
    showValue();
}

void ProgressIndicator::startAnimation() { animating_ = true; }

void ProgressIndicator::stopAnimation() { animating_ = false; }

void ProgressIndicator::showValue() {
    if (indeterminate_) {
        // A range of nothing is the busy bar.
        setRange(0, 0);
        return;
    }
    setRange(0, kBarSteps);
    const double span = max_ - min_;
    const double part = span > 0 ? (value_ - min_) / span : 0.0;
    setValue(int(std::lround(std::clamp(part, 0.0, 1.0) * kBarSteps)));
}

// ---- ProgressSheet

ProgressSheet::ProgressSheet(QWidget* mainWindow) : QWidget(mainWindow, Qt::Sheet) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Ostrelle"));
}

// ---- the controller's side

namespace {

// A switch key holds 1 or 0; anything else (or nothing) is no answer.
std::optional<bool> switchValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->second.isNumber()) return std::nullopt;
    const std::int64_t value = it->second.toInt();
    if (value == 1) return true;
    if (value == 0) return false;
    return std::nullopt;
}

// The numeric keys are whole unsigned numbers: a fraction is cut off.
std::optional<double> wholeValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->second.isNumber()) return std::nullopt;
    return double(static_cast<std::uint64_t>(it->second.toInt()));
}

}  // namespace

void AppDelegate::beginProgressWindow() {
    ProgressSheet* sheet = window_->windowProgress;
    const QRect main = window_->geometry();
    sheet->move(main.x() + (main.width() - sheet->width()) / 2, main.y());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void AppDelegate::updateProgress(const PlistDict& progress) {
    MainWindow& w = *window_;
    // Applied in a fixed order: an increment comes before a new range, and a
    // value given in the same call wins over the increment.
    if (auto show = switchValue(progress, kProgressHideUnhide)) {
        w.progressIndicator->setHidden(!*show);
        w.textFieldProgress->setHidden(!*show);
    }
    if (auto determinate = switchValue(progress, kProgressIndicatorType))
        w.progressIndicator->setIndeterminate(!*determinate);
    if (auto stop = switchValue(progress, kProgressStartStopAnimation)) {
        if (*stop)
            w.progressIndicator->stopAnimation();
        else
            w.progressIndicator->startAnimation();
    }
    if (auto it = progress.find(kProgressStatus); it != progress.end() && it->second.isString())
        w.textFieldProgress->setText(QString::fromStdString(it->second.toString()));
    if (auto delta = wholeValue(progress, kProgressIncrement)) w.progressIndicator->incrementBy(*delta);
    if (auto min = wholeValue(progress, kProgressMinValue)) w.progressIndicator->setMinValue(*min);
    if (auto max = wholeValue(progress, kProgressMaxValue)) w.progressIndicator->setMaxValue(*max);
    if (auto value = wholeValue(progress, kProgressDoubleValue)) w.progressIndicator->setDoubleValue(*value);
}

void AppDelegate::endProgressWindow() { window_->windowProgress->hide(); }

int AppDelegate::showAlertPanelInMainThreadWithData(const PlistDict& data) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = data.find(key);
        if (it == data.end() || !it->second.isString()) return std::nullopt;
        return it->second.toString();
    };
    platform::AlertSpec alert;
    alert.title = text(kAlertTitle).value_or("");
    alert.informativeText = text(kAlertBody).value_or("");
    // The panel always has its default button ("OK" when none is named); the
    // answers are numbered by the buttons' roles, not their places.
    alert.buttons.push_back(text(kAlertDefaultButton).value_or("OK"));
    std::vector<int> answers = {kAlertDefaultReturn};
    if (auto alternate = text(kAlertAlternateButton)) {
        alert.buttons.push_back(*alternate);
        answers.push_back(kAlertAlternateReturn);
    }
    if (auto other = text(kAlertOtherButton)) {
        alert.buttons.push_back(*other);
        answers.push_back(kAlertOtherReturn);
    }
    const int code = platform::Alerts::runModal(alert, window_.get());
    const int index = code - platform::AlertFirstButtonReturn;
    return index >= 0 && index < int(answers.size()) ? answers[size_t(index)] : kAlertDefaultReturn;
}

}  // namespace ostrelle
