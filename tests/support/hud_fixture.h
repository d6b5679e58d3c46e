#pragma once
// The HUD built on the generated art over a headless engine, with the real catalogue, balances,
// inventory (never saved), the registry's own settings record, the real player event hub, the real
// window queue and window registry and the real drum, and recording stand-ins for everything else
// it calls: the shop (in the window registry), sounds, the tutorial, the hint controller, the
// ether and the takers of the strips' items.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/dailyrule.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/scrollmenu.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/audio_recorder.h"
#include "support/controlquest_fake.h"
#include "support/recording_shop.h"
#include "support/testdir.h"
#include "support/toolkit_fixture.h"

namespace hudt {

// Records what it is handed.
struct RecordingTaker : ql::hudItemTaker {
    std::vector<ql::hudItem> items;
    void purjase(const ql::hudItem& item) override { items.push_back(item); }
};

// The tutorial: the types of the events it is sent.
struct TutorialEvents : ql::controltutorialApi {
    std::vector<std::string> types;
    void bind(ql::TutorialLinks) override {}
    void init() override {}
    void start() override {}
    bool event(const ql::Json& e) override {
        types.push_back(e.value("type", ""));
        return false;
    }
    void reWrite() override {}
};

// The hint controller: the names of the reports, "-" for a stop.
struct HintReports : ql::smart_fingerApi {
    std::vector<std::string> names;
    using ql::smart_fingerApi::controller;
    void controller(const std::optional<ql::Json>& r, int) override {
        names.push_back(r ? r->value("name", "?") : std::string("-"));
    }
    void setTimeout(int) override {}
};

// The sound card: the catalogue ids of the effects played, in order.
struct PlayedEffects : testsupport::AudioRecorder {
    PlayedEffects(eng::Audio& audio, const ql::sfx& effects, std::vector<std::string>& ids)
        : testsupport::AudioRecorder(audio), effects_(effects), ids_(ids) {}
    void play(int channel, const eng::Sound& s, int loops) override {
        testsupport::AudioRecorder::play(channel, s, loops);
        for (const auto& [id, sound] : effects_.snd)
            if (sound && sound->path == s.path) ids_.push_back(id);
    }

private:
    const ql::sfx& effects_;
    std::vector<std::string>& ids_;
};

// The ether with a scripted fraction and text; its egg icon is the real module's.
struct ScriptedEther : testsupport::ControlquestFake {
    std::string getIconName() const override { return real.getIconName(); }
    ql::controlquest real;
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

        // The counters follow the balances through the registry.
        money = std::make_shared<ql::controlmoney>();
        reg.registry().controlmoney = money;
        reg.registry().modules = std::make_shared<ql::modules>();  // the message plate

        // Today's daily reward is taken, so the daily button wears no badge unless a test asks.
        ql::dailyrule::claim(settings["dailyreward"], e.clock().localTime());

        effects = std::make_shared<ql::sfx>(e.audio());
        effects->loadSounds(ql::sfx::catalogue());
        reg.registry().sfx = effects;
        played.emplace(e.audio(), *effects, sounds);
        reg.registry().controltutorial = tutorialSeen;
        reg.registry().smart_finger = hintsSeen;
        reg.registry().controlquest = ether;

        reg.registry().watchdog = queue;
        reg.registry().controlshdrum = drummer;

        // The drum lies under the HUD, as in the main scene, so it never takes the HUD's touches.
        drumLayer = eng::newGroup(&e.stage());
        front = eng::newGroup(&e.stage());
        hud = std::make_shared<ql::interface>(links());
        reg.registry().interface = hud;
    }

    // Balances from the inventory, the window registry holding the shop, then the HUD and the
    // drum shown, as the main scene leaves them.
    void build() {
        money->init();
        windows = testsupport::installShop(shopSeen, sheets, front);
        hud->init({.sheets = sheets, .group = front});
        drummer->init({.sheets = sheets.get(), .drummer_group = drumLayer});
        drummer->show("drummer");
    }

    ql::HudLinks links() {
        ql::HudLinks l;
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
    // The player events the hub sent, by name, but for the window queue's own (`windowsOpened`).
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& name : hub.names())
            if (!name.starts_with("window: ")) out.push_back(name);
        return out;
    }
    int count(const std::vector<std::string>& list, const std::string& what) const {
        int n = 0;
        for (const auto& s : list) n += s == what;
        return n;
    }
    // The windows the queue opened, in order. The HUD's windows are the player's: each opens at
    // once, in place of an open one.
    std::vector<std::string> windowsOpened() const {
        std::vector<std::string> ids;
        for (const auto& name : hub.names())
            if (name.starts_with("window: open ")) ids.push_back(name.substr(13));
        return ids;
    }
    // The drum's state: "drummer" shown (or sliding in), "null" away.
    std::string drumState() const { return drummer->state.value_or("not built"); }
    // Forgets what was seen so far; the drum is sent away so that asking it back shows.
    void forget() {
        shopSeen->forget();
        sounds.clear();
        tutorial.clear();
        hints.clear();
        hub.events.clear();
        drummer->hide("drummer");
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
    std::shared_ptr<TutorialEvents> tutorialSeen = std::make_shared<TutorialEvents>();
    std::shared_ptr<HintReports> hintsSeen = std::make_shared<HintReports>();
    std::shared_ptr<ScriptedEther> ether = [] {
        auto q = std::make_shared<ScriptedEther>();
        q->text = "0/40";
        return q;
    }();
    double& procent = ether->procent;
    std::string& etherText = ether->text;
    std::vector<std::string>& tutorial = tutorialSeen->types;
    std::vector<std::string>& hints = hintsSeen->names;

    std::shared_ptr<RecordingTaker> food = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> eggs = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> boosters = std::make_shared<RecordingTaker>();
    std::shared_ptr<RecordingTaker> cloth = std::make_shared<RecordingTaker>();

    std::shared_ptr<ql::watchdog> queue = std::make_shared<ql::watchdog>();
    std::shared_ptr<ql::controlwidget> windows;
    std::shared_ptr<testsupport::RecordingShop> shopSeen =
        std::make_shared<testsupport::RecordingShop>();
    std::vector<int>& tabs = shopSeen->tabs;
    std::vector<std::pair<std::string, ql::Json>>& boosterActions = shopSeen->boosterActions;
    std::shared_ptr<ql::controlshdrum> drummer = std::make_shared<ql::controlshdrum>();
    std::shared_ptr<eng::Group> drumLayer;
    std::vector<std::string> sounds;  // the effects played
    std::shared_ptr<ql::sfx> effects;
    std::optional<PlayedEffects> played;

    std::shared_ptr<ql::constdata> catalogue;
    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<eng::Group> front;
    std::shared_ptr<ql::interface> hud;
};

}  // namespace hudt
