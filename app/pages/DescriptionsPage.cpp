/*
 * Builds the descriptions page as eight tagged category buttons in a four-by-two grid, with a
 * heading and a word-wrapped paragraph below them, and tracks which button wears the chosen image.
 * A click only emits the button's tag. showCategory then swaps the images between the newly chosen
 * button and the previous one, and replaces both texts unless both are empty.
 */
#include "DescriptionsPage.h"

#include <QLabel>

#include "DescriptionButton.h"
#include "Drawing.h"

namespace ostrelle {

namespace {

// A null pointer or a null pixmap both become nullptr, so a button gets no image rather than an
// empty one.
const QPixmap* usableDescriptionImage(const QPixmap* image) { return image && !image->isNull() ? image : nullptr; }

}  // namespace

DescriptionsPage::DescriptionsPage(const QPixmap* notChosen, const QPixmap* chosen, QWidget* parent)
    : QWidget(parent), notChosen_(usableDescriptionImage(notChosen)), chosen_(usableDescriptionImage(chosen)) {
    setObjectName(QStringLiteral("viewDescriptions"));
    resize(780, 400);
    for (int tag = 1; tag <= 8; ++tag) {
        auto* button = new controls::DescriptionButton(this);
        button->setObjectName(QStringLiteral("descriptionButton%1").arg(tag));
        button->setTag(tag);
        // Tag 6 gives column (5 % 4) = 1 and row 5 / 4 = 1, so the button sits at x = 20 + 190 =
        // 210 and y = 20 + 40 = 60.
        button->setGeometry(20 + ((tag - 1) % 4) * 190, 20 + ((tag - 1) / 4) * 40, 170, 30);
        button->setImage(notChosen_);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button] { emit categoryClicked(button->tag()); });
        buttons_.push_back(button);
    }
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("headings"));
    heading_->setFont(controls::systemFont(16, true));
    heading_->setGeometry(20, 120, 740, 28);
    paragraph_ = new QLabel(this);
    paragraph_->setObjectName(QStringLiteral("descriptionTex"));
    paragraph_->setWordWrap(true);
    paragraph_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paragraph_->setGeometry(20, 156, 740, 200);
}

void DescriptionsPage::showCategory(int tag, const QString& heading, const QString& paragraph) {
    controls::DescriptionButton* button = nullptr;
    // A tag with no button leaves the chosen button and the images as they are, but the texts
    // below are still replaced.
    for (controls::DescriptionButton* each : buttons_)
        if (each->tag() == tag) button = each;
    if (button && button != chosenButton_) {
        button->setImage(chosen_);
        if (chosenButton_) chosenButton_->setImage(notChosen_);
        chosenButton_ = button;
    }
    // The texts are replaced only as a pair: if either one is non-empty, both labels take the new
    // values, even an empty one.
    if (heading.isEmpty() && paragraph.isEmpty()) return;
    paragraph_->setText(paragraph);
    heading_->setText(heading);
}

}  // namespace ostrelle
