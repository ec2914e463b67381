#pragma once
// What the web links show: the about panel on the popups' overlays, the
// category descriptions page among the window's pages, and the side bar's
// help button, help menu and social buttons. Made with the web links, which
// it wires to them; main thread only.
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

    WebLinksViews(WebLinks& links, Needs needs);
    ~WebLinksViews();
    WebLinksViews(const WebLinksViews&) = delete;
    WebLinksViews& operator=(const WebLinksViews&) = delete;

    AboutPanel& aboutPanel() const { return *aboutPanel_; }
    DescriptionsPage& descriptionsPage() const { return *descriptionsPage_; }

private:
    const std::unique_ptr<AboutPanel> aboutPanel_;
    // Kept by the window's pages.
    DescriptionsPage* const descriptionsPage_;
};

}  // namespace ostrelle
