/*
 * Fills two hook tables for the forest code: one creates and removes buddies, the other supplies
 * the growth data and gives a tree its face and trunk. Each function loads its sheets once and
 * shares them with its lambdas through shared pointers. The lambdas hold the image helper, and for
 * buddies the catalogue, by reference, so both must outlive the returned tables. Trunk pictures
 * are chosen later, when the image callback runs, from the soil and type the tree has at that
 * moment.
 */
#pragma once
// Stand-ins that draw a forest tree and the buddy beside it from the generated rigs and sheets,
// for pictures of the forest before the tree looks and the buddy manager exist: the trunk plays
// "res/animations/tree_growth.json" with the soil and stage pictures of its type, the face plays
// "res/animations/tree_face.json" on the trunk's face bone, and the buddy idles with the rig of
// its colour at look stage 3.

#include <memory>
#include <string>

#include "game/constdata.h"
#include "game/fonecontrol_forest.h"
#include "game/imghelper.h"
#include "game/ql.h"

namespace testsupport {

class DrawnBuddy : public ql::TreeBuddy {
public:
    DrawnBuddy(std::string type, std::string color, int level)
        : type_(std::move(type)), color_(std::move(color)), level_(level), group_(eng::newGroup()) {
        group_->name = "buddy " + color_;
    }
    std::shared_ptr<eng::Group> group() const override { return group_; }
    std::string pipType() const override { return type_; }
    std::string color() const override { return color_; }
    int level() const override { return level_; }
    void setPosition(double x, double y) override {
        group_->setPosition(x, y);
        // Must follow y on each move; moving the group directly would leave sortY stale.
        group_->fields["sortY"] = y;
    }
    // Null until createTreeBuddy sets it; removeTreeBuddy reaches the frame entry through it.
    std::shared_ptr<ql::animInstance> anim;

private:
    std::string type_, color_;
    int level_;
    std::shared_ptr<eng::Group> group_;
};

inline ql::ForestBuddies drawnBuddies(ql::ImgHelper& ih, ql::constdata& cd) {
    auto birds = std::make_shared<ql::sheetList>(
        ih.collectSheets("res.bird", {"bird_common", "birds", "bird_1", "bird_2", "bird_3"}));
    ql::ForestBuddies b;
    b.createTreeBuddy = [&ih, &cd, birds](const nlohmann::json& rec) -> ql::TreeBuddyPtr {
        const std::string type = rec.value("type", "");
        const ql::PokType* t = cd.findPokType(type);
        // An unknown or missing type yields null instead of a buddy, so callers have to check the
        // result.
        if (!t) return nullptr;
        auto buddy = std::make_shared<DrawnBuddy>(type, t->color, rec.value("level", 10));
        ql::AnimParams p;
        p.group = buddy->group().get();
        p.sheet_list = birds;
        p.animation = "idle_1";
        p.loop = true;
        p.skin = "default";
        p.offscreen = true;
        // Gives the glasses and hat slots an empty group, so those parts draw nothing; for other
        // slots null means no replacement from here.
        p.create_image_callback = [](const eng::skel::RegionAttachment&,
                                     const eng::skel::Slot& slot) -> eng::ObjectPtr {
            const std::string& s = slot.data().name;
            return s == "glasses" || s == "hat_1" || s == "hat_2" ? eng::newGroup() : nullptr;
        };
        buddy->anim = ih.setAnimationFromData(
            ih.getAnimationData("res/animations/persons/" + t->path + "/3.json"), p);
        return buddy;
    };
    // Takes the animation off the frame loop before the group leaves the display. The entry is
    // held weakly, so one that is already gone is skipped. The buddy passed in must not be null.
    b.removeTreeBuddy = [](const ql::TreeBuddyPtr& buddy) {
        auto drawn = std::dynamic_pointer_cast<DrawnBuddy>(buddy);
        if (drawn && drawn->anim)
            if (auto entry = drawn->anim->update_animations.lock()) ql::enterframe_remove(entry);
        buddy->group()->removeSelf();
    };
    return b;
}

inline ql::TreeLooks drawnTreeLooks(ql::ImgHelper& ih,
                                    const std::shared_ptr<const ql::sheetList>& sceneSheets) {
    auto trees = std::make_shared<ql::sheetList>(ih.collectSheets("res.tree", {"s1", "s0"}));
    // Extends a fresh list, so the caller's scene sheets stay unchanged.
    trees->insert(trees->end(), sceneSheets->begin(), sceneSheets->end());
    auto growth = ih.getAnimationData("res/animations/tree_growth.json");
    auto faceData = ih.getAnimationData("res/animations/tree_face.json");
    ql::TreeLooks looks;
    looks.tree_growth = [growth] { return growth; };
    looks.createAimationTree = [&ih, trees, faceData](ql::TreeLook& tree) {
        // Created without a parent, because the trunk's image callback places it later.
        tree.face = eng::make<ql::TreeFace>(nullptr);
        ql::AnimParams fp;
        fp.group = tree.face.get();
        fp.sheet_list = trees;
        fp.animation = "01_idle";
        fp.loop = true;
        fp.offscreen = true;
        tree.face->anim = ih.setAnimationFromData(faceData, fp);
        tree.trunk = eng::make<ql::TreeTrunk>(&tree);
        // Raw pointers on purpose: the callback is stored inside the trunk, so a shared pointer to
        // it would form a cycle. The tree must therefore stay alive as long as the callback can
        // run.
        ql::TreeTrunk* trunk = tree.trunk.get();
        ql::TreeLook* owner = &tree;
        ql::AnimParams& p = trunk->params_anim;
        p.group = trunk;
        p.sheet_list = trees;
        p.skin = "default";
        p.offscreen = true;
        p.create_image_callback = [&ih, trees, trunk, owner](
                                      const eng::skel::RegionAttachment& att,
                                      const eng::skel::Slot&) -> eng::ObjectPtr {
            const std::string& n = att.name();
            if (n == "face") {
                auto holder = eng::newGroup();
                holder->fields["no_reset"] = true;
                holder->insert(owner->face);
                return holder;
            }
            std::string frame = n;
            // With soil 2, "grass" becomes "grass_2"; "tr_1" keeps its plain name, and any other
            // name gets the tree type as its suffix.
            if (n == "bg_grass" || n == "grass" || n == "bg_dirt" || n == "dirt")
                frame = n + "_" + std::to_string(trunk->soil);
            else if (n != "tr_1")
                frame = n + "_" + owner->type();
            auto img = ih.findInSheets(frame, *trees);
            // Heights are stored under the attachment name without the type suffix, and only when
            // a picture was found.
            if (img && n.rfind("tr_", 0) == 0) owner->heigt_list[n] = img->height();
            return img;
        };
    };
    return looks;
}

}  // namespace testsupport
