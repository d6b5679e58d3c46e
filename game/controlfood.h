#pragma once
// The food piles on the meadow: bought with candies from the food strip, eaten by up to three
// wishing buddies a bite at a time, shrinking as they empty, and gone when empty or 120 s after
// they landed. Piles are not saved.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"
#include "game/fieldsmoke.h"
#include "game/links_listing.h"
#include "game/timercontrol.h"

namespace ql {

class controlfood;
class FoodPile;

// One pile. Its group is the display object in the field layer and the depth-sort list.
class FoodPileObject : public std::enable_shared_from_this<FoodPileObject> {
public:
    struct Params {
        std::string name;
        double current_value = 0;
        double max_value = 0;
        int maxbuddy = 3;
    } params;
    bool booster = false;
    eng::GroupPtr group;
    std::shared_ptr<eng::DisplayObject> item, shad;
    double sortY = 0;
    std::shared_ptr<timerGroup> timercontrol;
    eng::TimerPtr timerLife;
    // The pile as the buddies hold it as their target; made by whoever first hands it to them.
    std::shared_ptr<FoodPile> buddyView;
    std::shared_ptr<fieldSmoke> effect;  // the smoke at the shadow, stopped

    // Takes up to `bite` units: the amount taken, or nothing for a booster-berry pile.
    std::optional<double> update_value(double bite);
    void destroyFood();
    eng::Point point() const { return group ? eng::Point{group->x, group->y} : eng::Point{}; }
    bool gone() const { return gone_; }

private:
    friend class controlfood;
    std::weak_ptr<controlfood> owner_;
    bool gone_ = false;
};
using FoodPilePtr2 = std::shared_ptr<FoodPileObject>;

// What the piles ask of the buddies and the field. The main scene fills it from the buddy
// manager and the grid; an empty link leaves its step out.
struct FoodLinks {
    // A buddy that may take a new pile: the food it wishes for and whether it has a target.
    struct Eater {
        std::string wish;
        bool hasTarget = false;
        bool canEat = true;
        std::function<void(const FoodPilePtr2&)> take;  // target the pile, stay, then one tick
    };
    std::function<std::vector<Eater>()> liveBuddies;  // in list order
    // Each buddy whose target is the pile lets it go.
    std::function<void(const FoodPilePtr2&)> releaseEaters;
};
QL_LINKS(FoodLinks, liveBuddies, releaseEaters);

class controlfood : public std::enable_shared_from_this<controlfood> {
public:
    const FoodLinks& links() const { return links_; }
    explicit controlfood(FoodLinks links = {}) : links_(std::move(links)) {}
    void bind(FoodLinks links) { links_ = std::move(links); }

    struct InitParams {
        std::weak_ptr<eng::Group> group;  // the depth-sorted buddy layer
        std::function<void(const eng::ObjectPtr&)> addSort, removeSort;
    };
    // A new scene starts with no pile: piles are not saved.
    void init(InitParams p) {
        init_ = std::move(p);
        listfoods.clear();
    }

    // A food item dropped at the slot point (`x`, `y`): params {name, price, food_value}.
    // False when nothing was bought (no cell, too few candies).
    bool purjase(const nlohmann::json& params, double x, double y);
    FoodPilePtr2 append(const std::string& name, double value, bool animation, double x, double y);
    // The auto-feeder: a pile of the food `wish` flies in from the right for a hungry buddy and
    // lands on a random free cell. Nothing while the big blocker is past its first phase.
    void boosterpovar(const std::string& wish);
    // The zone change: every pile fades out, then moves to a random free cell and fades back in.
    void hide_foods();
    void blink_foods();

    std::vector<FoodPilePtr2> listfoods;

private:
    friend class FoodPileObject;
    FoodPilePtr2 createFood(const std::string& name, double value, double x, double y);
    void putFood(const FoodPilePtr2& pile);
    void removePile(FoodPileObject& pile);

    FoodLinks links_;
    InitParams init_;
};

}  // namespace ql
