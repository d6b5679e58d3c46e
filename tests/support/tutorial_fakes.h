#pragma once
// A recording presentation and a small field for the tutorial's step machine: every text, hint
// and hand move is written down, and the neighbours answer from plain fields.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/controltutorial.h"
#include "game/ql.h"
#include "support/goals_fake.h"

namespace tutorialtest {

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

// The field, balances, HUD and window queue the steps see.
struct World {
    eng::Json settings = {{"training", {{"numberTrain", 0}, {"trainComplete", false}}}};
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    int candies = 5000;
    std::map<std::string, int> inventory;
    std::vector<ql::TutorialBuddy> buddies;
    std::vector<ql::TutorialEgg> eggs;
    std::optional<ql::TutorialTree> tree;
    std::optional<ql::TutorialMiniBlocker> mini;
    double food = 0, need = 0;
    bool eggStripOpen = false, boxVisible = false;
    std::optional<std::array<double, 2>> shopFood;  // the open shop's first-food button
    int eggPrice = 1100;

    std::vector<std::pair<std::string, std::function<void()>>> queue;
    std::vector<ql::TutorialBonus> bonuses;
    std::vector<std::string> calls;  // every neighbour call, in order
    // The missions and the hints, which the steps reach through the registry (`install`).
    std::shared_ptr<testsupport::FakeGoals> goals = std::make_shared<testsupport::FakeGoals>();
    void install() const {
        ql::R().missions = goals;
        ql::R().smart_finger = goals;
    }
    std::vector<std::string> reports;

    void log(std::string s) { calls.push_back(std::move(s)); }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    // The queue opens its head, as the window queue would.
    void openQueued() {
        while (!queue.empty()) {
            auto open = queue.front().second;
            queue.erase(queue.begin());
            open();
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
        l.settings = [this] { return &settings; };
        l.makeView = [this] { return view; };
        l.hideButtons = [this] { log("hideButtons"); };
        l.showButtons = [this] { log("showButtons"); };
        l.button = [this](const std::string& n, bool on) { log((on ? "on " : "off ") + n); };
        l.buttonCentre = [](const std::string&) {
            return std::optional<std::array<double, 2>>({{100, 1040}});
        };
        l.eggStripOpen = [this] { return eggStripOpen; };
        l.stripPosition = [this](const std::string& strip, const std::string& item) {
            log("strip " + strip + " " + item);
            return 333.0;
        };
        l.shopFoodButton = [this](const std::string&) { return shopFood; };
        l.eggOfColor = [](const std::string& color) {
            return color == "orange" ? std::string("egg_1a") : std::string("egg_other");
        };
        l.canBuyEgg = [this](const std::string&) { return candies >= eggPrice; };
        l.openChest = [this] { log("openChest"); };
        l.closeStrips = [this] {
            log("closeStrips");
            eggStripOpen = false;
        };
        l.showSideButtons = [this] { log("showSideButtons"); };
        l.showDaily = [this] { log("showDaily"); };
        l.onlyFoodTab = [this] { log("onlyFoodTab"); };
        l.allTabsExceptCloth = [this] { log("allTabsExceptCloth"); };
        l.candiesAtLeast = [this](int n) { return candies >= n; };
        l.candies = [this] { return std::to_string(candies); };
        l.owns = [this](const std::string& k) { return inventory[k] != 0; };
        l.inventoryCount = [this](const std::string& k) { return inventory[k]; };
        l.grant = [this](const std::string& p, int n) {
            inventory[p] += n;
            log("grant " + p + " " + std::to_string(n));
        };
        l.candyFlight = [this](const std::string& v, double, double) { log("flight " + v); };
        l.queued = [this](const std::string& id) {
            for (auto& q : queue)
                if (q.first == id) return true;
            return false;
        };
        l.appendEnd = [this](const std::string& id, std::function<void()> f) {
            queue.emplace_back(id, std::move(f));
        };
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
        l.starterTreeY = [](int i) { return 600.0 + 100 * i; };
        l.miniBlocker = [this] { return mini; };
        l.revealMiniBlocker = [this] { log("revealMiniBlocker"); };
        l.rebuildGrid = [this] { log("rebuildGrid"); };
        l.startAds = [this] { log("startAds"); };
        l.report = [this](const std::string& p, const std::string& a, const std::string& d) {
            reports.push_back(p + "|" + a + "|" + d);
        };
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
