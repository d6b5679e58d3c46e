// The hint catalogue's view of the running main scene, read from the registry's modules.

#include <chrono>
#include <random>

#include "engine/core/easing.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/helper/helphand.h"
#include "game/hint_catalogue.h"
#include "game/imghelper_paths.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

// Serves the hint checks from the live game modules and turns hint steps into movements of the
// pointing hand. Queries copy what they need out of the registry on every call into plain structs,
// so a check works on a snapshot while the next call sees the game as it then stands. A module
// that is not there reads as an empty list, an empty optional, false or zero rather than as a
// failure. Positions come in two spaces: a group's x and y are field units for the "game" layer,
// while the centre of an object's content bounds is in screen units for the "interface" layer.
eng::Point centreOf(const eng::DisplayObject& o) {
    const auto b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// Its single member is a weak handle to the depth-sort list. Everything else is looked up through
// the registry at call time, so one instance stays usable when modules are created or dropped.
class RegistryHintScene : public HintScene {
public:
    explicit RegistryHintScene(std::weak_ptr<sortList> field) : field_(std::move(field)) {}

    eng::Json& settings() override { return gameSettings(); }
    const constdata* catalogue() override { return &::ql::catalogue(); }
    bool owned(const std::string& name) override {
        return R().constdata && R().constdata->owned(name);
    }
    std::string candies() override {
        // The balance stays text, and without a money module it is "0", not an empty string, so
        // the caller still gets an amount to compare.
        return R().controlmoney ? R().controlmoney->candybobs.full : std::string("0");
    }
    std::vector<eng::Point> eggsOnMeadow() override {
        std::vector<eng::Point> out;
        if (auto& e = R().controlegg) {
            for (const auto* list : {&e->listneweggs, &e->listeggs})
                for (const auto& egg : *list)
                    if (egg && egg->group) out.push_back({egg->group->x, egg->group->y});
        }
        return out;
    }
    std::vector<HintBuddy> buddies() override {
        std::vector<HintBuddy> out;
        auto& cb = R().controlbuddy;
        if (!cb) return out;
        for (const auto& b : cb->listbuddys) {
            if (!b) continue;
            HintBuddy h;
            // The shared reference keeps the buddy object alive for as long as a copy of this
            // record exists.
            h.ref = b;
            h.type = b->params.name;
            h.level = b->params.level;
            // The key is tested before it is read, so a buddy without an "ai" entry gives false
            // and the lookup does not have to create one.
            h.ai = b->actions && b->actions->count("ai") && (*b->actions)["ai"];
            h.foodTarget = b->item_target != nullptr;
            h.state = b->state;
            if (b->bubble && b->bubble->feature) h.wish = b->bubble->feature->img;
            // A buddy without a group is still listed, with both points left at their defaults.
            if (b->group) {
                h.pos = {b->group->x, b->group->y};
                h.screenCentre = centreOf(*b->group);
            }
            out.push_back(std::move(h));
        }
        return out;
    }
    std::vector<eng::Point> droppedElements() override {
        std::vector<eng::Point> out;
        if (auto& a = R().artifacts)
            for (const auto& e : a->dropped_elements)
                if (e && !e->removed()) out.push_back({e->x, e->y});
        return out;
    }
    std::vector<HintMiniBlocker> miniBlockers() override {
        std::vector<HintMiniBlocker> out;
        auto& m = R().controlminiblocker;
        if (!m) return out;
        for (const auto& mb : m->listminiblock) {
            if (!mb || !mb->group) continue;
            HintMiniBlocker h;
            h.state = mb->state;
            h.quest = mb->quest();
            // Quest and thereis are matched by index up to the shorter of the two. A quest of red,
            // blue, red with places true, false, true gives filled red, red, so repeated colours
            // are kept.
            for (size_t i = 0; i < h.quest.size() && i < mb->thereis.size(); ++i)
                if (mb->thereis[i]) h.filled.push_back(h.quest[i]);
            h.pos = {mb->group->x, mb->group->y};
            // The predicate may outlive the blocker, so it holds it weakly. It answers false once
            // the blocker is gone, and also for a buddy record without a reference.
            std::weak_ptr<miniBlockerObject> weak = mb;
            h.takes = [weak](const HintBuddy& b) {
                auto blocker = weak.lock();
                return blocker && b.ref && blocker->checkShowDrag(b.ref.get());
            };
            out.push_back(std::move(h));
        }
        return out;
    }
    std::optional<eng::Point> tree() override {
        auto& t = R().treebeets;
        if (!t || !t->treeImg) return std::nullopt;
        return eng::Point{t->treeImg->x, t->treeImg->y};
    }
    bool treeTakes(const HintBuddy& b) override {
        auto& t = R().treebeets;
        return t && t->treeImg && b.ref && t->treeImg->checkShowDrag(b.ref.get());
    }
    // The gift box, when it would take a buddy.
    std::optional<eng::Point> giftBox() override {
        // An empty or expired handle means no gift box. The locked pointer keeps the list alive
        // during the lookup.
        auto list = field_.lock();
        if (!list) return std::nullopt;
        auto b = std::dynamic_pointer_cast<box>(MainData{.sortarray = list}.getObjectToID("box"));
        // The box is asked with no particular buddy, so the answer is about the box itself.
        if (!b || !b->checkShowDrag(nullptr)) return std::nullopt;
        return eng::Point{b->x, b->y};
    }
    std::optional<HintBigBlocker> bigBlocker() override {
        auto& cb = R().controlblocker;
        if (!cb || !cb->blocker) return std::nullopt;
        HintBigBlocker out;
        out.workers = static_cast<int>(cb->listPok.size());
        out.hp = cb->getHp();
        // The worker count does not depend on this test: if the front entry has no buddy or group,
        // workers can be above zero while firstWorker stays empty.
        if (!cb->listPok.empty() && cb->listPok.front() && cb->listPok.front()->buddy) {
            const auto& g = cb->listPok.front()->buddy->group;
            if (g) out.firstWorker = eng::Point{g->x, g->y};
        }
        return out;
    }
    std::vector<std::string> foodPiles() override {
        std::vector<std::string> out;
        if (auto& f = R().controlfood)
            for (const auto& pile : f->listfoods)
                if (pile) out.push_back(pile->params.name);
        return out;
    }
    bool windowQueued() override { return R().watchdog && !R().watchdog->data.empty(); }
    HintButton button(std::string_view name) override {
        auto& hud = R().interface;
        if (!hud) return {};
        // The daily button is a member of its own, not looked up in btns by name. The cast gives
        // both branches the same pointer type.
        std::shared_ptr<hudButton> b = name == "daily"
                                           ? std::static_pointer_cast<hudButton>(hud->btn_daily)
                                           : hud->btns.get(name);
        if (!b) return {};
        return {b->isVisible, b->getPosition()};
    }
    bool stripOpen(std::string_view kind) override {
        auto& hud = R().interface;
        auto b = hud ? hud->btns.get(kind) : nullptr;
        return b && b->active && b->active->isOpen();
    }
    double stripPosition(std::string_view kind, const std::string& item) override {
        auto& hud = R().interface;
        auto b = hud ? hud->btns.get(kind) : nullptr;
        // Zero also covers a missing button or strip, so the caller must treat it as "not found",
        // not as a left edge.
        return b && b->active ? b->active->get_position_object(item) : 0;
    }
    void hideBotMenu() override {
        // Without a report: the blocker hint that asks for it goes on.
        if (auto& hud = R().interface) hud->hideBotMenu(true);
    }
    void shopTab(int tab) override {
        if (auto shop = shopWindow()) shop->showWidget(tab);
    }
    std::optional<eng::Point> shopRowPrice(int tab, const std::string& name) override {
        // The candy price button of the shop panel's row of an item (tab 1 food, 2 clothes).
        auto shop = R().controlwidget ? R().controlwidget->get<wgt_shop>("store") : nullptr;
        if (!shop) return std::nullopt;
        // Tabs other than 1 and 2 give no panel and so no price position. The nullptr branch makes
        // the result a temporary, which the const reference keeps alive until the method ends.
        const auto& panel = tab == 1 ? shop->foodPanel : tab == 2 ? shop->clothesPanel : nullptr;
        auto row = panel ? panel->rowOf(name) : nullptr;
        if (!row || !row->btn_candy) return std::nullopt;
        return centreOf(*row->btn_candy);
    }
    std::optional<eng::Point> shopClose() override {
        auto shop = R().controlwidget ? R().controlwidget->get<wgt_shop>("store") : nullptr;
        if (!shop || !shop->btn_back) return std::nullopt;
        return centreOf(*shop->btn_back);
    }
    HintScreen screen() override {
        HintScreen s;
        // Without an engine the defaults of HintScreen stand. With a content width of 768 and an x
        // offset of 40, right becomes 808 while centreX stays 384, since the middle ignores the
        // offset.
        if (eng::Engine::exists()) {
            const auto& scr = eng::Engine::current().screen();
            s.bottom = scr.contentHeight + getYOffset();
            s.right = scr.contentWidth + getXOffset();
            s.centreX = scr.contentWidth / 2;
        }
        return s;
    }
    std::tm today() override {
        if (eng::Engine::exists()) return eng::Engine::current().clock().localTime();
        // The zeroed time has day of month 0, which matches no real date.
        return std::tm{};
    }
    int random(int lo, int hi) override {
        // An empty or reversed range gives lo, so random(1, 0) is 1 and randomBetween is called
        // only with hi above lo.
        if (hi <= lo) return lo;
        return randomBetween(lo, hi);
    }
    void tap(std::string_view layer, eng::Point at, const std::string& label) override {
        auto& h = R().helphand;
        if (!h) return;
        h->set_level_interface(layer);
        h->set_position(at);
        // The callback is handed to the hand itself, so a strong capture could keep the hand alive
        // through its own callback. If the hand is gone when it runs, nothing happens.
        std::weak_ptr<helphand> weak = h;
        h->show(label, [weak] {
            if (auto hand = weak.lock()) hand->clickbtn();
        });
    }
    void drag(std::string_view layer, const std::vector<eng::Point>& controls,
              const std::string& label) override {
        auto& h = R().helphand;
        if (!h) return;
        h->set_level_interface(layer);
        // The path is set before start_move, which receives only the label and has no other way to
        // get it here.
        h->traject =
            graphBezie({.points = controls, .duration = 1.4, .easing = eng::easing::inOutQuint});
        h->start_move(label);
    }
    void handHide() override {
        if (auto& h = R().helphand) h->hide();
    }
    // No handle is returned to cancel the timer, so fn itself must check that the hint that
    // scheduled it still runs.
    void after(double ms, std::function<void()> fn) override { timer_add(ms, std::move(fn)); }

private:
    // Fetches the same "store" widget as the price and close lookups, but as shopWidget, the type
    // on which the tab is switched. Null when there is none.
    static std::shared_ptr<shopWidget> shopWindow() {
        return R().controlwidget ? R().controlwidget->get<shopWidget>("store") : nullptr;
    }
    std::weak_ptr<sortList> field_;
};

}  // namespace

// With the default empty handle the scene works in full except that giftBox finds nothing.
std::shared_ptr<HintScene> registryHintScene(std::weak_ptr<sortList> field) {
    return std::make_shared<RegistryHintScene>(std::move(field));
}

}  // namespace ql
