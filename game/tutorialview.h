#pragma once
// What the tutorial's step machine asks of its presentation: the hint board's texts, the named
// hints (each places the pointing hand its own way), the help button and the bare hand. The
// presentation decides how a text shows; the step machine decides which one and when.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace eng {
class DisplayObject;
}

namespace ql {

class buddy;
struct EggObject;

// The parameters of one hint; each hint reads the fields it needs. Objects are held weakly so a
// hint run again after its buddy, egg or tree has gone simply leaves the hand out.
struct TutorialHint {
    int step = 1;
    std::optional<double> x, y;
    std::weak_ptr<EggObject> egg;
    std::weak_ptr<::ql::buddy> buddy;
    std::weak_ptr<eng::DisplayObject> tree;     // the growing tree's display
    std::weak_ptr<eng::DisplayObject> blocker;  // the mini blocker's display
};

class tutorialView {
public:
    virtual ~tutorialView() = default;

    // The hint operation of that name ("candy_for_tree", "break_egg", "shop_purjase_food",
    // "throwFoodOnTheField", "buddyGrowTree", "throwEggsOnTheField", "mini_blocker",
    // "after_open_new_buddy", "blocker"); it becomes the last hint.
    virtual void hint(const std::string& name, const TutorialHint& params) = 0;
    // Entry `key` of the tutorial text table on the board for `ms`; `end` runs when it hides.
    virtual void text(const std::string& key, double ms, std::function<void()> end = {}) = 0;
    // False while the board holds that text already, in the current language.
    virtual bool isNewText(const std::string& key) const = 0;
    virtual void endAdvise() = 0;
    // Runs the last hint again with its last parameters; false when no hint ran yet.
    virtual bool reWrite() = 0;
    // The help button: hidden at the end, then faded out for good once the last text is gone.
    virtual void hideHelpButton() = 0;
    virtual void dropHelpButton() = 0;

    // The pointing hand, always with the state "tutorial". `layer` is "game" (scrolls with the
    // field) or "interface" (the screen).
    virtual void handTap(std::string_view layer, double x, double y, bool twice = false) = 0;
    virtual void handHide() = 0;
    virtual void handStop() = 0;  // stops a drag path, which hides the hand
};

}  // namespace ql
