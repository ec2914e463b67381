#pragma once
// What the web links show: the about panel on the popups' overlays, the
// category descriptions page among the window's pages, and the side bar's
// help button, help menu and social buttons, which connectView wires to the
// web links. Main thread only.
#include <memory>

#include "PageTabView.h"

class QPixmap;

namespace controls {
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

class AboutPanel;
class DescriptionsPage;
class SideBar;
class WebLinks;

class WebLinksViews {
public:
    struct Needs {
        // The about panel lies on these overlays.
        controls::WindowDialogs* dialogs = nullptr;
        // The descriptions page joins these pages (which keep it).
        MainPageTabView* pages = nullptr;
        SideBar* sideBar = nullptr;
        // The about panel's close button, and the descriptions' buttons.
        const QPixmap* closeNormal = nullptr;
        const QPixmap* closePressed = nullptr;
        const QPixmap* descriptionNotChosen = nullptr;
        const QPixmap* descriptionChosen = nullptr;
    };

    explicit WebLinksViews(Needs needs);
    ~WebLinksViews();
    WebLinksViews(const WebLinksViews&) = delete;
    WebLinksViews& operator=(const WebLinksViews&) = delete;

    AboutPanel& aboutPanel() const { return *aboutPanel_; }
    DescriptionsPage& descriptionsPage() const { return *descriptionsPage_; }

private:
    friend void connectView(WebLinks& links, WebLinksViews& views);
    const std::unique_ptr<AboutPanel> aboutPanel_;
    // Kept by the window's pages.
    DescriptionsPage* const descriptionsPage_;
    MainPageTabView* const pages_;
    SideBar* const sideBar_;
};

// The about panel, the descriptions page and the side bar's help show what
// `links` tells, and tell it what the user asks; the help menu is made here.
void connectView(WebLinks& links, WebLinksViews& views);

}  // namespace ostrelle
