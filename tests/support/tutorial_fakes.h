#pragma once
// A recording presentation and a small field for the tutorial's step machine: every text, hint
// and hand move is written down, and the neighbours answer from plain fields. The settings
// record, the inventory, the window queue, the booster grants and the catalogue are the real
// ones in the test's registry.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/currencyconvertor.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/goals_fake.h"
#include "support/testdir.h"

namespace tutorialtest {

// A window module that records the queue ids it is opened under.
struct RecordingWindow : ql::widgetModule {
    std::vector<std::string> opened;
    void open(const std::string& id, const eng::Json&) override { opened.push_back(id); }
};

class RecordingView : public ql::tutorialView {
public:
    struct Hint {
        std::string name;
        ql::TutorialHint params;
    };
    std::vector<Hint> hints;
    std::vector<std::string> texts;
    std::vector<std::function<void()>> textEnds;
    std::vector<std::string> hand;  // "tap game 140 580 twice", "hide", "stop"
    int endAdvised = 0, helpHidden = 0, helpDropped = 0, reWritten = 0;
    std::optional<std::string> board;

    void hint(const std::string& name, const ql::TutorialHint& p) override {
        hints.push_back({name, p});
    }
    void text(const std::string& key, double, std::function<void()> end = {}) override {
        texts.push_back(key);
        board = key;
        textEnds.push_back(std::move(end));
    }
    bool isNewText(const std::string& key) const override { return board != key; }
    void endAdvise() override { ++endAdvised; }
    bool reWrite() override {
        if (hints.empty()) return false;
        ++reWritten;
        hints.push_back(hints.back());
        return true;
    }
    void hideHelpButton() override { ++helpHidden; }
    void dropHelpButton() override { ++helpDropped; }
    void handTap(std::string_view layer, double x, double y, bool twice) override {
        hand.push_back("tap " + std::string(layer) + " " + std::to_string(int(x)) + " " +
                       std::to_string(int(y)) + (twice ? " twice" : ""));
    }
    void handHide() override { hand.push_back("hide"); }
    void handStop() override { hand.push_back("stop"); }
    std::string lastHint() const { return hints.empty() ? "" : hints.back().name; }
};

// The registry's settings record (made afresh with each world).
struct Settings {
    eng::Json& operator[](const std::string& key) const { return ql::gameSettings()[key]; }
    template <class T>
    T value(const std::string& key, T fallback) const {
        return ql::gameSettings().value(key, fallback);
    }
};

// The field, balances and window queue the steps see (the HUD is the test's real one). Made inside
// the test's registry scope.
struct World {
    World() {
        ql::gameSettings() = {{"training", {{"numberTrain", 0}, {"trainComplete", false}}}};
        inventory->disableSaving();
        // A window shows, so what the tutorial queues waits until the test opens it.
        queue->flag = false;
        // Granted as the booster module does: onto the inventory's count.
        slots->append("booster", [inv = inventory](const ql::SignalEvent& e) {
            const std::string product = e.params["product"];
            const int n = e.params["count"];
            const auto* v = inv->getItemValue(product);
            inv->setItemValue(product, (v && v->is_number() ? v->get<int>() : 0) + n);
        });
        // The starter trees stand on the rows 700, 800 and 900 high; no strip egg is priced
        // (a test that wants the prices installs a loaded catalogue).
        catalogue->static_tree_grid = {1, 2, 3};
        catalogue->static_padding_y = {700, 800, 900};
        catalogue->eggs.clear();
        candies = 5000;
        ql::R().constdata = catalogue;
        // The windows hold the chest window alone.
        auto& made = ql::controlwidget::factories();
        const auto all = made;
        made = {{"questreward", [chest = chest] { return chest; }}};
        windows->init({});
        made = all;
        install();
    }
    Settings settings;
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    // The candy balance of the real money module, set and read as a whole number.
    struct Balance {
        std::shared_ptr<ql::controlmoney> money = std::make_shared<ql::controlmoney>();
        Balance& operator=(int n) {
            ql::currencyconvertor::setnumber(money->candybobs, std::to_string(n));
            return *this;
        }
        operator int() const { return std::stoi(money->candybobs.full); }  // NOLINT: a balance
    };
    Balance candies;
    std::shared_ptr<ql::inventory> inventory =
        std::make_shared<ql::inventory>(testsupport::testDir("tutorial"), "salt");
    std::shared_ptr<ql::watchdog> queue = std::make_shared<ql::watchdog>();
    std::shared_ptr<ql::controlslots> slots = std::make_shared<ql::controlslots>();
    std::shared_ptr<ql::constdata> catalogue = std::make_shared<ql::constdata>();
    std::shared_ptr<ql::stategrid> grid = std::make_shared<ql::stategrid>();
    std::shared_ptr<ql::adsapi> ads = std::make_shared<ql::adsapi>();
    std::shared_ptr<ql::controlwidget> windows = std::make_shared<ql::controlwidget>();
    std::shared_ptr<RecordingWindow> chest = std::make_shared<RecordingWindow>();
    std::vector<ql::TutorialBuddy> buddies;
    std::vector<ql::TutorialEgg> eggs;
    std::optional<ql::TutorialTree> tree;
    std::optional<ql::TutorialMiniBlocker> mini;
    double food = 0, need = 0;
    bool boxVisible = false;
    std::optional<std::array<double, 2>> shopFood;  // the open shop's first-food button
    int eggPrice = 1100;

