#include "game/widgets/wgt_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/treebeets.h"
#include "game/treelook.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

// The tree's and the big blocker's sheet uses, as their modules hold them.
struct SheetCounts {
    std::map<std::string, int> tree;  // tree kind -> uses
    int blocker = 0;                  // the big blocker's sheets held: 0 or 1
    bool operator==(const SheetCounts&) const = default;
};

SheetCounts heldSheets() {
    SheetCounts c;
    if (const auto& list = ql::R().treebeets->listsheets)
        for (const auto& e : *list)
            if (e.count) c.tree[e.kind] = e.count;
    c.blocker = ql::R().controlblocker->sheets ? 1 : 0;
    return c;
}

int treeUses() {
    int uses = 0;
    for (const auto& [kind, n] : heldSheets().tree) uses += n;
    return uses;
}

// The buddy manager's decorations: the drawn buddies by the map's trees.
std::size_t decorations() { return ql::R().controlbuddy->listOtherbuddys.size(); }

class WorldMap : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        map = ql::R().controlwidget->get<ql::wgt_map>("map");
        ASSERT_TRUE(map);
        ASSERT_TRUE(ql::R().treebeets && ql::R().controlblocker && ql::R().controlbuddy);
        ql::R().randomDraw = [](int lo, int) { return lo; };  // no jitter, the first cloud
    }
    void TearDown() override {
        map.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    Json& settings() { return ql::R().GD->settings; }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("map"));
        ASSERT_TRUE(map->isOpen());
    }
    const ql::wgt_map::Drawn* row(int n) const {
        for (const auto& d : map->drawn())
            if (d.row.number == n) return &d;
        return nullptr;
    }
    // A long journey: zones of alternating sides, with passed zones that have buddies of two
    // kinds whose trees' sheets are counted (the first kind's tree sheet always stays loaded).
    void longJourney() {
        settings()["list_tpfones"] = Json::array({1, 8, 13, 17, 14, 23, 10, 11, 16, 12});
        settings()["next_fones"] = Json::array({19, 3, 5, 4, 6, 9, 7, 18, 15, 20, 21, 22, 24});
        settings()["layer"]["tree_count"] = 85;
        Json twb = Json::object();
        for (int n = 1; n <= 8; ++n)
            twb[std::to_string(n)] = {
                {"type", n % 2 ? "pok2" : "pok3"},
                {"level", 3},
                {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                {"tree_level", 2 + n % 3}};
        settings()["map"]["tree_with_buddy"] = twb;
    }
    void flick(double fromY, double toY, double ms) {
        const double t0 = engine->clock().millis();
        map->touchBegan(fromY, t0);
        map->touchMoved(toY);
        map->follow(t0);
        map->touchEnded(t0 + ms);
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("world_map", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_map> map;
};

}  // namespace

// A new game with the default settings and no blocker: zone 1 with points 3 to 5 done, the
// marker on 6, no ninth point and the coming blocker of zone 8; zone 8 fogged; the coming zones
// as hidden rows; the first opening starts at the bottom and pops the points in one by one.
TEST_F(WorldMap, ANewGameShowsTheFirstZonesAndTheComingOnes) {
    openIt();
    EXPECT_EQ(map->shownIds(), (std::vector<int>{1, 8}));
    EXPECT_EQ(map->reached(), 5);
    EXPECT_EQ(map->offset(), 0);
    EXPECT_EQ(map->maximum(), 1);
    EXPECT_EQ(settings()["map"]["last_tree"], 5);
    const auto* r1 = row(1);
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->row.id, 1);
    EXPECT_EQ(r1->row.blocker, 8);
    EXPECT_TRUE(r1->row.big_img);
    EXPECT_FALSE(r1->points[1] || r1->points[2]) << "row 1 hides its first two points";
    for (int i = 3; i <= 8; ++i) EXPECT_TRUE(r1->points[static_cast<std::size_t>(i)]) << i;
    EXPECT_FALSE(r1->points[9]) << "the blocker stands at the ninth point";
    ASSERT_TRUE(r1->marker);
    EXPECT_EQ(heldSheets().blocker, 1) << "the look's sheet was loaded for the map";
    const auto* r2 = row(2);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->row.id, 8);
    EXPECT_TRUE(r2->row.close);
    EXPECT_TRUE(map->fogVisible());
    std::vector<int> hidden;
    for (int n = 3; n <= 6; ++n) {
        ASSERT_TRUE(row(n)) << n;
        EXPECT_TRUE(row(n)->row.close);
        hidden.push_back(row(n)->row.di.value_or(0));
        EXPECT_EQ(row(n)->row.level, n - 2);
    }
    EXPECT_EQ(hidden, (std::vector<int>{13, 17, 14, 23}));

    // The seen chain: one point every 200 ms until R + 1.
    EXPECT_EQ(map->seen(), 0);
    engine->runFor(650);
    EXPECT_EQ(map->seen(), 3);
    engine->runFor(1000);
    EXPECT_EQ(map->seen(), 6);

    // Closing gives the blocker's sheet back and deletes the entry; the back key falls back.
    map->close();
    EXPECT_FALSE(map->isOpen());
    EXPECT_EQ(heldSheets().blocker, 0);
    EXPECT_FALSE(ql::R().onKeyBack);
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("map"));
}

