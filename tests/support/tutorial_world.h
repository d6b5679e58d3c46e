#pragma once
// The tutorial's test world: a recording presentation (every text, hint and hand move is written
// down) over the real settings record, inventory, window queue, booster grants, catalogue, candy
// balance, candy flights, drum, buddy manager with its buddies, food piles, eggs on the field and
// mini blockers and the tree module in the test's registry, and a real gift box, hidden, in the
// scene's depth-sort list.
// The buddies' own action tables write down their walks ("walk 0") and stops ("stop 1"), by
// their place in the manager's list.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/object.h"
#include "game/adsapi.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_tutorialbonus.h"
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

// A buddy on the field: its level, whether the player drags it, grows the tree with it or has
// it at a mini blocker, and its colour.
struct Buddy {
    int level = 1;
    bool dragged = false;
    bool growsTree = false;
    bool atMiniBlocker = false;
    std::string color = "orange";
};

// An egg on the field: where it lies and the colour of the buddy it hatches ("" for a kind the
// catalogue does not know).
struct Egg {
    double x = 0, y = 0;
    std::string color;
};

// The first mini blocker: being dismantled, shown, the colours it still asks (none: any), and
// whether it waits for every buddy to be grown.
struct Mini {
    bool destroying = false;
    bool visible = false;
    std::vector<std::string> asked;
    bool allAtTen = false;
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
        // The game's data store, as the modules that read it directly find it.
        ql::R().GD = store = std::make_shared<ql::globdata>(dir, *inventory);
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
        // The starter trees stand on the rows 700, 800 and 900 high; the strip sells the first
        // egg alone (a test that wants every price installs a loaded catalogue).
        catalogue->static_tree_grid = {1, 2, 3};
        catalogue->static_padding_y = {700, 800, 900};
        sellFirstEgg();
        candies = 5000;
        ql::R().constdata = catalogue;
        // The windows hold the chest window alone.
        auto& made = ql::controlwidget::factories();
        const auto all = made;
        made = {{"questreward", [chest = chest] { return chest; }}};
        windows->init({});
        made = all;
        giftBox->isVisible = false;  // as the scene builds it
        field->push_back(giftBox);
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
    std::filesystem::path dir = testsupport::testDir("tutorial");
    std::shared_ptr<ql::inventory> inventory = std::make_shared<ql::inventory>(dir, "salt");
    std::shared_ptr<ql::globdata> store;
    std::shared_ptr<ql::watchdog> queue = std::make_shared<ql::watchdog>();
    std::shared_ptr<ql::controlslots> slots = std::make_shared<ql::controlslots>();
    std::shared_ptr<ql::constdata> catalogue = std::make_shared<ql::constdata>();
    std::shared_ptr<ql::stategrid> grid = std::make_shared<ql::stategrid>();
    std::shared_ptr<ql::adsapi> ads = std::make_shared<ql::adsapi>();
    std::shared_ptr<ql::controlwidget> windows = std::make_shared<ql::controlwidget>();
    std::shared_ptr<RecordingWindow> chest = std::make_shared<RecordingWindow>();
    // The gift box, a field object the steps find in the scene's depth-sort list.
    std::shared_ptr<ql::box> giftBox = std::make_shared<ql::box>();
    std::shared_ptr<ql::sortList> field = std::make_shared<ql::sortList>();
    std::shared_ptr<ql::controlbuddy> manager = std::make_shared<ql::controlbuddy>();
    std::shared_ptr<ql::controlfood> foods = std::make_shared<ql::controlfood>();
    // The tree module, with no tree on the spot until a test plants one.
    std::shared_ptr<ql::treebeets> trees = std::make_shared<ql::treebeets>();
    // The drum (the test's layer initialises it), the eggs on the field and the mini blockers.
    std::shared_ptr<ql::controlshdrum> drum = std::make_shared<ql::controlshdrum>();
    std::shared_ptr<ql::controlegg> eggField = std::make_shared<ql::controlegg>();
    std::shared_ptr<ql::controlminiblocker> minis = std::make_shared<ql::controlminiblocker>();
    // The candy flights: without a field layer they carry their shares to the balance unseen.
    std::shared_ptr<ql::bobsreward> flights = std::make_shared<ql::bobsreward>();

