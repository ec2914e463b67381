#pragma once
// The risk scale picture of the clean result page with its four captions
// drawn over it at fixed places: "RISK METER" and the three levels.
// Main thread only.
#include <QLabel>

namespace controls {

class ViewImageViewRiskMeter : public QLabel {
    Q_OBJECT
public:
    explicit ViewImageViewRiskMeter(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
