#pragma once
// The tutorial's step machine: ten steps (0 to 9) and a waiting step 10 lead a new player from
// the starter trees to the first big blocker. The step lives in `numberTrain` of `training` in
// the settings; the game reports what happens through `event`, and each step shows only the
// bottom buttons and shop tabs it teaches, asks the presentation for texts and the hand, grants
// its reward through the bonus pop-up and enters the next step. Once finished it stays off.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/timers.h"
#include "engine/io/json.h"
#include "game/links_listing.h"
#include "game/tutorialview.h"

namespace ql {

// A buddy on the field as the steps see it.
struct TutorialBuddy {
    int level = 1;
    std::string color;
    bool dragged = false;    // its state is "fly"
    bool growsTree = false;  // it holds a tree growth record
    bool atMiniBlocker = false;
    std::weak_ptr<buddy> obj;
};

struct TutorialEgg {
    std::weak_ptr<EggObject> obj;
    double x = 0, y = 0;
    std::string color;  // the colour of the buddy it hatches
};

struct TutorialTree {
    std::weak_ptr<eng::DisplayObject> obj;
    double x = 0, y = 0;
    bool grows = false;    // its growth record is set
    bool boosted = false;  // a skip-time booster was used on that growth
};

struct TutorialMiniBlocker {
    bool destroying = false;  // its state is "destroy"
    bool visible = false;     // `additional_visible`
    std::weak_ptr<eng::DisplayObject> group;
    // The colours of its quest entries still without a buddy; empty with an empty quest, which
    // takes any colour.
    std::vector<std::string> asked;
    bool allAtTen = false;  // it takes no buddy while any buddy is below level 10
};

// The visible area in content units.
struct TutorialScreen {
    double left = 0, top = 0, width = 768, height = 1136;
    double cx = 384, cy = 568;  // the content centre
};

// The presentation the steps drive, a per-run collaborator: the scene's or a test's. An empty link
// does nothing, so each step can be driven alone.
struct TutorialLinks {
    // The presentation, one per run: the scene makes the one that draws texts and the hand, a test
    // one that records them.
    std::function<std::shared_ptr<tutorialView>()> makeView;
};
QL_LINKS(TutorialLinks, makeView);

// What the rest of the game asks of the tutorial (the registry's slot holds this, so a test can
// record the events the modules report).
class controltutorialApi {
public:
    virtual ~controltutorialApi() = default;
    virtual void bind(TutorialLinks links) = 0;
    virtual void init() = 0;
    virtual void start() = 0;
    // A `tutorialEvent` record {type, ...}; true only where the running step takes it.
    virtual bool event(const eng::Json& params) = 0;
    virtual void reWrite() = 0;
};

class controltutorial : public controltutorialApi,
                        public std::enable_shared_from_this<controltutorial> {
public:
    explicit controltutorial(TutorialLinks links = {});
    void bind(TutorialLinks links) override { links_ = std::move(links); }
    TutorialLinks& links() { return links_; }

    // Loads the presentation when the tutorial is unfinished.
    void init() override;
    void start() override;
    void checkState();
    // A `tutorialEvent` record {type, ...}; true only for "purjase_in_shop" at step 2 and for
    // "fullBuddyCust" at step 9.
    bool event(const eng::Json& params) override;
    void reWrite() override;
    void showAllExceptCloth();

    // The step operations (stage 0 or absent: the end of the step where it has one).
    void getCandyForTree(int stage);
    void callHelloyPlayer(int stage);
    void shopfood(std::optional<int> stage);
    void feedBuddy(std::optional<int> stage);
    void toGrowTree(int stage);
    void moreBuddy();
    void growThreeBuddys(int stage);
    void dismantleMiniBlockage(int stage);
    void goToTheBlocker(int stage);
    void dismantleBigBlockage(int stage);
    void finishTutorial();
    bool checkFood();

    int numberTrain() const;
    bool trainComplete() const;
    bool isOn() const { return tutorial != nullptr; }

    std::shared_ptr<tutorialView> tutorial;
    std::optional<std::string> state;
    eng::TimerPtr timer;  // the stage timer of steps 6 and 7

private:
    eng::Json& training();
    void setNumberTrain(int n);
    void later(double ms, std::function<void()> fn);
    void stageTimer(double ms, std::function<void()> fn);
    void cancelStageTimer();
    void lowCandyCheck();
    // Short of candies: the gift box is called, and while no skip-ads ticket is held (the box
    // shows only with a ticket or an advert) the one-ticket bonus is queued first.
    void giftBoxForCandies();
    // A candy flight that brings the balance up to `amount`, one at a time.
    void topUpTo(const std::string& amount);
    // The candy price of a strip egg from the catalogue; none without one or for a free egg.
    std::optional<std::string> eggPrice(const std::string& egg) const;
    // Whether the candies cover the strip egg; one the catalogue does not sell cannot be bought.
    static bool canBuyEgg(const std::string& egg);
    // Queues the bonus pop-up once; the grant is made as the queue takes the entry, so a game
    // that stops before the window opens keeps it.
    struct BonusOrder {
        std::string item;
        int count = 1;
        std::string d;        // the text table whose `header` names the item
        std::string product;  // granted as the queue takes the window; empty: granted already
        int grantCount = 0;
        bool restartBox = false;  // the gift box's countdown restarts at 1 s as it opens
        // Waits for the queue's bonus place to free up instead of being dropped.
        bool waitForPlace = false;
        std::function<void()> callback;
    };
    void queueBonus(double delayMs, BonusOrder order);
    void placeBonus(BonusOrder order);
    void reports(int step);
    // Step 7 without a buddy the mini blocker takes: leads the player to one (fed to level 10,
    // hatched, or bought from the egg strip). False when there is nothing to lead to.
    bool leadToAskedBuddy(const TutorialMiniBlocker& mini, const std::vector<TutorialBuddy>& list);
    void chestAtStart();
    void hideHand();
    TutorialScreen screen() const;
    static bool candiesAtLeast(int n);
    static std::string candies();
    static bool owns(const std::string& key);  // an inventory flag such as "food_1"
    static int inventoryCount(const std::string& key);
    static void grant(const std::string& product, int count);
    static bool queued(const std::string& id);
    static void appendEnd(const std::string& id, std::function<void()> open);
    // Tree 1..3: the row height of the starter tree.
    static double starterTreeY(int i);
    // The buddies on the field in the manager's order.
    static std::vector<TutorialBuddy> buddies();
    bool flightPending_ = false;
    bool recheckPending_ = false;  // step 5 looks again once a top-up has landed
    // What step 7 leads the player to while no buddy qualifies for the mini blocker.
    enum class Lead { None, Feed, Hatch, Buy };
    Lead lead_ = Lead::None;
    // The step-7 bonus is on its way to the queue; the low-candy check keeps quiet meanwhile so
    // that its own entry cannot take the queue's one bonus place.
    bool stepBonusPending_ = false;
    bool chestQueued_ = false;

    TutorialLinks links_;
};

}  // namespace ql

namespace ql {
// The one way the game's modules report to the tutorial: the registry's step machine, or false
// while it is absent.
bool sendTutorialEvent(const eng::Json& event);
}  // namespace ql
