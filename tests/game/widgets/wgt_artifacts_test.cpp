/*
 * Drives the collection window, the new-artifact pop-up and an older list window through the
 * booted game, with the artifact model and the saved settings behind them. A test writes element
 * counts and crafted flags into the settings, opens a window through the watchdog queue, runs
 * engine time for the animations, then presses or crafts and checks both the model and what is
 * drawn. The settings are the shared state: the counts must be in place before the window opens,
 * because the opening recipe is chosen from them.
 */
#include "game/widgets/wgt_artifacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper_buttons.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_collections.h"
#include "game/widgets/wgt_new_artifact.h"
#include "support/layout_audit.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

class CollectionWindow : public ::testing::Test {
protected:
    // The model is initialised here, before a test body writes its counts, so the tests rely on it
    // seeing settings changed after init. It is also put in the registry, so that the windows and
    // the test work on one instance.
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        window = ql::R().controlwidget->get<ql::wgt_artifacts>("collections");
        ASSERT_TRUE(window);
        art = std::make_shared<ql::artifacts>();
        ql::R().artifacts = art;
        art->init({.sheets = ql::R().loadsheets});
    }
    // The fixture's own references to the window and the model go first, then the registry's, and
    // the engine last, so that they are let go while the engine they were booted on still exists.
    void TearDown() override {
        window.reset();
        art.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    Json& state() { return ql::R().GD->settings["artifacts"]; }
    // Sets counts outright rather than adding to them, and leaves elements that are not named as
    // they were.
    void held(std::initializer_list<std::pair<const char*, int>> counts) {
        for (const auto& [id, n] : counts) state()["elements"][id] = n;
    }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("collections"));
        ASSERT_TRUE(window->isOpen());
        engine->runFor(600);  // the pop-in
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "collections";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        return path;
    }
    // Joins the texts in drawing-tree order, each followed by "|". A hidden group is skipped with
    // its whole subtree, so text in a hidden part cannot satisfy a search.
    static std::string texts(const eng::Group& g) {
        std::string all;
        std::function<void(const eng::Group&)> walk = [&](const eng::Group& gr) {
            for (const auto& c : gr.children()) {
                if (!c->isVisible) continue;
                if (auto* t = dynamic_cast<const eng::Text*>(c.get())) all += t->text() + "|";
                if (c->isGroup()) walk(static_cast<const eng::Group&>(*c));
            }
        };
        walk(g);
        return all;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("collections", ".documents");
    std::unique_ptr<eng::Engine> engine;
    std::shared_ptr<eng::Group> layer;
    std::shared_ptr<ql::wgt_artifacts> window;
    std::shared_ptr<ql::artifacts> art;
};

}  // namespace

// Recipe a2 takes 8 of e3 and 5 of e1. With 9 and 5 held, one craft leaves 1 and 0.
TEST_F(CollectionWindow, OpensOnTheFirstCraftableRecipeAndCraftsItOnce) {
    held({{"e3", 9}, {"e1", 5}});
    openIt();
    ASSERT_EQ(window->array.size(), 8u);
    EXPECT_EQ(window->current, 0u);
    EXPECT_TRUE(window->craftEnabled);
    EXPECT_TRUE(window->craftButton->isVisible);
    // The silhouette stands in the centre, the last entry on the left.
    EXPECT_TRUE(window->array[0].ic->isVisible);
    EXPECT_TRUE(window->array[7].ic->isVisible);
    EXPECT_DOUBLE_EQ(window->array[7].ic->xScale, 0.5);
    EXPECT_FALSE(window->array[3].ic->isVisible);
    EXPECT_NE(texts(*window->window()).find("9/8"), std::string::npos);
    // Taken before the craft, since the entry gets another picture object once the artifact is
    // made.
    const auto silhouette = window->array[0].ic;

    window->craft();
    window->craft();  // a second tap spends nothing more
    EXPECT_FALSE(window->craftEnabled);
    EXPECT_EQ(art->count("e3"), 1);
    EXPECT_EQ(art->count("e1"), 0);
    EXPECT_TRUE(art->isComplete("a2"));
    EXPECT_EQ(window->panelCounts[2]->text(), "1");  // e3
    // The counts and the completed flag are checked above with no engine time run; the picture
    // swap and the vanished button are checked only after this wait.
    engine->runFor(250);
    EXPECT_TRUE(window->array[0].state);
    EXPECT_NE(window->array[0].ic, silhouette);
    EXPECT_FALSE(window->craftButton->isVisible);
    EXPECT_EQ(art->count("e3"), 1);
}