// With the first blocker standing the zone behind it is fogged, the blocker stands at point 9 and
// no marker is drawn; a second opening with no new tree pops nothing in.
TEST_F(WorldMap, AStandingBlockerAndASecondOpening) {
    ql::R().controlblocker->blocker = std::make_shared<ql::BlockerDisplay>();  // one stands
    settings()["list_tpfones"] = Json::array({1, 8});
    settings()["next_fones"] = Json::array({13, 17, 14, 23});
    settings()["blocker"] = {{"hp", 10}};
    settings()["layer"]["tree_count"] = 6;
    openIt();
    EXPECT_EQ(map->shownIds(), (std::vector<int>{1, 8}));
    const auto* r1 = row(1);
    ASSERT_TRUE(r1);
    for (int i = 3; i <= 8; ++i) EXPECT_TRUE(r1->points[static_cast<std::size_t>(i)]) << i;
    EXPECT_FALSE(r1->marker);
    EXPECT_EQ(row(2)->row.id, 8);
    EXPECT_TRUE(row(2)->row.close);
    ql::R().onKeyBack();  // the back key closes it
    EXPECT_FALSE(map->isOpen());
    EXPECT_EQ(heldSheets().blocker, 1) << "kept while the blocker stands";

    openIt();
    EXPECT_EQ(map->seen(), 8) << "nothing new to pop in";
    map->close();
}

// Opening and closing the map 100 times, and scrolling rows in and out of range, leaves every
// sheet count where it was, and no buddy behind.
TEST_F(WorldMap, SheetUsesAreGivenBack) {
    longJourney();
    const SheetCounts before = heldSheets();
    const int usesBefore = treeUses();
    const std::size_t buddiesBefore = decorations();
    for (int i = 0; i < 100; ++i) {
        openIt();
        if (i == 0) {
            int trees = 0;
            for (const auto& d : map->drawn()) trees += d.treeType.empty() ? 0 : 1;
            EXPECT_GT(trees, 0) << "the fixture draws trees";
            EXPECT_EQ(treeUses() - usesBefore, trees) << "one use per drawn tree";
        }
        map->close();
    }
    EXPECT_TRUE(heldSheets() == before);
    EXPECT_EQ(decorations(), buddiesBefore);

    // Scrolling: the uses follow the drawn rows.
    openIt();
    for (int step = 0; step < 30; ++step) {
        flick(500, step < 15 ? 700 : 300, 400);
        engine->runFor(700);
        int trees = 0;
        for (const auto& d : map->drawn()) trees += d.treeType.empty() ? 0 : 1;
        ASSERT_EQ(treeUses() - usesBefore, trees) << step;
        ASSERT_EQ(decorations() - buddiesBefore, std::size_t(trees)) << step;
    }
    map->close();
    EXPECT_TRUE(heldSheets() == before);
    EXPECT_EQ(decorations(), buddiesBefore);
}

// The glide: a short touch gets none; a touch of 0 ms gets none instead of an endless one; a
// quick flick glides 1000 x distance / time in 1000 ms, cut at the ends; a slow drag 40 in 600 ms.
TEST_F(WorldMap, ScrollingAndGliding) {
    longJourney();
    openIt();
    const double max = map->maximum();
    ASSERT_GT(max, 2000);
    map->touchBegan(500, 0);
    map->touchMoved(510);
    map->follow(0);
    map->touchEnded(100);
    EXPECT_FALSE(map->gliding());

    const double start = map->offset();
    const double t0 = engine->clock().millis();
    map->touchBegan(300, t0);
    map->touchMoved(500);
    map->follow(t0);
    map->touchEnded(t0);  // 0 ms
    EXPECT_FALSE(map->gliding());
    EXPECT_TRUE(std::isfinite(map->offset()));
    EXPECT_NEAR(map->offset(), std::min(start + 200, max), 1e-9);

    map->touchBegan(300, 0);
    map->touchMoved(400);
    map->follow(0);
    const double at = map->offset();
    map->touchEnded(50);  // 100 in 50 ms: 2000
    ASSERT_TRUE(map->gliding());
    EXPECT_NEAR(map->glideTarget(), std::min(at + 2000, max), 1e-9);
    EXPECT_EQ(map->glideMs(), 1000);
    engine->runFor(1100);
    EXPECT_FALSE(map->gliding());
    EXPECT_NEAR(map->offset(), std::min(at + 2000, max), 1e-9);

    map->touchBegan(300, 0);
    map->touchMoved(200);
    map->follow(0);
    const double here = map->offset();
    map->touchEnded(500);  // slow
    EXPECT_NEAR(map->glideTarget(), std::max(0.0, here - 40), 1e-9);
    EXPECT_EQ(map->glideMs(), 600);
    engine->runFor(700);

    // Never beyond the ends.
    flick(0, 5000, 10);
    engine->runFor(1100);
    EXPECT_LE(map->offset(), max);
    flick(5000, 0, 10);
    engine->runFor(1100);
    EXPECT_GE(map->offset(), 0);
    map->close();
}

