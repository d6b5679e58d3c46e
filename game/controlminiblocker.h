#pragma once
// The mini blockers `controlminiblocker`: small obstacles on the tree spot two ahead of the
// growing tree. Each asks, in a bubble, for level-10 buddies of 1 to 3 colours; once every asked
// colour has its buddy the blocker is dismantled on a countdown that the drum speeds up, and pays
// ether, goal counts and either the timed free box or artifact elements.
//
// The records (`miniblock` of the settings) mirror the live objects' `params`: a dismantling
// record carries `timeparse`, the seconds left, so the countdown survives a restart. A record
// being dismantled always finishes, also when the growing tree has passed its spot meanwhile.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/drag_control.h"
#include "game/fieldlinks.h"
#include "game/ql.h"

namespace ql {

class buddy;
class animInstance;
class fxdrag;
class TimePanel;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
using buddyPtr = std::shared_ptr<buddy>;

using sortList = std::vector<eng::ObjectPtr>;

class controlminiblocker;

// One mini blocker on the field.
class miniBlockerObject : public dropTarget,
                          public std::enable_shared_from_this<miniBlockerObject> {
public:
    struct Placed {
        std::string pos;  // "left", "right", "top" or "bottom"
    };
    struct Animation {
        eng::GroupPtr group;
        std::shared_ptr<animInstance> anim;
        std::string animname;
        std::function<void()> metafteranim;
    };
    struct Bubble {
        eng::GroupPtr group;
        std::string state = "hide";
    };

    // Its record; `miniblock` of the settings holds a copy, written back at every change.
    nlohmann::json params = nlohmann::json::object();
    std::string state = "stay";                  // "stay" or "destroy"
    std::vector<std::optional<Placed>> thereis;  // by quest entry
    eng::GroupPtr group;
    Animation animation;
    std::optional<Bubble> bubble;
    std::shared_ptr<fxdrag> fxdrag_;
    bool additional_visible = false;
    std::vector<std::string> additional_list_drag, additional_list_bubble, additional_list_reward;
    std::shared_ptr<TimePanel> growtime;
    EnterFramePtr frameListener;
    std::optional<double> lastFrame;  // the clock of the previous countdown frame
    double x = 0, y = 0;              // the placement point (field units)

    int pos() const;
    std::vector<std::string> quest() const;
    std::optional<double> timeparse() const;
    std::optional<double> boostime() const;

    // ---- dropTarget
    bool checkShowDrag(buddy* b) override;
    void showDrag() override;
    void hideDrag() override;
    bool dropObject(buddy* b) override;

    void setAdditional(const nlohmann::json& additional);
    void stateBubble();
    void checkCompleteCondit();
    void parsings();
    // One countdown step of `dt` seconds.
    void frame(double dt);
    void parse();
    void set_time_parse(double seconds);
    void destroy();
    // The skip-time booster on this blocker: `boostime` = `timeparse` x 0.75, once.
    bool skipTime();

    std::weak_ptr<controlminiblocker> owner;
    bool finished = false;
    std::vector<eng::TimerPtr> timers;
};
using miniBlockerPtr = std::shared_ptr<miniBlockerObject>;

class controlminiblocker : public FieldMiniBlockers,
                           public std::enable_shared_from_this<controlminiblocker> {
public:
    static constexpr double constWidthPix = 257;
    static constexpr std::array<int, 10> static_tree_grid{1, 2, 1, 3, 1, 2, 1, 3, 2, 3};

    struct InitParams {
        std::shared_ptr<eng::Group> group;      // the depth-sorted field layer
        std::shared_ptr<sortList> sortarray;    // its depth sort list (a free box joins it too)
        std::shared_ptr<eng::Group> int8group;  // the interface layer that scrolls with the field
        std::shared_ptr<const sheetList> sheets;
    };
    void init(const InitParams& params);

    // ---- FieldMiniBlockers
    void clearInExcess() override;
    void new_(const MiniBlockerRequest& request) override;
    void clearAll() override;

    nlohmann::json createquest();
    int getBlockerFromFone(int kind);
    // The looks whose background kinds hold `kind`.
    static std::vector<int> looksOfKind(int kind);
    // The placement point of a tree spot.
    static eng::Point placement(int pos);
    // A free side for the next buddy and its offset from the placement point.
    struct Side {
        std::string pos;
        eng::Point offset;
    };
    Side getPos(miniBlockerObject& blocker);
    void giveTheBrainBuddy(miniBlockerObject& blocker);
    void remove(const miniBlockerPtr& blocker);
    // The blocker built on spot `pos`, or null (the buddy manager pins saved workers with it).
    miniBlockerPtr find(int pos) const;
    // The live buddies pinned to this blocker.
    std::vector<buddyPtr> workers(const miniBlockerObject& blocker) const;

    // False when any of the tests blocks.
    bool checkAdditionalBlocker(const std::vector<std::string>& tests,
                                const miniBlockerObject& blocker) const;
    // An extra condition's test: true blocks.
    bool blocks(const std::string& key, const miniBlockerObject& blocker) const;
    static std::string kindOf(const std::string& key);

    int tutorialStep() const;
    bool trainComplete() const;
    // The colours a quest may ask for: one per owned open egg's buddy type.
    static std::vector<std::string> colourPool();

    std::vector<miniBlockerPtr> listminiblock;
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group, int8group;

private:
    friend class miniBlockerObject;
    // Saved records beyond what the drawn strips hold: not built, saved back as they were.
    std::vector<nlohmann::json> keptRecords_;
    nlohmann::json& records();
    miniBlockerPtr create(nlohmann::json& record);
    void buildBubble(miniBlockerObject& blocker);
    void set_content_bubble(miniBlockerObject& blocker, const std::vector<std::string>& colours);
    void removeWithoutReward(const miniBlockerPtr& blocker);
    // Writes the live records back into `miniblock` of the settings, in creation order.
    void sync();

    std::weak_ptr<sortList> sortarray_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
