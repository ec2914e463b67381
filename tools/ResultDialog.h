#pragma once
// A result dialog's parts ("Optimization Complete" over "1.24 GB Memory
// Released.", and the startup items' "Startup Items Removed" line): its
// static line, the number and trailing text centred on it, OK and close.
// The views that own such a dialog build it into their result view, which
// owns its fields and buttons; a click on OK or close is told by dismissed.
// Main thread only.
#include <QObject>
#include <QRect>
#include <QString>

#include <filesystem>
#include <vector>

class QLabel;

namespace controls {
class HoverButtonResultOK;
class HoverTrackingButton;
class SmallImageButtonLevel2;
class ViewResult;
}  // namespace controls

namespace ostrelle {

class ResultDialog : public QObject {
    Q_OBJECT

public:
    // Builds the parts into `view`.
    ResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing);

    // The three fields' object names, for lookups by name.
    void nameFields(const QString& staticName, const QString& numberName, const QString& trailingName);
    // The buttons' images from the program's resources.
    void setImages(const std::filesystem::path& imagesFolder);
    void setTexts(const QString& staticText, const QString& trailing);
    // Centres number and trailing text on the static line (widths measured in
    // the 28- and 16-point system fonts) and shows the number.
    void showNumber(const QString& number);
    // Where the static line lies in the view.
    QRect lineGeometry() const;
    // OK and close, as the overlay tracks them.
    std::vector<controls::HoverTrackingButton*> buttons() const;

signals:
    // OK or close was clicked.
    void dismissed();

private:
    QLabel* staticField_ = nullptr;
    QLabel* numberField_ = nullptr;
    QLabel* trailingField_ = nullptr;
    controls::HoverButtonResultOK* ok_ = nullptr;
    controls::SmallImageButtonLevel2* close_ = nullptr;
};

}  // namespace ostrelle
