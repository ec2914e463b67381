/*
 * Keeps each page's identifier as a dynamic property on the page widget itself. Lookups scan pages
 * in index order, so the first match wins when identifiers repeat. Height-for-width is reported
 * when any page has it. The answer is the largest of the stack's minimum-hint height and each such
 * page's height at that width.
 */
#include "TabView.h"

#include <QVariant>

#include <algorithm>

namespace toolkit {

namespace {
constexpr const char* kIdentifierProperty = "tabViewItemIdentifier";
}

TabView::TabView(QWidget* parent) : QStackedWidget(parent) {}

int TabView::addTabViewItem(QWidget* page, const QString& identifier) {
    // Set before adding, so the page already carries its identifier when the stack first makes it
    // current.
    page->setProperty(kIdentifierProperty, identifier);
    return addWidget(page);
}

QString TabView::identifierOf(const QWidget* page) {
    // A page added through plain addWidget has no such property and reads as an empty string.
    return page ? page->property(kIdentifierProperty).toString() : QString();
}

int TabView::indexOfTabViewItemWithIdentifier(const QString& identifier) const {
    for (int i = 0; i < count(); ++i)
        if (identifierOf(widget(i)) == identifier) return i;
    return -1;
}

void TabView::selectTabViewItemWithIdentifier(const QString& identifier) {
    const int index = indexOfTabViewItemWithIdentifier(identifier);
    if (index >= 0) setCurrentIndex(index);
}

QString TabView::selectedIdentifier() const { return identifierOf(currentWidget()); }

bool TabView::hasHeightForWidth() const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->hasHeightForWidth()) return true;
    return false;
}

int TabView::heightForWidth(int width) const {
    // Every page, shown or not: the window does not shrink under a page
    // that is out of sight now.
    int height = minimumSizeHint().height();
    // Pages needing 200 and 340 at width 400, with a hint height of 250, give 340.
    for (int i = 0; i < count(); ++i) {
        const QWidget* page = widget(i);
        if (page->hasHeightForWidth()) height = std::max(height, page->heightForWidth(width));
    }
    return height;
}

}  // namespace toolkit
