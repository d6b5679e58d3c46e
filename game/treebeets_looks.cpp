// How trees look: the counted per-type tree sheets, the trunk skeleton drawn from them and the
// soil pictures, the face skeleton tinted per type, the main tree's animation queue and its up
// effect.
#include <algorithm>
#include <array>
#include <map>

#include "engine/core/log.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/treebeets.h"

namespace ql {

namespace {

// One tree type's face colours and positions. An empty `offsets` is a valid entry: `setParamsFace`
// then leaves the face at (0, 0).
struct FaceLook {
    std::array<int, 3> cheek, mouth, face;  // 0..255
    std::vector<eng::Point> offsets;        // by stage 1..5; empty: none
};

// The face tints and the face offsets per stage of every tree type.
const std::map<std::string, FaceLook>& faceParams() {
    using P = std::vector<eng::Point>;
    // These offset lists are shared between types: an s6 tree uses `s4`, so at stage 3 its face
    // sits at (-6, 10). Changing one list moves the face of each type that names it below.
    const P s2 = {{0, 0}, {2, 20}, {4, 30}, {0, -2}, {0, -2}};
    const P s3 = {{-4, -24}, {-4, 8}, {-6, 10}, {-4, -22}, {-4, -22}};
    const P s4 = {{0, 0}, {0, 20}, {-6, 10}, {-2, -10}, {-2, -10}};
    static const std::map<std::string, FaceLook> table = {
        {"s0", {{255, 68, 10}, {255, 68, 10}, {77, 44, 136}, {}}},
        {"s1", {{255, 95, 95}, {255, 178, 132}, {216, 84, 66}, {}}},
        {"s2", {{242, 49, 67}, {255, 43, 104}, {255, 183, 204}, s2}},
        {"s3", {{255, 43, 104}, {255, 214, 50}, {255, 130, 166}, s3}},
        {"s4", {{251, 112, 80}, {249, 248, 239}, {250, 187, 98}, s4}},
        {"s5", {{240, 90, 60}, {255, 220, 120}, {170, 120, 70}, s2}},
        {"s6", {{255, 120, 150}, {255, 60, 90}, {140, 200, 90}, s4}},
        {"s7", {{250, 80, 80}, {255, 200, 160}, {120, 170, 220}, s2}},
        {"s8", {{255, 110, 70}, {255, 240, 200}, {230, 150, 60}, s3}},
        {"s9", {{230, 70, 110}, {255, 180, 200}, {180, 110, 200}, s2}},
        {"s10", {{255, 100, 100}, {255, 230, 150}, {100, 180, 140}, s4}},
        {"s11", {{240, 60, 80}, {255, 150, 170}, {250, 210, 120}, s2}},
        {"s12", {{255, 130, 90}, {250, 250, 230}, {200, 90, 80}, s3}},
        {"s13", {{235, 85, 120}, {255, 200, 90}, {150, 150, 230}, s2}},
        {"s14", {{255, 90, 70}, {255, 170, 120}, {110, 200, 200}, s4}},
        {"s15", {{245, 75, 95}, {255, 210, 220}, {240, 170, 190}, s2}},
        {"s16", {{255, 115, 60}, {255, 235, 170}, {160, 190, 80}, s3}},
        {"s17", {{250, 95, 140}, {255, 120, 150}, {210, 140, 240}, s2}},
        {"s18", {{255, 105, 85}, {255, 245, 220}, {240, 200, 70}, s4}},
        {"s19", {{230, 60, 70}, {255, 190, 140}, {130, 110, 90}, s2}},
        {"s20", {{255, 140, 110}, {255, 225, 200}, {90, 160, 230}, s3}},
        {"s21", {{240, 70, 130}, {255, 160, 200}, {250, 140, 110}, s2}},
        {"s22", {{255, 85, 50}, {255, 215, 110}, {120, 210, 120}, s4}},
        {"s23", {{250, 100, 120}, {250, 250, 250}, {190, 120, 160}, s2}},
    };
    return table;
}

// Turns 0..255 channels into the 0..1 fill colour: {77, 44, 136} becomes about (0.30, 0.17, 0.53).
// Dividing by 255.0 matters, since integer division would leave only 0 or 1.
void tint(eng::DisplayObject& o, const std::array<int, 3>& c) {
    o.setFillColor(static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0),
                   static_cast<float>(c[2] / 255.0));
}

// Trunk parts hang this far below their attachment point.
double windCorrection(const std::string& part) {
    // The value becomes the `y` of a bottom-anchored picture, so the lower edge of `tr_3` ends up
    // 139 below its holder's origin. A part not named here keeps its lower edge on the origin.
    if (part == "tr_2") return 101;
    if (part == "tr_3") return 139;
    if (part == "tr_4") return 183;
    if (part == "tr_5") return 242;
    return 0;
}

// Scale of the up effect by stage. Stages 2 to 4 have their own sizes; the default covers the
// rest, including stage 0, where nothing has grown yet.
double scaleData(int stage) {
    switch (stage) {
        case 2:
            return 1.3;
        case 3:
            return 1.5;
        case 4:
            return 1.7;
        default:
            return 1;
    }
}

// The tree's type; one that is none of the catalogue's (grown-tree records come from the unsigned
// settings file) becomes the plain tree, logged once per tree.
std::string safeType(TreeLook& tree) {
    std::string type = tree.type();
    if (treebeets::knownType(type)) return type;
    // The replacement is written back into the record, so what is drawn and what is later read
    // from `params` agree on the type.
    tree.params["type"] = treebeets::checkedType(tree.params.value("type", nlohmann::json()));
    return tree.params["type"].get<std::string>();
}

}  // namespace

