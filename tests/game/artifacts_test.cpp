#include "game/artifacts.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "game/constdata.h"
#include "game/globals.h"
#include "game/interface.h"
#include "game/loaderscreen.h"
#include "game/stategrid.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_new_artifact.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"
#include "support/money_fixture.h"

using nlohmann::json;
using ql::artifacts;

namespace {

class Artifacts : public fieldtest::Field {
protected:
    Artifacts() {
        reg.registry().constdata = std::make_shared<ql::constdata>();
        auto common = ih->collectSheets("res.common", ql::loaderscreen::sources());
        sheets = std::make_shared<ql::sheetList>(std::move(common));
        field = eng::newGroup(&e.stage());
        front = eng::newGroup(&e.stage());
        // The missions and the hints log into `log`, in order with the rest.
        const std::shared_ptr<testsupport::FakeGoals> goals(std::shared_ptr<void>{}, &log);
        reg.registry().missions = goals;
        // The game's random source takes the scripted draws, the lowest value once they run out.
        reg.registry().randomDraw = [this](int lo, int) {
            if (draws.empty()) return lo;
            const int v = draws.front();
            draws.pop_front();
            return v;
        };
        reg.registry().smart_finger = goals;
        // The real HUD, whose artifact button and side menu the collection shows itself on.
        reg.registry().inventory = inv;
        testsupport::installMoney({});
        hud = std::make_shared<ql::interface>();
        reg.registry().interface = hud;
        hud->init({.sheets = sheets, .group = front});
        // The window queue and the real new-artifact pop-up, noting each item it shows.
        reg.registry().watchdog = ql::watchdog::load();
        auto factories = ql::controlwidget::factories();
        ql::controlwidget::factories() = {
            {"new_artifact", [this] { return std::make_shared<NotingIntro>(log); }}};
        reg.registry().controlwidget = std::make_shared<ql::controlwidget>();
        reg.registry().controlwidget->init({sheets, front});
        ql::controlwidget::factories() = std::move(factories);
    }
    struct NotingIntro : ql::wgt_new_artifact {
        explicit NotingIntro(testsupport::FakeGoals& log) : log_(log) {}
        void open(const std::string& id, const json& args) override {
            ql::wgt_new_artifact::open(id, args);
            if (shown()) log_.calls.push_back("intro " + shown()->item);
        }
        testsupport::FakeGoals& log_;
    };
    // The new-artifact pop-up, open or not.
    std::shared_ptr<ql::wgt_new_artifact> intro() const {
        return ql::R().controlwidget->get<ql::wgt_new_artifact>("new_artifact");
    }
    // The artifact button has joined the side menu.
    bool buttonShown() const {
        return hud->artifact && hud->other_btns && hud->other_btns->holds(hud->artifact.get());
    }
    // The "+1" bubbles shown at the side menu's main button.
    int itemBubbles() const {
        int n = 0;
        for (const auto& b : hud->infoBtn)
            n += b && !b->isFree() && b->p.lock() == hud->other_btns->main_btn;
        return n;
    }
    int alarms() const {
        int n = 0;
        for (const auto& a : hud->alarms) n += a && a->p.lock() == hud->artifact;
        return n;
    }
    void make() {
        a = std::make_shared<artifacts>();
        reg.registry().artifacts = a;
        a->init({.sheets = sheets, .group = field, .group_int = front});
    }
    void counts(std::initializer_list<std::pair<const char*, int>> held) {
        for (const auto& [id, n] : held) settings()["artifacts"]["elements"][id] = n;
    }
    int held(const std::string& id) { return a->count(id); }
    void seconds(double s) {
        for (int i = 0, n = int(s * 60); i < n; ++i) e.step(1000.0 / 60);
    }
    // A tap on a dropped element, as the engine delivers it.
    void tap(const ql::droppedElementPtr& el) {
        eng::TouchEvent t;
        t.phase = eng::TouchPhase::Began;
        el->dispatchTouch(t);
        t.phase = eng::TouchPhase::Ended;
        el->dispatchTouch(t);
    }
    const ql::ArtifactRecipe& recipe(const std::string& id) {
        for (const auto& r : artifacts::views())
            if (r.id == id) return r;
        throw std::runtime_error("no recipe " + id);
    }

