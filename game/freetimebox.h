#pragma once
// The timed free box `freetimebox`: the surprise box a cleared mini blocker may give instead of
// artifact elements, at most once per 36 hours and only while no box waits. It falls out of the
// blocker, hops and flies into the HUD's free-time box icon; the icon counts down the 6 hours
// until it may be opened. The state lives in `freetimebox` of the settings, counted on the
// system clock, so time outside the game counts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/ql.h"

namespace ql {

class animInstance;
using sortList = std::vector<eng::ObjectPtr>;

struct FreeTimeBoxGive {
    double x = 0, y = 0;  // the field point the box falls from
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group;  // the field layer
    std::shared_ptr<sortList> sortarray;
};

class freetimebox : public std::enable_shared_from_this<freetimebox> {
public:
    static constexpr std::int64_t kBetween = 129600;  // 36 h between two boxes
    static constexpr std::int64_t kWait = 21600;      // 6 h before a box may be opened

    bool checkGiveBox() const;
    bool checkBox() const;
    std::int64_t getTimeOpenBox() const;
    // Gives a box now (written before the flight starts) and launches its flight.
    bool getBox(const FreeTimeBoxGive& give);
    // The window's claim: the box no longer waits; `timelast` stays.
    void claim();

    // The flight under way (tests look at it).
    std::shared_ptr<eng::Group> flying;

private:
    eng::Json& record() const;
    void fall(const FreeTimeBoxGive& give);
    void land(const FreeTimeBoxGive& give);
    void intoHud();
    void arrive();
    void follow(std::vector<eng::Point> path, std::vector<double> rotation,
                std::vector<double> scale, std::function<void()> done);

    std::shared_ptr<eng::Group> look_;
    std::shared_ptr<animInstance> anim_;
    EnterFramePtr flight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
