#include "SystemScanPage.h"

#include <QFrame>

#include "Drawing.h"
#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "MainWindowBuilding.h"
#include "PathLine.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewTopBar.h"

namespace ostrelle {

void SystemScanPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* page = new QWidget;
    view_ = page;
    pages.addPage(Page::SystemScan, page);

    QLabel** images[] = {&imageViewJunkFiles, &imageViewInternetIssues, &imageViewPCHistory, &imageViewTrashFiles};
    QLabel** counts[] = {&textFieldCountJunkFiles, &textFieldCountInternetIssues, &textFieldCountPCHistory,
                         &textFieldCountTrashFiles};
    for (int i = 0; i < 4; ++i) {
        const int x = 40 + i * 190;
        *images[i] = makeLabel(page, QRect(x + 51, 16, 48, 48), Qt::AlignCenter);
        *counts[i] = makeLabel(page, QRect(x, 68, 150, 18), Qt::AlignCenter);
    }

    topBarComputerInfo = new controls::ViewTopBar(page);
    topBarComputerInfo->setGeometry(20, 100, 220, 24);
    QLabel* computerTitle = makeLabel(topBarComputerInfo, QRect(8, 2, 204, 20));
    computerTitle->setText(QStringLiteral("This Computer"));
    QPalette white = computerTitle->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    computerTitle->setPalette(white);
    imageViewComputerIcon = makeLabel(page, QRect(20, 130, 48, 48), Qt::AlignCenter);
    QLabel** info[] = {&textFieldComputerName,     &textFieldComputerModel,   &textFieldComputerCPUType,
                       &textFieldComputerCPUCores, &textFieldComputerRAMSize, &textFieldComputerOSVersion};
    int y = 184;
    for (QLabel** field : info) {
        *field = makeLabel(page, QRect(20, y, 220, 18));
        y += 20;
    }

    circularIndicator1 = new controls::JESCircularProgressView(QRect(331, 100, 150, 150), page);
    textScanProcess = makeLabel(page, QRect(346, 155, 80, 40), Qt::AlignRight | Qt::AlignVCenter);
    QFont big = textScanProcess->font();
    big.setPointSizeF(26);
    textScanProcess->setFont(big);
    textPercentages = makeLabel(page, QRect(426, 163, 40, 30));

    avPlayerView = new QWidget(page);
    avPlayerView->setGeometry(572, 100, 220, 150);
    mainLastScanText = makeLabel(page, QRect(20, 310, 220, 18));
    mainSomeIssueBox = new QFrame(page);
    mainSomeIssueBox->setGeometry(80, 376, 480, 68);
    mainSomeIssueBox->setFrameShape(QFrame::Box);
    // Framed only around a scan's issues: empty before the first scan.
    mainSomeIssueBox->hide();
    mainImage = makeLabel(page, QRect(20, 382, 55, 55), Qt::AlignCenter);
    mainIssuesDetailText = makeLabel(page, QRect(88, 380, 460, 20));
    mainErrDescText = makeLabel(page, QRect(88, 400, 460, 42));
    mainErrDescText->setWordWrap(true);
    // Each row names the product it offers above whether it is installed.
    solution1Name = makeLabel(page, QRect(572, 374, 104, 16));
    solution1Name->setText(QStringLiteral("Wendrift"));
    solution1Name->setToolTip(QStringLiteral("Data recovery"));
    solution1Text = makeLabel(page, QRect(572, 390, 104, 16));
    solution1Button = makeButton(page, QRect(680, 376, 120, 28), QColor(3, 95, 143));
    solution2Name = makeLabel(page, QRect(572, 408, 104, 16));
    solution2Name->setText(QStringLiteral("Kellabor"));
    solution2Name->setToolTip(QStringLiteral("Video repair"));
    solution2Text = makeLabel(page, QRect(572, 424, 104, 16));
    soloution2Button = makeButton(page, QRect(680, 410, 120, 28), QColor(3, 95, 143));
    for (QLabel* name : {solution1Name, solution2Name}) name->setFont(controls::systemFont(12, true));
    for (QLabel* status : {solution1Text, solution2Text}) status->setFont(controls::systemFont(11));

    buttonHoverMain = new controls::HoverButton(page);
    buttonHoverMain->setGeometry(246, 262, 320, 90);
    buttonUnderlineMain = new controls::UnderlineButton(page);
    buttonUnderlineMain->setGeometry(406, 356, 150, 18);
    buttonFullSpecs = new controls::UnderlineButtonSpecs(QStringLiteral("Full Specs"), page);
    buttonFullSpecs->setGeometry(140, 304, 100, 18);

    buttonCancelScan = makeButton(page, QRect(316, 380, 180, 32), kButtonBlue);
    buttonContinue = makeButton(page, QRect(316, 380, 180, 32), kButtonGreen);
    buttonFixIssues = makeButton(page, QRect(316, 380, 180, 32), kButtonGreen);
    for (TitledButton* hidden : {buttonCancelScan, buttonContinue, buttonFixIssues}) hidden->hide();

    progressTextParth = new PathLine(page);
    progressTextParth->setGeometry(20, 356, 380, 16);
    progressTextParth->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace ostrelle
