#pragma once
// The tree module `treebeets`: the one tree on the current tree spot of the meadow. A level-10
// buddy dropped on a planted tree becomes its grower; the tree then grows tick by tick at the
// drum's speed, each tick raising its stage and paying a small reward; the last tick finishes it:
// it counts as grown, pays its big reward and moves into the forest with its grower, and the next
// spot gets a new tree from a seed. One tree object is made per scene and reused for every tree
// that follows.
//
// The module also draws every tree of the game (the looks below serve the forest and the map
// through `TreeLooks`), keeps the per-type tree sheets counted, and owns the no-seed marker.
//
// The saved record is `tree_cur` of `layer` of the settings: {xp, type, mainers, growtree?}. Its
// type names a sheet descriptor, and the settings file is not signed: only the catalogue's types
// are taken, anything else is logged and replaced by the plain tree.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "game/drag_control.h"
#include "game/forestservices.h"
#include "game/imghelper_anim.h"
#include "game/links_listing.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/treelook.h"

namespace ql {

class buddy;
class constdata;
class tree_reward;
class treebeets_sun;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
using sortList = std::vector<eng::ObjectPtr>;

// What the tree asks of the modules around it. The main scene fills the links from the live
// modules (views/wiring_field.cpp); an empty link is skipped, the settings and the catalogue fall
// back to the registry's.
struct TreeLinks {
    std::function<nlohmann::json&()> settings;
    std::function<constdata&()> catalogue;
    // The drum speed: floor(1.2 x taps of the last second) + 1.
    std::function<int()> drumSpeed;
    // The live buddies, in the manager's order.
    std::function<std::vector<std::shared_ptr<buddy>>()> liveBuddies;
    std::function<int(const buddy&)> getBuddyTick;
    // The grower leaves the live list for the decorative one.
    std::function<void(const std::shared_ptr<buddy>&)> destroyFromControl;
    // The field: the walkable grid ("standart"), the grid obstacle of a rectangle in field units
    // (left, top, right, bottom), the soil kind of a spot, the next strip and the forest houses,
    // the signpost, the forest tree of a finished tree.
    std::function<void(const std::string&)> createArrayField;
    std::function<void(const std::shared_ptr<eng::DisplayObject>&,
                       const std::array<eng::Point, 2>&)>
        appendImp;
    std::function<int(int)> getFoneToNumber;
    std::function<void()> appendStrip;
    std::function<void(int)> createUkaz;
    std::function<void(const nlohmann::json&, const std::shared_ptr<buddy>&)> move_static_tree;
    // The forest house of a colour gets the grower's record.
    std::function<void(const std::string& color, const nlohmann::json& record)> initBuddy;
    // Every meadow buddy walks into the new zone; field items fade out and come back.
    std::function<void()> moveAllRight;
    std::function<void()> hideFieldItems;
    std::function<void()> showFieldItems;
    std::function<void()> scroll_to_max_right;
    // The field's scroll offset (the absolute value of the field layer's x).
    std::function<double()> scrollOffset;
    // The seed stock: "s0", "s1" or nothing; and its count. The HUD seed counter's screen point.
    std::function<std::optional<std::string>()> use_seedlings;
    std::function<int()> seedCount;
    std::function<eng::Point()> seedCounterPosition;
    // Windows: queued automatic ("appendEnd"), asked for ("appendStart"), and whether the queue
    // is empty.
    std::function<void(const std::string&)> appendEnd;
    std::function<void(const std::string&)> appendStart;
    std::function<bool()> windowQueueEmpty;
    // Goals, tutorial, hints, analytics, server score.
    std::function<void(const nlohmann::json&)> tutorialEvent;
    std::function<void(const nlohmann::json&)> missions;
    std::function<void(const nlohmann::json&)> achievements;
    std::function<void(const std::string&)> appendEther;
    std::function<void()> stopHints;
    std::function<void()> updateIsNewZone;
    std::function<void(int score)> playerScore;
    std::function<void(int score)> submitScore;
    std::function<void(const std::string&, const nlohmann::json&)> pushEventPlayer;
    std::function<void(const std::string&)> haptic;
    std::function<void(const std::string&)> playSound;
    // Candy flights of a tick and of the finish, from a screen point.
    std::function<void(const nlohmann::json& mainers, double x, double y)> fromTreeSmall;
    std::function<void(const nlohmann::json& mainers, double x, double y)> fromTreeBig;
    // An element id drawn by the artifact drop rule ("e1".."e9"); empty: none.
    std::function<std::string()> random_element;
    // The skip-time booster: spent through the signal bus; the shop's booster tab.
    std::function<void()> useSkipTime;
    std::function<double()> skipTimeCount;  // `inventory` "skip_time"; empty: the registry's
    std::function<void()> showSkipTimeShop;
    // After a finish: a rewarded advert and the booster-for-advert offer; the gift box redraw.
    std::function<void()> afterFinishAds;
    std::function<void()> redrawBox;
    // The seventh tree: the HUD's cloth button pops in with its alarm badge, the shop shows its
    // clothes tab.
    std::function<void()> showClothButton;
    // The sun tree of the big blocker (its own module): the finish of its growth, its pay bubble.
    // Used when the tree module holds no `sun` part (tests of the tree alone).
    std::function<void()> sunTreeGrown;
    std::function<void()> drawPayBubble;
};
QL_LINKS(TreeLinks, settings, catalogue, drumSpeed, liveBuddies, getBuddyTick, destroyFromControl,
         createArrayField, appendImp, getFoneToNumber, appendStrip, createUkaz, move_static_tree,
         initBuddy, moveAllRight, hideFieldItems, showFieldItems, scroll_to_max_right, scrollOffset,
         use_seedlings, seedCount, seedCounterPosition, appendEnd, appendStart, windowQueueEmpty,
         tutorialEvent, missions, achievements, appendEther, stopHints, updateIsNewZone,
         playerScore, submitScore, pushEventPlayer, haptic, playSound, fromTreeSmall, fromTreeBig,
         random_element, useSkipTime, skipTimeCount, showSkipTimeShop, afterFinishAds, redrawBox,
         showClothButton, sunTreeGrown, drawPayBubble);
QL_LINKS_SERVED(TreeLinks, settings, catalogue, skipTimeCount, sunTreeGrown, drawPayBubble);

// The main tree's object.
class TreeObject : public TreeLook, public dropTarget {
public:
    bool growth = false;
    int requiredXp = 5;
    bool fly_seed_falg = false;
    std::shared_ptr<eng::Group> bubble;  // the hint bubble, 78 above the foot
    std::shared_ptr<fxdrag> fxdrag_;
    std::optional<double> time_last;
    std::optional<double> timeClickable;
    std::shared_ptr<eng::Group> fxtree;  // the up effect's layer
    std::shared_ptr<animInstance> upAnim;
    struct QueueEntry {
        std::string type;  // "grow" or "dance"
        std::string name;  // the trunk animation
    };
    std::vector<QueueEntry> list_animations;
    bool stateAnim = false;
    std::shared_ptr<eng::Group> growtime;  // the timer panel
    EnterFramePtr frameListener;

