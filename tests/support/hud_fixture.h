#pragma once
// The HUD built on the generated art over a headless engine, with the real catalogue, balances,
// inventory (never saved), the registry's own settings record and the real player event hub, and
// recording stand-ins for everything else it calls: the window queue, the shop, sounds, the
// tutorial, the hint controller, the drum and the takers of the strips' items.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/dailyrule.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/scrollmenu.h"
#include "support/testdir.h"
#include "support/toolkit_fixture.h"

namespace hudt {

// Records what it is handed.
struct RecordingTaker : ql::hudItemTaker {
    std::vector<ql::hudItem> items;
    void purjase(const ql::hudItem& item) override { items.push_back(item); }
};

class Hud : public tkt::Screen {
protected:
    void SetUp() override {
        tkt::Screen::SetUp();
        // The egg icons of the top panel.
        auto more = ih->collectSheets("res.bird", {ql::SheetSource::record("res.bird.bird_1"),
                                                   ql::SheetSource::record("res.bird.bird_3")});
        sheets->insert(sheets->end(), more.begin(), more.end());

        catalogue = std::make_shared<ql::constdata>();
        reg.registry().constdata = catalogue;
        catalogue->set_difficulty_level();

        ql::MoneyLinks ml;
        ml.getItemValue = [this](const std::string& k) { return item(k); };
        ml.pushEventPlayer = [](const std::string& n, const ql::Json& p) {
            ql::pushEventPlayer(n, p);
        };
        // As the start-up wires them: the counters follow the balances.
        ml.setCandy = [this](const std::string& t) { hud->inter_menu->setCandy(t); };
        ml.setRuby = [this](long long n) { hud->inter_menu->setRuby(n); };
        ml.bounceRuby = [this] { ql::topPanel::bounce(hud->inter_menu->rubys->icon); };
        money = std::make_shared<ql::controlmoney>(ml);
        reg.registry().controlmoney = money;
        reg.registry().modules = std::make_shared<ql::modules>();  // the message plate

        // Today's daily reward is taken, so the daily button wears no badge unless a test asks.
        ql::dailyrule::claim(settings["dailyreward"], e.clock().localTime());

        front = eng::newGroup(&e.stage());
        hud = std::make_shared<ql::interface>(links());
        reg.registry().interface = hud;
    }

    // Balances from the inventory, then the HUD.
    void build() {
        money->init();
        hud->init({.sheets = sheets, .group = front});
    }

    ql::HudLinks links() {
        ql::HudLinks l;
        l.appendStart = [this](ql::widgetEntry w) { queued.push_back(std::move(w)); };
        l.showWidget = [this](int tab) { tabs.push_back(tab); };
        l.showShop = [this] { ++shopShown; };
        l.boosterTab = [this](const std::string& a, const ql::Json& p) {
            boosterActions.emplace_back(a, p);
        };
        l.sound = [this](const std::string& id) { sounds.push_back(id); };
        l.tutorialEvent = [this](const ql::Json& ev) { tutorial.push_back(ev.value("type", "")); };
        l.hintController = [this](const std::optional<ql::Json>& r) {
            hints.push_back(r ? r->value("name", "?") : std::string("-"));
        };
        l.drum = [this](bool shown) { drum.push_back(shown); };
        l.getProcent = [this] { return procent; };
        l.getString = [this] { return etherText; };
        l.takers.food = food;
        l.takers.eggs = eggs;
        l.takers.booster = boosters;
        l.takers.cloth = cloth;
        return l;
    }

    ql::Json item(const std::string& k) const {
        const ql::Json* v = inventory->getItemValue(k);
        return v ? *v : ql::Json();
    }
    // Sets an inventory entry; null removes it.
    void stock(const std::string& k, ql::Json v) { inventory->setItemValue(k, std::move(v)); }
    void own(std::initializer_list<const char*> keys) {
        for (const char* k : keys) stock(k, true);
    }
    // The device's top safe-area inset.
    void setInset(double v) { e.device().scriptedFacts()->topInset = v; }
    // The player events the hub sent, by name.
    std::vector<std::string> reports() const { return hub.names(); }
    int count(const std::vector<std::string>& list, const std::string& what) const {
        int n = 0;
        for (const auto& s : list) n += s == what;
        return n;
    }
    std::vector<std::string> queuedIds() const {
        std::vector<std::string> ids;
        for (const auto& w : queued) ids.push_back(w.id);
        return ids;
    }
    // Runs the openers of the queued entries, as the window queue would.
    void openQueued() {
        auto list = std::move(queued);
        queued.clear();
        for (auto& w : list)
            if (w.void_) w.void_();
    }
    void forget() {
        queued.clear();
        tabs.clear();
        boosterActions.clear();
        sounds.clear();
        tutorial.clear();
        hints.clear();
        hub.events.clear();
        drum.clear();
        shopShown = 0;
    }
    eng::Point centre(const eng::DisplayObject& o) const {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tapAt(eng::Point p, int id = 1) {
        e.injectTouch(eng::TouchPhase::Began, id, p.x, p.y);
        e.injectTouch(eng::TouchPhase::Ended, id, p.x, p.y);
    }
    void tap(const eng::DisplayObject& o, int id = 1) { tapAt(centre(o), id); }
    std::shared_ptr<ql::stripItem> itemOf(const std::string& kind, const std::string& name) {
        auto s = hud->strip(kind);
        if (!s) return nullptr;
        for (auto& i : s->sm->items)
            if (i->path == name) return i;
        return nullptr;
    }

    static ql::Json& seeded(ql::Json& record, ql::Json values) {
        record = std::move(values);
        return record;
    }
    static std::shared_ptr<ql::inventory> stocked(ql::Json items) {
        auto store =
            std::make_shared<ql::inventory>(testsupport::freshDir("hud", ".documents"), "hud");
        for (auto& [k, v] : items.items()) store->setItemValue(k, v);
        ql::R().inventory = store;
        return store;
    }

    // No game data here: the HUD reads the registry's own settings record.
    ql::Json& settings = seeded(*ql::R().unsavedSettings,
                                {{"training", {{"numberTrain", 10}, {"trainComplete", true}}},
                                 {"seedlings", {{"current", "s1"}, {"count", 3}}}});
    std::shared_ptr<ql::inventory> inventory =
        stocked({{"candys", "6200"}, {"rubies", 12}, {"egg_1a", true}});
    ql::ScopedPlayerEventRecorder hub;
    double procent = 0;
    std::string etherText = "0/40";

    std::shared_ptr<RecordingTaker> food = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> eggs = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> boosters = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> cloth = std::make_shared<RecordingTaker>();

    std::vector<ql::widgetEntry> queued;
    std::vector<int> tabs;
    std::vector<std::pair<std::string, ql::Json>> boosterActions;
    std::vector<std::string> sounds, tutorial, hints;
    std::vector<bool> drum;
    int shopShown = 0;

    std::shared_ptr<ql::constdata> catalogue;
    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<eng::Group> front;
    std::shared_ptr<ql::interface> hud;
};

}  // namespace hudt
