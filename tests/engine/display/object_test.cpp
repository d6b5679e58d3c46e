#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/runtime/engine.h"

using namespace eng;

TEST(Display, TopLeftAnchorNestedTransformsAndBounds) {
    Engine e;
    auto g = newGroup(&e.stage());
    g->x = 100;
    g->y = 50;
    g->xScale = 2;
    auto r = newRect(g.get(), 10, 10, 20, 30);
    auto b = r->contentBounds();
    // In x, 100 + 2 * 10 = 120, and the width of 20 doubles to 40, which ends at 160. yScale is
    // still 1, so y runs from 50 + 10 = 60 to 90.
    EXPECT_DOUBLE_EQ(b.xMin, 120);
    EXPECT_DOUBLE_EQ(b.yMin, 60);
    EXPECT_DOUBLE_EQ(b.xMax, 160);
    EXPECT_DOUBLE_EQ(b.yMax, 90);
    // Leaves x and y alone and shifts the box by half its size: 20 to the left after scaling, 15
    // up.
    r->anchorX = r->anchorY = 0.5;
    b = r->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 100);
    EXPECT_DOUBLE_EQ(b.yMin, 45);
    // Local space has its origin at the object's position (the anchor point).
    auto p = r->contentToLocal(130, 75);
    // The group is undone first, then the rect's position: (130 - 100) / 2 - 10 = 5, and 75 - 50 -
    // 10 = 15.
    EXPECT_NEAR(p.x, 5, 1e-9);
    EXPECT_NEAR(p.y, 15, 1e-9);
    g->rotation = 90;
    auto q = r->localToContent(0, 0);
    // Scale comes before rotation: (10, 10) becomes (20, 10), then turns to (-10, 20) with y
    // pointing down. The other order would give (-20, 10).
    EXPECT_NEAR(q.x, 100 - 10, 1e-9);
    EXPECT_NEAR(q.y, 50 + 20, 1e-9);
}

TEST(Display, RemoveSelfMarksTheSubtreeAndStaleHandlesAreHarmless) {
    Engine e;
    auto g = newGroup(&e.stage());
    auto r = newRect(g.get(), 0, 0, 10, 10);
    int finalized = 0;
    r->onFinalize([&] { ++finalized; });
    g->removeSelf();
    EXPECT_TRUE(g->removed());
    EXPECT_TRUE(r->removed());
    EXPECT_EQ(r->parent(), nullptr);
    EXPECT_EQ(finalized, 1);
    r->removeSelf();  // again: nothing happens
    r->toFront();
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(e.stage().numChildren(), 0);
}

// A child its parent alone holds, removed through a plain pointer (as a loop emptying a group
// does): it must outlive its own removal, its finalizers run once, the group is left empty.
TEST(Display, AChildOnlyItsParentHoldsRemovesItselfWhole) {
    Engine e;
    auto g = newGroup(&e.stage());
    int finalized = 0;
    for (int i = 0; i < 3; ++i) newRect(g.get(), 0, 0, 10, 10)->onFinalize([&] { ++finalized; });
    while (g->numChildren() > 0) g->children().front()->removeSelf();
    EXPECT_EQ(finalized, 3);
    EXPECT_EQ(g->numChildren(), 0);
}

TEST(Display, InsertAtIndexToFrontToBackAndDrawOrder) {
    Engine e;
    auto a = newRect(&e.stage(), 0, 0, 1, 1);
    auto b = newRect(&e.stage(), 0, 0, 1, 1);
    // Has no parent until the insert. The order is then c a b, after toFront c b a, and after
    // toBack a c b.
    auto c = make<Rect>(nullptr, 1.0, 1.0);
    e.stage().insert(0, c);
    EXPECT_EQ(e.stage().child(0), c);
    a->toFront();
    EXPECT_EQ(e.stage().child(2), a);
    a->toBack();
    EXPECT_EQ(e.stage().child(0), a);
    auto& list = e.render();
    EXPECT_EQ(list.drawCalls(), 1);  // three flat quads batch into one call
    EXPECT_EQ(list.indices.size(), 18u);
}

