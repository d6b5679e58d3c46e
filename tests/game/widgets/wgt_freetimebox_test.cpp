#include "game/widgets/wgt_freetimebox.h"

#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/freetimebox.h"
#include "game/globdata.h"
#include "support/layout_audit.h"
#include "support/reward_fixture.h"

namespace {

class FreeTimeBoxWindow : public rewardtest::RewardBed {
protected:
    void SetUp() override {
        rewardtest::RewardBed::SetUp();
        win = ql::R().controlwidget->get<ql::wgt_freetimebox>("freetimebox");
        ASSERT_TRUE(win);
        win->grantCloth = [this](const std::string& name, const ql::ItemButton&) {
            granted.push_back(name);
        };
        ql::R().inventory->setItemValue("cloth_rare_1", false);
    }
    void TearDown() override {
        win.reset();
        rewardtest::RewardBed::TearDown();
    }
    // A box granted `ago` seconds before now.
    void boxGranted(std::int64_t ago) {
        settings()["freetimebox"] = {{"active", true}, {"timelast", engine->clock().now() - ago}};
    }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("freetimebox"));
        ASSERT_TRUE(win->isOpen());
        engine->runFor(600);
    }
    bool waiting() { return ql::R().freetimebox->checkBox(); }

    std::shared_ptr<ql::wgt_freetimebox> win;
    std::vector<std::string> granted;
};

}  // namespace

// With two hours left the claim button counts down and is off; closing leaves the box waiting.
TEST_F(FreeTimeBoxWindow, CountdownAndCloseKeepTheBoxWaiting) {
    boxGranted(21600 - 7200);
    ql::R().watchdog->appendStart(ql::controlwidget::entry("freetimebox"));
    EXPECT_EQ(win->claimButton()->textOf(), "02:00:00");
    EXPECT_FALSE(win->claimButton()->enabled());
    EXPECT_EQ(win->frameHeight(), 677);
    EXPECT_FALSE(win->ticketButton());
    EXPECT_FALSE(win->advertButton());
    // Counted on the device clock's whole seconds, one tick a second.
    engine->runFor(2100);
    EXPECT_EQ(win->claimButton()->textOf(), "01:59:58");
    tap(*win->claimButton()->ground);
    EXPECT_TRUE(win->isOpen()) << "the claim is off before the reveal";
    tap(*win->closeControl());
    EXPECT_FALSE(win->isOpen());
    EXPECT_TRUE(waiting());
    EXPECT_TRUE(granted.empty());
    EXPECT_FALSE(queued("freetimebox"));
}

// A clock set back behind the grant counts down six hours at most.
TEST_F(FreeTimeBoxWindow, AClockSetBackWaitsSixHoursAtMost) {
    boxGranted(-86400);
    openIt();
    EXPECT_EQ(win->claimButton()->textOf(), "06:00:00");
}

// The time running out while the window is open reveals the cloth in place; claiming gives it
// once, clears the box and closes; the close control has gone.
TEST_F(FreeTimeBoxWindow, RevealInPlaceThenTheClothIsClaimedOnce) {
    boxGranted(21600 - 2);
    openIt();
    EXPECT_FALSE(win->revealed());
    EXPECT_EQ(win->rewardLine(), ql::wgt_rewardframe::text({"unpacking"}));
    engine->runFor(2100);
    ASSERT_TRUE(win->revealed());
    EXPECT_TRUE(win->claimButton()->enabled());
    EXPECT_EQ(win->claimButton()->textOf(), ql::wgt_rewardframe::text({"claim"}));
    EXPECT_EQ(win->rewardLine(), ql::wgt_rewardframe::text({"cloth_rare_1"}));
    EXPECT_FALSE(win->closeControl()->isVisible);
    tap(*win->claimButton()->ground);
    win->pressClaim();
    EXPECT_FALSE(win->isOpen());
    EXPECT_EQ(granted, std::vector<std::string>{"cloth_rare_1"});
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(queued("freetimebox"));
}

// An owned cloth leaves 100 rubies in the box; so does a cloth the catalogue has no row for.
TEST_F(FreeTimeBoxWindow, RubiesWhenTheClothIsOwnedOrHasNoRow) {
    struct Case {
        const char* what;
        bool owned;
        bool row;
    };
    for (const Case& c : {Case{"owned", true, true}, Case{"no row", false, false}}) {
        SCOPED_TRACE(c.what);
        ql::R().inventory->setItemValue("cloth_rare_1", c.owned);
        auto& rows = ql::R().constdata->freeclothes;
        if (!c.row)
            std::erase_if(rows, [](const ql::ClothRow& r) { return r.name == "cloth_rare_1"; });
        eng::ScopedLogCapture lines;
        boxGranted(30000);
        const long long before = rubies();
        openIt();
        ASSERT_TRUE(win->revealed()) << "no time left: revealed at once";
        EXPECT_EQ(win->reward().type, c.owned ? "ruby" : "cloth");
        tap(*win->claimButton()->ground);
        engine->runFor(3000);
        EXPECT_EQ(rubies() - before, 100);
        EXPECT_TRUE(granted.empty());
        EXPECT_FALSE(waiting());
        if (!c.row) {
            EXPECT_TRUE(
                lines.contains("freetimebox: the cloth \"cloth_rare_1\" has no row in "
                               "freeclothes; the box gives 100 rubies instead"));
        }
    }
}

TEST_F(FreeTimeBoxWindow, Pictures) {
    boxGranted(21600 - 7200);
    openIt();
    picture("free_time_box_closed.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "freetimebox"), "");
    win->pressClose();
    engine->runFor(2100);
    boxGranted(30000);
    openIt();
    engine->runFor(1000);
    picture("free_time_box_open.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "freetimebox"), "");
}
