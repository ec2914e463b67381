#pragma once
// The issue outline's screen of the home screens: the outline of what the
// last scan found with its mark boxes, the totals selected to repair and
// clean, and the explanation of the selected category. It styles its own
// controls; the issue outline part fills the rows. Owned by HomeScreens;
// main thread only.
#include <QColor>
#include <QWidget>

#include "ColouredText.h"

class QLabel;
class QTreeWidget;

namespace ostrelle {

class ScanResultPage final : public QWidget {
    Q_OBJECT
public:
    explicit ScanResultPage(QWidget* parent = nullptr);

    void setDescription(const QString& text);
    QString description() const;
    // The totals under the outline, each with its number in the count red.
    void setTotals(const QString& issuesFormat, std::uint64_t issues, const QString& junkFormat, std::uint64_t junk);

    // Hand-over: the issue outline part builds and reads the rows itself.
    QTreeWidget* issueOutline() const { return outlineViewIssuesDetails_; }

    // The outline's frame: a band one point wide along its edges.
    static const QColor kOutlineFrame;

signals:
    // A click on a row of the outline.
    void rowClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* outlineViewIssuesDetails_ = nullptr;
    QLabel* textTotalIssues_ = nullptr;
    QLabel* textTotalJunk_ = nullptr;
    QLabel* textFieldIssuesDescription_ = nullptr;
};

}  // namespace ostrelle
