#pragma once
// The tutorial's presentation: the old man with the hint board, the help button that shows the
// last text again, texts with small icons in them, and the pointing hand's taps and drag paths.
// It decides when a text shows, for how long and how board, old man and help button hand over to
// each other; what the player must do next is the step machine's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/timers.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"

namespace ql {

class buddy;
struct EggObject;
class helpButton;
class hintBoard;
class oldMan;

// One record for every hint operation; each reads the fields its row names. Objects are held
// weakly, so a hint run again after its buddy or egg has gone simply leaves the hand out.
struct TutorialHintParams {
    int step = 1;
    std::optional<double> x, y;  // a point of the operation's layer
    std::weak_ptr<::ql::EggObject> egg;
    std::weak_ptr<::ql::buddy> buddy;
    std::weak_ptr<eng::DisplayObject> tree;     // the growing tree's object
    std::weak_ptr<eng::DisplayObject> blocker;  // the mini blocker's display object
};

struct TutorialTextParams {
    std::string id;                               // "tutorial_" + key
    std::optional<std::string> txt;               // a plain text, centred in lines
    std::shared_ptr<eng::DisplayObject> content;  // or a group from create_text_with_icon
    double time_show = 0;                         // ms the board stays up once shown
    std::function<void()> callback_end;  // run each time the board hides by time-out or touch
};

struct TextIconParams {
    std::string text;
    std::string icon;  // an image of the tutorial icon list
    std::string code;  // the marker the icon replaces
};

class interface;
class helphand;

class tutorial : public std::enable_shared_from_this<tutorial> {
public:
    struct InitParams {
        // The HUD and the hand; empty: the registry's.
        std::shared_ptr<::ql::interface> hud;
        std::shared_ptr<::ql::helphand> hand;
        // The tutorial icon list; empty: "res.tutorial.tutorial" is collected.
        std::shared_ptr<const sheetList> tSheets;
    };
    // Loads the icons, takes the three HUD elements, and ties the help button to `showAdvise`
    // and a touch on the board to `hideAdvise`. The module must be owned by a shared_ptr.
    void init(const InitParams& params = {});

    // ---- the board
    void generaeteGroupText(const TutorialTextParams& params);
    void showAdvise();
    void hideAdvise();
    void endAdvise();
    void clearTimer();

    // A group of the text's lines with `icon` in place of `code`; the board centres it.
    std::shared_ptr<eng::Group> create_text_with_icon(const TextIconParams& params) const;
    // The drag from a bottom strip item at `x` to the meadow.
    trajectory createTrajectoryDropShop(double x) const;

    // ---- the hint operations; each records itself as the last hint first
    using HintOperation = void (tutorial::*)(const TutorialHintParams&);
    void candy_for_tree(const TutorialHintParams& params = {});
    void break_egg(const TutorialHintParams& params);
    void shop_purjase_food(const TutorialHintParams& params);
    void throwFoodOnTheField(const TutorialHintParams& params);
    void buddyGrowTree(const TutorialHintParams& params);
    void throwEggsOnTheField(const TutorialHintParams& params);
    void mini_blocker(const TutorialHintParams& params);
    void after_open_new_buddy(const TutorialHintParams& params);
    void blocker(const TutorialHintParams& params);

    // Text `key` of the tutorial table for its show time, with its icon at its marker where it
    // has one (such a text is built only when the board is to show it).
    // `ms` replaces the table's show time when given.
    void showText(const std::string& key, std::function<void()> end = {},
                  std::optional<double> ms = std::nullopt);
    // False when the board took that text last, in the current language.
    bool isNewText(const std::string& key) const;

    // The hint operation of that name ("break_egg", ...); null for a name it does not know.
    static HintOperation operationNamed(std::string_view name);
    // Runs the hint of that name; false (logged) for a name it does not know.
    bool runHint(std::string_view name, const TutorialHintParams& params);

    // Runs the last hint again with its last parameters (a language change rebuilds its text);
    // false when no hint ran yet.
    bool runLastHint();

    // ---- read by the step machine
    std::shared_ptr<helpButton> btnmark;
    HintOperation lastvoid = nullptr;
    TutorialHintParams lastparams;

    // ---- board state
    std::shared_ptr<hintBoard> boardtext;
    std::shared_ptr<oldMan> oldman;
    std::optional<std::string> idtext;
    std::string lang;
    double time_show = 0;
    std::function<void()> callback_end;
    eng::TimerPtr timer_show, timer_hide;
    std::shared_ptr<const sheetList> tSheets;

private:
    void remember(HintOperation op, const TutorialHintParams& params);
    std::shared_ptr<::ql::helphand> hand() const;
    void layer(std::string_view kind);
    void tapAt(eng::Point at, bool twice = false);
    void showAt(eng::Point at);  // placed there, with the double tap
    void follow(trajectory path);
    void stopHand();

    std::weak_ptr<::ql::interface> hud_;
    std::weak_ptr<::ql::helphand> hand_;
};

}  // namespace ql
