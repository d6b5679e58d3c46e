// The shop's food and clothes tabs: unlocking in catalogue order for candies or rubies, the free
// first food, the tutorial's report on both paths, the grant and its reports, the VIP clothes
// and the scroll to the next row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/facebookapi.h"
#include "game/inventory.h"
#include "game/scrollmenu.h"
#include "game/widgets/wgt_shop.h"
#include "support/achievement_fake.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/missions_fake.h"
#include "support/png_reader.h"
#include "support/shop_fixture.h"
#include "support/smart_finger_fake.h"
#include "support/testdir.h"

using namespace ql;
using json = nlohmann::json;

namespace {

// The shop with recording links for what its food and clothes tabs report.
class ShopItems : public shoptest::ShopFixture {
protected:
    void buildWith(bool tutorialTakes = false) {
        build();
        tutor->takes = tutorialTakes;
        R().controltutorial = tutor;
        R().missions = neighbours;
        R().achievement = neighbours;
        R().smart_finger = neighbours;
        R().controlquest = neighbours;
        // The social log is the real one; its metrics client records what reaches it.
        R().facebookapi = std::make_shared<ql::facebookapi>();
        R().metricsClient = metrics;
    }
    shopStandartPanel& food() { return *shop()->foodPanel; }
    shopStandartPanel& clothes() { return *shop()->clothesPanel; }
    bool owns(const std::string& name) { return R().constdata->owned(name); }
    int count(const std::string& report) {
        return int(std::count(reports.begin(), reports.end(), report));
    }
    void own(std::initializer_list<const char*> names) {
        for (const char* n : names) inv().setItemValue(n, true);
    }