// A cleared blocker's box gives 5 rubies once and is gone for good, also from the settings.
TEST_F(WorldMap, RewardBoxClaimedOnce) {
    settings()["list_tpfones"] = Json::array({1, 8, 13});
    settings()["next_fones"] = Json::array({17, 14, 23});
    settings()["layer"]["tree_count"] = 18;
    settings()["map"]["reward_after_blocker"] = {{"1", true}};
    openIt();
    ASSERT_TRUE(row(1) && row(1)->box);
    // The box sparkles: an emitter centred on its picture, 10 units higher, emitting.
    std::shared_ptr<eng::ParticleEmitter> fx;
    std::shared_ptr<eng::DisplayObject> pic;
    for (const auto& c : row(1)->box->children()) {
        if (auto e = std::dynamic_pointer_cast<eng::ParticleEmitter>(c)) fx = e;
        if (std::dynamic_pointer_cast<eng::Image>(c)) pic = c;
    }
    ASSERT_TRUE(fx && pic);
    EXPECT_TRUE(fx->isEmitting());
    EXPECT_DOUBLE_EQ(fx->x, pic->x + pic->width() / 2);
    EXPECT_DOUBLE_EQ(fx->y, pic->y + pic->height() / 2 - 10);
    auto& money = *ql::R().controlmoney;
    const long long rubies = money.rubies, inFlight = money.rubiesInFlight;
    EXPECT_TRUE(map->claimBox(1));
    EXPECT_FALSE(map->claimBox(1));
    EXPECT_EQ(money.rubiesInFlight - inFlight, 5) << "5 rubies fly off, once";
    engine->runFor(4000);
    EXPECT_EQ(money.rubies - rubies, 5) << "and land";
    EXPECT_EQ(money.rubiesInFlight, inFlight);
    EXPECT_FALSE(settings()["map"]["reward_after_blocker"].contains("1"));
    map->close();
    openIt();
    EXPECT_FALSE(row(1)->box);
    map->close();
}

// Landmarks: row 1 always, and never two within 4 rows.
TEST_F(WorldMap, LandmarkRowsAreApart) {
    settings()["list_tpfones"] = Json::array({1, 3, 10, 11, 12, 16, 18, 19, 23, 3, 10, 11, 12});
    openIt();
    const auto& rows = map->landmarkRows();
    ASSERT_TRUE(rows.count(1));
    int prev = -100;
    for (int n : rows) {
        EXPECT_GE(n - prev, 4) << n;
        prev = n;
    }
    EXPECT_EQ(rows, (std::set<int>{1, 5, 9, 13}));
    map->close();
}

TEST_F(WorldMap, Picture) {
    settings()["list_tpfones"] = Json::array({1, 8, 13});
    settings()["next_fones"] = Json::array({17, 14, 23});
    settings()["layer"]["tree_count"] = 15;
    settings()["map"]["last_tree"] = 17;
    settings()["map"]["reward_after_blocker"] = {{"1", true}};
    openIt();
    engine->runFor(500);
    auto dir = std::filesystem::path(QL_TEST_TMP) / "map";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "world_map.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "map"), "");
    std::cout << "picture: " << path << "\n";
    map->close();
}