void treebeets::loadBaseSheets() {
    if (!listsheets) listsheets = std::make_shared<sheetList>();
    // The list is emptied in place, not replaced, because trunk callbacks hold the same shared
    // list and look their pictures up in it.
    listsheets->clear();
    auto* ih = reach(R().ih);
    if (!ih) return;
    auto base = ih->collectSheets("res.tree", {"s1", "s0"});
    // Kinds are given by position: the first entry becomes s1 and what follows s0. This depends on
    // the entries coming back in the order asked for, so keep the two lines in step.
    for (std::size_t i = 0; i < base.size(); ++i) base[i].kind = i == 0 ? "s1" : "s0";
    listsheets->insert(listsheets->end(), base.begin(), base.end());
}

void treebeets::appenTreeSheets(const std::string& type) {
    // The two base types are not counted, and an unknown type never reaches the sheet loader.
    if (type == "s1" || type == "s0" || !knownType(type)) return;
    if (!listsheets) listsheets = std::make_shared<sheetList>();
    for (auto& e : *listsheets)
        if (e.kind == type) {
            // Further users of a loaded type only raise its count. Two s5 trees give 1, then 2;
            // the first removal brings it back to 1 and the second erases the entry. Each append
            // therefore needs exactly one matching remove.
            ++e.count;
            return;
        }
    auto* ih = reach(R().ih);
    // Without the image helper nothing is counted, so a later remove for this type finds no entry
    // and does nothing.
    if (!ih) return;
    auto more = ih->collectSheets("res.tree", {type});
    for (auto& e : more) {
        e.kind = type;
        e.count = 1;
        listsheets->push_back(std::move(e));
    }
}

void treebeets::removeTreeSheets(const std::string& type) {
    if (type == "s1" || !listsheets) return;
    for (auto it = listsheets->begin(); it != listsheets->end(); ++it) {
        if (it->kind != type || type == "s0") continue;
        // Erasing invalidates the iterator, so the loop must be left right after it, as the return
        // does.
        if (--it->count <= 0) listsheets->erase(it);
        return;
    }
}

int treebeets::sheetCount(const std::string& type) const {
    if (!listsheets) return 0;
    for (const auto& e : *listsheets)
        if (e.kind == type) return e.count;
    return 0;
}

bool treebeets::sheetLoaded(const std::string& type) const {
    if (!listsheets) return false;
    // Tests for presence, not for a count: the base sheets are in the list although
    // `loadBaseSheets` gives them no users.
    return std::any_of(listsheets->begin(), listsheets->end(),
                       [&](const SheetEntry& e) { return e.kind == type; });
}

