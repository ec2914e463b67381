// The scan percentage display of the main window (page navigation lives in
// Navigation, the dialogs' and popups' wiring in Popups).
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "AppDelegate.h"
#include "ViewBackground.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "Drawing.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
#include "SettingsWindow.h"
#include "SideBarPages.h"
#include "SmallImageButton.h"
#include "Threads.h"
#include "TitledButton.h"

namespace ostrelle {

namespace {

// The text beside the number: the percent sign kept clear of its digits.
QString percentSignFor(int value) {
    if (value >= 100) return QStringLiteral("    %");
    if (value >= 10) return QStringLiteral("  %");
    return QStringLiteral("%");
}

}  // namespace

// ---- the scan percentage display

struct AppDelegate::ProgressClimb {
    bool running = false;
    int value = 0;       // shown now
    int target = 0;      // the highest point asked for
    double pause = 0.0;  // program seconds between two points
    std::unique_ptr<platform::Timer> timer;
    // Each caller's target and what to run once the display is there.
    std::vector<std::pair<int, std::function<void()>>> waiters;
};

void AppDelegate::setProgressAnimated(double fraction, std::function<void()> done) {
    MainWindow& w = *window_;
    const double scaled = std::trunc(fraction * 100.0);
    if (std::isnan(scaled)) {
        if (done) done();
        return;
    }
    const int p = int(std::clamp(scaled, -1000.0, 1000.0));
    if (p == 0) {
        // The reset ends any climb under way.
        finishProgressClimb();
        w.textScanProcess->setText(QStringLiteral("0"));
        w.textPercentages->setText(percentSignFor(0));
        // The ring empties with the number: winding it down would leave an
        // arc beside "0 %" for as long as it turns.
        w.circularIndicator1->setProgress(0.0, false);
        if (done) done();
        return;
    }
    const bool stopAsked = abortScan.load();
    // A display at 100 has finished its run, even while its last pause lasts.
    if (w.textScanProcess->text().toInt() == 100) finishProgressClimb();
    int current = w.textScanProcess->text().toInt();
    // After a full run the next one counts from 0 again.
    if (current == 100) current = -1;
    const int target = std::min(p, 100);
    if (current >= target) {
        if (done) done();
        return;
    }
    const double pause = stopAsked ? 0.0 : double(p <= 90 ? 0.3f : 0.1f);

    if (!progressClimb_) progressClimb_ = std::make_shared<ProgressClimb>();
    ProgressClimb& climb = *progressClimb_;
    const bool wasRunning = climb.running;
    climb.value = current;
    climb.target = wasRunning ? std::max(climb.target, target) : target;
    climb.waiters.emplace_back(target, std::move(done));
    if (wasRunning && climb.pause == pause) return;
    climb.pause = pause;
    climb.running = true;
    climb.timer = std::make_unique<platform::Timer>(pause, true, [this] { stepProgress(); });
    climb.timer->start();
    // A new climb shows its first point at once.
    if (!wasRunning) {
        ++climb.value;
        w.textScanProcess->setText(QString::asprintf("%i", climb.value));
        w.circularIndicator1->setProgress(double(float(climb.value) / 100.0f), true);
        w.textPercentages->setText(percentSignFor(climb.value));
    }
}

void AppDelegate::stepProgress() {
    std::shared_ptr<ProgressClimb> climb = progressClimb_;
    if (!climb || !climb->running) return;
    if (climb->value >= climb->target) {
        finishProgressClimb();
        return;
    }
    // Callers whose point was reached a pause ago are done.
    std::vector<std::function<void()>> ready;
    auto reached = std::stable_partition(climb->waiters.begin(), climb->waiters.end(),
                                         [&](const auto& waiter) { return waiter.first > climb->value; });
    for (auto it = reached; it != climb->waiters.end(); ++it) ready.push_back(std::move(it->second));
    climb->waiters.erase(reached, climb->waiters.end());
    for (auto& fn : ready)
        if (fn) fn();
    // A caller may have reset the display meanwhile.
    if (!climb->running || climb->value >= climb->target) return;
    MainWindow& w = *window_;
    ++climb->value;
    w.textScanProcess->setText(QString::asprintf("%i", climb->value));
    w.circularIndicator1->setProgress(double(float(climb->value) / 100.0f), true);
    w.textPercentages->setText(percentSignFor(climb->value));
}

void AppDelegate::finishProgressClimb() {
    std::shared_ptr<ProgressClimb> climb = progressClimb_;
    if (!climb || !climb->running) return;
    climb->running = false;
    // Dropping the timer inside its own callback is allowed.
    climb->timer.reset();
    auto waiters = std::move(climb->waiters);
    climb->waiters.clear();
    for (auto& [target, fn] : waiters)
        if (fn) fn();
}

bool AppDelegate::isProgressClimbing() const { return progressClimb_ && progressClimb_->running; }

double AppDelegate::progressStepPause() const { return isProgressClimbing() ? progressClimb_->pause : 0.0; }

}  // namespace ostrelle
