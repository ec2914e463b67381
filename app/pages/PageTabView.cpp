/*
 * Maps string identifiers to pages of the stack, several identifiers to one page, and remembers
 * the one last selected so it is reported back while its page shows.
 */
#include "PageTabView.h"

namespace ostrelle {

void PageTabView::addPage(const std::string& identifier, QWidget* page) {
    pages_[identifier] = page;
    // A page already stacked under another identifier is only mapped, not added again.
    if (indexOf(page) < 0) addWidget(page);
}

void PageTabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
    if (QWidget* p = page(identifier)) {
        selected_ = identifier;
        setCurrentWidget(p);
    }
}

std::string PageTabView::selectedIdentifier() const {
    if (page(selected_) == currentWidget()) return selected_;
    for (const auto& [identifier, page] : pages_)
        if (page == currentWidget()) return identifier;
    return {};
}

QWidget* PageTabView::page(const std::string& identifier) const {
    auto it = pages_.find(identifier);
    return it == pages_.end() ? nullptr : it->second;
}

}  // namespace ostrelle
