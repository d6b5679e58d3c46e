#pragma once
// The buddies' wishes: which wish a buddy has (by its level, the difficulty and the open cloth
// quest), which food pile a hungry buddy takes, what the buddies heading for a pile do when it
// goes, new wishes for everybody, the reactions to the drum, and the hit tests that find the
// buddy under an item dragged from the HUD.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buddy/buddylinks.h"
#include "game/fieldlinks.h"

namespace ql {

// The food piles on the meadow, as the food controller keeps them.
class FoodPiles {
public:
    virtual ~FoodPiles() = default;
    virtual std::vector<FoodPilePtr> listfoods() const = 0;
    // How many buddies may take the pile at once.
    virtual int maxbuddy(const FoodPile& pile) const = 0;
};

// Candies dropped by a dancing adult buddy.
struct CandyDrop {
    std::string value;  // a candy amount
    int count = 0;      // pieces
    eng::Point from;    // content point where the drop starts
    std::string kind = "subscibe";
};

class wishbuddy : public BuddyWishes, public FieldBuddies {
public:
    explicit wishbuddy(controlbuddy& manager) : m_(manager) {}

    std::shared_ptr<FoodPiles> foods;
    std::function<void(const CandyDrop&)> pushBobsRewards;

    void setAwishBuddy(buddy& b) override;
    bool findFood(buddy& b) override;
    // "glasses", "hat_1" or nothing.
    std::optional<std::string> check_dress(const buddy& b) const;
    void find_remove_food(const FoodPilePtr& pile);
    void reDrawBubble();

    void danceAll() override;
    void stopDanceAll() override;
    void cheerAll() override;

    std::shared_ptr<buddy> getPipToDressCloth(double x, double y, const std::string& name,
                                              const std::string& view) const;
    std::shared_ptr<buddy> getNearPipToBlocker(double x, double y) const;
    std::shared_ptr<buddy> getNearPipToFood(double x, double y, const std::string& name) const;

    // 1 to 5: the roll a cloth wish must beat, by difficulty 1..6.
    static constexpr int list_variance_to_level[6] = {5, 4, 3, 2, 1, 1};

private:
    bool blockerPhase2() const;
    void dropCandies(buddy& b);
    std::shared_ptr<buddy> frontMost(double x, double y,
                                     const std::function<bool(const buddy&)>& match) const;
    controlbuddy& m_;
};

}  // namespace ql