TreeLooks treebeets::looks() {
    TreeLooks l;
    // The callbacks hold the module weakly, so a forest or map that keeps them does not keep the
    // module alive. Once it is gone they do nothing, and `tree_growth` gives null. The module must
    // already be owned by a shared_ptr here, or the weak pointer is empty from the start.
    std::weak_ptr<treebeets> self = weak_from_this();
    l.createAimationTree = [self](TreeLook& t) {
        if (auto me = self.lock()) me->createAimationTree(t);
    };
    l.appenTreeSheets = [self](const std::string& type) {
        if (auto me = self.lock()) me->appenTreeSheets(type);
    };
    l.removeTreeSheets = [self](const std::string& type) {
        if (auto me = self.lock()) me->removeTreeSheets(type);
    };
    // A getter, not a copy, so the caller gets the skeleton data the module holds at the time of
    // the call.
    l.tree_growth = [self]() -> AnimationDataPtr {
        auto me = self.lock();
        return me ? me->tree_growth : nullptr;
    };
    return l;
}

void treebeets::setParamsFace(TreeLook& tree) {
    if (!tree.face) return;
    // Reset first, so that a reused tree does not keep the offset of its former type or stage when
    // the lookup below returns early.
    tree.face->x = 0;
    tree.face->y = 0;
    const int stage = tree.xp();
    const auto& table = faceParams();
    auto it = table.find(tree.type());
    if (stage < 1 || it == table.end() || it->second.offsets.size() < std::size_t(stage)) return;
    // Stages count from 1 and the list from 0: an s2 tree at stage 3 takes entry 2, which is (4,
    // 30).
    const eng::Point o = it->second.offsets[std::size_t(stage - 1)];
    tree.face->x = o.x;
    tree.face->y = o.y;
}