// A fresh window registry: the passed zones' trees are the tree module's looks and
// their buddies the buddy manager's decorations, gone again with the window.
TEST_F(WorldMap, TheRegistrysTreesAndBuddiesComeAndGoWithTheRows) {
    map = nullptr;
    ql::R().controlwidget = std::make_shared<ql::controlwidget>();
    ql::R().controlwidget->init({ql::R().loadsheets, layer});
    map = ql::R().controlwidget->get<ql::wgt_map>("map");
    ASSERT_TRUE(map);
    ASSERT_TRUE(ql::R().treebeets && ql::R().controlbuddy);
    // The looks the main scene loads for the tree.
    auto& trees = *ql::R().treebeets;
    trees.tree_face = ql::R().ih->getAnimationData("res/animations/tree_face.json");
    trees.tree_growth = ql::R().ih->getAnimationData("res/animations/tree_growth.json");
    ASSERT_TRUE(trees.tree_growth);
    longJourney();
    settings()["layer"]["tree_count"] = 10;
    settings()["list_tpfones"] = Json::array({1, 8, 13, 17});
    openIt();
    engine->runFor(300);
    int withBuddy = 0;
    for (const auto& d : map->drawn()) {
        if (!d.row.buddy) continue;
        ++withBuddy;
        ASSERT_TRUE(d.buddy) << "row " << d.row.number;
        std::shared_ptr<ql::TreeLook> tree;
        std::function<void(eng::Group&)> find = [&](eng::Group& g) {
            for (const auto& c : g.children()) {
                if (auto t = std::dynamic_pointer_cast<ql::TreeLook>(c)) tree = t;
                if (auto cg = std::dynamic_pointer_cast<eng::Group>(c)) find(*cg);
            }
        };
        find(*d.group);
        ASSERT_TRUE(tree) << "row " << d.row.number;
        ASSERT_TRUE(tree->trunk);
        EXPECT_TRUE(tree->trunk->anim) << "the stage's growth plays";
        const auto* buddyKind =
            ql::R().constdata->findPokType((*d.row.buddy)["type"].get<std::string>());
        ASSERT_TRUE(buddyKind);
        EXPECT_EQ(tree->params["type"], buddyKind->type_tree);
    }
    ASSERT_GT(withBuddy, 0);
    EXPECT_EQ(ql::R().controlbuddy->listOtherbuddys.size(), size_t(withBuddy));
    auto dir = std::filesystem::path(QL_TEST_TMP) / "map";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "world_map_trees.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    std::cout << "picture: " << path << "\n";
    map->close();
    engine->runFor(100);
    EXPECT_TRUE(ql::R().controlbuddy->listOtherbuddys.empty());
}

// An achievement bubble switched to its list of titles: the white bubble holds its lines with
// room above and below, the last line clear of the bubble's lower rim (in the picture drawn).
TEST_F(WorldMap, TheAchievementBubblesTitlesStandClearOfItsRim) {
    Json& game = settings()["achievement"]["game"];
    game["open_buddy_1"] = {{"id", "open_buddy"}, {"level", 1}, {"tree_number", 1}};
    game["distance_1"] = {{"id", "distance"}, {"level", 1}, {"tree_number", 1}};
    openIt();
    engine->runFor(2500);
    const ql::wgt_map::Drawn* d = nullptr;
    for (const auto& r : map->drawn())
        if (r.bubble) d = &r;
    ASSERT_TRUE(d) << "a row with a bubble";
    ASSERT_TRUE(map->tapBubble(d->row.number));
    engine->runFor(800);
    std::shared_ptr<eng::Text> titles;
    for (const auto& c : d->bubble->children())
        if (auto t = std::dynamic_pointer_cast<eng::Text>(c)) titles = t;
    ASSERT_TRUE(titles);
    ASSERT_NE(titles->text().find('\n'), std::string::npos) << titles->text();
    const auto path = std::filesystem::path(QL_TEST_TMP) / "map" / "bubble_list.png";
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path.string()));
    testpng::Png px(path.string());
    ASSERT_TRUE(px.ok());
    const double k = engine->screen().scale;
    const eng::Bounds box = titles->contentBounds();
    // Down a column through the first letter: the last row of ink, then the white below it
    // down to the rim.
    const int x = static_cast<int>((box.xMin + 4) * k);
    auto ink = [&](int y) {
        for (int dx = 0; dx < static_cast<int>(30 * k); ++dx) {
            const auto p = px.rgba(x + dx, y);
            if (p[0] < 140 && p[2] > p[1]) return true;
        }
        return false;
    };
    int last = -1;
    for (int y = static_cast<int>(box.yMin * k); y < static_cast<int>(box.yMax * k) + 10; ++y)
        if (ink(y)) last = y;
    ASSERT_GT(last, 0) << "the titles are drawn";
    int rim = last + 1;
    while (rim < px.height()) {
        const auto p = px.rgba(x, rim);
        if (std::min({p[0], p[1], p[2]}) < 235 && !ink(rim)) break;
        ++rim;
    }
    std::cout << "picture: " << path.string() << "\n";
    EXPECT_GE((rim - last) / k, 6) << "units of bubble under the last line";
    map->close();
}
