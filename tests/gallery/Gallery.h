#pragma once
// Every page, panel, sheet and dialog of the eight programs as one ordered
// table, and the walk that brings each program's real controller into the
// state of each entry. The screens program pictures the table; a check of the
// windows can walk the very same table.
//
// The walk runs in an offscreen Qt application on the main thread, inside a
// sample home: HOME, the system root and the fixture trees of the machine
// (mount table, memory table, process table) all lie in the sample's folder,
// every dialog is answered through the alert responder and every program
// runs on the scaled clock. Drives and volumes of the tools are the walk's
// own stand-ins; no real device is ever opened.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace gallery {

class Walk;

// The windows that show a page, the main one first; a sheet or a floating
// window over it follows.
using Windows = std::vector<QWidget*>;

struct Page {
    const char* program;  // "ostrelle", "dravelin", ...
    const char* name;     // "home", "settings-general", ...
    // Brings the program into the state of this page and answers its windows
    // (empty: the page could not be reached). The pages of one program are
    // reached in table order, each from the state the one before left.
    std::function<Windows(Walk&)> reach;

    std::string fileStem() const { return std::string(program) + "-" + name; }
};

// All pages in walking order.
const std::vector<Page>& pages();

// Each program's part of the table, in walking order.
std::vector<Page> ostrellePages();
std::vector<Page> dravelinPages();
std::vector<Page> morventaPages();
std::vector<Page> pellowinPages();
std::vector<Page> tindrelPages();
std::vector<Page> agentPages();

// A running program's state between its pages.
class Stage {
public:
    virtual ~Stage() = default;
};

class Walk {
public:
    // `sample` holds home/ and root/ as the sample-home generator makes them;
    // the walk adds what the tools need beside them and points the process
    // at it all. Best made before the Qt application, which then starts in
    // the sample's environment too; end() must run while it still lives.
    explicit Walk(const std::filesystem::path& sample);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Reaches `page`; the programs of earlier pages are ended first when it
    // belongs to another program.
    Windows reach(const Page& page);

    // Ends the running program (on destruction at the latest).
    void end();

    // The titles of the dialogs the responder answered while the last page
    // was reached.
    const std::vector<std::string>& dialogsAnswered() const { return dialogsAnswered_; }

    const std::filesystem::path& sample() const { return sample_; }
    std::filesystem::path home() const { return sample_ / "home"; }
    std::filesystem::path root() const { return sample_ / "root"; }
    // A folder of the walk's own beside the sample (tool bundles, volumes).
    std::filesystem::path scratch() const { return sample_ / "gallery"; }

    // The running program's state of type S, made on first use.
    template <class S>
    S& stage() {
        for (auto& [type, held] : stages_)
            if (type == std::type_index(typeid(S))) return static_cast<S&>(*held);
        stages_.emplace_back(std::type_index(typeid(S)), std::make_unique<S>(*this));
        return static_cast<S&>(*stages_.back().second);
    }

private:
    std::filesystem::path sample_;
    std::string program_;
    std::vector<std::pair<std::type_index, std::unique_ptr<Stage>>> stages_;
    std::vector<std::string> dialogsAnswered_;
};

// ---- helpers for the page tables

// A page of the program whose running state is S (S::kProgram names the
// program): `reach` is given that state, made when the program's first page
// is reached.
template <class S>
Page pageOf(const char* name, std::function<Windows(S&)> reach) {
    return {S::kProgram, name, [reach = std::move(reach)](Walk& walk) { return reach(walk.stage<S>()); }};
}

// Serves the main thread's events until `done` holds or `limitSeconds` of
// real time (times patience()) have passed; answers whether it held.
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 20.0);
// How many times longer than on an idle machine a wait may take: the load
// per processor, from 1 to 8.
double patience();
// Seconds of real time from a steady clock (never scaled).
double realSeconds();
// Serves events for that many real seconds.
void pumpFor(double seconds);
// Lets layouts, queued work and repaints settle before a picture.
void settle();
// Serves events until `ready` holds, then lets them settle: the page's
// `windows`, or none when it never held.
Windows once(const std::function<bool()>& ready, Windows windows, double limitSeconds = 20.0);
// A view that is on the screen.
inline bool shown(const QWidget* view) { return view && view->isVisible(); }
// A page's control, found by its name.
template <typename T>
T* control(const QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
}
template <typename T>
T* control(const QWidget* page, const char* name) {
    return page ? control<T>(*page, name) : nullptr;
}
// Runs `act` with the alert responder off, so that the alert sheet it brings
// really opens on `window`: the window and that sheet, or none when no sheet
// came. The responder answers every later dialog again; the sheet stays up.
Windows sheetShown(QWidget* window, const std::function<void()>& act);

}  // namespace gallery
