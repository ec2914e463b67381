/*
 * Lays out one radio button per title, top to bottom, keeping cells_ in the same order so a row is
 * an index into it; as siblings under one parent the buttons exclude each other, so at most one is
 * checked.
 */
#include "RadioMatrix.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace ostrelle {

RadioMatrix::RadioMatrix(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const QString& title : titles) {
        auto* cell = new QRadioButton(title, this);
        layout->addWidget(cell);
        cells_.push_back(cell);
        // Only a click by the user is the matrix's action; selecting a cell
        // from code is not.
        connect(cell, &QRadioButton::clicked, this, &RadioMatrix::clicked);
    }
}

void RadioMatrix::selectCellAtRow(int row, int column) {
    // Only column 0 exists; any other column, or a row out of range, is ignored.
    if (column != 0 || row < 0 || row >= numberOfRows()) return;
    cells_[size_t(row)]->setChecked(true);
}

int RadioMatrix::selectedRow() const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->isChecked()) return int(i);
    return -1;
}

QRadioButton* RadioMatrix::cellAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[size_t(row)] : nullptr;
}

}  // namespace ostrelle
