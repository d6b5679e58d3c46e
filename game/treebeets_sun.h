#pragma once
// The sun tree "s0" of the big blocker, the part of the tree module that treats it apart: it
// stands on the spot in front of a standing blocker, takes no seed, grows only once its price in
// candies is paid (the pay bubble), shows stage effects that grow with it (particles and a sun
// gift), and the end of its growth ends the blocker's fog phase instead of finishing the tree.
// The general growth lives in the tree module, which this part reaches through the registry: its
// growth start, its scene layers and the gift box in its depth-sorted list.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/imghelper_anim.h"
#include "game/treelook.h"

namespace ql {

class buttonGround;

// The sun gift over the sun tree: a skeleton in its own group, "sun_idle" in a loop.
class SunGift : public eng::Group {
public:
    std::shared_ptr<animInstance> anim;
    bool isFull = false;
    bool finalPlayed = false;
    void scale(double s);
    // Marks it full: the backdrop "bg_pok_quest" shows from now on.
    void full();
    // "sun_blast" once.
    void final();
};

// One object of a stage: a particle part or the sun gift.
struct SunStageObject {
    std::string name;  // "tree", "tree_5" or "sun_gift"
    double scale = 1;
    bool full = false;
};

class treebeets_sun : public std::enable_shared_from_this<treebeets_sun> {
public:
    // The price by zone ceil(tree_count / 9): "20000" .. "3500000", "100000000" beyond zone 6.
    static std::string getPricePayTree(int treeCount);
    // Stage effects by tree type, then stage 0..4.
    static const std::map<std::string, std::array<std::vector<SunStageObject>, 5>>& specialObject();

    // Brings the tree's effect objects in line with its type and stage.
    void setOnEffect(TreeLook& tree);
    // Removes every effect object of the tree.
    void setOffEffect(TreeLook& tree);
    // The pay bubble over the tree.
    void drawPayBubble(TreeLook& tree);
    // The end of the sun tree's growth: the blocker goes to phase 2 and lifts its fog.
    void endOfGrowth(TreeLook& tree);

    // The bubble while shown, and the price fixed when it was drawn.
    std::shared_ptr<eng::Group> bubble;
    std::shared_ptr<buttonGround> bubbleButton;
    std::string price;

private:
    eng::ObjectPtr makeObject(TreeLook& tree, const SunStageObject& o);
    void refreshBubble();
    void removeBubble();

    eng::TimerPtr refresh_;
    std::shared_ptr<eng::Image> icon_;
    double lastPress_ = -1e9;
};

}  // namespace ql