    double sortY() const;
    // The first call places the tree, later ones move it and its highlight by the difference.
    void setPos(double x, double y);

    bool checkShowDrag(buddy* b) override;
    void showDrag() override;
    void hideDrag() override;
    bool dropObject(buddy* b) override;

    std::weak_ptr<treebeets> owner;

private:
    bool placed_ = false;
};
using TreeObjectPtr = std::shared_ptr<TreeObject>;

// The no-seed marker on an empty spot.
class SproutObject : public eng::Group, public dropTarget {
public:
    std::shared_ptr<eng::DisplayObject> stick;
    bool checkShowDrag(buddy* b) override;
    void showDrag() override {}
    void hideDrag() override {}
    bool dropObject(buddy* b) override;
    void show();
    void hide();
    std::weak_ptr<treebeets> owner;
};

struct TreeInitParams {
    std::shared_ptr<const sheetList> sheets;  // the main scene's list
    std::shared_ptr<eng::Group> group;        // the depth-sorted field layer
    std::shared_ptr<sortList> data_to_sort;
    std::shared_ptr<eng::Group> int8group;  // the field-space interface layer
    std::shared_ptr<eng::Group> front_group;
    std::shared_ptr<eng::Group> scrollGroup;  // the field layer (the seed's field point)
};

class treebeets : public std::enable_shared_from_this<treebeets> {
public:
    static constexpr double kSpotWidth = 257;
    static constexpr int kTapLockMs = 2000;
    static constexpr int kMaxGrown = 9;

    explicit treebeets(TreeLinks links = {});
    ~treebeets();
    TreeLinks& links() { return links_; }

