// Every window of the registry opened in the game, headless and off screen, with the content that
// fills it most, and each text in its longest language: the layout audit (support/layout_audit.h)
// must find nothing it does not list as an exception. A picture of each window is written under
// the test folder's "layout-audit".

#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/src/missions.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_boxreward.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_shop.h"
#include "support/layout_audit.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

// The letters of a UTF-8 text (its bytes that start a character).
size_t letters(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Each text of the table takes its longest wording among the languages it has, in every column,
// so the window is laid out for the widest text it can show. Longest in letters, not bytes; the
// Japanese column is left out: the desktop fonts have none of its glyphs, so its wordings would
// be measured and drawn as rows of empty boxes.
void longestTexts(Json& node) {
    if (!node.is_object()) return;
    if (node.contains("en")) {
        auto longestOf = [&](auto get) {
            std::string best;
            for (auto& [lang, v] : node.items()) {
                if (lang == "ja") continue;
                const Json* s = get(v);
                if (s && s->is_string() && letters(s->get<std::string>()) > letters(best))
                    best = s->get<std::string>();
            }
            return best;
        };
        if (node["en"].is_string()) {
            const std::string best = longestOf([](Json& v) { return &v; });
            for (auto& [lang, v] : node.items())
                if (v.is_string()) v = best;
        } else if (node["en"].is_object()) {
            for (const auto& item : node["en"].items()) {
                const std::string& part = item.key();
                const std::string best = longestOf([&](Json& v) -> const Json* {
                    return v.is_object() && v.contains(part) ? &v[part] : nullptr;
                });
                for (auto& [lang, v] : node.items())
                    if (v.is_object() && v.contains(part) && v[part].is_string()) v[part] = best;
            }
        }
        return;
    }
    for (auto& [key, child] : node.items()) longestTexts(child);
}

Json rec(const std::string& id, double current, const std::string& reward) {
    return {{"id", id}, {"current", current}, {"reward", reward}};
}

struct Case {
    std::string name;  // the picture's name and the findings' window
    // Prepares the save and queues the window.
    std::function<void(eng::Engine&)> open;
    // The module whose window is audited (its registry key).
    std::string key;
    // When set, the window shows this language's own wordings instead of every text's longest:
    // a label that fits in the longest wording may still crowd its icon in another.
    std::string lang = {};
};

// A save that fills the windows: logged in, rubies and candies, owned food and clothes, joined
// egg kinds, artifacts, achievements and missions under way.
void fullestSave() {
    Json& s = ql::R().GD->settings;
    s["facebook"]["player_data"]["id"] = "1001";
    s["training"]["trainComplete"] = true;
    ql::R().controlmoney->rubies = 123456;
    for (const char* egg : {"free_egg_1", "free_egg_2", "egg_1", "egg_2", "egg_3"})
        ql::R().inventory->setItemValue(egg, true);
    for (int i = 1; i <= 6; ++i) ql::R().inventory->setItemValue("food_" + std::to_string(i), true);
    ql::R().inventory->setItemValue("skipads", 12);
    for (const char* id : {"a1", "a2", "a3"}) s["artifacts"]["art_complets"][id] = true;
    for (const char* track : {"open_buddy", "open_dress", "grow_tree", "feed_buddys"}) {
        s["achievement"][track]["value"] = 40;
        s["achievement"][track]["level"] = 3;
    }
}

void queue(const std::string& id, Json args = Json::object()) {
    ql::R().watchdog->appendStart(ql::controlwidget::entry(id, std::move(args)));
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"mainmenu", [](eng::Engine&) { queue("mainmenu"); }, "menu"});
    c.push_back({"mainmenu-login",
                 [](eng::Engine&) {
                     ql::R().GD->settings["facebook"].erase("player_data");
                     queue("mainmenu");
                 },
                 "menu"});
    c.push_back({"settings", [](eng::Engine&) { queue("settings"); }, "settings"});
    c.push_back({"bonussun",
                 [](eng::Engine&) {
                     ql::R().GD->settings["candy_for_lack_of"] = "987654321";
                     queue("bonussun");
                 },
                 "bonuscandy"});
    // The gift box's reward window on a long candy count, opened as the box opens it.
    const auto openBoxReward = [](eng::Engine&) {
        auto win = ql::R().controlwidget->get<ql::wgt_boxreward>("boxreward");
        ql::boxRewardParams rec;
        rec.type = "drag_wgt_candy";
        rec.value = "987654321";
        ql::R().watchdog->appendStart({"boxrew", [win, rec] { win->showBoxReward(rec); }});
    };
    c.push_back({"boxrew", openBoxReward, "boxreward"});
    c.push_back({"rewardquest",
                 [](eng::Engine&) {
                     queue("rewardquest", {{"id", "rewardquest"}});
                 },
                 "questreward"});
    // The two windows whose ticket label stands beside the ticket's icon, in each language
    // the desktop fonts draw.
    for (const char* lang : {"en", "de", "es", "fr", "it", "nl", "pt", "ru", "sv", "tr"}) {
        c.push_back({std::string("boxrew-") + lang, openBoxReward, "boxreward", lang});
        c.push_back({std::string("rewardquest-") + lang,
                     [](eng::Engine&) {
                         queue("rewardquest", {{"id", "rewardquest"}});
                     },
                     "questreward", lang});
    }
    for (int tab = 1; tab <= 4; ++tab)
        c.push_back({"shop-" + std::to_string(tab),
                     [tab](eng::Engine&) {
                         ql::R().controlwidget->get<ql::wgt_shop>("store")->showWidget(tab);
                         queue("shop");
                     },
                     "store"});
    c.push_back({"history",
                 [](eng::Engine&) {
                     queue("history", {{"name", "pok1"}});
                 },
                 "historybuddy"});
    c.push_back({"booster_ads",
                 [](eng::Engine&) {
                     queue("booster_ads", {{"name", "booster3"}});
                 },
                 "boosterads"});
    c.push_back({"rate", [](eng::Engine&) { queue("rate"); }, "rate"});
    for (const char* id : {"loginFB", "loginError", "invated_FB", "fb_friends"})
        c.push_back({id, [id](eng::Engine&) { queue(id); }, "facebook"});
    c.push_back({"newPok",
                 [](eng::Engine&) {
                     queue("newPok", {{"pipType", "pok2"}});
                 },
                 "facebook"});
    c.push_back({"instagram",
                 [](eng::Engine&) {
                     queue("instagram", {{"link", {{"url", "https://promo.example/offer"}}}});
                 },
                 "instagram"});
    for (int day : {1, 5, 8, 10, 15})
        c.push_back({"daily-" + std::to_string(day),
                     [day](eng::Engine&) {
                         queue("daily", {{"day", day}, {"claimable", true}});
                     },
                     "dailyreward"});
    c.push_back({"daily-seen",
                 [](eng::Engine&) {
                     queue("daily", {{"day", 14}, {"claimable", false}});
                 },
                 "dailyreward"});
    c.push_back({"subscribe_reward",
                 [](eng::Engine&) {
                     ql::R().GD->settings.erase("subscribe");
                     queue("subscribe_reward");
                 },
                 "subscribe"});
    c.push_back(
        {"new_artifact",
         [](eng::Engine&) {
             ql::NewArtifactRequest req;
             req.item = "art_shishko_big";
             // The first pick-up's texts, as the game passes them.
             for (auto [field, key] :
                  {std::pair{&req.h, "h1"}, {&req.name, "name"}, {&req.description, "description"}})
                 *field = ql::R().constdata->getText({"new_artifact", key});
             ql::R().watchdog->appendStart(ql::newArtifactEntry(req));
         },
         "new_artifact"});
    c.push_back({"collections",
                 [](eng::Engine&) {
                     queue("collections", {{"number", 1}});
                 },
                 "collections"});
    c.push_back({"noseeds", [](eng::Engine&) { queue("noseeds"); }, "noseeds"});
    c.push_back({"missions",
                 [](eng::Engine&) {
                     ql::R().missions->init();
                     Json& m = ql::R().GD->settings["missions"];
                     m["daily"] = Json::array({rec("feed_buddys", 47, "rubys"),
                                               rec("touch_drum", 3000, "candys"),
                                               rec("open_giftbox", 2, "skip_time")});
                     m["weekly"] = rec("distance", 960, "free_egg_1");
                     queue("missions");
                 },
                 "missions"});
    c.push_back({"missions-buddy",
                 [](eng::Engine&) {
                     ql::R().missions->init();
                     Json& m = ql::R().GD->settings["missions"];
                     m["daily"] = Json::array({rec("feed_buddys", 0, "boost_seeker"),
                                               rec("touch_drum", 0, "skipads"),
                                               rec("open_giftbox", 0, "boost_hat")});
                     m["weekly"] = rec("grow_buddys", 0, "pok2");
                     queue("missions");
                 },
                 "missions"});
    // A daily header naming a buddy kind, beside its progress count.
    c.push_back({"missions-kind",
                 [](eng::Engine&) {
                     ql::R().missions->init();
                     Json& m = ql::R().GD->settings["missions"];
                     Json kind = rec("grow_buddys_sicher", 0, "rubys");
                     kind["condition"] = Json::array({"pok1"});
                     m["daily"] = Json::array({kind, rec("quell_orns", 1, "candys"),
                                               rec("feed_buddys", 5, "skip_time")});
                     m["weekly"] = rec("grow_buddys", 2, "pok2");
                     queue("missions");
                 },
                 "missions"});
    c.push_back({"cograt_mission",
                 [](eng::Engine&) {
                     queue("cograt_mission",
                           {{"record", rec("feed_buddys", 50, "rubys")}, {"kind", "intention"}});
                 },
                 "congrat_mission"});
    c.push_back({"freetimebox", [](eng::Engine&) { queue("freetimebox"); }, "freetimebox"});
    c.push_back({"map", [](eng::Engine&) { queue("map"); }, "map"});
    // An achievement reached at the first tree: the reached row's "Unlocked here:" bubble, under
    // the fogged row.
    c.push_back({"map-unlocked",
                 [](eng::Engine&) {
                     ql::R().GD->settings["achievement"]["game"]["open_buddy"] = {
                         {"id", "open_buddy"}, {"level", 1}, {"tree_number", 1}};
                     queue("map");
                 },
                 "map"});
    c.push_back({"achievments", [](eng::Engine&) { queue("achievments"); }, "achievments"});
    c.push_back({"tutorialbonus",
                 [](eng::Engine&) {
                     queue("tutorialbonus",
                           {{"item", "ic_skiptime_wgt"},
                            {"count", 3},
                            {"color_count", {137, 8, 173}},
                            {"h", ql::R().constdata->getText({"hurray"})},
                            {"d", ql::R().constdata->getText({"skip_time"}, "header")}});
                 },
                 "tutorialbonus"});
    return c;
}