// Builds the face and trunk anew for the tree. The face starts idling at once; the trunk only gets
// its parameters, and the main tree's is started by `nextAnimation`. The picture callbacks keep a
// raw pointer to the tree, so they must not run after it is destroyed.
void treebeets::createAimationTree(TreeLook& tree) {
    auto* ih = R().ih.get();
    const std::shared_ptr<const sheetList> scene =
        p_.sheets ? p_.sheets : std::shared_ptr<const sheetList>(R().loadsheets);
    if (!listsheets) loadBaseSheets();
    std::shared_ptr<const sheetList> trees = listsheets;
    // Called for its side effect: the record's type is corrected before any picture is chosen by
    // it.
    safeType(tree);

    // The face: tinted per type, idling with a random count between its long idles.
    tree.face = eng::make<TreeFace>(nullptr);
    tree.face->anchorChildren = true;
    tree.face->anchorX = tree.face->anchorY = 0.5;
    TreeLook* owner = &tree;
    // If one of these is absent the face stays an empty group, which the trunk can still place in
    // its slot.
    if (ih && tree_face && scene) {
        AnimParams fp;
        fp.group = tree.face.get();
        fp.sheet_list = scene;
        fp.animation = "01_idle";
        fp.skin = "default";
        fp.offscreen = true;
        fp.create_image_callback = [ih, scene, owner](const eng::skel::RegionAttachment& att,
                                                      const eng::skel::Slot&) -> eng::ObjectPtr {
            auto img = ih->findInSheets(att.name(), *scene);
            if (!img) return nullptr;
            const auto& table = faceParams();
            auto it = table.find(safeType(*owner));
            if (it != table.end()) {
                const std::string& n = att.name();
                if (n == "tr_face")
                    tint(*img, it->second.face);
                else if (n == "tr_sheka")
                    tint(*img, it->second.cheek);
                else if (n.find("tr_mo") != std::string::npos)
                    tint(*img, it->second.mouth);
            }
            return img;
        };
        // A start value of n gives n + 1 random idles before the forced one: from 1, two
        // completions count down to 0 and -1, and the third plays `02_idle` and draws a new count
        // from 4 to 10. The counter is shared so that copies of the callback count together.
        auto counter = std::make_shared<int>(std::uniform_int_distribution<int>(1, 8)(rng()));
        std::weak_ptr<TreeFace> wf = tree.face;
        fp.onComplete = [wf, counter](int, int) {
            auto f = wf.lock();
            if (!f || !f->anim || !f->anim->state) return;
            std::string next;
            if (*counter < 0) {
                *counter = std::uniform_int_distribution<int>(4, 10)(rng());
                next = "02_idle";
            } else {
                --*counter;
                next = std::uniform_int_distribution<int>(0, 1)(rng()) ? "02_idle" : "03_idle";
            }
            // Each idle is started without looping, and its completion picks the next one.
            f->anim->state->setAnimationByName(0, next, false);
        };
        tree.face->anim = ih->setAnimationFromData(tree_face, fp);
    }

    // The trunk: prepared here, started by its owner.
    tree.trunk = eng::make<TreeTrunk>(&tree);
    TreeTrunk* trunk = tree.trunk.get();
    trunk->l_name_anims = {"0",       "1",       "2",       "3",       "4",      "5",
                           "0_dance", "1_dance", "2_dance", "3_dance", "4_dance"};
    // A no-op until the trunk's owner sets its own handler.
    trunk->onComplete = [] {};
    AnimParams& p = trunk->params_anim;
    p.group = trunk;
    p.sheet_list = trees;
    p.skin = "default";
    p.offscreen = true;
    // Type and soil are read when a picture is made, not now, so the owner can still set `soil`
    // before starting the trunk. `trunk` is a raw pointer because the callback is stored in the
    // trunk's own parameters; a shared one would keep the trunk alive through itself.
    p.create_image_callback = [ih, trees, scene, trunk, owner](
                                  const eng::skel::RegionAttachment& att,
                                  const eng::skel::Slot&) -> eng::ObjectPtr {
        if (!ih) return nullptr;
        const std::string& n = att.name();
        const std::string type = safeType(*owner);
        if (n == "face") {
            auto holder = eng::newGroup();
            holder->fields["no_reset"] = true;
            // Both branches set the visibility, as the same face may have been hidden or shown
            // before. An s0 tree has its face hidden.
            if (type != "s0" && owner->face) {
                holder->insert(owner->face);
                owner->face->isVisible = true;
            } else if (owner->face) {
                owner->face->isVisible = false;
            }
            return holder;
        }
        if (n == "bg_grass" || n == "grass" || n == "bg_dirt" || n == "dirt") {
            auto img =
                scene ? ih->findInSheets(n + "_" + std::to_string(trunk->soil), *scene) : nullptr;
            if (!img) return eng::newGroup();
            auto holder = eng::newGroup();
            holder->insert(img);
            img->anchorX = 0.5;
            img->anchorY = 1;
            if (n == "grass") img->y = 33;
            if (n == "dirt") img->y = 13;
            // The background pieces are centred on the slot, overriding the bottom anchor set
            // above.
            if (n == "bg_grass" || n == "bg_dirt") {
                img->anchorY = 0.5;
                img->y = 0;
            }
            return holder;
        }
        if (n == "tr_1") {
            // This part carries no type suffix: s0 has its own picture and the other types share
            // one. Its height is stored under `tr_1` in both cases.
            auto img = ih->findInSheets(type == "s0" ? "tr_0" : "tr_1", *trees);
            if (!img) return eng::newGroup();
            owner->heigt_list[n] = img->height();
            return img;
        }
        // Here the type is part of the name: `tr_3` of an s5 tree is `tr_3_s5`. That type's sheet
        // has to be in the list by the time the trunk is started, or the part comes out empty and
        // its height is not recorded.
        auto img = ih->findInSheets(n + "_" + type, *trees);
        if (!img) return eng::newGroup();
        auto holder = eng::newGroup();
        holder->insert(img);
        img->anchorX = 0.5;
        img->anchorY = 1;
        img->y = windCorrection(n);
        owner->heigt_list[n] = img->height();
        return holder;
    };
    // Weak pointers again, since these callbacks are stored inside the trunk that the tree owns.
    std::weak_ptr<TreeTrunk> wt = tree.trunk;
    std::weak_ptr<eng::DisplayObject> wtree = tree.weak_from_this();
    p.onEvent = [wtree](int, const eng::skel::Event& ev) {
        if (ev.data && ev.name() == "start")
            if (auto t = wtree.lock()) t->isVisible = true;
    };
    p.onComplete = [wt](int, int) {
        // The handler is looked up at each completion, so one set after this method has run is
        // still called.
        if (auto t = wt.lock())
            if (t->onComplete) t->onComplete();
    };
}

