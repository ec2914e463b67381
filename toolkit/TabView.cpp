#include "TabView.h"

#include <QVariant>

namespace toolkit {

namespace {
constexpr const char* kIdentifierProperty = "tabViewItemIdentifier";
}

TabView::TabView(QWidget* parent) : QStackedWidget(parent) {}

int TabView::addTabViewItem(QWidget* page, const QString& identifier) {
    page->setProperty(kIdentifierProperty, identifier);
    return addWidget(page);
}

QString TabView::identifierOf(const QWidget* page) {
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

}  // namespace toolkit
