#include "game/widgets/controlwidget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/audio_recorder.h"
#include "support/testdir.h"

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

long countOf(const std::vector<std::string>& v, const std::string& x) {
    return std::count(v.begin(), v.end(), x);
}

// A window with a caption and nothing else; it can find nothing to show, or hand over to the
// shop. (The moves of nlohmann::json only assert their invariant; they throw nothing.)
class FakeWindow : public ql::widgetModule {  // NOLINT(bugprone-exception-escape)
public:
    void open(const std::string& id, const eng::Json& args) override {
        opened.push_back(id);
        lastArgs = args;
        if (empty) {
            nothingToShow(id);
            return;
        }
        openWindow({.id = id, .caption = "Caption"});
    }
    using widgetModule::closeWindow;
    using widgetModule::handOverToShop;
    std::vector<std::string> opened;
    eng::Json lastArgs;
    bool empty = false;
};

class FakeShop : public ql::shopWidget {
public:
    void open(const std::string&, const eng::Json&) override {
        showWidget(1);
        show(std::nullopt);
    }
    void showWidget(int t) override { tab = t; }
    void show(std::optional<ql::shopBack> back) override {
        back_ = std::move(back);
        if (!window_) openWindow({.id = "shop", .caption = "Shop"});
        window_->isVisible = true;
    }
    void hide() override {
        if (window_) window_->isVisible = false;
        handBack();
    }
    bool reWrite() override {
        ++rewrites;
        return true;
    }
    int tab = 0;
    int rewrites = 0;
};

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{
            .resourceDir = QL_RES_DIR,
            .documentsDir = testsupport::freshDir("widgets", ".documents").string()});
        audio.emplace(engine->audio());
        ql::start(*engine);
        ql::clean_scene();                              // no loading scene here
        ql::R().sfx->loadSounds(ql::sfx::catalogue());  // as the main scene does
        auto& f = ql::controlwidget::factories();
        saved = f;
        f["menu"] = [this] { return menu = std::make_shared<FakeWindow>(); };
        f["bonuscandy"] = [this] { return bonus = std::make_shared<FakeWindow>(); };
        f["missions"] = [this] { return missions = std::make_shared<FakeWindow>(); };
        f["store"] = [this] { return shop = std::make_shared<FakeShop>(); };
        f.erase("subscribe");  // stands for a window this build lacks
        layer = eng::newGroup(&engine->stage());
        cw().init({ql::R().loadsheets, layer});
    }
    void TearDown() override {
        ql::controlwidget::factories() = saved;
        audio.reset();
        engine.reset();
    }
    ql::controlwidget& cw() { return *ql::R().controlwidget; }
    ql::watchdog& queue() { return *ql::R().watchdog; }
    void touch(double x, double y) {
        engine->injectTouch(eng::TouchPhase::Began, 1, x, y);
        engine->injectTouch(eng::TouchPhase::Ended, 1, x, y);
    }
    bool played(const std::string& sound) const {
        const auto& c = audio->calls;
        return std::any_of(c.begin(), c.end(), [&](const std::string& s) {
            return s.rfind("play ", 0) == 0 && s.find("res/sounds/" + sound + ".") != s.npos;
        });
    }

    eng::ScopedLogCapture quiet;  // the start-up's lines
    std::unique_ptr<eng::Engine> engine;
    std::optional<testsupport::AudioRecorder> audio;
    ql::RegistryScope reg;
    std::map<std::string, ql::controlwidget::Factory> saved;
    std::shared_ptr<FakeWindow> menu, bonus, missions;
    std::shared_ptr<FakeShop> shop;
    eng::GroupPtr layer;
};

}  // namespace

