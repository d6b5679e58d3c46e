// The binding: one object per attachment ever shown, relative transforms, the colour rules,
// groups, meshes and the failure marker.

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/core/log.h"
#include "game/imghelper_anim.h"
#include "support/skel_fixture.h"

namespace {

using namespace eng::skel;

// The back and front slots start with a picture attached, deco and mesh start empty. The arm sits
// at (10, 20) with y pointing up, so the tests expect its objects at negative y on screen. The x
// attachment adds an offset of 5 along the arm, which tells turning and scaling of the bone apart
// from plain movement.
const char* kRig = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "y": 20}],
  "slots": [
    {"name": "back", "bone": "root", "attachment": "a"},
    {"name": "front", "bone": "arm", "attachment": "x", "blend": "additive"},
    {"name": "deco", "bone": "arm"},
    {"name": "mesh", "bone": "arm"}
  ],
  "skins": {"default": {
    "back": {"a": {"width": 10, "height": 10}, "b": {"width": 10, "height": 10}, "bad": {}},
    "front": {"x": {"x": 5, "width": 8, "height": 8}, "turned": {"rotation": 90}},
    "deco": {"g": {}},
    "mesh": {
      "m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 10, 0, 10, 10]},
      "m2": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 5, 0, 5, 5]}
    }
  }}
})";

// A skeleton whose makers count their calls and draw rectangles.
class Binding : public skt::Skel {
protected:
    // RegionTransformFollowsTheBone also calls this by hand to get a new skeleton in mid-test.
    // That replaces data and sk but leaves the counts in made running.
    void SetUp() override {
        data = skt::readSkeleton(kRig);
        ASSERT_TRUE(data);
        sk = ql::skelview::newSkeleton(data);
        sk->createImage = [this](const RegionAttachment& att, const Slot&) -> eng::ObjectPtr {
            // Counted before the null return below, so a failed attempt counts as well and a retry
            // would show up in made.
            ++made[att.name()];
            if (att.name() == "bad") return nullptr;
            if (att.name() == "g") {
                // Two leaves at different depths, under groups with distinct alphas of 0.9 and
                // 0.8, let the tint test tell a group's own alpha from the one the slot sets.
                auto g = eng::newGroup();
                g->alpha = 0.9;
                eng::make<eng::Rect>(g.get(), 4, 4);
                auto nested = eng::newGroup(g.get());
                nested->alpha = 0.8;
                eng::make<eng::Rect>(nested.get(), 2, 2);
                return g;
            }
            auto r = std::make_shared<eng::Rect>(10, 10);
            // Only x comes with a tint of its own; it is what a white slot must leave alone.
            if (att.name() == "x") r->setFillColor(0.2f, 0.4f, 0.6f);
            return r;
        };
        sk->createMesh = [this](const MeshAttachment& att, const ql::MeshParams& p) {
            ++made[att.name()];
            auto m = std::make_shared<eng::Mesh>();
            // The vertices and uvs are copied out of the parameters, so the mesh owns its arrays.
            // The triangles go through assign because it converts element by element to the mesh's
            // index type.
            m->vertices = *p.vertices;
            m->uvs = *p.uvs;
            m->indices.assign(p.triangles->begin(), p.triangles->end());
            return m;
        };
    }
    // An empty attachment name clears the slot. The call only changes the slot; the tests then run
    // updateWorldTransform to bring the display objects in line.
    void show(const char* slot, const char* attachment) {
        ASSERT_TRUE(sk->setAttachment(slot, attachment));
    }
    // Records are found by the slot's index in the rig, not by its place in the draw order, so
    // reordering drawOrder does not disturb the lookup. The slot name must exist.
    ql::SlotImages& rec(const char* slot) {
        return sk->images[static_cast<size_t>(sk->findSlotIndex(slot))];
    }
    // Valid only once an update has made an object for this attachment. Where that is not certain,
    // the tests ask rec(slot).find first. Meshes are reached through rec(slot).mesh instead.
    eng::DisplayObject& objectOf(const char* slot, const char* attachment) {
        const Attachment* a = sk->getAttachment(slot, attachment);
        ql::SlotImage* e = rec(slot).find(a);
        EXPECT_TRUE(e);
        return *e->object;
    }

