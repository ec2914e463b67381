/*
 * Builds a result dialog's labels and buttons as children of the given result view, and lays out
 * its number line. The constructor places the static line across the view, puts the number and
 * trailing labels at x 0 until showNumber moves them, and adds OK and close buttons whose clicks
 * both emit dismissed. setImages gives the buttons their artwork. showNumber measures the trailing
 * label's current text, so a new trailing text should be set with setTexts before showNumber is
 * called.
 */
#include "ResultDialog.h"

#include <QLabel>

#include <cmath>

#include "Drawing.h"
#include "HoverButtonResultOK.h"
#include "SmallImageButton.h"
#include "ToolImages.h"
#include "ViewResult.h"
#include "WarningFigures.h"

namespace ostrelle {

namespace {

// Every result label is a child of the view, left-aligned and vertically centred, with black text.
// Callers change the alignment where a field needs another.
QLabel* makeResultField(QWidget* parent, const QRect& frame, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The colour is set on the label's own palette, so the text stays black whatever palette the
    // view passes down.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    return label;
}

}  // namespace

// The dialog object is parented to the view, so it is destroyed along with the view's fields and
// buttons.
ResultDialog::ResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing)
    : QObject(view) {
    // The static line is inset 40 px on each side; a 666 px wide view gives a 586 px line at y 80.
    const int w = view->width();
    staticField_ = makeResultField(view, QRect(40, 80, w - 80, 26), controls::systemFont(18, true));
    staticField_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    staticField_->setText(staticText);
    // Both fields start 100 px wide at x 0. showNumber keeps only their y and height, and sets x
    // and width.
    numberField_ = makeResultField(view, QRect(0, 130, 100, 40), controls::systemFont(28));
    trailingField_ = makeResultField(view, QRect(0, 138, 100, 26), controls::systemFont(16));
    trailingField_->setText(trailing);
    ok_ = new controls::HoverButtonResultOK(view);
    ok_->setText(QStringLiteral("OK"));
    // OK is 120 px wide and centred horizontally, 80 px above the view's bottom edge.
    ok_->setGeometry(w / 2 - 60, view->height() - 80, 120, 44);
    close_ = new controls::SmallImageButtonLevel2(view);
    const QSize size = controls::SmallImageButton::kImageSize;
    // Close sits in the top right corner, 10 px in from the top and right edges.
    close_->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    // Both buttons feed the same signal, so the owner cannot tell which one was clicked.
    connect(ok_, &QAbstractButton::clicked, this, &ResultDialog::dismissed);
    connect(close_, &QAbstractButton::clicked, this, &ResultDialog::dismissed);
}

void ResultDialog::nameFields(const QString& staticName, const QString& numberName, const QString& trailingName) {
    staticField_->setObjectName(staticName);
    numberField_->setObjectName(numberName);
    trailingField_->setObjectName(trailingName);
}

void ResultDialog::setImages(const std::filesystem::path& imagesFolder) {
    const auto image = [&](const char* name) { return toolImage(imagesFolder, name); };
    close_->setImageNormalHover(image("close-dialog-normal.png"), image("close-dialog-hover.png"));
    ok_->setImageNormalImageHoverImagePressed(image("Result OK normal.png"), image("Result OK hover.png"),
                                              image("Result OK selected.png"));
}

void ResultDialog::setTexts(const QString& staticText, const QString& trailing) {
    staticField_->setText(staticText);
    trailingField_->setText(trailing);
}

void ResultDialog::showNumber(const QString& number) {
    // These fonts must match the ones the constructor gave the number and trailing fields, or the
    // measured widths won't fit the drawn text.
    const qreal numberWidth = controls::textWidth(number, controls::systemFont(28));
    const qreal trailingWidth = controls::textWidth(trailingField_->text(), controls::systemFont(16));
    const ResultLine line = layoutResultLine(QRectF(staticField_->geometry()), numberWidth, trailingWidth);
    // x is rounded to the nearest pixel, and width is rounded up so the text is never clipped; a
    // measured 57.3 becomes 58.
    numberField_->setGeometry(int(std::round(line.numberX)), numberField_->y(), int(std::ceil(line.numberWidth)),
                              numberField_->height());
    trailingField_->setGeometry(int(std::round(line.trailingX)), trailingField_->y(),
                                int(std::ceil(line.trailingWidth)), trailingField_->height());
    numberField_->setText(number);
}

QRect ResultDialog::lineGeometry() const { return staticField_->geometry(); }

// OK comes first, then close, in the form showOverlayDialog takes its tracked buttons.
std::vector<controls::HoverTrackingButton*> ResultDialog::buttons() const { return {ok_, close_}; }

}  // namespace ostrelle
