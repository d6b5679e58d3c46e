#pragma once
// The live buddy on the meadow and the module `buddy/spawnbuddy` that makes it: the defaults of
// its record, its skeletal look of the level's stage with the cloth slots, its placement, the
// behaviour-tick timer, experience from food and the level-up with the morph at the stage
// changes, and its wishes and cloth quests. The same module draws the decorative buddies of the
// forest, the world map and the big blocker.
//
// The buddy's level mark `to_levelup` is the full need of its level and `current_exp` holds what
// it has eaten towards it, surplus of the last level-up included, so a saved buddy reloads with
// exactly the progress it had.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "game/buddy/buddylinks.h"
#include "game/buddy/buddyrecord.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_paths.h"
#include "game/timercontrol.h"

namespace ql {

class buddy;
class controlbuddy;

// The parameter record of an action; every handler reads `buddy`, some the other fields.
struct ActionParams {
    std::shared_ptr<class buddy> buddy;
    std::optional<int> target;         // move: a grid cell id
    std::optional<std::string> state;  // move: the walk's state
    std::optional<std::string> view;   // dress: "glasses" or "hat_1"
    std::optional<std::string> img;    // dress: the cloth id
};
using ActionHandler = std::function<void(const ActionParams&)>;
using ActionTable = std::map<std::string, ActionHandler, std::less<>>;
using ActionTablePtr = std::shared_ptr<ActionTable>;

// What a live and a decorative buddy have in common: the record, the skeletal look with its cloth
// slots and the hook that chooses what plays when an animation ends.
class BuddyLook : public std::enable_shared_from_this<BuddyLook> {
public:
    virtual ~BuddyLook() = default;

    BuddyParams params;
    std::shared_ptr<eng::Group> group = eng::newGroup();
    std::shared_ptr<animInstance> anim;
    // The record the look was built from, to rebuild it at a stage change.
    AnimParams buddy_animparams;
    // Slot name -> the pictures made for it.
    std::map<std::string, std::vector<eng::ObjectPtr>> iCosti;
    eng::ObjectPtr shad;
    // Called at each end of the current animation with its parameters (the buddy filled in).
    std::function<void(const ActionParams&)> metafteranim;
    ActionParams metafteranim_params;  // kept without its buddy, so the buddy owns no cycle
    int current_animation_position = 1;
    // The idle cycle's count of short idles still to come before a long one may play.
    int idleCounter = 0;

    // Starts `name` on the skeleton's only track; its name becomes the animation's name.
    void setAnimation(const std::string& name, bool loop = false);
    // The name of the animation last started; empty without a look.
    std::string animName() const;
    virtual void setPosition(double x, double y);
    // A skeleton event of the running animation.
    virtual void onAnimationEvent(const std::string& /*name*/) {}
    // Runs the end hook once.
    void afterAnimation();
    // Stops the look's frame update and removes its skeleton.
    void removeAnimation();
};
using BuddyLookPtr = std::shared_ptr<BuddyLook>;

// A decorative buddy: it idles (or does what its owner plays) and is never saved.
class decorBuddy : public BuddyLook {
public:
    // The big blocker's runner: its own removal, set by the manager.
    std::function<void()> destroy;
    BubbleRecordPtr bubble;  // a runner's bubble, when its logic gives it one
};
using decorBuddyPtr = std::shared_ptr<decorBuddy>;

class buddy : public BuddyLook, public NormalMover {
public:
    controlbuddy* p = nullptr;
    std::shared_ptr<eng::Group> buddy_gp, specfx_gp;
    std::shared_ptr<animInstance> fxlvlupanimpok;
    AnimParams fxParams;
    AnimationDataPtr fxData;
    int max_xp_peck = 2;
    int chanceMove = 75;
    int chanceBubble = 50;
    int to_levelup = 0;  // the level mark: the full need of the level
    int exp = 0;         // the experience being credited
    FoodPilePtr item_target;
    std::string state;
    std::optional<std::string> awish;  // "eat", "dress", "blocker" or none
    BubbleRecordPtr bubble;
    ActionTablePtr actions = std::make_shared<ActionTable>();
    ActionTablePtr save_actions;
    timerGroupPtr timercontrol;
    groupTimerPtr timerAction, cheerTimer;

