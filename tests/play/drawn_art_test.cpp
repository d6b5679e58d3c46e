// The screens drawn with the placeholder art, through the real game off screen: a new
// player's first meadow, and a later one with grown trees of many kinds, buddies of five types
// and eggs. The pictures stay under test-tmp/drawn-art for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/backend/headless/headless.h"
#include "engine/core/stop.h"
#include "engine/display/assets.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/src/missions.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/fieldscroll.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "play.h"
#include "support/frame_finder.h"
#include "support/grown_trees.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "support/start_in_process.h"
#include "support/window_fixture.h"
#include "tools/assetgen/art_data.h"
#include "tools/assetgen/panel.h"

using namespace playtest;
namespace fs = std::filesystem;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

std::filesystem::path pictureDir() {
    auto dir = std::filesystem::path(QL_TEST_TMP) / "drawn-art";
    std::filesystem::create_directories(dir);
    return dir;
}

// Screen points whose colour lies near `want` (the field's light shifts it a little).
int pixelsNear(const testpng::Png& shot, const assetgen::Rgb& want, int tol) {
    int n = 0;
    for (int y = 0; y < 1136; y += 2)
        for (int x = 0; x < 768; x += 2) {
            const auto c = shot.at(x, y);
            n += std::abs(c[0] - want.r) <= tol && std::abs(c[1] - want.g) <= tol &&
                 std::abs(c[2] - want.b) <= tol;
        }
    return n;
}

const assetgen::BuddyType& type(const char* color) {
    for (const auto& t : assetgen::kBuddyTypes)
        if (t.color == color) return t;
    throw std::runtime_error(color);
}

// A white part shaded at 236 under the type's colour.
assetgen::Rgb bodyColour(const char* color) {
    const auto c = type(color).rgb;
    auto k = [](int v) { return uint8_t(v * 236 / 255); };
    return {k(c.r), k(c.g), k(c.b)};
}

}  // namespace

TEST(DrawnArt, TheMainSceneEarlyAndLate) {
    const auto dir = freshDir();
    const auto out = pictureDir();
    {
        Game game(dir / "early", dir / "early.txt",
                  {"--clock", std::to_string(kClock), "--seconds", "8", "--screenshot",
                   (out / "main_early.png").string(), "--script", introTapScript(dir).string()});
        ASSERT_TRUE(game.started());
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
    }
    // Later: twelve grown trees of twelve kinds, five buddies on the meadow, two eggs.
    const auto docs = dir / "late";
    {
        ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
        eng::Json s = readJson(docs / "settings.json");
        ASSERT_TRUE(s.is_object());
        testsupport::twelveGrownTrees(s);
        testsupport::fiveBuddiesAndTwoEggs(s);
        std::ofstream(docs / "settings.json") << s.dump();
        // The edited file stands alone: its older backups would not match it.
        std::filesystem::remove(docs / "settingscopy.json");
        std::filesystem::remove(docs / "backupgeneration.json");
    }
    {
        Game game(docs, dir / "late.txt",
                  {"--clock", std::to_string(kClock + 60), "--seconds", "8", "--screenshot",
                   (out / "main_late.png").string()});
        ASSERT_TRUE(game.started());
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
    }

    const testpng::Png early((out / "main_early.png").string()),
        late((out / "main_late.png").string());
    // The first kind's meadow fills much of the screen early on.
    EXPECT_GT(pixelsNear(early, {120, 204, 84}, 30), 768 * 1136 / 4 / 10);
    // Later, each buddy shows in its own type's colour, its white parts coloured by its rig (a
    // buddy covers dozens of points of the sampled grid; the meadow and the trees none of these).
    for (const char* color : {"orange", "green", "blue", "red", "yellow"}) {
        SCOPED_TRACE(color);
        EXPECT_GT(pixelsNear(late, bodyColour(color), 12), 20);
    }
}

// ---------------------------------------------------------------- every screen's pictures