    testsupport::FakeGoals log;
    std::deque<int> draws;
    std::shared_ptr<artifacts> a;
    std::shared_ptr<ql::sheetList> sheets;
    eng::GroupPtr field, front;
    std::shared_ptr<ql::interface> hud;
};

}  // namespace

TEST_F(Artifacts, InitCompletesAMissingOrPartialRecord) {
    settings().erase("artifacts");
    make();
    const json& s = settings()["artifacts"];
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(s["elements"]["e" + std::to_string(i)], 0);
        EXPECT_EQ(s["full_elements"]["e" + std::to_string(i)], 0);
    }
    EXPECT_EQ(a->first_close, "a2");
    // A partial record keeps its counts; a damaged one starts afresh.
    settings()["artifacts"] = {{"elements", {{"e3", 4}}}, {"art_complets", {{"a2", true}}}};
    make();
    EXPECT_EQ(held("e3"), 4);
    EXPECT_EQ(held("e1"), 0);
    EXPECT_EQ(a->first_close, "a3");
    settings()["artifacts"] = "garbage";
    make();
    EXPECT_EQ(held("e3"), 0);
}

// A recipe whose elements are short is refused, and no count goes below zero.
TEST_F(Artifacts, CompleteRefusesShortRecipesAndSpendsOnce) {
    make();
    counts({{"e3", 8}, {"e1", 4}});
    EXPECT_FALSE(a->complete(recipe("a2")));
    EXPECT_EQ(held("e3"), 8);
    EXPECT_EQ(held("e1"), 4);
    EXPECT_FALSE(a->isComplete("a2"));

    counts({{"e1", 5}});
    ASSERT_TRUE(a->complete(recipe("a2")));
    EXPECT_EQ(held("e3"), 0);
    EXPECT_EQ(held("e1"), 0);
    EXPECT_TRUE(a->isComplete("a2"));
    EXPECT_EQ(a->first_close, "a3");
    // Crafted once: a second completion with enough elements spends nothing.
    counts({{"e3", 8}, {"e1", 5}});
    EXPECT_FALSE(a->complete(recipe("a2")));
    EXPECT_EQ(held("e3"), 8);
    for (const auto& el : artifacts::elements()) EXPECT_GE(held(el.id), 0);
}

TEST_F(Artifacts, CraftingAnotherRecipeLeavesTheSteeringInPlace) {
    make();
    counts({{"e7", 14}, {"e8", 10}, {"e3", 8}});
    EXPECT_TRUE(a->check_collected_artifacts());
    ASSERT_TRUE(a->complete(recipe("a4")));
    EXPECT_EQ(a->first_close, "a2");
    // The full counts are never spent.
    EXPECT_EQ(settings()["artifacts"]["full_elements"]["e7"], 0);
}

// Elements given while a recipe can be crafted badge the HUD's artifact button; short, they do not.
TEST_F(Artifacts, ElementsEnoughForARecipeBadgeTheArtifactButton) {
    make();
    a->appendAllElements(1);
    EXPECT_EQ(alarms(), 0);
    counts({{"e7", 14}, {"e8", 10}, {"e3", 8}});  // the receipt of a4
    a->appendAllElements(1);
    EXPECT_EQ(alarms(), 1);
}

// Which element a drop brings.
TEST_F(Artifacts, DropsLeanTowardsTheFirstOpenRecipe) {
    make();
    // Before the introduction is closed: always e1.
    draws = {3, 5};
    EXPECT_EQ(a->random_element(), "e1");
    settings()["artifacts"]["no_first"] = true;

    struct Case {
        std::vector<std::pair<const char*, int>> held;
        std::deque<int> draws;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // a2 open with e1 short: a steered drop is e1.
        {{{"e3", 8}, {"e1", 2}}, {1, 1}, "e1"},
        {{{"e3", 8}, {"e1", 2}}, {2, 1}, "e1"},
        // Both short: one of them, in receipt order.
        {{{"e3", 0}, {"e1", 0}}, {1, 2}, "e1"},
        {{{"e3", 0}, {"e1", 0}}, {1, 1}, "e3"},
        // Covered but not crafted: one of the recipe's elements.
        {{{"e3", 8}, {"e1", 5}}, {2, 2}, "e1"},
        // The one-in-three draw: any of the nine.
        {{{"e3", 8}, {"e1", 2}}, {3, 9}, "e9"},
    };
    for (const Case& c : cases) {
        for (const auto& [id, n] : c.held) settings()["artifacts"]["elements"][id] = n;
        draws = c.draws;
        EXPECT_EQ(a->random_element(), c.expected);
    }
    // Every recipe crafted: uniform over all nine.
    for (const auto& r : artifacts::views()) settings()["artifacts"]["art_complets"][r.id] = true;
    a->set_first_close();
    EXPECT_FALSE(a->first_close);
    std::set<std::string> seen;
    for (int k = 1; k <= 9; ++k) {
        draws = {1, k};
        seen.insert(a->random_element());
    }
    EXPECT_EQ(seen.size(), 9u);
}

