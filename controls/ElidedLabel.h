#pragma once
// A one-line label for a name of any length (a volume's, a file's): it takes
// no more room than its layout gives it, and a name wider than that room is
// shortened in its middle by elidedPath, with the whole name as its tip.
// text() answers what is shown; wholeText() the name as given.
// Main thread only.
#include <QLabel>

namespace controls {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setWholeText(const QString& text);
    QString wholeText() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString whole_;
};

}  // namespace controls
