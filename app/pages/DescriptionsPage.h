#pragma once
// The page that explains each kind of junk: eight category buttons in two
// rows of four (tags 1 to 8), the chosen one's heading and its paragraph
// below them. The page tells a button's click by its tag; it shows what it
// is told. Main thread only.
#include <QWidget>

#include <vector>

class QLabel;
class QPixmap;

namespace controls {
class DescriptionButton;
}  // namespace controls

namespace ostrelle {

class DescriptionsPage : public QWidget {
    Q_OBJECT
public:
    // The buttons' images, not chosen and chosen (null: none drawn).
    DescriptionsPage(const QPixmap* notChosen, const QPixmap* chosen, QWidget* parent = nullptr);

public slots:
    // The category of that tag is the chosen one, with its texts (none:
    // only the buttons' images change).
    void showCategory(int tag, const QString& heading, const QString& paragraph);

signals:
    void categoryClicked(int tag);

private:
    const QPixmap* notChosen_;
    const QPixmap* chosen_;
    std::vector<controls::DescriptionButton*> buttons_;
    controls::DescriptionButton* chosenButton_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* paragraph_ = nullptr;
};

}  // namespace ostrelle