namespace {

using framefinder::FrameFinder;

// What a player sees of a screen that is not a picture: a frame drawn as a labelled panel in its
// name's tint, or an untinted blank white square where a picture stands (a white bubble or window
// piece is a ground, not a picture). One line a finding.
class PlaceholderCheck {
public:
    // The frames each screen showed.
    std::map<std::string, std::set<std::string>> shown;
    std::string check(eng::DisplayObject& root, const std::string& screen) {
        std::string out;
        walk(root, eng::Color{}, [&](const eng::Image& img, const eng::Color& tint) {
            const auto f = finder_.find(img);
            // Each frame once a screen, however often it shows.
            if (!f || !shown[screen].insert(f->name).second) return;
            const eng::Bounds b = img.contentBounds();
            if (b.xMax - b.xMin < 12 || b.yMax - b.yMin < 12) return;
            const testpng::Png& px = picture(f->file);
            if (!px.ok()) return;
            const assetgen::Rgb panel = assetgen::panelTint(f->name);
            int inTint = 0, white = 0, opaque = 0;
            for (int y = f->y; y < f->y + f->h; ++y)
                for (int x = f->x; x < f->x + f->w; ++x) {
                    const auto c = px.rgba(x, y);
                    opaque += c[3] == 255;
                    inTint += c[3] == 255 && c[0] == panel.r && c[1] == panel.g && c[2] == panel.b;
                    white += c[3] == 255 && c[0] >= 250 && c[1] >= 250 && c[2] >= 250;
                }
            const double n = double(f->w) * f->h;
            const bool untinted = tint.r > 0.98f && tint.g > 0.98f && tint.b > 0.98f;
            if (inTint / n > 0.25)
                out += screen + ": " + f->name + ": a labelled panel\n";
            else if (untinted && opaque / n > 0.85 && white / n > 0.85 &&
                     !framefinder::isGround(*f))
                out += screen + ": " + f->name + ": a blank white square\n";
            else if (titleBars(px, *f) >= 2)
                out += screen + ": " + f->name + ": bars where its title would be written\n";
        });
        return out;
    }

private:
    // The light bars a placeholder draws for lines of a title: light patches at least four
    // times as wide as tall, filling their box, and a fifth of the picture's width or more.
    // A letter is neither that long nor that solid.
    static int titleBars(const testpng::Png& px, const FrameFinder::Found& f) {
        auto light = [&](int x, int y) {
            const auto c = px.rgba(f.x + x, f.y + y);
            return c[3] > 200 && c[0] >= 225 && c[1] >= 225 && c[2] >= 225;
        };
        std::vector<char> seen(size_t(f.w) * size_t(f.h), 0);
        int bars = 0;
        for (int y0 = 0; y0 < f.h; ++y0)
            for (int x0 = 0; x0 < f.w; ++x0) {
                if (seen[size_t(y0) * f.w + x0] || !light(x0, y0)) continue;
                int xMin = x0, xMax = x0, yMin = y0, yMax = y0, count = 0;
                std::vector<std::pair<int, int>> todo{{x0, y0}};
                seen[size_t(y0) * f.w + x0] = 1;
                while (!todo.empty()) {
                    const auto [x, y] = todo.back();
                    todo.pop_back();
                    ++count;
                    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
                    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= f.w || ny >= f.h) continue;
                        char& s = seen[size_t(ny) * f.w + nx];
                        if (s || !light(nx, ny)) continue;
                        s = 1;
                        todo.push_back({nx, ny});
                    }
                }
                const int w = xMax - xMin + 1, h = yMax - yMin + 1;
                bars += h >= 2 && w >= 4 * h && w * 5 >= f.w && count >= 0.85 * w * h;
            }
        return bars;
    }

    template <class F>
    void walk(eng::DisplayObject& o, eng::Color tint, const F& visit) {
        if (!o.isVisible || o.alpha < 0.05) return;
        tint = tint * o.fill;
        if (auto* img = dynamic_cast<eng::Image*>(&o); img && o.worldAlpha() >= 0.05)
            visit(*img, tint);
        if (auto* g = dynamic_cast<eng::Group*>(&o))
            for (const auto& c : g->children()) walk(*c, tint, visit);
    }
    const testpng::Png& picture(const fs::path& file) {
        auto& p = pictures_[file.string()];
        if (!p) p = std::make_unique<testpng::Png>(file.string());
        return *p;
    }
    const FrameFinder& finder_ = FrameFinder::shared();
    std::map<std::string, std::unique_ptr<testpng::Png>> pictures_;
};

}  // namespace

