/*
 * Builds the texts and progress-sheet messages that the iPhoto scan and clean send. iPhotoFormat
 * fills "%@" placeholders, and iPhotoTotalsText uses it for the main window's totals. Each
 * iphotoprogress function returns one dictionary of progress-control keys for
 * IPhotoJobServices::updateProgress. Steps that need several dictionaries are split into numbered
 * functions.
 */
#include "IPhotoJob.h"

#include "ProgressUpdate.h"
#include "SizeText.h"

namespace ostrelle {

using platform::PlistDict;

std::string iPhotoFormat(const std::string& format, std::initializer_list<std::string> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Near the end of the format, compare sees only one character, so a lone trailing '%' is
        // copied as is. Once the arguments run out, remaining "%@" are copied literally: "%@ of
        // %@" with {"3"} gives "3 of %@".
        if (format.compare(i, 2, "%@") == 0 && next != arguments.end()) {
            out += *next++;
            // Skips the '@' as well as the '%'.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string iPhotoTotalsText(std::uint64_t bytes, std::uint64_t items) {
    return iPhotoFormat("Total Size To Clean: %@\nTotal Items To Clean: %@ items",
                        {engine::getFormattedStringForSize(bytes), std::to_string(items)});
}

namespace iphotoprogress {

using namespace controls;

PlistDict start() {
    return {{kProgressHideUnhide, 1},
            {kProgressIndicatorType, 0},
            {kProgressStartStopAnimation, 0},
            {kProgressStatus, "Preparing..."}};
}
PlistDict walkBegins1() { return {{kProgressStartStopAnimation, 1}}; }
PlistDict walkBegins2(double maximum) {
    return {{kProgressIndicatorType, 1}, {kProgressMinValue, 0.0}, {kProgressMaxValue, maximum},
            {kProgressDoubleValue, 0.0}};
}
PlistDict status(const std::string& text) { return {{kProgressStatus, text}}; }
PlistDict statusAndValue(const std::string& text, double value) {
    return {{kProgressStatus, text}, {kProgressDoubleValue, value}};
}
PlistDict value(double value) { return {{kProgressDoubleValue, value}}; }
// Sets the value to the maximum so the bar shows complete before done2 and done3 reset it.
PlistDict done1(double maximum) { return {{kProgressDoubleValue, maximum}, {kProgressStatus, "Done..."}}; }
PlistDict done2() { return {{kProgressDoubleValue, 0.0}, {kProgressStatus, " "}}; }
PlistDict done3() { return {{kProgressDoubleValue, 0.0}, {kProgressStatus, " "}, {kProgressHideUnhide, 0}}; }
PlistDict stop1(const std::string& status) {
    return {{kProgressHideUnhide, 0}, {kProgressStartStopAnimation, 1}, {kProgressStatus, status}};
}
PlistDict stop2() {
    // Resets the range to 0 to 100 with the value back at 0.
    return {{kProgressIndicatorType, 1}, {kProgressDoubleValue, 0.0}, {kProgressMinValue, 0.0},
            {kProgressMaxValue, 100.0}};
}
PlistDict stop3() { return {{kProgressStatus, " "}}; }

}  // namespace iphotoprogress

}  // namespace ostrelle