void treebeets::draw_tree(TreeObject& tree) {
    const int stage = tree.xp();
    if (stage == 0) tree.isVisible = false;
    if (tree.fxtree) tree.fxtree->xScale = tree.fxtree->yScale = scaleData(stage);
    // Replaces the whole queue, so waiting dances are dropped in favour of the new stage. An
    // animation already playing is not cut off; the entry waits for the next `nextAnimation`.
    tree.list_animations = {{"grow", std::to_string(stage)}};
    if (!tree.stateAnim) nextAnimation(tree);
}

void treebeets::dance(TreeObject& tree) {
    // At most three entries wait; further dances are ignored, so repeated calls cannot pile up.
    // The name is fixed now, from the present stage: at stage 2 it is `2_dance`.
    if (tree.list_animations.size() < 3)
        tree.list_animations.push_back({"dance", std::to_string(tree.xp()) + "_dance"});
    if (!tree.stateAnim) nextAnimation(tree);
}

// Takes the front entry of the queue and plays it on the trunk. `stateAnim` stays set while one
// plays, which makes `draw_tree` and `dance` only queue.
void treebeets::nextAnimation(TreeObject& tree) {
    if (tree.list_animations.empty() || !tree.trunk) {
        tree.stateAnim = false;
        return;
    }
    const TreeObject::QueueEntry entry = tree.list_animations.front();
    const auto& names = tree.trunk->l_name_anims;
    // A name outside the trunk's list is dropped instead of being played, as with `5_dance`: the
    // dances end at stage 4. Clearing the flag lets a later call start again.
    if (std::find(names.begin(), names.end(), entry.name) == names.end()) {
        tree.list_animations.erase(tree.list_animations.begin());
        tree.stateAnim = false;
        return;
    }
    TreeTrunk& trunk = *tree.trunk;
    if (trunk.anim && trunk.anim->state) {
        // Growth moves the face to the new stage's offset and plays the up effect just as the
        // trunk changes. A dance keeps the stage, so it needs neither.
        if (entry.type != "dance") {
            setParamsFace(tree);
            showUpEffect(tree);
        }
        trunk.anim->state->setAnimationByName(0, entry.name, false);
    } else if (R().ih && tree_growth) {
        // First start: the trunk's skeleton is created with the parameters prepared by
        // `createAimationTree`. No up effect is played here, so a tree that is merely loaded does
        // not look as if it had just grown.
        trunk.params_anim.animation = entry.name;
        trunk.params_anim.loop = false;
        setParamsFace(tree);
        trunk.anim = R().ih->setAnimationFromData(tree_growth, trunk.params_anim);
        tree.isVisible = true;
    }
    tree.stateAnim = true;
    tree.list_animations.erase(tree.list_animations.begin());
}

void treebeets::showUpEffect(TreeObject& tree) {
    if (!R().ih || !tree_up) return;
    const std::shared_ptr<const sheetList> scene =
        p_.sheets ? p_.sheets : std::shared_ptr<const sheetList>(R().loadsheets);
    // The layer is made on first use and kept. `draw_tree` can only rescale an existing one, so a
    // new layer takes its scale from the stage here: 1.5 at stage 3.
    if (!tree.fxtree) {
        tree.fxtree = eng::newGroup();
        tree.fxtree->anchorChildren = true;
        tree.fxtree->anchorX = tree.fxtree->anchorY = 0.5;
        tree.fxtree->xScale = tree.fxtree->yScale = scaleData(tree.xp());
        tree.insert(tree.fxtree);
    }
    // Later stages replay the existing skeleton from its beginning, so effects do not add up in
    // the layer.
    if (tree.upAnim && tree.upAnim->state) {
        tree.upAnim->state->setAnimationByName(0, "animation", false);
    } else if (scene) {
        AnimParams p;
        p.group = tree.fxtree.get();
        p.sheet_list = scene;
        p.animation = "animation";
        p.offscreen = true;
        tree.upAnim = R().ih->setAnimationFromData(tree_up, p);
    }
    playSound("upTree");
}

}  // namespace ql