    std::shared_ptr<const SkeletonData> data;
    std::shared_ptr<ql::BoundSkeleton> sk;
    // Maker calls by attachment name, for images and meshes alike. A count still at 1 after
    // several updates proves that the object was reused.
    std::map<std::string, int> made;
};

TEST_F(Binding, SlotSwitchingAttachmentsReusesItsImages) {
    const char* sequence[] = {"a", "b", "a", "b", "a"};
    for (const char* name : sequence) {
        show("back", name);
        sk->updateWorldTransform();
        EXPECT_TRUE(objectOf("back", name).isVisible) << name;
        const char* other = std::string(name) == "a" ? "b" : "a";
        // On the first pass b has never been shown and has no entry yet, so there is nothing to be
        // hidden.
        if (rec("back").find(sk->getAttachment("back", other))) {
            EXPECT_FALSE(objectOf("back", other).isVisible);
        }
    }
    EXPECT_EQ(made["a"], 1);
    EXPECT_EQ(made["b"], 1);
    EXPECT_EQ(rec("back").list.size(), 2u);

    // A slot that loses its attachment hides the picture; the same one comes back.
    eng::DisplayObject* a = &objectOf("back", "a");
    show("back", "");
    sk->updateWorldTransform();
    EXPECT_FALSE(a->isVisible);
    show("back", "a");
    sk->updateWorldTransform();
    EXPECT_TRUE(a->isVisible);
    // The same address as before the slot was emptied: the object was hidden and kept, not
    // rebuilt.
    EXPECT_EQ(&objectOf("back", "a"), a);
    EXPECT_EQ(made["a"], 1);
}

TEST_F(Binding, AHiddenSlotStaysBlankWhateverItsAnimationAttaches) {
    show("back", "a");
    sk->updateWorldTransform();
    eng::DisplayObject* a = &objectOf("back", "a");
    ASSERT_TRUE(sk->hideSlot("back"));
    EXPECT_TRUE(sk->slotHidden("back"));
    // Hiding the picture by hand would come undone here; the hidden slot does not.
    for (const char* name : {"a", "b", "a"}) {
        show("back", name);
        sk->updateWorldTransform();
        EXPECT_FALSE(a->isVisible) << name;
        // The guard leaves open whether a hidden slot builds a picture for a new attachment; if
        // one exists, it must be invisible.
        if (rec("back").find(sk->getAttachment("back", "b"))) {
            EXPECT_FALSE(objectOf("back", "b").isVisible) << name;
        }
    }
    EXPECT_TRUE(objectOf("front", "x").isVisible) << "other slots are drawn";
    sk->hideSlot("back", false);
    // The loop ended with a attached, so lifting the hiding brings back that picture without
    // another setAttachment.
    sk->updateWorldTransform();
    EXPECT_TRUE(a->isVisible);
    EXPECT_FALSE(sk->hideSlot("no such slot"));
    EXPECT_FALSE(sk->slotHidden("no such slot"));
}

