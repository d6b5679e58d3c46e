#pragma once
// The drum's controller `controlshdrum`: owns the drum placements, counts the live taps once a
// frame and answers the drum speed, and slides either the drum or the forest back button into
// the bottom-right corner, so that at most one of the two is on screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/drummer.h"
#include "game/fieldlinks.h"
#include "game/ql.h"

namespace ql {

// Where a drum stands shown and hidden.
struct DrumPlacement {
    double rotation = -30;
    double scale_x = 1;
    double x_start = 0, x_end = 0;  // shown, hidden
    double y_start = 0, y_end = 0;
};

// The forest back button of the main scene, which slides horizontally only.
struct SlideButton {
    eng::ObjectPtr obj;
    double xStart = 0;  // shown
    double xEnd = 0;    // hidden
};

class controlshdrum {
public:
    struct Params {
        const sheetList* sheets = nullptr;  // the main scene's list
        eng::GroupPtr drummer_group;
        SlideButton btn;
    };

    // The placements come from the visible area at the moment the module is made.
    controlshdrum();

    void init(const Params& params);
    // The per-frame tap counter.
    void frame(const eng::FrameEvent& e);
    // floor(1.2 x the live taps) + 1; no upper bound.
    int get_speed() const { return count_taps * 12 / 10 + 1; }
    // "drummer" or "btnback".
    void show(const std::string& obj);
    void hide(const std::string& obj, std::function<void()> callback = {});
    void cancel(const std::string& obj);
    // Redraws the drum in the current style when it is shown; `level` is not used.
    void setImgDrummer(int level = 0);
    // The scene clean-up: the drum loop stops and nothing of the drum keeps running.
    void clean();

    std::vector<DrumPlacement> params_drummers;
    std::optional<std::string> state;  // "null", "drummer" or "btnback"; absent before init
    std::vector<DrumPtr> drummers;
    SlideButton btnback;
    bool flagpointbtn = false;
    bool play = false;
    int count_taps = 0;
    FieldLinks links;  // tree, buddies, big blocker, goals

    drummer& drum() { return drum_; }
    bool initialised() const { return state.has_value(); }

    // The tutorial gate of `show` and whether a tree grows, from the tree module when linked.
    bool growWithTutorial() const;
    bool treeGrowing() const;

private:
    void slideIn(const std::string& obj);
    void slideOut(const std::string& obj, double ms, std::function<void()> done);

    drummer drum_{*this};
    std::shared_ptr<sheetList> sheets_;  // a copy: the entries share the loaded sheets
    EnterFramePtr frame_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