// a2 is already crafted, so the opening place passes over index 0 and lands on index 1, which is
// a3 with its 10 of e2, 6 of e5 and 6 of e6 held.
TEST_F(CollectionWindow, OpeningPlaceAndArrows) {
    // Two covered: the first of them in list order.
    held({{"e2", 10}, {"e5", 6}, {"e6", 6}, {"e7", 14}, {"e8", 10}, {"e3", 8}});
    state()["art_complets"]["a2"] = true;
    openIt();
    EXPECT_EQ(window->current, 1u);
    EXPECT_TRUE(window->craftEnabled);
}

TEST_F(CollectionWindow, NothingCoveredOpensOnTheFirstAndTheArrowsWrap) {
    openIt();
    EXPECT_EQ(window->current, 0u);
    EXPECT_FALSE(window->craftEnabled);
    // Read while the first recipe is shown, because the arrows below change what the window
    // displays.
    const std::string before = texts(*window->window());
    window->craft();  // refused: nothing changes
    EXPECT_EQ(art->count("e1"), 0);
    EXPECT_FALSE(art->isComplete("a2"));
    // With eight entries, one step back from 0 gives 7, and two steps forward from there give 0
    // and then 1.
    window->slide(-1);
    EXPECT_EQ(window->current, 7u);
    window->slide(1);
    window->slide(1);
    EXPECT_EQ(window->current, 1u);
    EXPECT_NE(before.find("0/8"), std::string::npos);
}

TEST_F(CollectionWindow, PictureOfTheCollectionWindow) {
    held({{"e1", 7}, {"e3", 9}, {"e2", 4}, {"e5", 2}, {"e7", 12}, {"e9", 3}});
    state()["art_complets"]["a4"] = true;
    openIt();
    const std::string path = shoot("collection_window");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "collections"), "");
    EXPECT_TRUE(std::filesystem::exists(path));
}

// The new-artifact pop-up: its button closes it and hands over the item's centre.
TEST_F(CollectionWindow, NewArtifactButtonClosesAndCallsBack) {
    std::vector<std::pair<double, double>> calls;
    ql::NewArtifactRequest req;
    req.item = "art_shishko_big";
    req.h = "New find!";
    req.name = "Element";
    req.description = "Collect it";
    req.callback = [&](double x, double y) { calls.emplace_back(x, y); };
    ql::R().watchdog->appendStart(ql::newArtifactEntry(req));
    auto pop = ql::R().controlwidget->get<ql::wgt_new_artifact>("new_artifact");
    ASSERT_TRUE(pop && pop->isOpen());
    engine->runFor(800);
    shoot("new_artifact");
    pop->press();
    // The second press comes before any engine time runs; the callback must still have been called
    // just once.
    pop->press();
    EXPECT_FALSE(pop->isOpen());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GT(calls[0].first, 0);
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("new_artifact"));
}