    // ---- the scene
    void init(const TreeInitParams& params);
    void clearMemory();

    // ---- the tree and its record
    TreeObjectPtr createTree(const nlohmann::json& record);
    TreeObjectPtr loadGrowTree(const nlohmann::json& record);
    void setParams(TreeObject& tree, int xp, const std::string& type,
                   const nlohmann::json& mainers = nlohmann::json::array());
    // params {curtime, exp, tick, time} or {fulltime, tick}.
    void startGrow(TreeObject& tree, const nlohmann::json& params);
    void frame(TreeObject& tree, const eng::FrameEvent& e);
    void parse(TreeObject& tree);
    void addXp(TreeObject& tree, int xp);
    void getReward(TreeObject& tree);
    void finishGrow(TreeObject& tree, bool ads_flag, const std::shared_ptr<buddy>& grower);
    void rewardChestForTree(TreeObject& tree);
    void upInTimePause(TreeObject& tree, std::int64_t seconds);
    void timegrow(TreeObject& tree, double seconds);
    void skipTime(TreeObject& tree);
    void tap(TreeObject& tree, const eng::TouchEvent& e);
    bool GrowWithTutorial() const;
    std::optional<std::string> getBuddyTreeGrow() const;
    int getBuddyTreeGrowLevel() const;
    std::shared_ptr<buddy> grower() const;
    // The growing tree as the skip-time booster sees it.
    SkipTimeTree skipTimeView();
    // The record to save: the tree's params while planted.
    std::optional<nlohmann::json> saveRecord() const;
    bool isGrowing() const;

    // ---- seeds and planting
    void newGrowTree();
    void init_tree_data(const std::string& type);
    std::shared_ptr<eng::Group> createSeed();
    void flySeedFromInterface(const std::shared_ptr<eng::Group>& seed);
    void flySeedToTarget(const std::shared_ptr<eng::Group>& seed, std::function<void()> callback);
    void grow_main_tree();
    // The current tree spot's field point.
    eng::Point spotPoint() const;
    static eng::Point spotPoint(const constdata& cd, int treeCount);

    // ---- looks
    TreeLooks looks();
    void appenTreeSheets(const std::string& type);
    void removeTreeSheets(const std::string& type);
    void createAimationTree(TreeLook& tree);
    void setParamsFace(TreeLook& tree);
    void draw_tree(TreeObject& tree);
    void dance(TreeObject& tree);
    void showUpEffect(TreeObject& tree);
    void nextAnimation(TreeObject& tree);
    // A sheet entry's user count, by type; 0 when not counted.
    int sheetCount(const std::string& type) const;
    bool sheetLoaded(const std::string& type) const;

    // The catalogue's types: "s0" .. "s23".
    static bool knownType(const std::string& type);
    // The type, or "s1" with a log line when it is none of the catalogue's.
    static std::string checkedType(const nlohmann::json& value);

    // The tree sheets, one entry per type ("s1" and "s0" first and never released; the others
    // carry their type in `kind` and their users in `count`). Trunks draw from this list, which
    // is changed in place.
    std::shared_ptr<sheetList> listsheets;
    TreeObjectPtr treeImg;
    std::shared_ptr<SproutObject> sprout;
    std::shared_ptr<tree_reward> rewards;
    // What treats the big blocker's sun tree apart: its stage effects, pay bubble and end of
    // growth.
    std::shared_ptr<treebeets_sun> sun;
    AnimationDataPtr tree_face, tree_up, tree_growth;
    // Seeds in flight (for the tests and the clean-up).
    std::vector<std::shared_ptr<eng::Group>> seeds;

    nlohmann::json& settings() const;
    constdata& catalogue() const;
    int treeCount() const;
    const TreeInitParams& params() const { return p_; }

private:
    void event(const std::string& name, const nlohmann::json& params = nullptr) const;
    void addToSort(const eng::ObjectPtr& o) const;
    void removeFromSort(const eng::ObjectPtr& o) const;
    void afterFinish(const std::shared_ptr<buddy>& grower, const nlohmann::json& record, bool ads);
    void makeSprout();
    eng::Point treeScreenPoint(const TreeObject& tree) const;

    void loadBaseSheets();

    TreeLinks links_;
    TreeInitParams p_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    mutable nlohmann::json ownSettings_ = nlohmann::json::object();
};

}  // namespace ql
