#pragma once
// Stacks of pages chosen by a key: PageTabView by a string (the settings
// window's tabs, the cookie lists' browsers), TabView by one of the main
// window's page enums. Main thread only.
#include <QStackedWidget>

#include <map>
#include <optional>
#include <string>

#include "Page.h"

namespace ostrelle {

class PageTabView : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    void addPage(const std::string& identifier, QWidget* page);
    // Does nothing for an identifier without a page.
    void selectTabViewItemWithIdentifier(const std::string& identifier);
    std::string selectedIdentifier() const;
    QWidget* page(const std::string& identifier) const;

private:
    std::map<std::string, QWidget*> pages_;
    // The identifier last selected: several identifiers may name one page.
    std::string selected_;
};

template <typename Key>
class TabView : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

    // Several keys may name one page.
    void addPage(Key key, QWidget* page) {
        pages_[key] = page;
        if (indexOf(page) < 0) addWidget(page);
    }
    // Does nothing for a key without a page.
    void selectTabViewItemWithIdentifier(Key key) {
        if (QWidget* p = page(key)) {
            selected_ = key;
            setCurrentWidget(p);
        }
    }
    // The key last selected while its page is shown, else the first key of
    // the shown page; nothing when no key names it.
    std::optional<Key> selectedIdentifier() const {
        if (selected_ && page(*selected_) == currentWidget()) return selected_;
        for (const auto& [key, p] : pages_)
            if (p == currentWidget()) return key;
        return std::nullopt;
    }
    QWidget* page(Key key) const {
        auto it = pages_.find(key);
        return it == pages_.end() ? nullptr : it->second;
    }

private:
    std::map<Key, QWidget*> pages_;
    std::optional<Key> selected_;
};

using MainPageTabView = TabView<Page>;

}  // namespace ostrelle