// A first start in this process, as a player meets it: the loading picture, every picture of the
// intro, then the meadow with its HUD and the VIP bonus window that opens over it.
TEST(DrawnArt, TheIntroTheHudAndTheFirstWindowShowNoPlaceholder) {
    const auto docs = freshDir() / "first";
    std::filesystem::create_directories(docs);
    PlaceholderCheck check;
    std::string found;
    eng::clearStop();
    {
        eng::EngineConfig cfg;
        cfg.resourceDir = QL_RES_DIR;
        cfg.documentsDir = docs.string();
        cfg.unixStart = kClock;
        eng::Engine engine(cfg);
        eng::HeadlessBackend headless;
        engine.device().installDesktopFacts();
        engine.setBackend(&headless);
        ql::start(engine);
        engine.injectSystem(eng::SystemEventType::ApplicationStart);
        // The intro's nine pictures, 2.5 s each, after about 4 s of loading: one look a picture.
        double ms = 0;
        auto run = [&](double until) {
            for (; ms < until && !engine.exitRequested(); ms += 50) {
                engine.step(50);
                eng::AsyncWriter::shared().waitIdle();
            }
        };
        for (int k = 0; k < 10; ++k) {
            run(4500 + k * 2500);
            found += check.check(engine.stage(), "intro " + std::to_string(k + 1));
        }
        EXPECT_FALSE(ql::sessionStarted()) << "the intro waits for a tap";
        engine.queueTouch(eng::TouchPhase::Began, 0, 384, 568);
        run(ms + 50);
        engine.queueTouch(eng::TouchPhase::Ended, 0, 384, 568);
        // The meadow, then the VIP bonus window that opens after 5 s.
        run(ms + 2000);
        found += check.check(engine.stage(), "meadow");
        run(ms + 5000);
        EXPECT_TRUE(ql::sessionStarted());
        found += check.check(engine.stage(), "vip bonus");
        EXPECT_TRUE(check.shown["vip bonus"].count("sub_standart_img")) << "the VIP bonus window";
        engine.injectSystem(eng::SystemEventType::ApplicationExit);
        eng::AsyncWriter::shared().waitIdle();
        ql::R() = ql::QL{};
    }
    // The intro showed its pictures, and the meadow its HUD.
    std::set<std::string> intro;
    for (const auto& [screen, frames] : check.shown)
        if (screen.rfind("intro", 0) == 0) intro.insert(frames.begin(), frames.end());
    for (const char* frame : {"btn_play", "planet", "ou_bg_1", "o_body", "ou_blue", "ou_tort_1"})
        EXPECT_TRUE(intro.count(frame)) << frame;
    std::string hud;
    for (const auto& f : check.shown["meadow"]) hud += f + " ";
    EXPECT_TRUE(check.shown["meadow"].count("int_border_candy")) << "the HUD: " << hud;
    EXPECT_EQ(found, "");
}

namespace {

void queueWindow(const std::string& id, eng::Json args = eng::Json::object()) {
    ql::R().watchdog->appendStart(ql::controlwidget::entry(id, std::move(args)));
}

struct WindowCase {
    std::string name;
    std::function<void()> open;
    const char* reaches = nullptr;  // a frame that shows the case reached what it is for
};

// The windows the layout audit opens, each with the content that fills it.
std::vector<WindowCase> windowCases() {
    std::vector<WindowCase> c;
    for (const char* id : {"mainmenu", "settings", "rate", "loginFB", "invated_FB", "fb_friends",
                           "noseeds", "freetimebox", "map", "achievments", "subscribe_reward"})
        c.push_back({id, [id] { queueWindow(id); }});
    c.push_back({"mainmenu-login", [] {
                     ql::R().GD->settings["facebook"].erase("player_data");
                     queueWindow("mainmenu");
                 }});
    for (int tab = 1; tab <= 4; ++tab)
        c.push_back({"shop-" + std::to_string(tab), [tab] {
                         ql::R().controlwidget->get<ql::wgt_shop>("store")->showWidget(tab);
                         queueWindow("shop");
                     }});
    for (int day : {1, 4, 5, 8, 10, 15})
        c.push_back({"daily-" + std::to_string(day), [day] {
                         queueWindow("daily", {{"day", day}, {"claimable", true}});
                     }});
    c.push_back({"daily-seen", [] { queueWindow("daily", {{"day", 14}, {"claimable", false}}); }});
    c.push_back({"missions", [] {
                     ql::R().missions->init();
                     eng::Json& m = ql::R().GD->settings["missions"];
                     auto rec = [](const char* id, double current, const char* reward) {
                         return eng::Json{{"id", id}, {"current", current}, {"reward", reward}};
                     };
                     m["daily"] = eng::Json::array({rec("feed_buddys", 47, "rubys"),
                                                    rec("touch_drum", 3000, "candys"),
                                                    rec("open_giftbox", 2, "skip_time")});
                     m["weekly"] = rec("distance", 960, "free_egg_1");
                     queueWindow("missions");
                 }});
    c.push_back({"newPok", [] { queueWindow("newPok", {{"pipType", "pip1"}}); }});
    c.push_back({"history", [] { queueWindow("history", {{"name", "pok1"}}); }});
    c.push_back({"booster_ads", [] { queueWindow("booster_ads", {{"name", "booster3"}}); }});
    c.push_back({"instagram", [] {
                     queueWindow("instagram", {{"link", {{"url", "https://promo.example/offer"}}}});
                 }});
    c.push_back({"collections", [] { queueWindow("collections", {{"number", 1}}); }});
    c.push_back({"rewardquest", [] { queueWindow("rewardquest", {{"id", "rewardquest"}}); }});
    // The map with an achievement reached at the first tree: its row's "Unlocked here:" bubble.
    c.push_back({"map-unlocked",
                 [] {
                     ql::R().GD->settings["achievement"]["game"]["open_buddy"] = {
                         {"id", "open_buddy"}, {"level", 1}, {"tree_number", 1}};
                     queueWindow("map");
                 },
                 "map_bubble_top"});
    return c;
}

}  // namespace

