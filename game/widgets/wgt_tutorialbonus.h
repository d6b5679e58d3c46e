#pragma once
// The tutorial's bonus pop-up: a large item icon with "+count" under it, a heading, the item's
// name and one claim button. It grants nothing itself; its opener granted the item and hands
// over what to do once the player claimed it.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/widgets/controlwidget.h"

namespace ql {

class animInstance;

struct TutorialBonusParams {
    std::string item;  // frame name of the icon
    int count = 1;
    std::optional<std::array<int, 3>> color_count;  // 0..255 each; white when absent
    std::string h, d;                               // heading and name, already in the language
    std::function<void()> callback;                 // runs after the close
};

class wgt_tutorialbonus : public widgetModule {
public:
    // From the queue entry's `void` through the registry: the record's fields without a callback.
    void open(const std::string& id, const eng::Json& args) override;
    void show(TutorialBonusParams params);
    // The claim button's release.
    void claim();

    // While open.
    std::shared_ptr<eng::DisplayObject> icon, countText, heading, name, button;
    // The reward box's effect ("boxrandreward") behind the icon, and its animation.
    eng::GroupPtr effect;
    std::shared_ptr<animInstance> anim;

protected:
    void closed() override;

private:
    std::function<void()> callback_;
};

}  // namespace ql