TEST_F(Binding, WhiteNeverOverridesAMakersTint) {
    Slot* front = sk->findSlot("front");
    sk->updateWorldTransform();
    eng::DisplayObject& x = objectOf("front", "x");
    // The slot is white here, so the fill is still what the maker chose.
    EXPECT_EQ(x.fill, (eng::Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(x.blendMode, eng::BlendMode::Add);

    front->color = {0.5f, 0.5f, 0.5f, 0.25f};
    sk->updateWorldTransform();
    // A colour other than white replaces the maker's tint instead of multiplying with it: red
    // becomes 0.5, not 0.2 × 0.5. The slot's alpha goes to the object's alpha, and the fill's own
    // alpha stays 1.
    EXPECT_EQ(x.fill, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FLOAT_EQ(x.alpha, 0.25);

    front->color = {1, 1, 1, 1};
    sk->updateWorldTransform();
    // Back at white the last written fill stays. Neither white nor the maker's tint is put back,
    // while alpha is still updated to 1.
    EXPECT_EQ(x.fill, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FLOAT_EQ(x.alpha, 1);

    // The skeleton's own colour multiplies in.
    sk->color = {0.5f, 1, 1, 1};
    sk->updateWorldTransform();
    // White times (0.5, 1, 1) is no longer white, so this product is written over the grey left
    // from before.
    EXPECT_EQ(x.fill, (eng::Color{0.5f, 1, 1, 1}));
}

TEST_F(Binding, GroupsAreTintedChildByChildKeepingTheirOwnAlpha) {
    show("deco", "g");
    sk->findSlot("deco")->color = {0.5f, 0.25f, 1, 0.4f};
    sk->updateWorldTransform();
    auto& g = static_cast<eng::Group&>(objectOf("deco", "g"));
    ASSERT_EQ(g.numChildren(), 2);
    auto& nested = static_cast<eng::Group&>(*g.child(1));
    // One leaf directly in the group and one inside the nested group, so the tint has to reach
    // every depth.
    for (eng::DisplayObject* leaf : {g.child(0).get(), nested.child(0).get()}) {
        EXPECT_EQ(leaf->fill, (eng::Color{0.5f, 0.25f, 1, 1}));
        EXPECT_FLOAT_EQ(leaf->alpha, 0.4);
    }
    // The slot's 0.4 went to the leaves alone; writing it to the groups too would wipe out the
    // maker's values and fade the leaves more than once.
    EXPECT_FLOAT_EQ(g.alpha, 0.9);
    EXPECT_FLOAT_EQ(nested.alpha, 0.8);
    EXPECT_EQ(g.fill, (eng::Color{}));
    EXPECT_EQ(nested.fill, (eng::Color{}));
}

TEST_F(Binding, AFailedAttachmentIsLoggedOnceAndTheRestIsDrawn) {
    eng::ScopedLogCapture log;
    show("back", "bad");
    for (int i = 0; i < 3; ++i) sk->updateWorldTransform();
    EXPECT_EQ(made["bad"], 1);
    auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error creating image: bad"), 1);
    // The marker takes the place of the missing object in the slot's entry. Later updates find an
    // entry and so do not call the maker again.
    EXPECT_EQ(rec("back").find(sk->getAttachment("back", "bad"))->object,
              ql::skelview::failureMarker());
    EXPECT_TRUE(objectOf("front", "x").isVisible);
    EXPECT_EQ(objectOf("front", "x").parent(), sk->group.get());
    // Switching away from it and back neither retries nor breaks the slot.
    show("back", "a");
    sk->updateWorldTransform();
    show("back", "bad");
    sk->updateWorldTransform();
    EXPECT_EQ(made["bad"], 1);
    EXPECT_FALSE(objectOf("back", "a").isVisible);
}

// Fresh skeleton per row: the first update sets values outright.
TEST_F(Binding, RegionTransformFollowsTheBone) {
    struct Row {
        const char* what;
        const char* attachment;
        float rotation, scaleX, scaleY;
        double x, y, rot, sx, sy;
    };
    // Rotation and y change sign on the way to the screen. With the bone at 90 degrees, the offset
    // 5 points up: (10, 20 + 5) becomes (10, -25) and the rotation -90. In the turned row the
    // picture's own y axis lies along the bone's x axis, so the bone's scaleX of 2 arrives as
    // yScale. In the last row the offset is stretched too: 10 + 5 × 2 = 20.
    const Row rows[] = {
        {"offset along the bone", "x", 0, 1, 1, 15, -20, 0, 1, 1},
        {"bone turned a quarter", "x", 90, 1, 1, 10, -25, -90, 1, 1},
        {"quarter-turned picture swaps the scales", "turned", 0, 2, 1, 10, -20, -90, 1, 2},
        {"scaled bone", "x", 0, 2, 3, 20, -20, 0, 2, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        show("front", r.attachment);
        Bone* arm = sk->findBone("arm");
        arm->rotation = r.rotation;
        arm->scaleX = r.scaleX;
        arm->scaleY = r.scaleY;
        sk->updateWorldTransform();
        eng::DisplayObject& o = objectOf("front", r.attachment);
        EXPECT_NEAR(o.x, r.x, 1e-4);
        EXPECT_NEAR(o.y, r.y, 1e-4);
        EXPECT_NEAR(o.rotation, r.rot, 1e-4);
        EXPECT_NEAR(o.xScale, r.sx, 1e-4);
        EXPECT_NEAR(o.yScale, r.sy, 1e-4);
        EXPECT_EQ(o.anchorX, 0.5);
        EXPECT_EQ(o.anchorY, 0.5);
    }
}

TEST_F(Binding, ChangesMadeByOtherCodeStayOnTopOfTheAnimation) {
    sk->updateWorldTransform();
    eng::DisplayObject& x = objectOf("front", "x");
    // These edits stand for other code moving the object between frames. Later updates must carry
    // them along: the shift and turn as sums, the scale as a factor.
    x.translate(7, -3);
    x.rotate(10);
    x.xScale *= 2;
    Bone* arm = sk->findBone("arm");
    arm->x += 4;
    arm->rotation = 30;
    arm->scaleX = 1.5;
    sk->updateWorldTransform();
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    // The offset 5 is stretched by 1.5 and then turned by 30 degrees, which gives (6.495, 3.75).
    // With the arm at (14, 20) and the added (7, -3), the object lands at about (27.495, -26.75).
    EXPECT_NEAR(x.x, 14 + 5 * c * 1.5 + 7, 1e-4);
    EXPECT_NEAR(x.y, -(20 + 5 * s * 1.5) - 3, 1e-4);
    EXPECT_NEAR(x.rotation, -30 + 10, 1e-4);
    EXPECT_NEAR(x.xScale, 1.5 * 2, 1e-4);
    // Nothing changed: nothing is touched.
    x.x = 500;
    sk->updateWorldTransform();
    EXPECT_EQ(x.x, 500);

    // Through a scale of zero the object ends with the computed scale.
    arm->scaleX = 0;
    sk->updateWorldTransform();
    EXPECT_EQ(x.xScale, 0);
    // The outside factor of 2 cannot be recovered once the scale has been zero, so the result is
    // the bone's plain 1 and not 2.
    arm->scaleX = 1;
    sk->updateWorldTransform();
    EXPECT_NEAR(x.xScale, 1, 1e-6);
}

// Frame after frame the object holds what a skeleton posed at once would give it (plus what other
// code added), whether its bone held still, only moved, or turned, scaled or mirrored.
TEST_F(Binding, EachFrameLeavesTheTransformAFreshPoseWouldGive) {
    struct Row {
        const char* what;
        float x, rotation, scaleX;
        bool flipX;
    };
    const Row rows[] = {
        {"first pose", 10, 0, 1, false},
        {"held still", 10, 0, 1, false},
        {"moved only", 14, 0, 1, false},
        {"turned", 14, 30, 1, false},
        {"held still after turning", 14, 30, 1, false},
        {"moved while turned", 9, 30, 1, false},
        {"scaled", 9, 30, 2, false},
        {"mirrored, bone unchanged", 9, 30, 2, true},
        {"mirrored and moved", 12, 30, 2, true},
        {"back to the first", 10, 0, 1, false},
    };
    // The second skeleton shares the data and the maker. It serves as the reference for what a
    // first pose yields.
    auto fresh = ql::skelview::newSkeleton(data);
    fresh->createImage = sk->createImage;
    // Sets absolute values, so a row does not depend on the rows before it. Any difference between
    // the two skeletons can then only come from what the long-lived object carried over.
    auto pose = [](ql::BoundSkeleton& s, const Row& r) {
        Bone* arm = s.findBone("arm");
        arm->x = r.x;
        arm->rotation = r.rotation;
        arm->scaleX = r.scaleX;
        s.flipX = r.flipX;
        s.updateWorldTransform();
    };
    // What other code gave the picture stays on top, unchanged by frames that leave it alone.
    bool offset = false;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pose(*sk, r);
        eng::DisplayObject& o = objectOf("front", "x");
        // Applied once, after the first pose; from then on each row, the first included, must show
        // exactly this (3, -2) on top.
        if (!offset) {
            o.translate(3, -2);
            offset = true;
        }
        // Emptying the records makes the next update build a new object and set its transform
        // outright. It also leaves x as the only entry in the front slot's list, which is why
        // at(0) below finds it.
        fresh->images.assign(fresh->images.size(), {});
        pose(*fresh, r);
        const eng::DisplayObject& want =
            *fresh->images[static_cast<size_t>(fresh->findSlotIndex("front"))].list.at(0).object;
        // The tolerance is far tighter than in the tests with hand-worked numbers, so error
        // building up from frame to frame would be noticed.
        EXPECT_NEAR(o.x, want.x + 3, 1e-9);
        EXPECT_NEAR(o.y, want.y - 2, 1e-9);
        EXPECT_NEAR(o.rotation, want.rotation, 1e-9);
        EXPECT_NEAR(o.xScale, want.xScale, 1e-9);
        EXPECT_NEAR(o.yScale, want.yScale, 1e-9);
        EXPECT_TRUE(o.isVisible);
    }
    // An unchanged pose leaves the object exactly as it is, whatever other code set meanwhile.
    eng::DisplayObject& o = objectOf("front", "x");
    o.x = 500;
    o.rotation = 7;
    o.xScale = 4;
    sk->updateWorldTransform();
    EXPECT_EQ(o.x, 500);
    EXPECT_EQ(o.rotation, 7);
    EXPECT_EQ(o.xScale, 4);
}

TEST_F(Binding, VisiblePicturesStackInDrawOrder) {
    show("deco", "g");
    sk->updateWorldTransform();
    // Lists the group's visible children in child order. Hidden ones are skipped because objects
    // of detached attachments stay around after a switch.
    auto order = [&] {
        std::vector<eng::DisplayObject*> v;
        for (auto& c : sk->group->children())
            if (c->isVisible) v.push_back(c.get());
        return v;
    };
    EXPECT_EQ(order(),
              (std::vector<eng::DisplayObject*>{&objectOf("back", "a"), &objectOf("front", "x"),
                                                &objectOf("deco", "g")}));
    // Only the draw order is reversed; the slots and their attachments stay as they are. The mesh
    // slot now comes first but is empty, so it adds nothing to the list.
    std::reverse(sk->drawOrder().begin(), sk->drawOrder().end());
    sk->updateWorldTransform();
    EXPECT_EQ(order(),
              (std::vector<eng::DisplayObject*>{&objectOf("deco", "g"), &objectOf("front", "x"),
                                                &objectOf("back", "a")}));
}

TEST_F(Binding, AMeshIsKeptWhileOnlyItsVerticesMove) {
    show("mesh", "m");
    sk->updateWorldTransform();
    // Holding a shared pointer keeps the first mesh alive after it is replaced, so that removed()
    // can still be asked below.
    std::shared_ptr<eng::Mesh> m = rec("mesh").mesh;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->parent(), sk->group.get());
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_NEAR(m->vertices[2].x, 20, 1e-4);  // arm at (10, 20), vertex (10, 10)
    EXPECT_NEAR(m->vertices[2].y, -30, 1e-4);

    sk->findBone("arm")->x += 5;
    sk->findSlot("mesh")->color = {1, 0.5f, 0.5f, 0.5f};
    sk->updateWorldTransform();
    // Moving the bone and tinting the slot rewrite the existing mesh in place: the pointer is the
    // same and the last vertex moves from 20 to 25.
    EXPECT_EQ(rec("mesh").mesh, m);
    EXPECT_NEAR(m->vertices[2].x, 25, 1e-4);
    EXPECT_EQ(m->fill, (eng::Color{1, 0.5f, 0.5f, 1}));
    EXPECT_FLOAT_EQ(m->alpha, 0.5);
    EXPECT_EQ(made["m"], 1);

    // Another mesh attachment replaces the mesh.
    show("mesh", "m2");
    sk->updateWorldTransform();
    EXPECT_NE(rec("mesh").mesh, m);
    EXPECT_TRUE(m->removed());

    // An emptied slot does not leave its mesh on screen.
    show("mesh", "");
    sk->updateWorldTransform();
    // The record still holds the mesh of the emptied slot; it is only made invisible.
    EXPECT_FALSE(rec("mesh").mesh->isVisible);
}

// A reset draws a mesh slot anew too, without leaving the old mesh behind.
TEST_F(Binding, ResetReplacesAMeshRatherThanDoublingIt) {
    show("mesh", "m");
    sk->updateWorldTransform();
    // Besides allowing the removed() check, this reference keeps the old mesh's address from being
    // reused, so the inequality below really means a new object.
    auto old = rec("mesh").mesh;
    ql::animInstance inst;
    inst.skeleton = sk;
    inst.params.isStarted = true;
    ql::IhAnim::resetAnimationImages(inst);
    EXPECT_TRUE(old->removed());
    // No updateWorldTransform is called after the reset, so the reset itself must have built the
    // new mesh.
    ASSERT_TRUE(rec("mesh").mesh);
    EXPECT_NE(rec("mesh").mesh, old);
    int meshes = 0;
    // Counts the meshes among the group's children; an old one left behind would make it 2.
    for (auto& c : sk->group->children()) meshes += dynamic_cast<eng::Mesh*>(c.get()) != nullptr;
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(made["m"], 2);
}

}  // namespace