TEST(Display, ContainerClipsDrawingAndHits) {
    Engine e;
    auto c = make<Container>(&e.stage(), 100.0, 100.0);
    // The clip covers 50 to 150 in x, so a touch at 200 misses although the rect itself reaches
    // 350.
    c->x = 50;
    c->y = 50;
    auto r = newRect(c.get(), 0, 0, 300, 300);
    bool hit = false;
    r->addTouchListener([&](TouchEvent&) {
        hit = true;
        return true;
    });
    e.injectTouch(TouchPhase::Began, 1, 200, 200);  // on the rect, outside the clip
    EXPECT_FALSE(hit);
    e.injectTouch(TouchPhase::Began, 2, 120, 120);
    EXPECT_TRUE(hit);
    auto& list = e.render();
    ASSERT_GE(list.cmds.size(), 3u);
    EXPECT_EQ(list.cmds.front().kind, DrawCmd::Kind::PushClip);
    EXPECT_DOUBLE_EQ(list.cmds.front().clip.xMax, 150);
}

TEST(Display, RemoveOverrideRunsInsteadAndCanRemoveForReal) {
    Engine e;
    auto g = newGroup(&e.stage());
    auto r = newRect(g.get(), 0, 0, 10, 10);
    int overridden = 0;
    r->removeOverride = [&] {
        ++overridden;
        r->isVisible = false;
    };
    r->removeSelf();
    EXPECT_EQ(overridden, 1);
    EXPECT_FALSE(r->removed());
    EXPECT_EQ(r->parent(), g.get());
    // From inside the override, removeSelf is the real removal; the override goes with the object.
    r->removeOverride = [&] {
        ++overridden;
        // Must not run the override again, or the two would call each other without end. The count
        // of 2 is one call for each override.
        r->removeSelf();
    };
    r->removeSelf();
    EXPECT_EQ(overridden, 2);
    EXPECT_TRUE(r->removed());
    EXPECT_FALSE(r->removeOverride);
}

namespace {
// Everything a list holds of its vertices and indices, to compare two lists exactly.
std::vector<float> figuresOf(const DrawList& list) {
    std::vector<float> out;
    for (const Vertex& v : list.vertices)
        out.insert(out.end(), {v.x, v.y, static_cast<float>(v.r), static_cast<float>(v.g),
                               static_cast<float>(v.b), static_cast<float>(v.a), v.u, v.v});
    for (int i : list.indices) out.push_back(static_cast<float>(i));
    return out;
}
}  // namespace

// A turned picture inside a turned group, edited frame after frame, draws exactly what a picture
// made afresh with the same figures draws: nothing of an earlier frame's transform stays behind.
TEST(Display, TurnedPicturesFollowEveryChangeExactly) {
    struct Edit {
        const char* what;
        std::function<void(DisplayObject&)> apply;
    };
    const std::vector<Edit> edits = {
        {"still", [](DisplayObject&) {}},
        {"moved", [](DisplayObject& o) { o.translate(3.25, -7.5); }},
        {"turned", [](DisplayObject& o) { o.rotation = 47.5; }},
        {"scaled across", [](DisplayObject& o) { o.xScale = 1.75; }},
        {"scaled down", [](DisplayObject& o) { o.yScale = 0.5; }},
        {"mirrored", [](DisplayObject& o) { o.xScale = -o.xScale; }},
        {"signed zero scale", [](DisplayObject& o) { o.yScale = -0.0; }},
        {"straightened", [](DisplayObject& o) { o.rotation = 0; }},
        {"turned back", [](DisplayObject& o) { o.rotation = 47.5; }},
        {"scale back", [](DisplayObject& o) { o.yScale = 0.5; }},
    };
    auto build = [](Engine& e, double turn, const PlainProps* props) {
        auto g = newGroup(&e.stage());
        g->setPosition(200, 300);
        g->rotation = turn;
        auto pic = make<Image>(g.get(), 1, 0.0, 0.0, 1.0, 1.0, 40.0, 20.0);
        pic->anchorX = pic->anchorY = 0.5;
        pic->rotation = 12.5;
        if (props) pic->applyPlainProps(*props);
        return std::pair{g, std::static_pointer_cast<DisplayObject>(pic)};
    };
    for (double groupTurn : {0.0, 33.0}) {
        Engine e;
        auto [g, pic] = build(e, groupTurn, nullptr);
        for (const Edit& edit : edits) {
            edit.apply(*pic);
            if (groupTurn != 0) g->rotation += 1.5;  // the parent changes too
            const auto shown = figuresOf(e.render());
            Engine fresh;
            const PlainProps props = pic->plainProps();
            auto [g2, twin] = build(fresh, g->rotation, &props);
            SCOPED_TRACE(std::string(edit.what) + (groupTurn != 0 ? " in a turning group" : ""));
            EXPECT_EQ(shown, figuresOf(fresh.render()));
            const Point p = pic->localToContent(5, 5), q = twin->localToContent(5, 5);
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
        }
    }
}
