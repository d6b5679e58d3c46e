#pragma once
// The hints of the hint controller: the fixed priority list its tick tries, and for each hint its
// check, its steps, where the pointing hand goes and which reports move it on. The catalogue sees
// the game through `HintScene`, so every check reads one place and can be tried on a prepared
// scene; `registryHintScene` serves it from the registry's modules.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/links_listing.h"
#include "game/smart_finger.h"

namespace ql {

class buddy;
class constdata;

// A buddy as the hints look at it.
struct HintBuddy {
    std::shared_ptr<buddy> ref;  // frozen for a drag; may be empty in a prepared scene
    std::string type;            // its buddy type
    int level = 1;
    bool ai = false;          // it is not pinned to a tree, box, blocker or demonstration
    bool foodTarget = false;  // it walks to a food pile
    std::string state;        // "update" while levelling up
    std::string wish;         // the image of its wish bubble: "food..." or "cloth..."
    eng::Point pos;           // its display group, field units
    eng::Point screenCentre;  // the centre of its on-screen bounds
};

struct HintMiniBlocker {
    std::string state;                // "destroy" while it is taken down
    std::vector<std::string> quest;   // the colours it asks for
    std::vector<std::string> filled;  // the colours whose place is filled
    eng::Point pos;                   // its display group, field units
    std::function<bool(const HintBuddy&)> takes;
};

// The big blocker's display, when it is built.
struct HintBigBlocker {
    int workers = 0;  // waiting workers
    int hp = 0;
    std::optional<eng::Point> firstWorker;  // field units
};

struct HintButton {
    bool visible = false;
    eng::Point centre;  // screen units
};

// The visible screen, content units.
struct HintScreen {
    double bottom = 1136;  // content height plus the y offset
    double right = 768;    // content width plus the x offset
    double centreX = 384;  // the middle of the content area
};

class HintScene {
public:
    virtual ~HintScene() = default;

    virtual eng::Json& settings() = 0;
    virtual const constdata* catalogue() = 0;
    virtual bool owned(const std::string& name) = 0;
    virtual std::string candies() = 0;                   // the full candy balance, a candyAmount
    virtual std::vector<eng::Point> eggsOnMeadow() = 0;  // the new eggs first, field units
    virtual std::vector<HintBuddy> buddies() = 0;        // in the buddy list's order
    virtual std::vector<eng::Point> droppedElements() = 0;
    virtual std::vector<HintMiniBlocker> miniBlockers() = 0;
    virtual std::optional<eng::Point> tree() = 0;  // the standing tree
    virtual bool treeTakes(const HintBuddy& b) = 0;
    // The gift box, when it stands and would take a buddy.
    virtual std::optional<eng::Point> giftBox() = 0;
    virtual std::optional<HintBigBlocker> bigBlocker() = 0;
    virtual std::vector<std::string> foodPiles() = 0;  // the food names of the meadow's piles
    virtual bool windowQueued() = 0;
    // "eggs", "food", "cloth", "store", "daily".
    virtual HintButton button(std::string_view name) = 0;
    virtual bool stripOpen(std::string_view kind) = 0;
    // The on-screen centre x of an item, the strip scrolled to show it; 0 when it is not there.
    virtual double stripPosition(std::string_view kind, const std::string& item) = 0;
    virtual void hideBotMenu() = 0;
    virtual void shopTab(int tab) = 0;  // 1 food, 2 clothes
    virtual std::optional<eng::Point> shopRowPrice(int tab, const std::string& name) = 0;
    virtual std::optional<eng::Point> shopClose() = 0;
    virtual HintScreen screen() = 0;
    virtual std::tm today() = 0;
    virtual int random(int lo, int hi) = 0;

    // The hand: a tap loop at a point, a drag loop along a curve over control points (layer
    // "game": field units, "interface": screen units), hidden.
    virtual void tap(std::string_view layer, eng::Point at, const std::string& label) = 0;
    virtual void drag(std::string_view layer, const std::vector<eng::Point>& controls,
                      const std::string& label) = 0;
    virtual void handHide() = 0;
    virtual void after(double ms, std::function<void()> fn) = 0;
};

// The scene of the registry's modules. The gift box is the running scene's own, not a module of
// the registry: it is found by its id in the scene's depth-sort list, which the scene hands over.
std::shared_ptr<HintScene> registryHintScene(std::weak_ptr<std::vector<eng::ObjectPtr>> field = {});

class hint_catalogue : public HintCatalogue, public std::enable_shared_from_this<hint_catalogue> {
public:
    explicit hint_catalogue(std::shared_ptr<HintScene> scene) : scene_(std::move(scene)) {}

    bool startFirst(smart_finger& controller) override;

    // The entry of the priority list that applies now (1 to 15), or 0; `timework` is the
    // controller's idle seconds since the scene started.
    int firstEntry(double timework);

    // The checks. A food or cloth name, a buddy, a pair; nothing when the check fails.
    std::optional<std::string> check_hungry_buddy();
    std::optional<std::string> check_open_food();
    std::optional<HintBuddy> check_puton_buddy();
    std::optional<std::string> check_open_cloth();
    std::optional<std::pair<HintBuddy, HintMiniBlocker>> check_buddy_to_miniblocker();
    std::optional<HintBuddy> check_buddy_to_tree();
    bool check_buddy_blocker();
    bool check_two_buddy_blocker();
    std::optional<HintBuddy> check_box();
    bool check_daily_reward(double timework);
    // The egg the egg hint drags out.
    std::string get_buy_egg();

    // A curve's control points up out of a strip from x.
    std::vector<eng::Point> stripCurve(double x);

    // Starts a hint by its operation name with its first step.
    void start(smart_finger& c, const std::string& op, int step, const std::string& name = {});

private:
    bool affordable(const std::string& price);
    bool blockerExists();
    int tutorialStep();
    int buddiesAlive();
    // Ends the running hint, as a report without a record does.
    void end(smart_finger& c);
    bool guard(smart_finger& c);

    bool crack_egg(smart_finger& c, int step);
    bool buy_egg(smart_finger& c, int step);
    bool feed_buddy(smart_finger& c, int step);
    bool open_shop(smart_finger& c, int step, int tab);
    bool put_on_cloth(smart_finger& c, int step);
    bool take_trash(smart_finger& c, int step);
    bool buddy_to_miniblocker(smart_finger& c, int step);
    bool buddy_to_tree(smart_finger& c, int step);
    bool buddy_to_box(smart_finger& c, int step);
    bool buddy_to_blocker(smart_finger& c, int step);
    bool open_daily_reward(smart_finger& c, int step);

    // Becomes the step method: the reports `op` takes go to its steps.
    void become(smart_finger& c, const std::string& op);
    bool run(smart_finger& c, const std::string& op, int step);
    // A delayed step, run only while the hint that scheduled it still runs.
    void later(smart_finger& c, double ms, std::function<void(smart_finger&)> fn);

    std::shared_ptr<HintScene> scene_;
    std::uint64_t id_ = 0;  // the running hint's id at the controller
};

}  // namespace ql