    // Added by the manager.
    int gen_candy = 0;
    std::shared_ptr<miniBlockerObject> m_blocker;
    bool death = false;
    std::function<void()> removeTouch;

    // The walk: waypoints in field units and the one walked to (from 1).
    std::optional<std::vector<MoveTarget>> move_to;
    int cur_p = 1;
    // Running home: one unit faster than the usual step.
    bool homeRun = false;
    // The walking speed the tutorial sets for its walk.
    double speed = 1;
    std::optional<double> oldX, oldY;

    std::shared_ptr<buddy> self() { return std::static_pointer_cast<buddy>(shared_from_this()); }

    // ---- placement
    void setPosition(double x, double y) override;
    eng::Point position() const override { return {group->x, group->y}; }
    double sortY() const;

    // ---- actions
    bool hasAction(std::string_view name) const;
    // Calls the handler of that name with `params` (its buddy filled in); nothing without one.
    void useAction(std::string_view name, ActionParams params = {});
    void removeActions(std::initializer_list<std::string_view> names);
    // Takes the touch handling away (once; `removeTouch` is then empty).
    void dropTouch();

    // ---- walking and level
    // 3 − 2 × the animation speed divisor (4 − 2 × while running home).
    double getSpeed() const;
    // What is left of the level's need; 0 at level 10 or past the catalogue's levels.
    int getToLevelup() const;
    int getCurrentAnimationPosition() const;
    void peck();
    void update_exp();
    void levelUp();
    void clearTarget();
    void specialeffects();
    // One behaviour tick and the next one's timer.
    void buddy_choice_action(const ActionParams& params);
    bool wantstoeat() const;
    bool newinterest();
    void create();

    // ---- the manager's operations on this buddy
    void appendPokgroup();
    void appendFrontgroup();
    void removeGroup();
    bool findFood();
    void destroy();

    void onAnimationEvent(const std::string& name) override;
};
using buddyPtr = std::shared_ptr<buddy>;

// The pictures of a buddy that wears nothing, for a skeleton drawn outside the meadow (a window,
// the advert runner): every cloth slot stays empty, since a slot's own attachment names no sheet
// frame, and every other part comes from the sheets.
BoundSkeleton::ImageMaker undressedBuddyImages();

struct AnimationBuddyParams {
    BuddyLookPtr buddy;
    std::shared_ptr<const sheetList> sheets;
    eng::Group* group = nullptr;
    AnimationDataPtr dataanim;
    bool offscreen = true;
};

class spawnbuddy {
public:
    explicit spawnbuddy(controlbuddy& manager) : p_(manager) {}

    // A live buddy from a record, not yet completed, listed or shown.
    buddyPtr createBuddy(BuddyParams record);
    // The skeletal look of `dataanim` in `group`, its cloth slots from `dress` of the buddy.
    void createAnimationBuddy(const AnimationBuddyParams& params);
    // Starts the skeleton and sets the mixes between the idles, dances and runs.
    std::shared_ptr<animInstance> createAnimation(const AnimationDataPtr& data, AnimParams params);
    // A cloth of the kind ("hat" or "glasses") for the buddy, or nothing.
    std::optional<std::string> getClothWish(const BuddyLook& b, const std::string& kind, bool free);
    BuddyQuest generateQuestBuddy(const BuddyLook& b);

    // The picture of a slot: the worn cloth (a catalogue VIP cloth with its sparkle) for the cloth
    // slots, the part's frame for the others, an empty group when there is none.
    eng::ObjectPtr slotImage(BuddyLook& b, const std::shared_ptr<const sheetList>& sheets,
                             const eng::skel::RegionAttachment& att, const eng::skel::Slot& slot);

private:
    controlbuddy& p_;
};

}  // namespace ql
