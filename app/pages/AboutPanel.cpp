/*
 * Builds the about panel's view once, in the constructor, with the name, the version line, the
 * site link, OK and close as named children, and turns the three buttons' clicks into the class's
 * signals. show and remove pass the view to whatever WindowDialogs setDialogs gave. Without
 * dialogs both do nothing to the view, though show still sets the version text. The view is held
 * by a QPointer, and whether it has a parent decides both isShown and whether the destructor
 * deletes it.
 */
#include "AboutPanel.h"

#include <QLabel>

#include "ButtonSiteLink.h"
#include "ContentSize.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "SmallImageButton.h"
#include "ViewAboutPanel.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// A null or empty pixmap becomes nullptr, so the close button then draws no image for that state.
const QPixmap* usableAboutImage(const QPixmap* image) { return image && !image->isNull() ? image : nullptr; }

}  // namespace

AboutPanel::AboutPanel(const QPixmap* closeNormal, const QPixmap* closeHover, QObject* parent) : QObject(parent) {
    auto* about = new controls::ViewAboutPanel;
    about->setObjectName(QStringLiteral("viewAboutPanel"));
    // The frame is given from the bottom left of the content area and turned over with
    // kContentHeight into Qt's top-left coordinates.
    about->setGeometry(controls::qtFrameFromCocoa(QRect(193, 82, 625, 357), kContentHeight));
    auto* name = new QLabel(QStringLiteral("Ostrelle"), about);
    name->setFont(controls::systemFont(24, true));
    name->setGeometry(40, 60, 545, 40);
    name->setAlignment(Qt::AlignCenter);
    version_ = new QLabel(about);
    version_->setObjectName(QStringLiteral("textFieldAboutPanelVersion"));
    version_->setGeometry(40, 110, 545, 24);
    version_->setAlignment(Qt::AlignCenter);
    controls::setTextColor(version_, QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f));
    siteLink_ = new controls::ButtonSiteLink(about);
    siteLink_->setObjectName(QStringLiteral("buttonAboutPanelSiteLink"));
    siteLink_->setGeometry(232, 160, 300, 20);
    siteLink_->initializeButton();
    ok_ = new controls::HoverButtonSettingsApply(about);
    ok_->setObjectName(QStringLiteral("buttonAboutPanelOK"));
    ok_->setTitle(QStringLiteral("OK "));
    ok_->setText(QStringLiteral("OK "));
    ok_->setGeometry(262, 290, 100, 34);
    close_ = new controls::SmallImageButton(about);
    close_->setObjectName(QStringLiteral("buttonAboutPanelClose"));
    const QSize size = controls::SmallImageButton::kImageSize;
    // The close button sits 12 points in from the view's top and right edges, at the button
    // class's fixed image size.
    close_->setGeometry(about->width() - size.width() - 12, 12, size.width(), size.height());
    close_->setImageNormalHover(usableAboutImage(closeNormal), usableAboutImage(closeHover));
    view_ = about;
    QObject::connect(close_, &QAbstractButton::clicked, this, &AboutPanel::closeClicked);
    QObject::connect(ok_, &QAbstractButton::clicked, this, &AboutPanel::okClicked);
    QObject::connect(siteLink_, &QAbstractButton::clicked, this, &AboutPanel::siteLinkClicked);
}

AboutPanel::~AboutPanel() {
    // Shown at the end, it goes with its overlay; a hidden one has no parent.
    if (view_ && !view_->parentWidget()) delete view_.data();
}

void AboutPanel::setDialogs(controls::WindowDialogs* dialogs) { dialogs_ = dialogs; }

// Shown means the view exists and currently has a parent, that is, it lies on an overlay.
bool AboutPanel::isShown() const { return view_ && view_->parentWidget(); }

void AboutPanel::show(const QString& version) {
    // Handed to the dialogs before the text is set. Each of the three buttons is then told the
    // mouse has left, which clears any hover state left from an earlier showing.
    if (dialogs_) dialogs_->showOverlayDialog(view_, {close_, ok_, siteLink_});
    version_->setText(version);
    for (controls::HoverTrackingButton* button :
         std::initializer_list<controls::HoverTrackingButton*>{close_, ok_, siteLink_})
        button->mouseExited();
}

void AboutPanel::remove() {
    // Without dialogs nothing happens, and isShown keeps its answer.
    if (dialogs_) dialogs_->removeOverlayDialog(view_);
}

}  // namespace ostrelle
