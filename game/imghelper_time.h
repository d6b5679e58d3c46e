#pragma once
// Clock texts of countdowns ("05:00", "01:02:05") and the countdown panel that hangs under a
// growing tree or a mini blocker.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "game/imghelper.h"
#include "game/imghelper_text.h"

namespace ql {

// `count` 3: HH:MM:SS, 2: MM:SS, 1: SS; each field at least two digits and never cut, the
// seconds rounded half up first. Fields that the count leaves out are dropped, not carried.
std::string generateTextTime(double seconds, int count);

// Whole hours in the seconds rounded half up to whole seconds.
long long generateTimeHour(double seconds);

// A time-skip offer shown by a countdown panel: one frame (or two: with an advert ready, and
// without), and what a press does.
struct TimeBooster {
    std::vector<std::string> img;
    std::function<void()> callback;
};

// The countdown panel: centre-anchored, its children as one block.
class TimePanel : public eng::Group {
public:
    std::shared_ptr<eng::Image> border;
    std::shared_ptr<eng::Image> border_2;  // the second booster frame
    std::shared_ptr<FontText> time;
    std::optional<TimeBooster> booster;
    // Whether a rewarded advert is ready (the advertising client's `isLoad` "reward").
    std::function<bool()> rewardReady;

    // Shows the time left: HH:MM:SS at size 21 from an hour on, else MM:SS at size 25.
    void setTime(double seconds);
};

// A panel in `parent` with its frames from `sheets`; with a booster it is a button that does not
// shrink and calls the booster's callback.
std::shared_ptr<TimePanel> getTimePanel(const sheetList& sheets, eng::Group* parent,
                                        std::optional<TimeBooster> booster = std::nullopt);

}  // namespace ql
