// Which parts of a frame a window draws again: a change is always inside what is reported, and
// what did not change is left out.
#include "engine/backend/sdl/damage.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/runtime/engine.h"

using namespace eng;

namespace {

constexpr int kW = 768, kH = 1136;

bool covers(const std::vector<PixelRect>& rects, int x, int y) {
    for (const auto& r : rects)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
}

long area(const std::vector<PixelRect>& rects) {
    long a = 0;
    for (const auto& r : rects) a += r.area();
    return a;
}

struct Point2 {
    int x, y;
};

TEST(DamageTracker, ReportsWhatChangedAndLeavesTheRestOut) {
    struct Scene {
        std::vector<std::shared_ptr<Rect>> r;
        std::shared_ptr<Container> box;
        std::shared_ptr<Text> label;
        std::shared_ptr<Rect> frac;
    };
    struct Case {
        const char* what;
        std::function<void(Engine&, Scene&)> change;
        std::vector<Point2> changed, untouched;
    };
    // The scene of every case: a field of 12 x 16 small rectangles (one batch per colour), a
    // picture-free big panel, a label, a clipping container, and a rectangle at fractional
    // positions whose right and bottom edges end just inside a tile (pixels 640 and 992).
    auto build = [](Engine& e) {
        Scene sc;
        auto field = newGroup(&e.stage());
        for (int i = 0; i < 12 * 16; ++i) {
            const int column = i % 12, row = i / 12;
            sc.r.push_back(newRect(field.get(), 10 + column * 60, 10 + row * 60, 40, 40));
            sc.r.back()->setFillColor(0.2f, 0.4f, 0.6f);
        }
        sc.box = make<Container>(&e.stage(), 200.0, 100.0);
        sc.box->setPosition(400, 1050);
        newRect(sc.box.get(), -300, -300, 600, 600)->setFillColor(1, 0, 0);
        sc.label = newText(&e.stage(), "Candies 12", 20, 1000, "", 30);
        sc.frac = newRect(&e.stage(), 608.3, 960.3, 32.4, 32.4);
        sc.frac->setFillColor(0, 1, 0);
        return sc;
    };
    const Case cases[] = {
        {"nothing", [](Engine&, Scene&) {}, {}, {{30, 30}, {400, 1050}, {40, 1010}}},
        {"a rectangle moved",
         [](Engine&, Scene& sc) { sc.r[0]->setPosition(500, 700); },
         {{15, 15}, {45, 45}, {520, 720}},
         {{700, 30}, {30, 500}, {400, 1050}}},
        {"a colour changed",
         [](Engine&, Scene& sc) { sc.r[13]->setFillColor(1, 1, 1); },
         {{75, 75}},
         {{700, 30}, {30, 500}, {400, 1050}}},
        {"one removed",
         [](Engine&, Scene& sc) { sc.r[50]->removeSelf(); },
         {{135, 255}},
         {{700, 30}, {30, 900}}},
        {"one added on top",
         [](Engine& e, Scene&) { newRect(&e.stage(), 600, 600, 20, 20)->setFillColor(0, 1, 0); },
         {{610, 610}},
         {{30, 30}, {30, 900}, {400, 1050}}},
        // Alike to a piece drawn before it, so it is matched to none: its place comes after
        // what the list drew since, which it may hide.
        {"a copy of one added on top",
         [](Engine& e, Scene&) {
             newRect(&e.stage(), 310, 10, 40, 40)->setFillColor(0.2f, 0.4f, 0.6f);
         },
         {{330, 30}},
         {{30, 30}, {700, 700}, {400, 1050}}},
        {"an overlapping pair reordered",
         [](Engine&, Scene& sc) {
             sc.r[1]->setPosition(80, 20);  // over r0 and r2's gap
             sc.r[1]->toBack();
         },
         {{95, 35}},
         {{700, 700}, {30, 900}}},
        {"a clip moved",
         [](Engine&, Scene& sc) { sc.box->setPosition(420, 1050); },
         {{410, 1060}, {615, 1090}},
         {{30, 30}, {700, 700}}},
        // The container's clip changes while its content stays put: what the clip uncovers
        // or cuts off is drawn again.
        {"a clip shrunk",
         [](Engine&, Scene& sc) { sc.box->setWidth(100); },
         {{550, 1100}, {595, 1130}},
         {{30, 30}, {700, 700}}},
        {"a clip grown",
         [](Engine&, Scene& sc) { sc.box->setWidth(250); },
         {{630, 1100}},
         {{30, 30}, {700, 700}}},
        // The pixels its edges only partly cover are drawn again too.
        {"a rectangle at fractional positions removed",
         [](Engine&, Scene& sc) { sc.frac->removeSelf(); },
         {{640, 975}, {620, 992}, {640, 992}},
         {{30, 30}, {700, 700}, {400, 1050}}},
        {"a text changed",
         [](Engine&, Scene& sc) { sc.label->setText("Candies 13"); },
         {{30, 1010}},
         {{30, 30}, {700, 700}, {600, 1050}}},
    };
    for (const Case& c : cases) {
        Engine e;
        Scene sc = build(e);
        DamageTracker d;
        const View view{1, 0, 0};
        auto first = d.update(e.render(), view, kW, kH);
        ASSERT_EQ(first, (std::vector<PixelRect>{{0, 0, kW, kH}})) << c.what;
        c.change(e, sc);
        auto rects = d.update(e.render(), view, kW, kH);
        EXPECT_LE(rects.size(), static_cast<size_t>(DamageTracker::kMaxRects)) << c.what;
        for (auto p : c.changed)
            EXPECT_TRUE(covers(rects, p.x, p.y)) << c.what << " " << p.x << "," << p.y;
        for (auto p : c.untouched)
            EXPECT_FALSE(covers(rects, p.x, p.y)) << c.what << " " << p.x << "," << p.y;
        if (c.changed.empty()) {
            EXPECT_TRUE(rects.empty()) << c.what;
        }
        // The same frame again: nothing to draw.
        EXPECT_TRUE(d.update(e.render(), view, kW, kH).empty()) << c.what;
    }
}

TEST(DamageTracker, ANewViewSizeOrLostPictureIsDrawnWhole) {
    Engine e;
    newRect(&e.stage(), 10, 10, 40, 40);
    DamageTracker d;
    const std::vector<PixelRect> whole{{0, 0, kW, kH}};
    EXPECT_EQ(d.update(e.render(), View{1, 0, 0}, kW, kH), whole);
    EXPECT_TRUE(d.update(e.render(), View{1, 0, 0}, kW, kH).empty());
    EXPECT_EQ(d.update(e.render(), View{1, 0.4, 0}, kW, kH), whole);
    EXPECT_EQ(d.update(e.render(), View{1, 0.4, 0}, 400, 600),
              (std::vector<PixelRect>{{0, 0, 400, 600}}));
    d.invalidate();
    EXPECT_EQ(d.update(e.render(), View{1, 0.4, 0}, 400, 600),
              (std::vector<PixelRect>{{0, 0, 400, 600}}));
}

TEST(DamageTracker, ManyScatteredChangesMergeIntoAFewRectanglesThatStillCoverThem) {
    Engine e;
    std::vector<std::shared_ptr<Rect>> dots;
    for (int i = 0; i < 40; ++i)
        dots.push_back(newRect(&e.stage(), (i * 137) % 740, (i * 211) % 1100, 8, 8));
    DamageTracker d;
    const View view{1, 0, 0};
    d.update(e.render(), view, kW, kH);
    for (auto& r : dots) r->setFillColor(1, 0, 0);
    auto rects = d.update(e.render(), view, kW, kH);
    EXPECT_LE(rects.size(), static_cast<size_t>(DamageTracker::kMaxRects));
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(covers(rects, (i * 137) % 740 + 4, (i * 211) % 1100 + 4)) << i;
    // A single small change stays small: a tile or a few.
    dots[7]->setFillColor(0, 1, 0);
    rects = d.update(e.render(), view, kW, kH);
    EXPECT_LE(area(rects), 4L * DamageTracker::kTile * DamageTracker::kTile);
}

// A change beneath a later opaque rectangle that both frames draw alike does not show, and is
// left out; the same change with the rectangle translucent, changed itself, or beneath it in one
// frame only is not.
TEST(DamageTracker, LeavesOutWhatAnUnchangedOpaqueRectangleDrawnLaterHides) {
    struct Scene {
        std::shared_ptr<Rect> mover, panel, above;
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        std::vector<Point2> changed, untouched;
    };
    const Case cases[] = {
        {"moved beneath the panel",
         [](Scene& sc) { sc.mover->setPosition(260, 330); },
         {},
         {{250, 320}, {600, 900}}},
        {"moved from beneath the panel to beside it",
         [](Scene& sc) { sc.mover->setPosition(620, 330); },
         {{630, 340}},
         {{250, 320}}},
        {"moved above the panel",
         [](Scene& sc) { sc.above->setPosition(300, 420); },
         {{305, 405}, {305, 425}},
         {{450, 250}}},
        {"the panel translucent",
         [](Scene& sc) {
             sc.panel->setFillColor(0.2f, 0.6f, 0.2f, 0.99f);
             sc.mover->setPosition(260, 330);
         },
         {{250, 320}, {450, 250}},
         {{700, 1000}}},
        {"the panel moved off what moved",
         [](Scene& sc) {
             sc.panel->setPosition(100, 700);
             sc.mover->setPosition(260, 330);
         },
         {{250, 320}, {300, 750}},
         {{700, 1000}}},
    };
    for (const Case& c : cases) {
        Engine e;
        newRect(&e.stage(), 0, 0, kW, kH)->setFillColor(0.1f, 0.1f, 0.3f);
        Scene sc;
        sc.mover = newRect(&e.stage(), 200, 300, 40, 40);
        sc.mover->setFillColor(1, 0, 0);
        sc.panel = newRect(&e.stage(), 100, 200, 400, 300);
        sc.panel->setFillColor(0.2f, 0.6f, 0.2f);
        sc.above = newRect(&e.stage(), 300, 400, 10, 10);
        sc.above->setFillColor(1, 1, 0);
        DamageTracker d;
        d.setOpaque(
            [](int texture, FillEffect, float&, float&, float&, float&) { return texture < 0; });
        const View view{0.5, 0, 0};
        d.update(e.render(), view, kW / 2, kH / 2);
        c.change(sc);
        const auto rects = d.update(e.render(), view, kW / 2, kH / 2);
        for (auto p : c.changed)
            EXPECT_TRUE(covers(rects, p.x / 2, p.y / 2)) << c.what << " " << p.x << "," << p.y;
        for (auto p : c.untouched)
            EXPECT_FALSE(covers(rects, p.x / 2, p.y / 2)) << c.what << " " << p.x << "," << p.y;
        if (c.changed.empty()) {
            EXPECT_TRUE(rects.empty()) << c.what;
        }
    }
}

}  // namespace

