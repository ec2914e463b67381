#pragma once
// A column of radio buttons picked by row, as the deletion options are. Main
// thread only.
#include <QStringList>
#include <QWidget>

#include <vector>

class QRadioButton;

namespace ostrelle {

class RadioMatrix : public QWidget {
    Q_OBJECT
public:
    RadioMatrix(const QStringList& titles, QWidget* parent = nullptr);
    void selectCellAtRow(int row, int column);
    // The checked row, or -1.
    int selectedRow() const;
    QRadioButton* cellAtRow(int row) const;
    int numberOfRows() const { return int(cells_.size()); }

signals:
    void clicked();

private:
    std::vector<QRadioButton*> cells_;
};

}  // namespace ostrelle