// Every window module is loaded once, under its key; a window whose module is not built is still
// known by its ids, and its entry goes at once, so the next window opens after the usual gap.
TEST_F(Windows, AWindowNotBuiltIsDeletedAtOnceAndBlocksNothing) {
    EXPECT_EQ(ql::controlwidget::rows().size(), 22u);
    EXPECT_EQ(cw().module("menu"), menu);
    EXPECT_EQ(cw().get<ql::shopWidget>("store"), shop);
    EXPECT_EQ(ql::controlwidget::rowOfId("fb_friends")->name, "facebook");
    EXPECT_FALSE(cw().module("subscribe"));

    eng::ScopedLogCapture log;
    ql::ScopedPlayerEventRecorder events;
    queue().appendEnd(ql::controlwidget::entry("subscribe_reward"));
    queue().appendEnd(ql::controlwidget::entry("mainmenu"));
    EXPECT_TRUE(
        log.contains("controlwidget: the window \"subscribe_reward\" (widgets/wgt_subscribe) is "
                     "not in this build yet; its queue entry is deleted"));
    EXPECT_EQ(queue().data.size(), 1u) << "only the menu waits";
    EXPECT_TRUE(menu->opened.empty());
    engine->runFor(2050);
    EXPECT_THAT(menu->opened, ElementsAre("mainmenu"));
    EXPECT_THAT(events.names(),
                ElementsAre("window: open subscribe_reward", "window: close subscribe_reward",
                            "window: open mainmenu"));
}

// The common shape: a dimmer over the visible area, the window at the centre with its frame,
// caption and close button, popping in; a tap on the dimmer closes it only after the pop-in.
TEST_F(Windows, TheCommonShapeAndTheDimmerThatClosesOnlyAfterThePopIn) {
    ql::ScopedPlayerEventRecorder events;
    queue().appendStart(ql::controlwidget::entry("mainmenu", {{"from", "hud"}}));
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->lastArgs["from"], "hud");
    EXPECT_TRUE(played("open"));
    auto dim = menu->dimmer();
    auto win = menu->window();
    ASSERT_TRUE(dim && win);
    EXPECT_EQ(dim->parent(), layer.get());
    EXPECT_EQ(win->parent(), layer.get());
    EXPECT_LT(dim->indexInParent(), win->indexInParent()) << "the dimmer lies below";
    EXPECT_NEAR(dim->fill.b, 81 / 255.0, 1e-6);
    EXPECT_DOUBLE_EQ(dim->alpha, 0.7);
    EXPECT_EQ(dim->width(), engine->screen().visibleWidth);
    EXPECT_DOUBLE_EQ(win->x, 384);
    EXPECT_DOUBLE_EQ(win->xScale, 0.7);

    touch(20, 20);
    engine->runFor(250);
    touch(20, 20);
    EXPECT_TRUE(menu->isOpen()) << "no close during the pop-in";
    engine->runFor(300);
    EXPECT_DOUBLE_EQ(win->xScale, 1);
    // The frame swallows touches: a tap on it closes nothing.
    touch(384, 568);
    EXPECT_TRUE(menu->isOpen());
    touch(20, 20);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(win->removed() && dim->removed());
    EXPECT_TRUE(played("close"));
    EXPECT_TRUE(queue().data.empty());
    menu->closeWindow();  // a second close does nothing
    EXPECT_EQ(countOf(events.names(), "window: close mainmenu"), 1);
}

TEST_F(Windows, TheBonusCandyDimmerNeverCloses) {
    queue().appendEnd(ql::controlwidget::entry("bonussun"));
    engine->runFor(600);
    touch(20, 20);
    EXPECT_TRUE(bonus->isOpen());
}

// Closing with another entry queued opens it 2000 ms later; a window leading to another closes
// itself and opens the other at once with appendStart.
TEST_F(Windows, TheNextWindowWaits2000MsUnlessTheClosingWindowLeadsToIt) {
    queue().appendEnd(ql::controlwidget::entry("mainmenu"));
    queue().appendEnd(ql::controlwidget::entry("bonussun"));
    menu->closeWindow();
    engine->runFor(1900);
    EXPECT_TRUE(bonus->opened.empty());
    engine->runFor(200);
    EXPECT_THAT(bonus->opened, ElementsAre("bonussun"));

    bonus->closeWindow();
    engine->runFor(3000);
    queue().appendEnd(ql::controlwidget::entry("mainmenu"));
    menu->closeWindow();
    queue().appendStart(ql::controlwidget::entry("missions"));
    EXPECT_THAT(missions->opened, ElementsAre("missions")) << "shown without waiting";
}