// Every window opened in the game with its fullest content, as the layout audit opens them: each
// picture in it is drawn as what it depicts.
TEST(DrawnArt, EveryWindowShowsNoPlaceholder) {
    const auto docs = freshDir() / "windows";
    std::filesystem::create_directories(docs);
    PlaceholderCheck check;
    std::string found;
    for (const WindowCase& c : windowCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<eng::Engine> engine;
        eng::GroupPtr layer;
        windowtest::boot(engine, layer, docs);
        engine->runFor(50);
        eng::Json& s = ql::R().GD->settings;
        s["facebook"]["player_data"]["id"] = "1001";
        s["training"]["trainComplete"] = true;
        ql::R().controlmoney->rubies = 123456;
        for (const char* egg : {"free_egg_1", "free_egg_2", "egg_1", "egg_2", "egg_3"})
            ql::R().inventory->setItemValue(egg, true);
        for (int i = 1; i <= 6; ++i)
            ql::R().inventory->setItemValue("food_" + std::to_string(i), true);
        for (const char* track : {"open_buddy", "open_dress", "grow_tree", "feed_buddys"}) {
            s["achievement"][track]["value"] = 40;
            s["achievement"][track]["level"] = 3;
        }
        c.open();
        engine->runFor(1500);
        found += check.check(*layer, c.name);
        EXPECT_FALSE(check.shown[c.name].empty()) << c.name << " opened";
        if (c.reaches) {
            EXPECT_TRUE(check.shown[c.name].count(c.reaches)) << c.reaches;
        }
        layer.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    EXPECT_EQ(found, "");
}

// Later in a game, in this process: twelve grown trees of twelve kinds, a tree growing on the
// current spot, buddies and eggs on the meadow, the forest beyond; what the meadow shows is drawn.
TEST(DrawnArt, TheLateMeadowShowsNoPlaceholder) {
    const auto dir = freshDir();
    const auto docs = dir / "late";
    ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
    {
        eng::Json s = readJson(docs / "settings.json");
        ASSERT_TRUE(s.is_object());
        testsupport::twelveGrownTrees(s);
        s["layer"]["tree_cur"] = {
            {"xp", 1},
            {"type", "s2"},
            {"mainers", eng::Json::array()},
            {"growtree", {{"curtime", 0}, {"tick", 5}, {"time", 600}, {"exp", 1}}}};
        testsupport::fiveBuddiesAndTwoEggs(s);
        std::ofstream(docs / "settings.json") << s.dump();
        std::filesystem::remove(docs / "settingscopy.json");
        std::filesystem::remove(docs / "backupgeneration.json");
    }
    PlaceholderCheck check;
    std::string found;
    bool started = false;
    testsupport::playInProcess(
        {.resources = QL_RES_DIR,
         .documents = docs.string(),
         .unixStart = kClock + 60,
         .mostMs = 20000},
        false, [&](eng::Engine& engine, double ms) {
            if (ms == 8000 || ms == 14000) found += check.check(engine.stage(), "late meadow");
            // The VIP bonus taken on its dimmer, then the bottom bar's
            // boosters button: its strip opens over the meadow.
            for (const auto& [at, x, y] : {std::tuple{14500.0, 384, 1100}, {16000.0, 629, 1040}}) {
                if (ms == at) engine.queueTouch(eng::TouchPhase::Began, 0, x, y);
                if (ms == at + 50) engine.queueTouch(eng::TouchPhase::Ended, 0, x, y);
            }
            if (ms == 19950) found += check.check(engine.stage(), "late strip");
            started = ql::sessionStarted();
            return true;
        });
    EXPECT_TRUE(started);
    std::string shown;
    for (const auto& f : check.shown["late meadow"]) shown += f + " ";
    EXPECT_TRUE(check.shown["late meadow"].count("int_border_candy")) << shown;
    std::string strip;
    for (const auto& f : check.shown["late strip"]) strip += f + " ";
    EXPECT_TRUE(check.shown["late strip"].count("menu_border")) << "the strip's ends: " << strip;
    EXPECT_EQ(found, "") << shown;
}

// A white frame the game tints shows on screen in that tint: the missions window's red plate
// under its weekly label, read from the frame the game draws.
TEST(DrawnArt, AWhiteFrameShowsOnScreenInTheTintTheGameGivesIt) {
    const auto docs = freshDir() / "tint";
    std::filesystem::create_directories(docs);
    std::unique_ptr<eng::Engine> engine;
    eng::GroupPtr layer;
    windowtest::boot(engine, layer, docs);
    engine->runFor(50);
    ql::R().GD->settings["training"]["trainComplete"] = true;
    ql::R().missions->init();
    queueWindow("missions");
    engine->runFor(1500);

    std::shared_ptr<eng::Image> plate;
    std::function<void(const eng::ObjectPtr&)> find = [&](const eng::ObjectPtr& o) {
        if (auto img = std::dynamic_pointer_cast<eng::Image>(o)) {
            const auto f = FrameFinder::shared().find(*img);
            if (f && f->name == "m_panel") plate = img;
        }
        if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
            for (const auto& c : g->children()) find(c);
    };
    find(layer);
    ASSERT_TRUE(plate) << "the weekly row's plate";
    const eng::Color tint = plate->fill;

    const eng::Screen& sc = engine->screen();
    layoutaudit::Canvas canvas(int(std::lround(sc.contentWidth * sc.scale)),
                               int(std::lround(sc.contentHeight * sc.scale)));
    ASSERT_TRUE(canvas.ok());
    const eng::Bounds b = plate->contentBounds();
    const eng::DrawList full = engine->render();
    canvas.render(full, eng::View{sc.scale, 0, 0});
    // A point of the plate left of its label, halfway down.
    const int x = int((b.xMin + 6) * sc.scale), y = int((b.yMin + b.yMax) / 2 * sc.scale);
    const uint32_t p = canvas.at(x, y);
    const std::array<int, 3> seen{layoutaudit::Canvas::red(p), layoutaudit::Canvas::green(p),
                                  layoutaudit::Canvas::blue(p)};
    const std::array<long, 3> want{std::lround(tint.r * 255), std::lround(tint.g * 255),
                                   std::lround(tint.b * 255)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], want[k], 6) << "channel " << k;
    layer.reset();
    ql::R() = ql::QL{};
    engine.reset();
}