    // The tutorial takes the purchase report when told to, as its purchase step does.
    struct Tutorial : testsupport::ControltutorialFake {
        bool takes = false;
        bool event(const json& e) override {
            ControltutorialFake::event(e);
            return takes && e.value("type", "") == "purjase_in_shop";
        }
    };
    // The goals, the hints and the ether, in one log.
    struct Neighbours : testsupport::MissionsFake,
                        testsupport::AchievementFake,
                        testsupport::SmartFingerFake,
                        testsupport::ControlquestFake {};
    std::shared_ptr<Tutorial> tutor = std::make_shared<Tutorial>();
    std::shared_ptr<Neighbours> neighbours = std::make_shared<Neighbours>();
    std::vector<std::string>& tutorial = tutor->calls;
    std::vector<std::string>& reports = neighbours->calls;
    struct Metrics : ql::MetricsClient {
        std::vector<std::string> names;
        void reportEvent(const std::string& name, const json&) override { names.push_back(name); }
    };
    std::shared_ptr<Metrics> metrics = std::make_shared<Metrics>();
    std::vector<std::string>& social = metrics->names;
};

TEST_F(ShopItems, TheFirstFoodIsFreeAndLitWhateverTheBalance) {
    inv().setItemValue("candys", "0");
    buildWith();
    auto first = food().row(1);
    ASSERT_TRUE(first && first->btn_candy);
    EXPECT_EQ(first->btn_candy->value->text(), "FREE!");
    food().checkPrice();
    EXPECT_TRUE(first->btn_candy->active);
    ASSERT_TRUE(food().tapCandy(1));
    EXPECT_TRUE(owns("food_1"));
    EXPECT_EQ(money().candybobs.full, "0");
    EXPECT_FALSE(first->btn_candy);
    ASSERT_TRUE(first->icon_ok);
    // The next food costs its price: not lit and not sold on an empty balance.
    food().checkPrice();
    EXPECT_FALSE(food().row(2)->btn_candy->active);
    EXPECT_FALSE(food().tapCandy(2));
    EXPECT_FALSE(owns("food_2"));
}

TEST_F(ShopItems, RowsUnlockOnlyInCatalogueOrder) {
    own({"food_1", "food_2"});
    buildWith();
    // Row 5 waits for rows 3 and 4, however many candies there are.
    EXPECT_FALSE(food().tapCandy(5));
    EXPECT_FALSE(food().tapRuby(5));
    EXPECT_FALSE(owns("food_5"));
    food().checkPrice();
    EXPECT_TRUE(food().row(3)->btn_candy->active);
    EXPECT_FALSE(food().row(5)->btn_candy->active);  // only the next row is lit
    const std::string before = money().candybobs.full;
    ASSERT_TRUE(food().tapCandy(3));
    EXPECT_EQ(money().candybobs.full,
              currencyconvertor::subtract_str_str(before, R().constdata->food[2].unblock_price));
    EXPECT_TRUE(food().tapCandy(4));
    EXPECT_TRUE(food().tapCandy(5));

    // VIP rows do not count: row i waits for the nearest earlier row that is not VIP.
    struct Case {
        std::vector<standartItem> rows;
        std::vector<const char*> owned;
        std::size_t row;
        bool allowed;
    };
    const auto item = [](const char* name, const char* price) {
        return standartItem{name, price, 10, nullptr};
    };
    const std::vector<Case> cases = {
        {{item("cloth_1", "10"), item("cloth_vip_1", "vip"), item("cloth_2", "10")},
         {"cloth_1"},
         3,
         true},
        {{item("cloth_1", "10"), item("cloth_vip_1", "vip"), item("cloth_2", "10")}, {}, 3, false},
        {{item("cloth_vip_1", "vip"), item("cloth_2", "10")}, {}, 2, true},
        {{item("cloth_1", "10"), item("cloth_2", "10"), item("cloth_3", "10")},
         {"cloth_1"},
         3,
         false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        for (const char* n : {"cloth_1", "cloth_2", "cloth_3"}) inv().setItemValue(n, nullptr);
        for (const char* n : cases[k].owned) inv().setItemValue(n, true);
        auto panel = std::make_shared<shopStandartPanel>();
        panel->shop = shop().get();
        panel->build(cases[k].rows, {"cloth", {28, 139, 70}, {52, 193, 106}});
        EXPECT_EQ(panel->check_preview(cases[k].row), cases[k].allowed) << "case " << k;
    }
}

TEST_F(ShopItems, TheRubyButtonIsLitOnlyPastTheTutorialYetSellsDuringIt) {
    settings()["training"] = {{"numberTrain", 8}, {"trainComplete", false}};
    buildWith();
    food().checkPrice();
    auto first = food().row(1);
    EXPECT_FALSE(first->btn_ruby->active);
    const long long rubies = money().rubies;
    ASSERT_TRUE(food().tapRuby(1));
    EXPECT_EQ(money().rubies, rubies - R().constdata->food[0].rubyprice.value_or(0));
    EXPECT_TRUE(owns("food_1"));
    settings()["training"]["numberTrain"] = 9;
    food().checkPrice();
    EXPECT_TRUE(food().row(2)->btn_ruby->active);
    // Too few rubies: nothing changes.
    money().sub_rubies(money().rubies);
    EXPECT_FALSE(food().tapRuby(2));
    EXPECT_FALSE(owns("food_2"));
}

TEST_F(ShopItems, BothPathsReportToTheTutorialWhichMayCloseTheShop) {
    struct Case {
        bool ruby;
        bool takes;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.ruby ? "ruby" : "candy") + (c.takes ? ", taken" : ""));
        inv().setItemValue("food_1", nullptr);
        tutorial.clear();
        buildWith(c.takes);
        openShop();
        ASSERT_TRUE(shop()->shown());
        ASSERT_TRUE(c.ruby ? food().tapRuby(1) : food().tapCandy(1));
        ASSERT_FALSE(tutorial.empty());
        EXPECT_EQ(tutorial.front(), "tutorial purjase_in_shop");
        EXPECT_EQ(shop()->shown(), !c.takes);
        if (c.takes) {
            EXPECT_EQ(tutorial.back(), "tutorial closeshop");
        }
        if (shop()->shown()) shop()->hide();
    }
}

