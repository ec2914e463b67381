/*
 * Builds the views that the web links drive and wires them to a WebLinks object. The constructor
 * makes the about panel, which this object owns, and the descriptions page, which it hands to the
 * window's pages. connectView must run after construction, and it connects both directions.
 * WebLinks signals show or remove the panel, pick a category, open the descriptions page or open
 * the help menu. Clicks and menu choices go back to WebLinks slots.
 */
#include "WebLinksViews.h"

#include <QAction>

#include "AboutPanel.h"
#include "DescriptionsPage.h"
#include "SideBar.h"
#include "WebLinks.h"

namespace ostrelle {

WebLinksViews::WebLinksViews(Needs needs)
    : aboutPanel_(std::make_unique<AboutPanel>(needs.closeNormal, needs.closePressed)),
      descriptionsPage_(new DescriptionsPage(needs.descriptionNotChosen, needs.descriptionChosen)),
      pages_(needs.pages),
      sideBar_(needs.sideBar) {
    // The panel gets its overlays here, before connectView lets aboutPanelShown reach it.
    aboutPanel_->setDialogs(needs.dialogs);
    // The category descriptions are a page of their own, reached from the help menu.
    pages_->addPage(Page::Descriptions, descriptionsPage_);
}

// Defaulted here, where AboutPanel is a complete type, so the unique_ptr can delete it; the header
// only declares the class.
WebLinksViews::~WebLinksViews() = default;

void connectView(WebLinks& links, WebLinksViews& views) {
    WebLinks* web = &links;
    AboutPanel* about = views.aboutPanel_.get();
    // A plain pointer, because the window's pages hold the page and this object does not delete
    // it.
    DescriptionsPage* descriptions = views.descriptionsPage_;
    QObject::connect(web, &WebLinks::aboutPanelShown, about, &AboutPanel::show);
    QObject::connect(web, &WebLinks::aboutPanelRemoved, about, &AboutPanel::remove);
    QObject::connect(about, &AboutPanel::closeClicked, web, &WebLinks::buttonAboutPanelCloseClicked);
    QObject::connect(about, &AboutPanel::okClicked, web, &WebLinks::buttonAboutPanelOKClicked);
    QObject::connect(about, &AboutPanel::siteLinkClicked, web, &WebLinks::buttonSiteLinkClicked);
    MainPageTabView* pages = views.pages_;
    QObject::connect(descriptions, &DescriptionsPage::categoryClicked, web, &WebLinks::descriptionButtonClicked);
    QObject::connect(web, &WebLinks::categoryChosen, descriptions, &DescriptionsPage::showCategory);
    // The pages object is the connection's context, so Qt drops this lambda if the pages are
    // destroyed first.
    QObject::connect(web, &WebLinks::descriptionsPageAsked, pages,
                     [pages] { pages->selectTabViewItemWithIdentifier(Page::Descriptions); });
    // The side bar's help button, its menu and the social buttons.
    SideBar* bar = views.sideBar_;
    QObject::connect(bar, &SideBar::helpClicked, web, &WebLinks::buttonHelpClicked);
    QObject::connect(bar, &SideBar::googlePlusClicked, web, &WebLinks::buttonGooglePlusClicked);
    QObject::connect(bar, &SideBar::twitterClicked, web, &WebLinks::buttonTwitterClicked);
    QObject::connect(bar, &SideBar::facebookClicked, web, &WebLinks::buttonFacebookClicked);
    QObject::connect(web, &WebLinks::helpMenuAsked, bar, &SideBar::showHelpMenu);
    // The menu is cleared before the items below are added, and each item's QAction triggered
    // signal goes straight to a WebLinks slot.
    bar->clearHelpMenu();
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Ostrelle Help")), &QAction::triggered, web,
                     &WebLinks::displayHelp);
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("What Ostrelle Cleans")), &QAction::triggered, web,
                     &WebLinks::showDescriptions);
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Support")), &QAction::triggered, web, &WebLinks::support);
    bar->addHelpMenuSeparator();
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Check for Updates...")), &QAction::triggered, web,
                     &WebLinks::updateCheckAsked);
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("About Ostrelle")), &QAction::triggered, web,
                     &WebLinks::displayAboutPanel);
}

}  // namespace ostrelle
