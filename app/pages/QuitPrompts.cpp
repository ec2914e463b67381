/*
 * Builds both quit prompt views once, each a message over an exit and a stay button, and turns
 * their clicks into signals carrying the prompt answered. show and remove hand a view to the
 * window's dialogs and take it back, and whether the view has a parent is the only record of its
 * being shown. connectView joins these slots and signals to a QuitFlow.
 */
#include "QuitPrompts.h"

#include <QLabel>

#include "ContentSize.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "QuitFlow.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// The index into prompts_ and the text table: 0 for ScanRunning, 1 for any other prompt.
std::size_t promptIndex(QuitPrompt prompt) { return prompt == QuitPrompt::ScanRunning ? 0 : 1; }

// The title is set both as the button's drawn title and as its text; the object name is how tests
// and screens find the button.
controls::HoverButtonSettingsApply* makeQuitPromptButton(QWidget* view, const QString& title, const QRect& frame,
                                               const char* name) {
    auto* b = new controls::HoverButtonSettingsApply(view);
    b->setObjectName(QString::fromLatin1(name));
    b->setTitle(title);
    b->setText(title);
    b->setGeometry(frame);
    return b;
}

}  // namespace

QuitPrompts::QuitPrompts(QObject* parent) : QObject(parent) {
    struct Text {
        const char* message;
        const char* exitTitle;
        const char* viewName;
        const char* exitName;
        const char* stayName;
    };
    const Text texts[2] = {
        {"A scan is running. Do you want to skip it and exit Ostrelle?", kExitScanRunningTitle,
         "viewWindowClosePromptScanRunning", "buttonWindowCloseExitScanRunning", "buttonWindowCloseNoScanRunning"},
        {"A clean is running. Do you want to skip it and exit Ostrelle?", kExitCleanRunningTitle,
         "viewWindowClosePromptCleanRunning", "buttonWindowCloseExitCleanRunning",
         "buttonWindowCloseNoCleanRunning"},
    };
    // Each pass builds one prompt; promptIndex picks both its text and its slot, so the order of
    // this list does not matter.
    for (QuitPrompt prompt : {QuitPrompt::ScanRunning, QuitPrompt::CleanRunning}) {
        const Text& text = texts[promptIndex(prompt)];
        // The view's frame as on the overlay (origin at the bottom left), its
        // message, and the exit and stay buttons.
        auto* view = new controls::ViewSettingsSaved;
        view->setObjectName(QString::fromLatin1(text.viewName));
        // Turned into Qt's top-left origin against kContentHeight.
        view->setGeometry(controls::qtFrameFromCocoa(QRect(296, 155, 420, 210), kContentHeight));
        auto* message = new QLabel(QString::fromUtf8(text.message), view);
        // The message spans the view less 24 points on each side.
        message->setGeometry(24, 40, view->width() - 48, 90);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        // In the middle of the grey button strip along the bottom (45 points
        // high, one point above the bottom edge).
        const int top = view->height() - 1 - 45 + (45 - 30) / 2;
        Parts& parts = prompts_[promptIndex(prompt)];
        parts.view = view;
        parts.exit = makeQuitPromptButton(view, QString::fromUtf8(text.exitTitle), QRect(60, top, 180, 30), text.exitName);
        parts.stay = makeQuitPromptButton(view, QStringLiteral("No"), QRect(260, top, 100, 30), text.stayName);
        // No close box: Escape answers "No", as closing a question does.
        controls::ViewTransparent::setClosesItsDialog(parts.stay);
        // Each lambda holds its own copy of `prompt`, so each button reports its own prompt; with
        // this as context the connections end with this owner.
        QObject::connect(parts.exit, &QAbstractButton::clicked, this, [this, prompt] { emit exitClicked(prompt); });
        QObject::connect(parts.stay, &QAbstractButton::clicked, this, [this, prompt] { emit stayClicked(prompt); });
    }
}

// The QPointer reads null once an overlay has deleted its view, so no view is deleted twice.
QuitPrompts::~QuitPrompts() {
    // A prompt still shown goes with its overlay; a hidden one has no parent.
    for (const Parts& parts : prompts_)
        if (parts.view && !parts.view->parentWidget()) delete parts.view.data();
}

void QuitPrompts::setDialogs(controls::WindowDialogs* dialogs) { dialogs_ = dialogs; }

bool QuitPrompts::isShown(QuitPrompt prompt) const {
    const QWidget* view = prompts_[promptIndex(prompt)].view;
    // Shown exactly when the view has a parent; a view deleted with its overlay reads null and
    // counts as not shown.
    return view && view->parentWidget();
}

QWidget* QuitPrompts::view(QuitPrompt prompt) const { return prompts_[promptIndex(prompt)].view; }

void QuitPrompts::show(QuitPrompt prompt) {
    const Parts& parts = prompts_[promptIndex(prompt)];
    // Without a view, while already shown, or before setDialogs, nothing happens; the dialogs get
    // the view with its two buttons.
    if (!parts.view || isShown(prompt) || !dialogs_) return;
    dialogs_->showOverlayDialog(parts.view, {parts.exit, parts.stay});
}

void QuitPrompts::remove(QuitPrompt prompt) {
    if (!isShown(prompt) || !dialogs_) return;
    dialogs_->removeOverlayDialog(prompts_[promptIndex(prompt)].view);
}

void connectView(QuitFlow& flow, QuitPrompts& prompts) {
    // Flow to view: the prompts to show and take off; view to flow: the answers.
    QObject::connect(&flow, &QuitFlow::promptShown, &prompts, &QuitPrompts::show);
    QObject::connect(&flow, &QuitFlow::promptRemoved, &prompts, &QuitPrompts::remove);
    QObject::connect(&prompts, &QuitPrompts::exitClicked, &flow, &QuitFlow::exitClicked);
    QObject::connect(&prompts, &QuitPrompts::stayClicked, &flow, &QuitFlow::stayClicked);
}

}  // namespace ostrelle