    std::vector<std::string> calls;  // every neighbour call, in order
    // The missions and the hints, which the steps reach through the registry (`install`).
    std::shared_ptr<testsupport::FakeGoals> goals = std::make_shared<testsupport::FakeGoals>();
    void install() const {
        ql::R().missions = goals;
        ql::R().smart_finger = goals;
        ql::R().GD = store;
        ql::R().inventory = inventory;
        ql::R().watchdog = queue;
        ql::R().controlslots = slots;
        ql::R().controlmoney = candies.money;
        ql::R().stategrid = grid;
        ql::R().adsapi = ads;
        ql::R().controlwidget = windows;
        ql::R().bobsreward = flights;
        ql::R().controlshdrum = drum;
        ql::R().controlegg = eggField;
        ql::R().controlminiblocker = minis;
        ql::R().controlbuddy = manager;
        ql::R().controlfood = foods;
        ql::R().treebeets = trees;
        ql::setCurrentSortList(field);
    }
    // A tree on the spot at (x, y), growing or not.
    void plantTree(double x = 0, double y = 0, bool growing = false) const {
        trees->treeImg = std::make_shared<ql::TreeObject>();
        trees->treeImg->x = x;
        trees->treeImg->y = y;
        if (growing) growTree();
    }
    // The tree's growth record set, as a buddy's work starts it.
    void growTree() const {
        trees->treeImg->params["growtree"] = {{"time", 60}, {"curtime", 0}, {"tick", 0}};
    }
    // The buddies on the field, replaced.
    void setBuddies(const std::vector<Buddy>& list) {
        manager->listbuddys.clear();
        for (const auto& b : list) addBuddy(b);
    }
    void addBuddy(const Buddy& spec) {
        auto b = std::make_shared<ql::buddy>();
        b->params.level = spec.level;
        b->params.color = spec.color;
        b->params.name = kindOf(spec.color);
        if (spec.dragged) b->state = "fly";
        if (spec.growsTree) b->params.growtree = ql::GrowTreeWork{};
        if (spec.atMiniBlocker) b->m_blocker = std::make_shared<ql::miniBlockerObject>();
        ql::buddy* raw = b.get();
        (*b->actions)["move"] = [this, raw](const ql::ActionParams& p) {
            raw->state = p.state.value_or("");
            log("walk " + std::to_string(placeOf(raw)));
        };
        (*b->actions)["stay"] = [this, raw](const ql::ActionParams&) {
            log("stop " + std::to_string(placeOf(raw)));
        };
        manager->listbuddys.push_back(b);
    }
    void removeLastBuddy() const { manager->listbuddys.pop_back(); }
    std::shared_ptr<ql::buddy> buddy(size_t i) const { return manager->listbuddys.at(i); }
    int placeOf(const ql::buddy* b) const {
        for (size_t i = 0; i < manager->listbuddys.size(); ++i)
            if (manager->listbuddys[i].get() == b) return static_cast<int>(i);
        return -1;
    }
    // Every level of every buddy type takes `food` to reach the next.
    void levelsNeed(int food) const {
        for (auto& [kind, type] : catalogue->pok_types)
            for (auto& level : type.levels) level.to_levelup = food;
    }
    // One food pile on the field holding `value`.
    void putFood(double value) const {
        auto pile = std::make_shared<ql::FoodPileObject>();
        pile->params.current_value = value;
        foods->listfoods = {pile};
    }
    // The strip's first egg at 1100 candies, the only egg the catalogue sells.
    void sellFirstEgg() const {
        ql::EggRow egg;
        egg.name = "egg_1a";
        egg.button.price = "1100";
        catalogue->eggs = {egg};
    }
    // The eggs on the field, replaced.
    void setEggs(const std::vector<Egg>& list) const {
        eggField->listeggs.clear();
        for (const auto& e : list) addEgg(e);
    }
    void addEgg(const Egg& e) const {
        auto egg = std::make_shared<ql::EggObject>();
        egg->group = eng::newGroup();
        egg->group->x = e.x;
        egg->group->y = e.y;
        if (!e.color.empty()) egg->params["egg"] = kindOf(e.color);
        eggField->listeggs.push_back(egg);
    }
    // The buddy type of that colour in the catalogue, added when it has none.
    std::string kindOf(const std::string& color) const {
        for (const auto& [kind, type] : catalogue->pok_types)
            if (type.color == color) return kind;
        std::string kind = "pok_" + color;
        catalogue->pok_types[kind].color = color;
        catalogue->pok_types[kind].egg = "egg_1a";
        return kind;
    }
    // The first mini blocker stands as described; none with none.
    void standMini(std::optional<Mini> m) const {
        minis->listminiblock.clear();
        if (!m) return;
        auto b = std::make_shared<ql::miniBlockerObject>();
        b->state = m->destroying ? "destroy" : "stay";
        b->additional_visible = m->visible;
        b->params["quest"] = eng::Json::array();
        for (const auto& c : m->asked) b->params["quest"].push_back({{"color", c}});
        if (m->allAtTen) b->additional_list_drag = {"all_buddy_10"};
        minis->listminiblock.push_back(b);
    }
    bool miniShown() const {
        return !minis->listminiblock.empty() && minis->listminiblock.front()->additional_visible;
    }
    bool drumIn() const { return drum->state == "drummer"; }

    void log(std::string s) { calls.push_back(std::move(s)); }
    // Among the neighbour calls, or among the gift box's own restarts ("countdown 1").
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        for (double s : giftBox->countdowns()) n += "countdown " + std::to_string(int(s)) == call;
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
    // The candies claimed by flights still in the air.
    std::string inFlight() const { return candies.money->candiesInFlight; }
    // The bonus window of the window registry (the test's window layer gives it one).
    std::shared_ptr<ql::wgt_tutorialbonus> bonus() const {
        return windows->get<ql::wgt_tutorialbonus>("tutorialbonus");
    }
    bool bonusOpen() const {
        auto b = bonus();
        return b && b->isOpen();
    }
    // What the open bonus window shows under its icon ("+3"), and the icon's frame.
    std::string bonusCount() const {
        auto b = bonus();
        auto t = b ? std::dynamic_pointer_cast<eng::Text>(b->countText) : nullptr;
        return t ? t->text() : "";
    }
    // The player claims the bonus window.
    void claim() const {
        if (auto b = bonus()) b->claim();
    }
    int step() const { return settings["training"].value("numberTrain", -1); }

    ql::TutorialLinks links() {
        ql::TutorialLinks l;
        l.makeView = [this] { return view; };
        return l;
    }
};

inline Buddy buddyAt(int level, bool dragged = false, bool growsTree = false, bool atMini = false,
                     std::string color = "orange") {
    return {.level = level,
            .dragged = dragged,
            .growsTree = growsTree,
            .atMiniBlocker = atMini,
            .color = std::move(color)};
}

}  // namespace tutorialtest
