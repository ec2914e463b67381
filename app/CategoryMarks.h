#pragma once
// What the scan waits on while it shows a category: the percentage display
// reaching the category's mark. The category animations implement it; the
// scan is handed one. Main thread.
#include <functional>

namespace ostrelle {

class CategoryMarks {
public:
    // A category row (0 to 4) begins; the display goes to its mark.
    virtual void startCategory(int row, std::function<void()> reached) = 0;
    // The binary cutter's end; the display goes to 100 per cent.
    virtual void stopBinaryCutter(std::function<void()> reached) = 0;

protected:
    ~CategoryMarks() = default;
};

}  // namespace ostrelle
