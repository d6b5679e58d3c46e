#pragma once
// Named progress bars that slide in from above the visible screen: a fill band that grows along
// a frame, marks that pop up as the fill passes them, a turning glow and an icon at the right.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "game/imghelper.h"

namespace ql {

// One look of a bar.
struct ProgressLook {
    double width = 0;   // fill length at a fraction of 1
    double indent = 0;  // x where the band starts
    struct Mark {
        double x;
        std::string frame;
    };
    std::vector<Mark> marks;
    eng::Color color;
    std::string form;  // frame of the bar
};

class ProgressBar : public eng::Group {
public:
    std::string state = "hide";  // "hide" or "show"
    double positionY = 0;        // y of the shown bar
    double needProc = 0;         // the last fill length asked for
    std::shared_ptr<eng::Image> icon;

    // The parts, in the bar's own coordinates (the frame's left end at x 0, its middle at y 0).
    // `body` holds them and is shifted once so that the bar's position is its centre.
    std::shared_ptr<eng::Group> body;
    std::shared_ptr<eng::Group> glow;
    std::shared_ptr<eng::Image> form;
    std::shared_ptr<eng::Rect> band;
    std::shared_ptr<eng::Image> cap;  // null when no sheet holds "pbcap"
    std::shared_ptr<eng::Rect> iconBox;
    std::vector<std::shared_ptr<eng::Image>> marks;  // those whose frame a sheet holds

    void setProgress(double fraction);
    void setMomentProgress(double fraction);
    // Only a "forceegg" bar has these; they stay empty on the others.
    std::function<void(const std::string&)> setIcon;
    std::function<void()> show, hide, redraw;

    const ProgressLook& look() const { return look_; }

private:
    friend class progressbar;
    // Left edge of mark i, in the bar's coordinates.
    double markLeft(size_t i) const;
    void showFill(bool on);
    void showMark(size_t i);
    void hideMark(size_t i);
    ProgressLook look_;
    sheetList sheets_;
    // The state each mark was last asked for (it may still be growing or shrinking).
    std::vector<bool> markShown_;
    // A mark's pending change; a later fill decides afresh, so it is cancelled then.
    std::vector<eng::TimerPtr> markTimers_;
};

class progressbar {
public:
    std::map<std::string, std::shared_ptr<ProgressBar>> listbar;

    // The looks, keyed by name: "forceegg" and "blocker".
    static const std::map<std::string, ProgressLook>& params();

    // A bar of the look `name`, inserted into `group` when given, sliding in from above the
    // screen and kept in `listbar`. Without a name: the "forceegg" look at y 0 with only the two
    // fill operations, not kept. Null (logged) for a name that is no look.
    std::shared_ptr<ProgressBar> create(const sheetList& sheets, eng::Group* group = nullptr,
                                        const std::optional<std::string>& name = std::nullopt);

    // The bar's own operation when it has it: `show` only while it is hidden, `hide` only while it
    // is shown, `redraw` always. Nothing for a name without a bar. `redraw` shows the ether's
    // fraction towards the next egg and that egg's picture + "_mini" (the settings'
    // `forceegg.n_egg` first, else the catalogue's egg being unlocked).
    void show(const std::string& name);
    void hide(const std::string& name);
    void redraw(const std::string& name);
};

}  // namespace ql
