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
#include "game/fieldlinks.h"
#include "game/forestservices.h"
#include "game/imghelper_anim.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/treelook.h"

namespace ql {

class buddy;
class constdata;
class tree_reward;
class iconBubble;
class treebeets_sun;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
using sortList = std::vector<eng::ObjectPtr>;

// The main tree's object.
class TreeObject : public TreeLook, public dropTarget {
public:
    bool growth = false;
    int requiredXp = 5;
    bool fly_seed_falg = false;
    // The one-icon hint bubble, its tip 78 above the foot: the kind of buddy to bring.
    std::shared_ptr<iconBubble> bubble;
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

class treebeets : public FieldTree, public std::enable_shared_from_this<treebeets> {
public:
    static constexpr double kSpotWidth = 257;
    static constexpr int kTapLockMs = 2000;
    static constexpr int kMaxGrown = 9;

    treebeets() = default;
    ~treebeets() override;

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
    bool GrowWithTutorial() const override;
    std::optional<std::string> getBuddyTreeGrow() const;
    int getBuddyTreeGrowLevel() const;
    std::shared_ptr<buddy> grower() const;
    // The growing tree as the skip-time booster sees it.
    SkipTimeTree skipTimeView();
    // The record to save: the tree's params while planted.
    std::optional<nlohmann::json> saveRecord() const;
    bool isGrowing() const override;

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

    int treeCount() const;
    const TreeInitParams& params() const { return p_; }

private:
    void event(const std::string& name, const nlohmann::json& params = nullptr) const;
    void addToSort(const eng::ObjectPtr& o) const;
    void removeFromSort(const eng::ObjectPtr& o) const;
    void afterFinish(const std::shared_ptr<buddy>& grower, const nlohmann::json& record, bool ads);
    // The live buddies, in the manager's order; none without a manager.
    std::vector<std::shared_ptr<buddy>> liveBuddies() const;
    // The finished tree's zone is left: the forest finds move on, the elements left in the old
    // slot fade out and come back on the new one.
    void leaveZone() const;
    // The booster-for-advert offer, when a rewarded advert is ready and no interstitial shows.
    void offerBoosterForAdvert() const;
    void makeSprout();
    eng::Point treeScreenPoint(const TreeObject& tree) const;

    void loadBaseSheets();

    TreeInitParams p_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