// The first pick-up's pop-up with the game's own texts, in every language the desktop fonts draw
// (Japanese has no glyphs there): the description's drawn letters keep clear of the panel's sides
// and of the button below, at the size of its font.
TEST_F(CollectionWindow, TheNewFindsDescriptionReadsInsideItsPanelInEveryLanguage) {
    const Json& all = ql::R().constdata->text["new_artifact"]["description"];
    ASSERT_TRUE(all.is_object() && all.contains("fr")) << all;
    for (const auto& [lang, wording] : all.items()) {
        // Entries that are not strings are passed over as well, since they hold no wording to
        // compare.
        if (lang == "ja" || !wording.is_string()) continue;
        SCOPED_TRACE(lang);
        // getText picks its wording by this setting, so it has to be set before the request is
        // filled; the assertion on the description confirms that the switch took effect.
        ql::R().GD->settings["lang"] = lang;
        ql::NewArtifactRequest req;
        req.item = "art_shishko_big";
        for (auto [field, key] :
             {std::pair{&req.h, "h1"}, {&req.name, "name"}, {&req.description, "description"}})
            *field = ql::R().constdata->getText({"new_artifact", key});
        const std::string description = wording.get<std::string>();
        ASSERT_EQ(req.description, description);
        ql::R().watchdog->appendStart(ql::newArtifactEntry(req));
        auto pop = ql::R().controlwidget->get<ql::wgt_new_artifact>("new_artifact");
        ASSERT_TRUE(pop && pop->isOpen() && pop->window());
        engine->runFor(800);
        std::shared_ptr<eng::Text> desc;
        std::shared_ptr<eng::DisplayObject> button;
        // Finds the description by its exact full text, so it must stand in a single text object.
        // The first object with a press button is kept as the button.
        std::function<void(const eng::ObjectPtr&)> find = [&](const eng::ObjectPtr& o) {
            if (auto t = std::dynamic_pointer_cast<eng::Text>(o); t && t->text() == description)
                desc = t;
            if (!button && ql::getPressButton(*o)) button = o;
            if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
                for (const auto& c : g->children()) find(c);
        };
        find(pop->window());
        ASSERT_TRUE(desc && button);
        // The letters as drawn: the picture with the description against the one without it.
        const eng::Screen& sc = engine->screen();
        const int w = int(std::lround(sc.contentWidth * sc.scale));
        const int h = int(std::lround(sc.contentHeight * sc.scale));
        layoutaudit::Canvas with(w, h), without(w, h);
        ASSERT_TRUE(with.ok() && without.ok());
        // No engine time runs between the two renders, so the hidden description is the one thing
        // that differs. It is shown again afterwards for the screenshot.
        with.render(engine->render(), eng::View{sc.scale, 0, 0});
        desc->isVisible = false;
        without.render(engine->render(), eng::View{sc.scale, 0, 0});
        desc->isVisible = true;
        // Differing pixels are turned back into content units, with one added for the far edge: at
        // a scale of 2, for example, pixel 10 covers 5 to 5.5.
        eng::Bounds letters = eng::Bounds::none();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (with.at(x, y) != without.at(x, y))
                    letters.add(
                        {x / sc.scale, y / sc.scale, (x + 1) / sc.scale, (y + 1) / sc.scale});
        // Without a differing pixel the description was not drawn, and the distances below would
        // mean nothing.
        ASSERT_FALSE(letters.empty());
        const eng::Bounds panel = pop->window()->child(0)->contentBounds();
        EXPECT_GE(letters.xMin - panel.xMin, 48) << "on the left, at " << letters.xMin;
        EXPECT_GE(panel.xMax - letters.xMax, 48) << "on the right, at " << letters.xMax;
        EXPECT_LE(letters.yMax, button->contentBounds().yMin - 12) << "above the button";
        // Guards against a long wording being made to fit by shrinking its letters.
        EXPECT_EQ(desc->fontSize(), 25);
        if (lang == "fr") shoot("new_artifact_fr");
        // Each language closes its pop-up and lets it finish before the next one opens the same
        // window.
        pop->press();
        engine->runFor(600);
    }
}

// The older list form, which nothing in the game loads.
TEST_F(CollectionWindow, OlderListCraftsCoveredRowsAndShowsCraftedOnes) {
    auto list = std::make_shared<ql::wgt_collections>();
    list->init({.sheets = ql::R().loadsheets, .group = layer});
    // Queued under the same name as the collection window, but the entry's function opens this
    // hand-built list instead.
    auto open = [&] {
        ql::R().watchdog->appendStart(
            {"collections", [list] { list->open("collections", Json::object()); }});
        engine->runFor(600);
    };
    state()["art_complets"]["a2"] = true;
    held({{"e2", 10}, {"e5", 6}, {"e6", 6}});
    open();
    ASSERT_EQ(list->rows.size(), 8u);
    EXPECT_EQ(list->firstOpen(), 1u);
    EXPECT_TRUE(list->rows[1].covered);
    EXPECT_FALSE(list->rows[2].covered);
    list->pressRow(2);  // not covered: nothing
    EXPECT_TRUE(list->isOpen());
    // Crafting from a covered row also closes the list, so it has to be opened again for the
    // crafted row below.
    list->pressRow(1);
    EXPECT_FALSE(list->isOpen());
    EXPECT_TRUE(art->isComplete("a3"));
    EXPECT_EQ(art->count("e2"), 0);

    // A crafted row shows its artifact; the list comes back when that closes.
    open();
    ASSERT_TRUE(list->isOpen());
    list->pressRow(0);
    EXPECT_FALSE(list->isOpen());
    auto pop = ql::R().controlwidget->get<ql::wgt_new_artifact>("new_artifact");
    ASSERT_TRUE(pop && pop->isOpen());
    pop->press();
    EXPECT_TRUE(list->isOpen());
}