TEST_F(Artifacts, FirstPickUpOpensTheIntroductionThenFliesAndCounts) {
    make();
    auto first = a->fell_out_element(400, 700);
    ASSERT_EQ(first->el->id, "e1");
    ASSERT_EQ(a->dropped_elements.size(), 1u);
    seconds(1);
    tap(first);
    EXPECT_EQ(log.count("intro art_shishko_big"), 1);
    EXPECT_EQ(log.count("hint none"), 1) << "a pick-up is an action the hints hear of";
    EXPECT_TRUE(a->dropped_elements.empty());
    // It waits at 0.8 until the window's button.
    EXPECT_DOUBLE_EQ(first->xScale, 0.8);
    seconds(2);
    EXPECT_EQ(held("e1"), 0);
    ASSERT_TRUE(intro() && intro()->isOpen());
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(itemBubbles(), 0);
    intro()->press();
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("new_artifact")) << "the pop-up left the queue";
    EXPECT_EQ(settings()["artifacts"]["no_first"], true);
    EXPECT_TRUE(buttonShown());
    seconds(1.5);
    EXPECT_EQ(held("e1"), 1);
    EXPECT_EQ(settings()["artifacts"]["full_elements"]["e1"], 1);
    EXPECT_EQ(log.count(R"(mission {"count":1,"id":"give_resource"})"), 1);
    EXPECT_EQ(itemBubbles(), 1);
    EXPECT_TRUE(first->removed());

    // From now on a pick-up flies straight in; a second tap does nothing more.
    draws = {3, 4};
    auto next = a->fell_out_element(400, 700);
    EXPECT_EQ(next->el->id, "e4");
    tap(next);
    tap(next);
    EXPECT_EQ(log.count("hint none"), 2);
    seconds(1.5);
    EXPECT_EQ(held("e4"), 1);
    EXPECT_EQ(log.count("intro art_shishko_big"), 1);
    // Elements added directly do not count for the mission.
    a->append("e2", 3);
    a->appendAllElements(2);
    EXPECT_EQ(held("e2"), 5);
    EXPECT_EQ(held("e9"), 2);
    EXPECT_EQ(log.count(R"(mission {"count":1,"id":"give_resource"})"), 2);
}

// A tree finished: elements left in the old slot fade out, then come back on a free cell.
TEST_F(Artifacts, ElementsLeftBehindMoveToTheNewSlot) {
    make();
    setTreeCount(3);
    auto old = a->fell_out_element(500, 700);     // within the old slots
    auto ahead = a->fell_out_element(1500, 700);  // further right: left alone
    seconds(1);
    setTreeCount(4);
    // The new slot's grid; with no scripted draw the element takes its first free cell.
    auto grid = std::make_shared<ql::stategrid>();
    grid->init_size_grid();
    grid->createArrayField("standart");
    ASSERT_FALSE(grid->valid_cell.empty());
    reg.registry().stategrid = grid;
    const int id = grid->valid_cell.front();
    const int rows = grid->paramsZone.count_y;
    const eng::Point free = grid->getPosition((id - 1) / rows + 1, (id - 1) % rows + 1);
    a->hide_art();
    seconds(1);
    EXPECT_DOUBLE_EQ(old->alpha, 0);
    EXPECT_DOUBLE_EQ(ahead->alpha, 1);
    a->blink_art();
    seconds(1);
    EXPECT_DOUBLE_EQ(old->alpha, 1);
    EXPECT_DOUBLE_EQ(old->x, free.x);
    EXPECT_DOUBLE_EQ(old->y, free.y);
    EXPECT_DOUBLE_EQ(ahead->x, 1500);
}
