#pragma once
// A page switcher whose pages carry string identifiers, as the tools' windows
// change pages ("1", "2", "Settings", ...). Shows no tabs of its own. Its
// height for a width is the tallest any page needs at that width (a page of
// wrapped texts needs more the narrower it is), so a window sized by it keeps
// every page whole. Main thread only.
#include <QStackedWidget>
#include <QString>

namespace toolkit {

class TabView : public QStackedWidget {
    Q_OBJECT
public:
    explicit TabView(QWidget* parent = nullptr);

    // Adds a page under an identifier; answers its index.
    int addTabViewItem(QWidget* page, const QString& identifier);
    // -1 when no page has that identifier.
    int indexOfTabViewItemWithIdentifier(const QString& identifier) const;
    // Shows the page with that identifier; an unknown identifier changes nothing.
    void selectTabViewItemWithIdentifier(const QString& identifier);
    // The shown page's identifier (empty when there is no page).
    QString selectedIdentifier() const;
    static QString identifierOf(const QWidget* page);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

}  // namespace toolkit