namespace {

// The first text on the stage reading `text`, or null.
std::shared_ptr<eng::Text> findText(const eng::ObjectPtr& o, const std::string& text) {
    if (!o || !o->isVisible) return nullptr;
    if (auto t = std::dynamic_pointer_cast<eng::Text>(o); t && t->text() == text) return t;
    if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
        for (const auto& c : g->children())
            if (auto t = findText(c, text)) return t;
    return nullptr;
}

}  // namespace

// The signs of the meadow and the forest a player reads later in a game: the mini blocker's
// request bubble, the sun tree's pay board in front of the big blocker, the level badge, and
// forest trees whose income is full ("Take it!" beside the experience and time-skip icons).
// Each is brought to the middle of the screen and held to the placeholder check and to what
// the layout audit asks of a text a player reads.
TEST(DrawnArt, TheMeadowsAndTheForestsSignsShowTheirPictures) {
    const auto dir = freshDir();
    const auto docs = dir / "signs";
    ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
    {
        eng::Json s = readJson(docs / "settings.json");
        ASSERT_TRUE(s.is_object());
        testsupport::twelveGrownTrees(s);
        // The sun tree waits on the current spot for its price, the big blocker behind it.
        s["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
        s["layer"]["tree_cur"] = {{"xp", 0}, {"type", "s0"}, {"mainers", eng::Json::array()}};
        // A mini blocker two spots further asks for two colours.
        s["miniblock"] = {{{"quest", {{{"color", "orange"}}, {{"color", "green"}}}},
                           {"number", 1},
                           {"pos", s["layer"]["tree_count"].get<int>() + 2}}};
        // Two forest trees whose buddies' income is full: experience and a time skip.
        auto& trees = s["layer"]["lasttree"];
        for (const auto& [i, type] : {std::pair{11, "pokvip2"}, {10, "pokfree1"}}) {
            trees[i]["buddy"]["type"] = type;
            trees[i]["second"] = 172800;
        }
        testsupport::fiveBuddiesAndTwoEggs(s);
        std::ofstream(docs / "settings.json") << s.dump();
        std::filesystem::remove(docs / "settingscopy.json");
        std::filesystem::remove(docs / "backupgeneration.json");
    }
    const auto out = pictureDir();
    PlaceholderCheck check;
    std::string found;
    std::set<std::string> reached;
    testsupport::playInProcess(
        {.resources = QL_RES_DIR,
         .documents = docs.string(),
         .unixStart = kClock + 60,
         .mostMs = 14000},
        false, [&](eng::Engine& engine, double ms) {
            // The VIP bonus taken with its button first.
            if (ms == 10000) engine.queueTouch(eng::TouchPhase::Began, 0, 384, 828);
            if (ms == 10050) engine.queueTouch(eng::TouchPhase::Ended, 0, 384, 828);
            if (ms != 12500) return true;
            auto* scene = dynamic_cast<ql::yasli*>(engine.scenes().current());
            auto scroll = ql::currentFieldScroll();
            if (!scene || !scroll) {
                found += "no main scene\n";
                return false;
            }
            const auto& sun = ql::R().treebeets ? ql::R().treebeets->sun : nullptr;
            const auto& mini = ql::R().controlminiblocker;
            std::vector<std::pair<std::string, eng::ObjectPtr>> signs{
                {"sun-board", sun ? sun->bubble : nullptr},
                {"mini-request",
                 mini && !mini->listminiblock.empty() && mini->listminiblock[0]->bubble
                     ? mini->listminiblock[0]->bubble->group
                     : nullptr}};
            if (auto take = findText(scene->scrollGroup, "Take it!"))
                signs.emplace_back("forest-take", take->parent()->shared_from_this());
            for (const auto& [name, sign] : signs) {
                SCOPED_TRACE(name);
                if (!sign || !sign->isVisible) {
                    found += name + ": not shown\n";
                    continue;
                }
                reached.insert(name);
                // The sign in the middle of the screen.
                const eng::Bounds b = sign->contentBounds();
                scroll->set_x_scroll(scroll->x() + 384 - (b.xMin + b.xMax) / 2);
                found += check.check(*sign, name);
                const auto picture = out / (name + ".png");
                found += layoutaudit::check(
                    engine,
                    layoutaudit::Subject{scene->scrollGroup, layoutaudit::screenOf(engine), name},
                    {.picture = picture,
                     .minFontShare = 0.6,
                     .skipHidden = true,
                     .only = {"contrast", "overlap", "covered", "picture", "small"}});
                std::cout << "picture: " << picture.string() << "\n";
            }
            // The level badge on the HUD: its plate and the next egg's picture.
            found += check.check(engine.stage(), "hud");
            return false;
        });
    for (const char* sign : {"sun-board", "mini-request", "forest-take"})
        EXPECT_TRUE(reached.count(sign)) << sign;
    EXPECT_TRUE(check.shown["sun-board"].count("paytree_bubble")) << "the pay board";
    EXPECT_TRUE(check.shown["mini-request"].count("mb_bubble_2")) << "the request's bubble";
    EXPECT_TRUE(check.shown["forest-take"].count("income_border")) << "the income bubble";
    std::string hud;
    for (const auto& f : check.shown["hud"]) hud += f + " ";
    EXPECT_TRUE(check.shown["hud"].count("int_border_seed")) << "the level badge: " << hud;
    EXPECT_EQ(found, "");
}
