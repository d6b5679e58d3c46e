#pragma once
// The pointing hand of the tutorial and the hints: a skeletal hand that appears over a button and
// taps it, or slides along a path to show a drag, again and again until it is stopped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"

namespace ql {

class helphand : public std::enable_shared_from_this<helphand> {
public:
    struct InitParams {
        std::shared_ptr<eng::Group> gr_int;  // the scene's own layer (does not scroll)
        std::shared_ptr<eng::Group>
            gr_game;  // the field-space interface layer (scrolls with the field)
        std::shared_ptr<const sheetList> sheets;
    };
    // Builds the hidden hand in gr_game, resting on "h_out".
    void init(const InitParams& params);

    // The label the hand was shown with; none while hidden.
    const std::optional<std::string>& get_state_vision() const { return state; }
    // "game" moves the hand into gr_game, anything else into gr_int; either way to the front.
    void set_level_interface(std::string_view kind);
    void set_position(eng::Point point);
    void show(std::optional<std::string> label, std::function<void()> action = {});
    // Only while a label is set. With an action the label stays; without, it is cleared.
    void hide(std::function<void()> action = {});
    // Places and shows the hand at once when it is hidden, otherwise hides it first.
    void hide_show(std::optional<std::string> label, double x, double y,
                   std::function<void()> action = {});
    void clickbtn();
    void moreclickbtn();
    // The slide along `traject`, repeated until stop_move.
    void start_move(std::string label);
    void stop_move();

    std::shared_ptr<eng::Group> group_hand;
    std::shared_ptr<animInstance> anim_hand;
    std::string animname;            // the hand animation last started
    std::function<void()> voidanim;  // run each time the current animation completes
    std::optional<std::string> state;
    trajectory traject;  // one point per display frame
    std::string move_state;
    std::optional<double> slideStart;  // seconds; set by the follow's first frame

private:
    void appear(std::optional<std::string> label, std::function<void()> action);
    void play(const std::string& name, bool loop);
    void completed();
    void slideBegin();
    void slideFollow(const eng::FrameEvent& e);
    void stopFollow();

    std::weak_ptr<eng::Group> gr_int_, gr_game_;
    EnterFramePtr follow_;
};

}  // namespace ql
