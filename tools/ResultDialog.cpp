#include "ResultDialog.h"

#include <cmath>

#include "Drawing.h"
#include "WarningFigures.h"

namespace ostrelle {

namespace {

QLabel* makeResultField(QWidget* parent, const QRect& frame, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    return label;
}

}  // namespace

ResultDialogParts buildResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing) {
    ResultDialogParts parts;
    const int w = view->width();
    parts.staticField = makeResultField(view, QRect(40, 80, w - 80, 26), controls::systemFont(18, true));
    parts.staticField->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    parts.staticField->setText(staticText);
    parts.numberField = makeResultField(view, QRect(0, 130, 100, 40), controls::systemFont(28));
    parts.trailingField = makeResultField(view, QRect(0, 138, 100, 26), controls::systemFont(16));
    parts.trailingField->setText(trailing);
    parts.ok = new controls::HoverButtonResultOK(view);
    parts.ok->setText(QStringLiteral("OK"));
    parts.ok->setGeometry(w / 2 - 60, view->height() - 80, 120, 44);
    parts.close = new controls::SmallImageButtonLevel2(view);
    const QSize size = controls::SmallImageButton::kImageSize;
    parts.close->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    return parts;
}

void layoutResultDialog(const ResultDialogParts& parts, const QString& number) {
    const qreal numberWidth = controls::textWidth(number, controls::systemFont(28));
    const qreal trailingWidth = controls::textWidth(parts.trailingField->text(), controls::systemFont(16));
    const ResultLine line = layoutResultLine(QRectF(parts.staticField->geometry()), numberWidth, trailingWidth);
    parts.numberField->setGeometry(int(std::round(line.numberX)), parts.numberField->y(),
                                   int(std::ceil(line.numberWidth)), parts.numberField->height());
    parts.trailingField->setGeometry(int(std::round(line.trailingX)), parts.trailingField->y(),
                                     int(std::ceil(line.trailingWidth)), parts.trailingField->height());
    parts.numberField->setText(number);
}

}  // namespace ostrelle
