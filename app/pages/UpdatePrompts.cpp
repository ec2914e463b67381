/*
 * Builds the two update prompts: one offering a new version with its release notes, and one saying
 * there is none. Both are shown and taken off through the window's overlay dialogs. UpdateFlow
 * drives this class. It tells which prompt to show or remove and what text each prompt carries,
 * and it hears back each button click as one of this class's own signals. Neither show nor remove
 * does anything until setDialogs has been given a dialogs object. While a prompt is hidden its
 * view has no parent, so the destructor deletes any prompt that was never adopted.
 */
#include "UpdatePrompts.h"

#include <QLabel>
#include <QTextEdit>

#include "ContentSize.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "SmallImageButton.h"
#include "UpdateFlow.h"
#include "ViewSettingsSaved.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// Makes a text button placed at `frame` in the prompt's own coordinates. The same string is set as
// both its title and its text.
controls::HoverButtonSettingsApply* makeUpdatePromptButton(QWidget* view, const QString& title, const QRect& frame,
                                                     const char* name) {
    auto* button = new controls::HoverButtonSettingsApply(view);
    button->setObjectName(QString::fromLatin1(name));
    button->setTitle(title);
    button->setText(title);
    button->setGeometry(frame);
    return button;
}

// Places the close button in the prompt's top-right corner, 10 px in from the right and top edges.
// For the 585-wide update prompt, x = 585 - width - 10. A missing or null pixmap is passed on as
// nullptr.
controls::SmallImageButton* makeUpdatePromptCloseButton(QWidget* view, const QPixmap* normal, const QPixmap* hover,
                                                  const char* name) {
    auto* button = new controls::SmallImageButton(view);
    button->setObjectName(QString::fromLatin1(name));
    const QSize size = controls::SmallImageButton::kImageSize;
    button->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    button->setImageNormalHover(normal && !normal->isNull() ? normal : nullptr,
                                hover && !hover->isNull() ? hover : nullptr);
    return button;
}

}  // namespace

// Both prompts are made without a parent. Their frames are given in bottom-up coordinates and
// turned into Qt frames by qtFrameFromCocoa against kContentHeight.
UpdatePrompts::UpdatePrompts(const QPixmap* closeNormal, const QPixmap* closeHover, QObject* parent)
    : QObject(parent) {
    auto* update = new controls::ViewSettingsSaved;
    update->setObjectName(QStringLiteral("viewUpdatePrompt"));
    update->setGeometry(controls::qtFrameFromCocoa(QRect(213, 55, 585, 420), kContentHeight));
    versionInfo_ = new QLabel(update);
    versionInfo_->setObjectName(QStringLiteral("textFieldVersionInfo"));
    versionInfo_->setGeometry(30, 36, 525, 30);
    releaseNotes_ = new QTextEdit(update);
    releaseNotes_->setObjectName(QStringLiteral("textViewReleaseNotes"));
    releaseNotes_->setReadOnly(true);
    releaseNotes_->setGeometry(30, 76, 525, 270);
    cancel_ = makeUpdatePromptButton(update, QStringLiteral("Cancel "), QRect(160, 365, 120, 34), "buttonUpdatePromptCancel");
    update_ = makeUpdatePromptButton(update, QStringLiteral("Update"), QRect(305, 365, 120, 34), "buttonUpdatePromptUpdate");
    close_ = makeUpdatePromptCloseButton(update, closeNormal, closeHover, "buttonUpdatePromptClose");
    updatePrompt_ = update;

    // The no-update text starts as kNoUpdatePromptInitialText until showNoUpdateText replaces it.
    auto* noUpdate = new controls::ViewSettingsSaved;
    noUpdate->setObjectName(QStringLiteral("viewNoUpdatePrompt"));
    noUpdate->setGeometry(controls::qtFrameFromCocoa(QRect(266, 173, 480, 174), kContentHeight));
    noUpdateText_ = new QLabel(QString::fromUtf8(kNoUpdatePromptInitialText), noUpdate);
    noUpdateText_->setObjectName(QStringLiteral("textFieldNoUpdatePrompt"));
    noUpdateText_->setGeometry(30, 30, 420, 80);
    noUpdateText_->setAlignment(Qt::AlignCenter);
    noUpdateText_->setWordWrap(true);
    noUpdateOk_ = makeUpdatePromptButton(noUpdate, QStringLiteral("OK "), QRect(190, 124, 100, 32), "buttonNoUpdatePromptOk");
    noUpdateClose_ = makeUpdatePromptCloseButton(noUpdate, closeNormal, closeHover, "buttonNoUpdatePromptClose");
    noUpdatePrompt_ = noUpdate;

    // The button clicks are sent on as this object's signals, so UpdateFlow can connect to them
    // without reaching the buttons.
    QObject::connect(update_, &QAbstractButton::clicked, this, &UpdatePrompts::updateClicked);
    QObject::connect(cancel_, &QAbstractButton::clicked, this, &UpdatePrompts::cancelClicked);
    QObject::connect(close_, &QAbstractButton::clicked, this, &UpdatePrompts::closeClicked);
    QObject::connect(noUpdateOk_, &QAbstractButton::clicked, this, &UpdatePrompts::noUpdateOkClicked);
    QObject::connect(noUpdateClose_, &QAbstractButton::clicked, this, &UpdatePrompts::noUpdateCloseClicked);
}