// The shop opened from a window returns to it when closed, popping it in again; opened from the
// HUD it returns to nothing.
TEST_F(Windows, TheShopHandsBackToTheWindowThatOpenedIt) {
    queue().appendStart(ql::controlwidget::entry("mainmenu"));
    auto win = menu->window();
    ASSERT_TRUE(menu->handOverToShop(3));
    EXPECT_FALSE(win->isVisible) << "hidden, not removed";
    EXPECT_FALSE(win->removed());
    EXPECT_EQ(shop->tab, 3);
    ASSERT_EQ(queue().data.size(), 1u);
    EXPECT_EQ(queue().data[0].id, "shop");

    shop->hide();
    ASSERT_EQ(queue().data.size(), 1u);
    EXPECT_EQ(queue().data[0].id, "mainmenu");
    EXPECT_TRUE(win->isVisible);
    EXPECT_DOUBLE_EQ(win->xScale, 0.7) << "popping in again";
    engine->runFor(600);
    EXPECT_DOUBLE_EQ(win->xScale, 1);
    menu->closeWindow();
    EXPECT_TRUE(queue().data.empty());

    engine->runFor(2100);
    queue().appendStart(ql::controlwidget::entry("shop"));
    shop->hide();
    EXPECT_TRUE(queue().data.empty()) << "from the HUD: nothing to return to";
}

TEST_F(Windows, AWindowWithNothingToShowDeletesItsEntryAtOnce) {
    missions->empty = true;
    queue().appendEnd(ql::controlwidget::entry("missions"));
    EXPECT_TRUE(queue().data.empty());
    EXPECT_TRUE(queue().flag);
    EXPECT_FALSE(missions->isOpen());
}

TEST_F(Windows, ALanguageChangeRedrawsOnlyTheShop) {
    cw().reWriteAll();
    EXPECT_EQ(shop->rewrites, 1);
}

// The wide button with text and icon: the icon stands 26 units right of the text, less by what
// the two overflow the width, but never closer than 2 units.
TEST_F(Windows, TheWideButtonKeepsTheIconAtLeast2UnitsRightOfItsText) {
    auto parts = [](const std::shared_ptr<ql::buttonGround>& b) {
        auto g = std::dynamic_pointer_cast<eng::Group>(b->content);
        return std::make_pair(g->child(0), g->child(1));
    };
    for (double over : {-50.0, 10.0, 30.0}) {
        SCOPED_TRACE(over);
        auto probe = cw().getButtonWidthIcon({.icon = "rub", .text = "Watch"});
        const auto [text, icon] = parts(probe);
        const double need = text->width() + icon->width() + 80;
        auto btn = cw().getButtonWidthIcon({.icon = "rub", .text = "Watch", .width = need - over});
        const auto [t, i] = parts(btn);
        const double gap = i->x - (t->x + t->width());
        EXPECT_DOUBLE_EQ(gap, over <= 0 ? 26 : std::max(2.0, 26 - over));
        EXPECT_NEAR(t->y + t->height() / 2, i->y + i->height() / 2, 1e-9);
    }
}

TEST_F(Windows, TheOkMarkAndThePriceButtonTakeTheirColours) {
    auto ok = cw().createBtnOk({.color_body = {1, 0, 0}, .color_bg = {0, 0, 1}});
    ASSERT_TRUE(ok->body && ok->ring && ok->tick);
    EXPECT_EQ(ok->body->fill.r, 1);
    EXPECT_EQ(ok->tick->fill.b, 1);
    EXPECT_EQ(ok->tick->fill.r, 0);

    auto price = cw().createBtnWithIcon({.icon = "rub",
                                         .count = "25",
                                         .color1 = {255, 0, 0},
                                         .off = std::array<double, 2>{100, 50}});
    ASSERT_TRUE(price->icon && price->price && price->ground);
    EXPECT_NEAR(price->price->x, price->icon->width() + 5, 1e-9);
    price->off();
    EXPECT_DOUBLE_EQ(price->icon->alpha, 0.3);
    EXPECT_NEAR(price->price->fill.r, 100 / 255.0, 1e-6);
    price->on();
    EXPECT_DOUBLE_EQ(price->icon->alpha, 1);
    EXPECT_EQ(price->price->fill.g, 1);
    price->setValue("1250");
    EXPECT_EQ(price->price->text(), "1250");
}