TEST_F(ShopItems, AGrantReportsOnceAndAnOwnedItemChangesNothing) {
    buildWith();
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{"food_3",
               "food",
               {R"(mission {"count":1,"id":"unlock_food"})",
                R"(achievement {"id":"open_food","value":1.0})", "ether open_food"}},
          Case{"cloth_2",
               "cloth",
               {R"(mission {"count":1,"id":"unlock_cloth"})",
                R"(achievement {"id":"open_dress","value":1.0})", "ether open_cloth"}}}) {
        reports.clear();
        ItemButton record;
        shop()->purjase(c.name, c.type, record);
        EXPECT_TRUE(owns(c.name)) << c.name;
        EXPECT_EQ(reports, c.expected) << c.name;
        shop()->purjase(c.name, c.type, record);
        EXPECT_EQ(reports, c.expected) << c.name << " granted twice";
    }
    // A cloth reaches the map record of the zone; an item with a row shows it owned.
    EXPECT_NE(settings().dump().find("cloth_2"), std::string::npos);
    EXPECT_TRUE(food().rowOf("food_3")->icon_ok);
    EXPECT_FALSE(food().rowOf("food_3")->btn_candy);
    EXPECT_TRUE(clothes().rowOf("cloth_2")->icon_ok);
    // Not a food or a cloth: nothing.
    ItemButton record;
    shop()->purjase("egg_1b", "eggs", record);
    EXPECT_FALSE(owns("egg_1b"));
}

TEST_F(ShopItems, TheSecondFoodTellsTheSocialLogByCandiesRubiesOrAsAReward) {
    for (int path = 0; path < 3; ++path) {
        inv().setItemValue("food_2", nullptr);
        own({"food_1"});
        social.clear();
        buildWith();
        const bool ok = path == 0   ? food().tapCandy(2)
                        : path == 1 ? food().tapRuby(2)
                                    : shop()->unlockRow("food", "food_2");
        ASSERT_TRUE(ok) << path;
        // The log also carries the player's events and the spending; the shop's own is once.
        EXPECT_EQ(std::count(social.begin(), social.end(), "Complete Tutorial"), 1) << path;
    }
    // A reward of an item already owned, or of no row, unlocks nothing.
    EXPECT_FALSE(shop()->unlockRow("food", "food_2"));
    EXPECT_FALSE(shop()->unlockRow("cloth", "cloth_free_1"));
    EXPECT_FALSE(shop()->unlockRow("eggs", "egg_1b"));
}

TEST_F(ShopItems, VipClothesAreOwnedFromTheStartAndCountedOnce) {
    buildWith();
    int vipRows = 0;
    for (const auto& r : clothes().rows) {
        if (!r->vipRow) continue;
        ++vipRows;
        EXPECT_TRUE(owns(r->name_object)) << r->name_object;
        ASSERT_TRUE(r->icon_ok) << r->name_object;
        EXPECT_TRUE(r->icon_ok->isVisible);
        EXPECT_FALSE(r->vip->isVisible);
        ASSERT_TRUE(r->particles) << r->name_object;
        EXPECT_EQ(settings()["achievement"]["vip"][r->name_object], true);
        EXPECT_FALSE(clothes().tapCandy(r->index));
    }
    ASSERT_EQ(vipRows, 3);
    // The achievement counted each once; a later shop finds them owned and counts nothing.
    auto s = shop();
    s->openVip();
    R().controlwidget->init({sheets, layer});
    EXPECT_EQ(settings()["achievement"]["vip"].size(), 3u);

    // The sparkle files are named only after a VIP cloth of the catalogue.
    struct Case {
        const char* name;
        bool files;
    };
    for (const Case c :
         {Case{"cloth_vip_2", true}, Case{"cloth_2", false}, Case{"cloth_vip_9", false},
          Case{"../cloth_vip_1", false}, Case{"cloth_vip_1/../../x", false}, Case{"", false}}) {
        const auto f = vipClothParticles(c.name);
        EXPECT_EQ(f.has_value(), c.files) << c.name;
        if (f) {
            EXPECT_EQ(f->first, std::string("res/particle/cloth_vip/") + c.name + ".pex");
            EXPECT_EQ(f->second, std::string("res/particle/cloth_vip/") + c.name + ".png");
        }
    }
}

TEST_F(ShopItems, ShowingATabScrollsToTheFirstRowStillToUnlock) {
    struct Case {
        int ownedUpTo;  // foods 1..n owned
        double offset;
    };
    const double n = double(R().constdata->food.size());
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{4, 430}, Case{int(n) - 2, (n - 5) * 190 + 50},
                         Case{int(n) - 1, (n - 5) * 190 + 50}}) {
        for (int i = 1; i <= int(n); ++i)
            inv().setItemValue("food_" + std::to_string(i), i <= c.ownedUpTo ? json(true) : json());
        build();
        shop()->showWidget(2);
        shop()->showWidget(1);
        EXPECT_EQ(food().scrollTarget, -c.offset) << c.ownedUpTo;
        EXPECT_EQ(food().scrollTime, std::min(c.offset, 800.0)) << c.ownedUpTo;
        frames(900);
        EXPECT_NEAR(food().scroll->getContentPosition().y, -c.offset, 0.5) << c.ownedUpTo;
    }
}

