#pragma once
// What the buddies ask of the modules around them. The wish choice and food search, the path
// finding with the per-frame walker, the touch handling and the wish bubbles are companion modules
// of the buddy manager, each reached through one small interface here; the food piles are the
// food controller's. A companion that is not set leaves its behaviour out: no wish is chosen, no
// walk starts, a buddy cannot be touched, no bubble is drawn.
//
// The services of other subsystems (sounds, events, goals, the HUD, the drum, the forest houses,
// mini blockers, adverts) are the registry's modules, called through `BuddyContext`.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/ql.h"

namespace ql {

class buddy;
class controlbuddy;
class constdata;
class stategrid;
class miniBlockerObject;  // a mini blocker of the field

// A food pile on the meadow, as buddies eat from it.
class FoodPile {
public:
    virtual ~FoodPile() = default;
    // Takes up to `units` from the pile: the amount taken, or nothing (a booster-berry pile).
    virtual std::optional<int> update_value(int units) = 0;
    // The food left in the pile (`current_value` of its params).
    virtual double current_value() const = 0;
    // Its field point.
    virtual eng::Point point() const = 0;
    // The food's name ("food_3"); piles are matched to wishes by it.
    virtual std::string name() const = 0;
    // A booster-berry pile: its eaters go on when it goes.
    virtual bool booster() const = 0;
};
using FoodPilePtr = std::shared_ptr<FoodPile>;

// The item a buddy's wish bubble names.
struct WishFeature {
    std::string type;  // "eat", "dress" or "dance"
    std::optional<std::string> view;
    std::string img;  // a food id ("food_" + number), a cloth id, or an icon
    double scale = 0.58;
};

// A buddy's bubble record. The bubble module draws it; the behaviour tick reads and counts it.
struct BubbleRecord {
    // Behaviour ticks since the bubble was last shown.
    int timeShow = 0;
    std::weak_ptr<class buddy> buddy;
    // Placed over the buddy; holds the bubble being shown.
    std::shared_ptr<eng::Group> group = eng::newGroup();
    // "canshow", "show" or "notshow".
    std::string state = "canshow";
    int stack = 0;  // show requests counted while held back
    std::optional<WishFeature> feature;
    std::string tap_state = "wishlist";

    // "canshow" is not taken while the bubble is shown.
    void setState(const std::string& s) {
        if (s == "canshow" && state == "show") return;
        state = s;
    }
};
using BubbleRecordPtr = std::shared_ptr<BubbleRecord>;

// The wish choice and the food search.
class BuddyWishes {
public:
    virtual ~BuddyWishes() = default;
    // Sets `awish` of the buddy.
    virtual void setAwishBuddy(buddy& b) = 0;
    // On true the buddy's `item_target` is set.
    virtual bool findFood(buddy& b) = 0;
};

// Path finding and walking.
class BuddyWalks {
public:
    virtual ~BuddyWalks() = default;
    // Starts a walk to the cell `target`: sets `move_to`, starts `void`, sets the state.
    virtual void generatePath(buddy& b, int target, const std::string& state) = 0;
    // One frame of every walking buddy of the manager's live list.
    virtual void walk(controlbuddy& manager) = 0;
    // The field points of the grid path from one cell to another (the advert runner's route).
    virtual std::vector<eng::Point> route(int fromCell, int toCell) = 0;
};

// Touch and drag.
class BuddyTouch {
public:
    virtual ~BuddyTouch() = default;
    // Gives the buddy its touch handling and sets its `removeTouch`.
    virtual void append(const std::shared_ptr<buddy>& b) = 0;
};

// Wish bubbles.
class BuddyBubbles {
public:
    virtual ~BuddyBubbles() = default;
    virtual void init(std::shared_ptr<const sheetList> sheets,
                      std::shared_ptr<eng::Group> int8group) = 0;
    // The buddy's bubble record.
    virtual BubbleRecordPtr create(const std::shared_ptr<buddy>& b) = 0;
    // Builds the wish icon; false when it did not change.
    virtual bool generate(buddy& b) = 0;
    virtual void show(buddy& b) = 0;
    virtual void hide(buddy& b, const std::string& state) = 0;
    // Gives up a buddy's bubble group.
    virtual void destroy(const BubbleRecordPtr& bubble) = 0;
    // Removes the pooled bubbles (scene exit).
    virtual void clearMemory() = 0;
};

// What the buddies ask of the modules around them, each answered by the registry's module (an
// absent one leaves its part out, logged once).
class BuddyContext {
public:
    constdata& catalogue() const;
    stategrid* grid() const;
    int random(int lo, int hi) const;
    void playSound(const std::string& id) const;
    void vibrate(const std::string& strength) const;
    void pushEventPlayer(const std::string& name, const eng::Json& params = nullptr) const;
    eng::Json getItemValue(const std::string& key) const;
    void tutorialEvent(const eng::Json& event) const;
    void checkActive(const eng::Json& record) const;
    void checkActiveAchievement(const eng::Json& record) const;
    void appendEther(const std::string& action) const;
    // The HUD's food ("food") or cloth ("cloth") strip offers the next item to unlock.
    void checkAppendToTheLast(const std::string& strip, const std::string& item) const;
    int drumSpeed() const;
    void addPok(const std::string& color) const;
    // The mini blocker at a tree spot position, or null.
    std::shared_ptr<miniBlockerObject> findMiniBlocker(int pos) const;
    void showAdvert(const std::string& type, const std::string& placement,
                    const std::function<void()>& done) const;
    void resumeWindowQueue() const;

    // The tutorial step (`numberTrain` of `training`), 0 when absent.
    double tutorialStep() const;
    // `tree_count` of `layer`, 0 when absent.
    int treeCount() const;
};

}  // namespace ql
