#pragma once
// The column widths of the three-column lists of the special cleaners (a
// row's own column, its size, its mark): the size and mark columns as wide as
// their widest text, the first column takes the rest, so nothing is cut or
// scrolls sideways.
class QTableView;

namespace ostrelle {

// `sizeMargin`: the room the size cell keeps beside its text.
void fitListColumns(QTableView* table, int sizeMargin);

}  // namespace ostrelle
