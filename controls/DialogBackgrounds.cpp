// The designs of the dialog and panel backgrounds. Rectangles are in Qt's
// coordinates (origin at the top left): a strip "along the top" starts just
// under the frame's top side.
#include <QPainter>

#include "Drawing.h"
#include "ViewAboutPanel.h"
#include "ViewCleanResult.h"
#include "ViewPopup.h"
#include "ViewResult.h"
#include "ViewSettingsSaved.h"
#include "ViewStartupIssues.h"
#include "ViewSystemMemory.h"

namespace controls {

namespace {

QColor steelBlue() { return QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f); }

void fillRounded(QPainter& painter, const QRect& bounds, qreal radius, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(bounds), radius, radius);
    painter.restore();
}

}  // namespace

ViewSettingsSaved::ViewSettingsSaved(QWidget* parent) : DialogBackgroundView(parent) {}

void ViewSettingsSaved::drawDesign(QPainter& painter) {
    const qreal w = width(), h = height();
    painter.fillRect(rect(), Qt::white);
    strokeFrame(painter, 1, steelBlue());
    // Title strip: 25 points high, one point under the top edge.
    painter.fillRect(QRectF(1, 1, w - 2, 25), QColor::fromRgbF(0.4118f, 0.7569f, 0.9541f));
    // Button strip: 45 points high, one point above the bottom edge.
    painter.fillRect(QRectF(1, h - 46, w - 2, 45), blended(grayColor(), 0.75, Qt::white));
}

ViewResult::ViewResult(QWidget* parent) : DialogBackgroundView(parent) {}

void ViewResult::drawDesign(QPainter& painter) {
    const QColor red = QColor::fromRgbF(0.7255f, 0.3569f, 0.3961f);
    painter.fillRect(rect(), Qt::white);
    strokeFrame(painter, 6, red);
    // The band runs under the frame's right side, which has the same colour.
    painter.fillRect(QRectF(6, 6, width() - 6, 20), red);
}

ViewAboutPanel::ViewAboutPanel(QWidget* parent) : DialogBackgroundView(parent) {}

void ViewAboutPanel::drawDesign(QPainter& painter) {
    painter.fillRect(rect(), QColor::fromRgbF(236 / 255.0f, 236 / 255.0f, 236 / 255.0f));
    strokeFrame(painter, 4, steelBlue());
}

ViewPopup::ViewPopup(QWidget* parent) : DialogBackgroundView(parent) {}

void ViewPopup::drawDesign(QPainter& painter) {
    painter.fillRect(rect(), steelBlue());
    strokeFrame(painter, 4, Qt::white);
}

ViewSystemMemory::ViewSystemMemory(QWidget* parent) : DialogBackgroundView(parent) {}

void ViewSystemMemory::drawDesign(QPainter& painter) {
    painter.fillRect(rect(), Qt::white);
    strokeFrame(painter, 1, QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f));
}

ViewCleanResult::ViewCleanResult(QWidget* parent) : DialogBackgroundView(parent) { roundCorners(kCornerRadius); }

void ViewCleanResult::resizeEvent(QResizeEvent* event) {
    DialogBackgroundView::resizeEvent(event);
    roundCorners(kCornerRadius);
}

void ViewCleanResult::drawDesign(QPainter& painter) {
    roundCorners(kCornerRadius);
    fillRounded(painter, rect(), kCornerRadius, Qt::white);
}

ViewStartupIssues::ViewStartupIssues(QWidget* parent) : DialogBackgroundView(parent) { roundCorners(kCornerRadius); }

void ViewStartupIssues::resizeEvent(QResizeEvent* event) {
    DialogBackgroundView::resizeEvent(event);
    roundCorners(kCornerRadius);
}

void ViewStartupIssues::drawDesign(QPainter& painter) {
    roundCorners(kCornerRadius);
    fillRounded(painter, rect(), kCornerRadius, Qt::white);
}

}  // namespace controls
