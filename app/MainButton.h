#pragma once
// The main button of the System Scan page, its underlined companion and the
// box under them. The clicks dispatch on the state the scan and the clean
// gave the buttons; "Fix Errors" starts a clean only when a category with
// issues is selected. The box tells what the last scan found (or that it was
// skipped) and names the main button as it now reads.
//
// Main thread only.
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "PlistValue.h"
#include "RunFigures.h"
#include "TitledButton.h"

namespace ostrelle {

class MainWindow;

class MainButton : public QObject {
    Q_OBJECT

public:
    struct Needs {
        MainWindow* window = nullptr;
        // The scan result tree, whose marks decide whether a clean may start.
        const platform::PlistArray& tree;
        // The bundle whose images the box shows (none: null images).
        std::filesystem::path bundle;
        // The orange of an interrupted step (set at window set-up).
        const TextAttributes* taOrange = nullptr;
        // The scan: issues found by the last one, a stop asked for, running.
        const ScanFigures* scanFigures = &ScanFigures::none();
    };

    // The control a click came from: the main button, or the link under it.
    enum class Control { Button, Link };

    explicit MainButton(Needs needs);
    MainButton(const MainButton&) = delete;
    MainButton& operator=(const MainButton&) = delete;

    // The two buttons' actions (window set-up).
    void setUp();
    void hoverClicked();
    // A control tagged 10 (the tag of the control clicked) asks nothing while
    // a stop of the scan is pending.
    void underlineClicked(int controlTag = 0);
    void doScanning();
    void doCleaning();
    // Marked root categories that found something.
    std::uint64_t itemsSelectedForCleaning() const;

    // The main button's state; the box names the button as it now reads.
    void setState(int state);
    // The main button's title in its present state (as the button draws it).
    QString title() const;
    // The box's advice for what it tells and the button's state.
    QString advice() const;
    // The box after a scan or a clean: the issues found or left, or the
    // all-clear; never the all-clear while a category of the tree holds a
    // store that could not be read.
    void showIssuesFound(std::uint64_t issueCount);
    // The box after a scan stopped before it found anything: no figure.
    void showScanSkipped();
    // The box as a scan starts: empty, as before the first scan. Nothing of
    // the last run stays in it (its figure is another count than the one the
    // page climbs through, and its sentence spoke of that run).
    void clearBox();

signals:
    // A scan or a clean is asked for, by the main button or its companion.
    void scanAsked(ostrelle::MainButton::Control from);
    void cleanAsked(ostrelle::MainButton::Control from);
    // The result list of the last scan is asked for.
    void resultListAsked();
    // The companion asks to skip the scan or the clean under way.
    void skipScanAsked();
    void skipCleanAsked();
    // A clean was asked for with nothing marked.
    void nothingSelectedForClean();
    // A scan starts from the button: a chance to send the usage report.
    void scanStartedByButton();

private:
    const QPixmap& image(const std::string& name) const;
    // What the box under the main button tells: nothing (a scan runs),
    // issues found, a scan skipped, or categories not read in full (with or
    // without issues); its advice names the main button as it reads.
    enum class Box { Other, Empty, Issues, ScanSkipped, NotAllRead };

    Needs n_;
    Box box_ = Box::Other;
    // The issues the box tells and, with NotAllRead, the categories and why.
    std::uint64_t issues_ = 0;
    QString notRead_, notReadWhy_;
    // The receiver of the buttons' clicks: they stop reaching this object
    // when it goes, even while the window stays.
    QObject receiver_;
};

}  // namespace ostrelle
