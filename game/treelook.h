#pragma once
// The pieces every drawn tree is made of, the main tree on the current spot, the grown trees of
// the forest and the trees on the world map: a trunk skeleton drawn from the per-type tree sheets
// and the soil pictures, a face skeleton tinted per tree type, and the heights of the stage
// pictures drawn. The tree module fills them (`createAimationTree`) and keeps the per-type sheets
// counted; its users reach it through `TreeLooks`.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"
#include "game/imghelper_anim.h"

namespace ql {

class TreeFace : public eng::Group {
public:
    std::shared_ptr<animInstance> anim;
};

class TreeTrunk : public eng::Group {
public:
    int soil = 1;                        // the soil group of its slot
    AnimParams params_anim;              // the trunk animation's set-up; its owner starts it
    std::shared_ptr<animInstance> anim;  // once started
    std::vector<std::string> l_name_anims;
    std::function<void()> onComplete;  // a trunk animation completed
};

// A tree group: its origin is the tree's foot.
class TreeLook : public eng::Group {
public:
    nlohmann::json params = nlohmann::json::object();  // at least {type, xp}
    std::shared_ptr<TreeFace> face;
    std::shared_ptr<TreeTrunk> trunk;
    // The drawn stage pictures' heights by attachment name ("tr_1" .. "tr_5").
    std::map<std::string, double> heigt_list;
    std::vector<eng::ObjectPtr> objects;

    std::string type() const;  // params.type, "s1" when absent
    int xp() const;            // params.xp, 3 when absent
};

// What drawing a tree needs of the tree module.
struct TreeLooks {
    // Adds the face and trunk groups and the fields above; starts the face animation and prepares,
    // without starting, the trunk animation.
    std::function<void(TreeLook&)> createAimationTree;
    // Counts and releases a user of a tree type's sheets ("s0" and "s1" are never counted).
    std::function<void(const std::string&)> appenTreeSheets;
    std::function<void(const std::string&)> removeTreeSheets;
    // The trunk animation data ("0" .. "5", "0_dance" .. "4_dance").
    std::function<AnimationDataPtr()> tree_growth;
};

}  // namespace ql