UpdatePrompts::~UpdatePrompts() {
    // A prompt still shown goes with its overlay; a hidden one has no parent.
    for (QPointer<QWidget> view : {updatePrompt_, noUpdatePrompt_})
        if (view && !view->parentWidget()) delete view.data();
}

void UpdatePrompts::setDialogs(controls::WindowDialogs* dialogs) { dialogs_ = dialogs; }

// A prompt counts as shown only while the overlay holds it as a parent. A hidden or deleted view
// gives false.
bool UpdatePrompts::isShown(UpdatePrompt prompt) const {
    const QWidget* shown = view(prompt);
    return shown && shown->parentWidget();
}

QWidget* UpdatePrompts::view(UpdatePrompt prompt) const {
    return prompt == UpdatePrompt::Update ? updatePrompt_.data() : noUpdatePrompt_.data();
}

// The prompt's buttons are handed over with the view.
void UpdatePrompts::show(UpdatePrompt prompt) {
    if (!dialogs_) return;
    if (prompt == UpdatePrompt::Update)
        dialogs_->showOverlayDialog(updatePrompt_, {cancel_, update_, close_});
    else
        dialogs_->showOverlayDialog(noUpdatePrompt_, {noUpdateOk_, noUpdateClose_});
}

// Nothing happens without a dialogs object, the same as in show.
void UpdatePrompts::remove(UpdatePrompt prompt) {
    if (dialogs_) dialogs_->removeOverlayDialog(view(prompt));
}

// Plain text is used, so the release notes are never read as rich text.
void UpdatePrompts::showOffer(const QString& versionInfo, const QString& releaseNotes) {
    versionInfo_->setText(versionInfo);
    releaseNotes_->setPlainText(releaseNotes);
}

void UpdatePrompts::showNoUpdateText(const QString& text) { noUpdateText_->setText(text); }

// Wires both ways: the flow's prompt and text changes go to `prompts`, and each prompt button's
// signal goes to the flow's handler for that button.
void connectView(UpdateFlow& flow, UpdatePrompts& prompts) {
    UpdateFlow* f = &flow;
    UpdatePrompts* p = &prompts;
    QObject::connect(f, &UpdateFlow::promptShown, p, &UpdatePrompts::show);
    QObject::connect(f, &UpdateFlow::promptRemoved, p, &UpdatePrompts::remove);
    QObject::connect(f, &UpdateFlow::offerTextsChanged, p, &UpdatePrompts::showOffer);
    QObject::connect(f, &UpdateFlow::noUpdateTextChanged, p, &UpdatePrompts::showNoUpdateText);
    QObject::connect(p, &UpdatePrompts::updateClicked, f, &UpdateFlow::buttonUpdatePromptUpdateClicked);
    QObject::connect(p, &UpdatePrompts::cancelClicked, f, &UpdateFlow::buttonUpdatePromptCancelClicked);
    QObject::connect(p, &UpdatePrompts::closeClicked, f, &UpdateFlow::buttonUpdatePromptCloseClicked);
    QObject::connect(p, &UpdatePrompts::noUpdateOkClicked, f, &UpdateFlow::buttonNoUpdatePromptOkClicked);
    QObject::connect(p, &UpdatePrompts::noUpdateCloseClicked, f, &UpdateFlow::buttonNoUpdatePromptCloseClicked);
}

}  // namespace ostrelle