TEST_F(ShopItems, AnUnlockedFoodTakesTheTeasersPlaceInTheHudStrip) {
    auto hud = std::make_shared<interface>();
    R().interface = hud;
    R().controlmoney->init();
    hud->init({.sheets = sheets, .group = layer});
    buildWith();
    auto strip = hud->strip("food");
    ASSERT_TRUE(strip && strip->sm);
    hud->checkAppendToTheLast("food");
    ASSERT_TRUE(strip->sm->lastItem);
    settings()["bottom_shop"]["next_open_food"] = true;
    const int before = strip->sm->count();
    ASSERT_TRUE(food().tapCandy(1));
    EXPECT_FALSE(strip->sm->lastItem);
    EXPECT_FALSE(settings()["bottom_shop"].contains("next_open_food"));
    ASSERT_EQ(strip->sm->count(), before);  // the teaser went, the food came
    int food1 = 0;
    for (const auto& i : strip->sm->items) food1 += i->path == "food_1";
    EXPECT_EQ(food1, 1);
    // The entry is used like every other: the HUD's drop handler stays on the record.
    EXPECT_TRUE(bool(R().constdata->food[0].button.dragEndCallback));
    // A VIP cloth was added to the clothes strip once, at the shop's set-up.
    auto cloth = hud->strip("cloth");
    int vip = 0;
    for (const auto& i : cloth->sm->items) vip += i->path == "cloth_vip_1";
    EXPECT_EQ(vip, 1);
}

// ---------------------------------------------------------------- what the player sees

TEST_F(ShopItems, PicturesOfTheFoodAndClothesTabs) {
    own({"food_1", "food_2", "cloth_1"});
    inv().setItemValue("candys", "20000");
    buildWith();
    auto s = shop();
    const auto out = testsupport::freshDir("shop_item_pictures");
    struct Case {
        int tab;
        const char* file;
        std::array<double, 3> colour;
    };
    for (const Case& c :
         {Case{1, "shop_food.png", {255, 41, 82}}, Case{2, "shop_clothes.png", {47, 165, 92}}}) {
        s->showWidget(c.tab);
        openShop();
        frames(900);
        const std::string path = (out / c.file).string();
        ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        // What a player sees: inside the frame, readable, its buttons where they are drawn.
        EXPECT_EQ(layoutaudit::checkWindows(e, "shop-picture"), "");
        testpng::Png png(path);
        ASSERT_TRUE(png.ok());
        const auto& scr = e.screen();
        const double k = scr.scale;
        const auto at = [&](const eng::Point& p) {
            return png.at((p.x - scr.screenOriginX) * k, (p.y - scr.screenOriginY) * k);
        };
        // The window's colour just inside its left edge.
        const auto px = at(s->body->localToContent(8, 820));
        EXPECT_NEAR(px[0], c.colour[0], 10) << c.file;
        EXPECT_NEAR(px[1], c.colour[1], 10) << c.file;
        EXPECT_NEAR(px[2], c.colour[2], 10) << c.file;
        s->hide();
    }
    // The next food's candy price is lit: its button's middle is green, the row after it muted.
    s->showWidget(1);
    openShop();
    frames(900);
    const std::string path = (out / "shop_food_lit.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
    testpng::Png png(path);
    const auto& scr = e.screen();
    const auto middle = [&](const std::shared_ptr<shopPriceButton>& b) {
        const auto bb = b->body->contentBounds();
        return png.at((bb.xMax - 10 - scr.screenOriginX) * scr.scale,
                      ((bb.yMin + bb.yMax) / 2 - scr.screenOriginY) * scr.scale);
    };
    const auto lit = middle(food().row(3)->btn_candy);
    EXPECT_GT(lit[1], lit[0] + 60) << "green body";
    const auto muted = middle(food().row(4)->btn_candy);
    EXPECT_GT(muted[0], muted[1] + 60) << "the tab's body colour";
}

}  // namespace
