// Tindrel's window dragged in as far as it goes, at the scale the process
// draws at (run at 1, 1.25 and 1.5): each page whole, judged from the
// widgets' geometry; the volume items keep room for a whole item beside the
// table of names.
#include <gtest/gtest.h>

#include <QListView>

#include "Clock.h"
#include "SmallestWindow.h"
#include "TindrelTestSupport.h"

using namespace tindreltest;

namespace {

struct TindrelSmallest : testing::Test {
    void SetUp() override { platform::Clock::setTimeScale(0.001); }
    void launch() {
        tindrel::TindrelOptions options;
        options.volumes = volumes;
        options.notificationBus = noBus();
        delegate = std::make_unique<tindrel::AppDelegate>(quietServices(&terminations), options);
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
    }
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    int terminations = 0;
    std::unique_ptr<tindrel::AppDelegate> delegate;
};

// With short names and with one long enough to widen every item to the most.
TEST_F(TindrelSmallest, EveryPageIsWholeWithShortAndLongNames) {
    volumes->add("Data", 1 << 20);
    volumes->add("Backup", 1 << 20);
    launch();
    for (const bool longName : {false, true}) {
        SCOPED_TRACE(longName ? "a long name" : "short names");
        if (longName) {
            volumes->add("Quarterly Reports and Presentations Archive Volume 2024 (Q4)", 1 << 20);
            delegate->reloadVolumes();
            ASSERT_TRUE(testenv::pumpUntil([&] { return delegate->volumeChooser()->count() == 3; }));
        }
        for (const char* page : {"0", "1", "2"}) {
            SCOPED_TRACE(page);
            delegate->tabView()->selectTabViewItemWithIdentifier(QString::fromLatin1(page));
            const QSize size = testenv::showAtSmallest(delegate->window());
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at scale " +
                         std::to_string(testenv::drawingScale()));
            EXPECT_EQ(testenv::describeFaults(delegate->window()), "");
        }
        delegate->tabView()->selectTabViewItemWithIdentifier(QStringLiteral("0"));
        testenv::showAtSmallest(delegate->window());
        const QListView* items = delegate->volumeChooser()->collectionView();
        EXPECT_GE(items->viewport()->width(), items->gridSize().width());
        EXPECT_GE(items->viewport()->height(), items->gridSize().height());
    }
}

}  // namespace
