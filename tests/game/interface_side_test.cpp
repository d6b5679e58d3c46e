/*
 * Checks the HUD's right-hand column, the free-time and ruby icons that stand in it, and the daily
 * button, by running the engine forward a chosen number of milliseconds and reading the widgets.
 * build() creates the HUD, so saved state a test depends on goes into settings before it. The
 * free-time icon holds the column's first slot from the start, which is why groups added later
 * begin at index 1. Hiding an icon passes through the column's redraw, so those tests wait more
 * than 800 ms before they look.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/adsoffers.h"
#include "game/dailyrule.h"
#include "game/interface.h"
#include "support/hud_fixture.h"

namespace {

using hudt::Hud;
using Json = nlohmann::json;

class HudSide : public Hud {};

TEST_F(HudSide, TheRightColumnClosesChangesAndOpensAgain) {
    build();
    auto& col = *hud->rightPanel;
    auto a = eng::newGroup(), b = eng::newGroup();
    eng::newRect(a.get(), -40, -40, 80, 80);
    eng::newRect(b.get(), -40, -40, 80, 80);
    col.append(a, 5);
    col.append(b, 5);
    col.append(a, 1);  // joined already: it keeps its place
    ASSERT_EQ(col.list.size(), 3u);
    EXPECT_EQ(col.list[1], a);
    EXPECT_DOUBLE_EQ(a->y, 50) << "the hidden free-time icon does not count";
    EXPECT_DOUBLE_EQ(b->y, 150);

    bool changed = false;
    // The lambda must do the hiding itself, because the column lays its list out again after
    // running it: with a gone, b takes a's slot and moves from 150 to 50.
    col.reDraw([&] {
        changed = true;
        a->isVisible = false;
    });
    e.runFor(400);
    EXPECT_FALSE(changed);
    EXPECT_DOUBLE_EQ(b->xScale, 0.1) << "shrunk";
    EXPECT_DOUBLE_EQ(b->alpha, 0);
    e.runFor(450);
    EXPECT_TRUE(changed) << "the change comes 800 ms after the start";
    EXPECT_DOUBLE_EQ(b->y, 50) << "the column closed up";
    e.runFor(300);
    EXPECT_DOUBLE_EQ(b->xScale, 1);
    EXPECT_DOUBLE_EQ(b->alpha, 1);
    const auto at = col.getPostition(b);
    EXPECT_DOUBLE_EQ(at.y, col.group->y + 50);
    // A group that was never appended yields the column's own origin, not an error.
    const auto none = col.getPostition(eng::newGroup());
    EXPECT_DOUBLE_EQ(none.y, col.group->y);
}

TEST_F(HudSide, TheFreeTimeBoxIconCountsDownThenShowsItsRay) {
    build();
    auto& icon = *hud->freetimebox;
    // Captured by reference, so setting it to 0 later changes what the icon reads at its next
    // one-second tick.
    std::int64_t left = 2;
    icon.timeOpen = [&] { return left; };
    icon.isVisible = true;
    icon.setText();
    EXPECT_EQ(icon.caption->text(), "00:00:02");
    EXPECT_TRUE(icon.caption->isVisible);
    ASSERT_TRUE(icon.bar);
    EXPECT_FALSE(icon.bar->isVisible);
    left = 0;
    e.runFor(1050);
    EXPECT_FALSE(icon.caption->isVisible) << "no caption at 0 s";
    EXPECT_TRUE(icon.bar->isVisible);
    const double turned = icon.bar->rotation;
    e.runFor(3000);
    EXPECT_GT(icon.bar->rotation, turned) << "the ray turns";
    // The runs now total 6150 ms, which puts this look inside a bounce and not between two.
    e.runFor(2100);
    EXPECT_GT(icon.icon->xScale, 1) << "the icon bounces every 5 s";

    // Claimed: the column redraws without it and the animations stop.
    icon.hide();
    e.runFor(1200);
    EXPECT_FALSE(icon.isVisible);
    EXPECT_FALSE(icon.bar->isVisible);
    EXPECT_DOUBLE_EQ(icon.icon->xScale, 1);
}

TEST_F(HudSide, TheDailyButtonBadgesADueDayAndOpensTheCalendarOnIt) {
    settings["dailyreward"] = {{"day", 0}, {"lastday", false}};
    build();
    auto& daily = *hud->btn_daily;
    EXPECT_TRUE(daily.isVisible);
    EXPECT_EQ(daily.check_daily_state(), 1);
    ASSERT_FALSE(hud->alarms.empty()) << "a day is due: the button wears a badge";
    hud->btncallback["daily"](eng::TouchEvent{});
    ASSERT_EQ(windowsOpened(), (std::vector<std::string>{"daily"}));

    // Claimed today: nothing is due, and a second look changes nothing.
    ql::dailyrule::claim(settings["dailyreward"], e.clock().localTime());
    // The second call proves that looking does not advance the calendar: day stays at the 1 that
    // claim() wrote.
    EXPECT_EQ(daily.check_daily_state(), std::nullopt);
    EXPECT_EQ(daily.check_daily_state(), std::nullopt);
    EXPECT_EQ(settings["dailyreward"]["day"], 1);
}

}  // namespace

namespace {

// Answers inside showReward itself, so the reward code has already run when tap() returns; watched
// picks a finished or a skipped advert.
class WatchedAdverts : public ql::adsOffers {
public:
    bool watched = true;
    std::vector<std::string> shown;
    bool isLoad(const std::string&) override { return true; }
    void addAdsObject(const std::shared_ptr<ql::adsObject>&) override {}
    void removeAdsObject(const ql::adsObject*) override {}
    void showReward(const std::string& placement, std::function<void(bool)> done) override {
        shown.push_back(placement);
        done(watched);
    }
};

TEST_F(HudSide, TheFreeRubyButtonPaysThreeRubiesAndComesBackAfterSixMinutes) {
    build();
    auto ads = std::make_shared<WatchedAdverts>();
    auto b = hud->createFreeRubyButton(ads);
    int flights = 0;
    b->flyRubies = [&](eng::Point) { ++flights; };
    ASSERT_EQ(hud->rightPanel->list.size(), 2u);
    EXPECT_EQ(hud->rightPanel->list[1], b);
    ads->watched = false;  // skipped: nothing
    b->tap();
    EXPECT_EQ(flights, 0);
    EXPECT_TRUE(b->isVisible);
    ads->watched = true;
    b->tap();
    // Two entries, since the skipped advert was requested too.
    EXPECT_EQ(ads->shown, (std::vector<std::string>{"Halyavnii cristall", "Halyavnii cristall"}));
    EXPECT_EQ(flights, 1);
    e.runFor(900);
    EXPECT_FALSE(b->isVisible);
    e.runFor(ql::freeRubyButton::kBackMs);
    EXPECT_TRUE(b->isVisible);
}

}  // namespace
