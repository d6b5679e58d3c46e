#pragma once
// The buddy manager `controlbuddy`: the live buddies of the main scene, made from the saved
// records at scene start and from hatched eggs, and written back as records at every save; the
// pinning of buddies that work and their release; the hand-over of a grower to its finished tree;
// the decorative buddies of the forest, the world map and the big blocker; the skeleton sets of
// each colour and look stage, loaded while some buddy needs them; and the buddies' animation
// speed from the drum.
//
// A saved record that cannot be used (no colour of the catalogue) is logged once and kept as it
// is: it goes back into the settings at every save, after the live buddies' records.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "game/buddy/buddylinks.h"
#include "game/buddy/spawnbuddy.h"
#include "game/ql.h"

namespace ql {

// The main scene's depth-sort list: the field objects, each with its "sortY" in its fields.
using sortList = std::vector<eng::ObjectPtr>;
class adsBuddy;

struct BuddyInitParams {
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group;  // the depth-sorted field layer (pok_group)
    std::shared_ptr<sortList> data_to_sort;
    std::shared_ptr<eng::Group> int8group;  // the interface layer that scrolls with the field
    std::shared_ptr<eng::Group> front_group;
};

// One colour's skeleton sets, by look stage 1..3 (index 0 unused); empty while not loaded.
struct AnimationSet {
    std::string path;  // the folder of the type's skeleton files
    std::array<AnimationDataPtr, 4> sets;
};

struct LoadAnimationParams {
    int level = 1;
    std::string color;
    bool notDelete = false;
};

struct TreeBuddyParams {
    std::string type;  // pipType
    int level = 10;
    BuddyDress dress;
};

// The look of a grown tree's buddy from its record in the settings ({type, level, dress}), as
// the forest and the world map draw it; empty cloth slots stay bare.
TreeBuddyParams treeBuddyParams(const nlohmann::json& record);

class controlbuddy {
public:
    // The speed divisor never falls below this, however fast the drum is beaten.
    static constexpr double kMinSpeed = 0.05;
    static constexpr double kSpeedPollMs = 500;

    controlbuddy();
    ~controlbuddy();
    controlbuddy(const controlbuddy&) = delete;
    controlbuddy& operator=(const controlbuddy&) = delete;

    BuddyContext& context() { return ctx_; }
    const BuddyContext& context() const { return ctx_; }
    spawnbuddy& spawn() { return spawnbuddy_; }

    // ---- companions (their own modules); empty: that behaviour is left out
    std::shared_ptr<BuddyWishes> wishes;
    std::shared_ptr<BuddyWalks> walks;
    std::shared_ptr<BuddyTouch> touchbuddy;
    std::shared_ptr<BuddyBubbles> bubblebuddy;

    // ---- state
    std::vector<buddyPtr> listbuddys;
    std::vector<BuddyLookPtr> listOtherbuddys;
    std::map<std::string, AnimationSet, std::less<>> buddy_animations;
    double speed = 1;
    double speedpok = 1;
    std::shared_ptr<eng::Group> buddys_gp, front_gp, int8group;
    std::shared_ptr<sortList> sortTable;
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<adsBuddy> buddy_ads;
    // Records of the settings that could not be made into buddies, kept for the next save.
    std::vector<eng::Json> unusedRecords;

    // ---- scene life
    void init(const BuddyInitParams& params);
    // Creates the saved buddies, pins the working ones, starts the walker and the speed poll.
    void loadBuddy();
    // A live buddy of the record; with `pos` (a field point) it hatches there, else it stands on a
    // random free cell.
    buddyPtr append(BuddyParams data, std::optional<eng::Point> pos = std::nullopt);
    // A hatchling of a buddy type; null for a type the catalogue does not have.
    buddyPtr appendType(const std::string& pipType, std::optional<eng::Point> pos = std::nullopt);
    // Before `loadBuddy` the stored list is handed back as it is.
    eng::Json getSaveListBuddy() const;
    void destroy(const buddyPtr& b);
    void destroyFromControl(const buddyPtr& b);
    void clearMemory();

    // ---- action tables and pinning
    void setSdtActions(buddy& b);
    void setFixPosBuddy(buddy& b, double x, double y);
    void setLiveBuddy(const buddyPtr& b);
    void setDeathBuddy(buddy& b);

    // ---- decorative buddies
    // Null when the type is unknown.
    decorBuddyPtr createTreeBuddy(const TreeBuddyParams& params);
    decorBuddyPtr createBlockerBuddy();
    // Takes a decorative buddy away: out of the list, its look stopped and removed, its sets
    // released.
    void removeOtherBuddy(const BuddyLookPtr& b);

    // ---- skeleton sets
    void controlDeletAnim(const std::string& color, int level);
    void loadAnimationPok(const LoadAnimationParams& params);
    AnimationDataPtr getDataAnimation(const std::string& color, int stage);
    void conLoadAnimeAdd(const std::string& name, int number);
    void controlLoadAnimeDel(const std::string& name, int number);
    bool isLoaded(const std::string& color, int stage) const;
    static int getCurrentAnimationPosition(int level);
    // The sets a level needs: 1, 12 (sets 1 and 2), 2, 23 or 3.
    static int getNeedNumberAnime(int level);

    // ---- levels, trees, the forest
    void boostUpPip(const buddyPtr& b);
    int getBuddyTick(const buddy& b);
    void runToForest(const std::string& color);
    // The need of one level of a type (a ninth of its food need); 0 when the catalogue has none.
    int levelNeed(const std::string& pipType, int level) const;
    // Experience still missing up to level 10.
    int getNecessaryFood(const buddy& b) const;
    // (x − 1) × rows + y.
    int getID(int x, int y) const;

    // ---- what the companions do for the actions
    void generatePath(buddy& b, int target, const std::string& state);
    bool findFood(buddy& b);

    // ---- the drum
    // One step of the 500 ms poll: the divisor from the drum, given to every live buddy when it
    // changed.
    void speedPoll();
    static double divisorFor(int drumSpeed);

    // The advert runner: leads into an interstitial advert; nothing in the game starts it.
    void show_ads_buddy();

    // False once the manager is gone; callbacks that outlive it check it.
    std::weak_ptr<bool> aliveFlag() const { return alive_; }

    // The field point of a cell of the current grid.
    eng::Point cellPoint(int column, int row) const;
    // The field point of a random free cell, or nothing on a full or unbuilt grid.
    std::optional<eng::Point> randomFreePoint();

private:
    // A buddy's wish bubble taken off the stage and forgotten.
    void dropBubble(buddy& b);
    void checkwork(const buddyPtr& b);
    void completeBuddy(const buddyPtr& b);
    void armSpeedPoll();

    BuddyContext ctx_;
    spawnbuddy spawnbuddy_{*this};
    bool loaded_ = false;
    bool saidNoWalks_ = false;
    EnterFramePtr walker_;
    eng::TimerPtr speedTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
