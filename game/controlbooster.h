#pragma once
// The booster controller `controlbooster`: timed boosters (x2 candies, the auto-feeder, the
// super-finder) that run until a clock time kept in the inventory, and counted boosters that the
// player spends by dragging them from the HUD's booster strip onto a buddy or a timed object. The
// rest of the game grants boosters through the signal "booster" and spends counted ones through
// "use_booster"; both handlers are registered once, when the registry is filled.
//
// The meadow is reached through `boosterField` in `BoosterLinks`; the HUD's booster strip, the
// balances, the inventory, the seed stock and the catalogue through the registry.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/constdata.h"
#include "game/interface.h"
#include "game/links_listing.h"

namespace ql {

class controlslots;
class seedling;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// What the boosters do on the meadow. Each drop operation answers whether it found a target and
// acted; the controller spends the booster only then.
class boosterField {
public:
    virtual ~boosterField() = default;
    // A live buddy that wants to eat, in list order, with its wished item (`img` of its bubble).
    struct Hungry {
        std::string wish;
        std::function<void(const std::string& food)> flyFood;  // a pile flown in for it
    };
    virtual std::vector<Hungry> hungryBuddies() = 0;
    // A pile of that food lies on the meadow with room for one more buddy.
    virtual bool pileWithRoom(const std::string& food) = 0;
    // The hat booster: the front-most buddy at the point that can wear it gets it.
    virtual bool dressHat(eng::Point at, const std::string& picture) = 0;
    virtual bool markSeeker(eng::Point at) = 0;
    // The growing tree or a mini blocker being dismantled at the point gets its speed-up.
    virtual bool skipTime(eng::Point at) = 0;
    // The berry booster: a 3-unit pile under the front-most hungry buddy below level 10.
    virtual bool feedBerry(eng::Point at, const std::string& picture) = 0;
};

// The meadow the boosters act on: the game's own, or a scripted one.
struct BoosterLinks {
    std::shared_ptr<boosterField> field;
};
QL_LINKS(BoosterLinks, field);

class controlbooster : public hudItemTaker, public std::enable_shared_from_this<controlbooster> {
public:
    struct Running {
        std::string name;
        std::string icon;
        std::int64_t sec = 0;  // the end, clock seconds
    };
    struct InitParams {
        std::shared_ptr<const sheetList> sheets;
        std::shared_ptr<eng::Group> group;  // the HUD's topMenuGroup
    };

    static constexpr double kAutofeederMs = 1200;
    static constexpr double kCheckMs = 1000;
    static constexpr double kIconPitch = 68;
    static constexpr double kRowTop = 140;

    explicit controlbooster(BoosterLinks links = {});
    void bind(BoosterLinks links) { links_ = std::move(links); }
    BoosterLinks& links() { return links_; }

    // The handlers of "booster" and "use_booster".
    void registerSignals(controlslots& slots);
    void onBooster(const eng::Json& params);
    void onUseBooster(const eng::Json& params);

    void init(const InitParams& params);
    // A dragged item of the booster strip let go: its id is `name` of its params, the point the
    // centre of its content bounds.
    void purjaseBooster(const hudItem& item);
    void purjase(const hudItem& item) override { purjaseBooster(item); }
    // The time left of a running booster, "hh:mm:ss"; nothing when it does not run.
    std::optional<std::string> getTime(const std::string& id) const;

    void autofeeder();
    void checkBooster();
    void drawIcoBoster();
    void reDrawIcoBoster();

    std::vector<Running> list;
    std::optional<int> booster_x2;
    std::optional<int> quest_booster;
    eng::TimerPtr timer_autofeeder;
    const std::set<std::string, std::less<>> uses_booster{"skipads", "boost_seeker", "boost_hat",
                                                          "skip_time", "boost_berry"};
    std::shared_ptr<eng::Group> bosterGroup;
    eng::TimerPtr timerRedraw;
    eng::TimerPtr timerCheck;
    std::vector<std::shared_ptr<eng::DisplayObject>> icons;

    // The counted stock of an id (0 when absent or not a number).
    int count(const std::string& id) const;
    bool running(const std::string& id) const;

private:
    void grantTimed(const std::string& id, double hour);
    void start(const std::string& id);
    void end(const std::string& id);
    void spend(const std::string& id);
    const std::vector<BoosterRow>& rows() const;
    const eng::Json* item(const std::string& id) const;
    void setItem(const std::string& id, eng::Json v);

    BoosterLinks links_;
    std::shared_ptr<const sheetList> sheets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The meadow as the registry's buddy manager and modules see it (hat, seeker, skip-time); food
// flights and the berry pile wait for the food controller's wiring and log that they are missing.
std::shared_ptr<boosterField> registryBoosterField();

// The game's controller: its signals registered on the bus, its meadow the registry's, its
// counts shown on the HUD's booster strip, and the strip's drops handed to it.
std::shared_ptr<controlbooster> makeBoosterController(controlslots& slots);

}  // namespace ql