    std::vector<ql::TutorialBonus> bonuses;
    std::vector<std::string> calls;  // every neighbour call, in order
    // The missions and the hints, which the steps reach through the registry (`install`).
    std::shared_ptr<testsupport::FakeGoals> goals = std::make_shared<testsupport::FakeGoals>();
    void install() const {
        ql::R().missions = goals;
        ql::R().smart_finger = goals;
        ql::R().inventory = inventory;
        ql::R().watchdog = queue;
        ql::R().controlslots = slots;
        ql::R().controlmoney = candies.money;
        ql::R().stategrid = grid;
        ql::R().adsapi = ads;
        ql::R().controlwidget = windows;
    }

    void log(std::string s) { calls.push_back(std::move(s)); }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    // An inventory count; 0 when absent.
    int item(const std::string& key) const {
        const auto* v = inventory->getItemValue(key);
        return v && v->is_number() ? v->get<int>() : 0;
    }
    void setItem(const std::string& key, int n) const { inventory->setItemValue(key, n); }
    // The windows waiting in the queue.
    size_t queued() const { return queue->data.size(); }
    // The queue opens its head, as the window queue would.
    void openQueued() {
        while (!queue->data.empty()) {
            auto open = queue->data.front().void_;
            queue->data.erase(queue->data.begin());
            if (open) open();
        }
    }
    // The player claims the last bonus window.
    void claim() {
        auto cb = bonuses.back().callback;
        if (cb) cb();
    }
    int step() const { return settings["training"].value("numberTrain", -1); }

    ql::TutorialLinks links() {
        ql::TutorialLinks l;
        l.makeView = [this] { return view; };
        l.shopFoodButton = [this](const std::string&) { return shopFood; };
        l.canBuyEgg = [this](const std::string&) { return candies >= eggPrice; };
        l.candyFlight = [this](const std::string& v, double, double) { log("flight " + v); };
        l.openBonus = [this](const ql::TutorialBonus& b) {
            bonuses.push_back(b);
            log("bonus " + b.item + " " + std::to_string(b.count));
        };
        l.boxVisible = [this] { return boxVisible; };
        l.boxCountdown = [this](double s) { log("countdown " + std::to_string(int(s))); };
        l.foodOnField = [this] { return food; };
        l.foodNeeded = [this] { return need; };
        l.buddies = [this] { return buddies; };
        l.walkToTree = [this](const ql::TutorialBuddy& b) {
            log("walk " + std::to_string(b.index));
        };
        l.stopBuddy = [this](const ql::TutorialBuddy& b) {
            log("stop " + std::to_string(b.index));
        };
        l.giveTouch = [this](const std::weak_ptr<ql::buddy>&) { log("giveTouch"); };
        l.eggs = [this] { return eggs; };
        l.tree = [this] { return tree; };
        l.newGrowTree = [this] { log("newGrowTree"); };
        l.drumIn = [this] { log("drumIn"); };
        l.scrollToMeadow = [this] { log("scrollToMeadow"); };
        l.miniBlocker = [this] { return mini; };
        l.revealMiniBlocker = [this] { log("revealMiniBlocker"); };
        return l;
    }
};

inline ql::TutorialBuddy buddyAt(int index, int level, bool dragged = false, bool growsTree = false,
                                 bool atMini = false, std::string color = "orange") {
    ql::TutorialBuddy b;
    b.color = std::move(color);
    b.index = index;
    b.level = level;
    b.dragged = dragged;
    b.growsTree = growsTree;
    b.atMiniBlocker = atMini;
    return b;
}

}  // namespace tutorialtest