class LayoutAudit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        if (ql::R().adsapi) ql::R().adsapi->init();
        engine->runFor(50);
        if (GetParam().lang.empty())
            longestTexts(ql::R().constdata->text);
        else
            ql::R().GD->settings["lang"] = GetParam().lang;
        fullestSave();
    }
    void TearDown() override {
        ql::R() = ql::QL{};
        engine.reset();
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("layout_audit", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
};

// The window's root and frame: the shop keeps its own window group, the map covers the screen,
// every other window stands on the first piece of its window group.
layoutaudit::Subject subjectOf(const Case& c, eng::Engine& engine) {
    auto m = ql::R().controlwidget->module(c.key);
    if (!m) return {nullptr, layoutaudit::screenOf(engine), c.name};
    if (auto shop = std::dynamic_pointer_cast<ql::wgt_shop>(m))
        return {shop->group,
                shop->window_bg ? shop->window_bg->contentBounds() : layoutaudit::screenOf(engine),
                c.name};
    if (c.key == "map") return {m->window(), layoutaudit::screenOf(engine), c.name};
    if (!m->window()) {
        // A window the module keeps in a part of its own (the login error): the front-most
        // window of the layer.
        const auto& layer = ql::R().controlwidget->group;
        for (int i = layer ? layer->numChildren() - 1 : -1; i >= 0; --i)
            if (auto w = std::dynamic_pointer_cast<ql::widgetWindow>(layer->child(i));
                w && w->isVisible && w->numChildren() > 0)
                return {w, w->child(0)->contentBounds(), c.name};
    }
    return layoutaudit::windowSubject(engine, *m, c.name);
}

TEST_P(LayoutAudit, EveryTextAndButtonOfTheWindow) {
    const Case& c = GetParam();
    c.open(*engine);
    engine->runFor(1500);
    const layoutaudit::Subject s = subjectOf(c, *engine);
    ASSERT_TRUE(s.root) << c.name << " did not open";
    const auto picture = std::filesystem::path(QL_TEST_TMP) / "layout-audit" / (c.name + ".png");
    // No text shrunk to under 0.6 of its font to fit: a player could not read it.
    const auto findings = layoutaudit::audit(*engine, s, {.picture = picture, .minFontShare = 0.6});
    std::cout << "picture: " << picture.string() << "\n";
    EXPECT_EQ(layoutaudit::report(findings), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutAudit, ::testing::ValuesIn(cases()),
                         layoutaudit::CaseName());

}  // namespace