namespace {

TEST(DamageTracker, ARectangleAnOpaquePieceCoversInGoodPartIsCutAtItsEdges) {
    // A shine above a panel changes colour: where it lies over the panel, the redraw can begin
    // at the panel. Content units; the target is half their size.
    struct Case {
        const char* what;
        double x, y, w, h;  // the shine
        bool cut;
    } cases[] = {
        {"across the panel's top edge", 150, 150, 200, 200, true},
        {"across its top left corner", 60, 160, 200, 200, true},
        {"wholly on the panel", 200, 260, 100, 100, false},
        {"mostly off the panel", 20, 20, 200, 200, false},
    };
    for (const Case& c : cases) {
        Engine e;
        // Added onto the black beneath: no cover of its own, and a command apart from the
        // panel's.
        newRect(&e.stage(), 0, 0, kW, kH)->blendMode = BlendMode::Add;
        newRect(&e.stage(), 100, 200, 400, 300)->setFillColor(0.2f, 0.6f, 0.2f);
        auto shine = newRect(&e.stage(), c.x, c.y, c.w, c.h);
        shine->setFillColor(1, 1, 0, 0.5f);
        DamageTracker d;
        d.setOpaque(
            [](int texture, FillEffect, float&, float&, float&, float&) { return texture < 0; });
        const View view{0.5, 0, 0};
        d.update(e.render(), view, kW / 2, kH / 2);
        shine->setFillColor(1, 0.5f, 0, 0.5f);
        const auto rects = d.update(e.render(), view, kW / 2, kH / 2);
        ASSERT_EQ(rects.size(), 1u) << c.what;
        auto cut = rects;
        d.cutAtCovers(cut);
        // The same pixels, each once.
        long inPanel = 0;
        for (size_t i = 0; i < cut.size(); ++i) {
            for (size_t j = i + 1; j < cut.size(); ++j)
                EXPECT_TRUE(std::max(cut[i].x0, cut[j].x0) >= std::min(cut[i].x1, cut[j].x1) ||
                            std::max(cut[i].y0, cut[j].y0) >= std::min(cut[i].y1, cut[j].y1))
                    << c.what << ": rectangles " << i << " and " << j << " overlap";
            if (d.coveredFrom(cut[i]) != DamageTracker::kNoCommand) inPanel += cut[i].area();
        }
        EXPECT_EQ(area(cut), area(rects)) << c.what;
        for (int y = rects[0].y0; y < rects[0].y1; y += 7)
            for (int x = rects[0].x0; x < rects[0].x1; x += 7)
                EXPECT_TRUE(covers(cut, x, y)) << c.what << " " << x << "," << y;
        EXPECT_EQ(cut.size() > 1, c.cut) << c.what;
        if (c.cut) {
            // What lies on the panel: the shine's part inside it, panel pixels (50..250 x
            // 100..250).
            const long x0 = std::max(c.x, 100.0) / 2, y0 = std::max(c.y, 200.0) / 2;
            const long x1 = std::min(c.x + c.w, 500.0) / 2, y1 = std::min(c.y + c.h, 500.0) / 2;
            EXPECT_GE(inPanel, (x1 - x0) * (y1 - y0)) << c.what;
        }
    }
}

}  // namespace
