#pragma once
// What the iPhoto cleaner asks of the window it is shown in: a modal alert
// with OK, and the chooser of a library folder shown as a sheet. The
// cleaner's view answers it over the main window; tests script it. Main
// thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrelle {

// The library chooser: one folder (never a file), starting in `directory`.
struct IPhotoLibraryChooser {
    std::string title;
    // The OK button's title.
    std::string prompt;
    std::filesystem::path directory;
};

class IPhotoPrompts {
public:
    virtual ~IPhotoPrompts() = default;

    // Returns once the user has dismissed it.
    virtual void showAlert(const std::string& title, const std::string& informativeText) = 0;
    // Returns at once; `done` gets the folder picked, none when cancelled.
    virtual void chooseLibrary(const IPhotoLibraryChooser& chooser,
                               std::function<void(std::vector<std::filesystem::path>)> done) = 0;
};

}  // namespace ostrelle
