// Pictures wholly outside what the window and a screenshot show are left out of the frame's draw
// list, and the frame's pixels stay exactly those of the list with every picture in it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"

using namespace eng;

namespace {

// Content 200 × 300 in a 150 × 200 window: the window shows the content's full width and the
// middle 266.7 of its height; a screenshot shows the whole content area.
constexpr double kContentW = 200, kContentH = 300;
// The width sets the scale: 150 / 200 = 0.75 pixels per content unit. The window's 200 rows then
// leave out about 16.7 content units at the top and as many at the bottom.
constexpr int kPixelW = 150, kPixelH = 200;

EngineConfig config(const std::string& resources) {
    EngineConfig cfg;
    cfg.contentWidth = kContentW;
    cfg.contentHeight = kContentH;
    cfg.pixelWidth = kPixelW;
    cfg.pixelHeight = kPixelH;
    cfg.resourceDir = resources;
    return cfg;
}

// The list with every picture in it, as the tree draws without a cull.
DrawList unculled(Engine& e) {
    DrawList all;
    e.stage().draw(all, e.stage().localTransform(), Color{}, e.stage().alpha);
    return all;
}

// The window's view and the screenshot's, with their pixel sizes.
struct Shown {
    View view;
    int w, h;
};
// The window's view comes first, then the screenshot's, which starts at the content's own origin
// and measures 150 × 225 pixels here (300 × 0.75 = 225).
std::vector<Shown> views(const Screen& s) {
    return {{View{s.scale, s.screenOriginX, s.screenOriginY}, s.pixelWidth, s.pixelHeight},
            {View{s.scale, 0, 0}, static_cast<int>(std::lround(s.contentWidth * s.scale)),
             static_cast<int>(std::lround(s.contentHeight * s.scale))}};
}

// The comparison yields 0 or 1, so adding it counts the matching commands.
int count(const DrawList& l, DrawCmd::Kind k) {
    int n = 0;
    for (const DrawCmd& c : l.cmds) n += c.kind == k;
    return n;
}

std::string picture() {
    // The static's initialiser runs once, so later calls return the same directory without writing
    // the picture again.
    static const std::string dir = [] {
        auto d = sdltest::tmpDir("cull");
        // Red grows with x and green with y, so a shifted or turned picture changes pixels. The
        // largest index, 15, gives 240, which still fits a byte.
        sdltest::writePicture(d / "p.png", 16, 16, [](int x, int y) {
            return sdltest::Rgba{x * 16, y * 16, 255 - x * 8, 255};
        });
        return d.string();
    }();
    return dir;
}

// One probe: `build` adds it to an empty group on the stage, and `name` labels any failure.
struct Case {
    const char* name;
    std::function<void(Group&)> build;
    bool listed;  // whether the probe's geometry stays in the list
};

}  // namespace

TEST(Display, PicturesOutOfSightAreLeftOutAndTheFrameStaysExact) {
    // Every case draws a background rect on screen and one probe near or beyond an edge.
    const std::vector<Case> cases = {
        {"rect wholly right", [](Group& g) { newRect(&g, 205, 40, 20, 20); }, false},
        {"rect wholly left", [](Group& g) { newRect(&g, -25, 40, 20, 20); }, false},
        {"rect wholly below", [](Group& g) { newRect(&g, 40, 305, 20, 20); }, false},
        {"rect across the right edge", [](Group& g) { newRect(&g, 195, 40, 20, 20); }, true},
        {"rect a hair off the left edge", [](Group& g) { newRect(&g, -20.5, 40, 20, 20); }, true},
        {"stroke reaching in from the left",
         [](Group& g) {
             // The rect ends at x = -10, but half of its 24 wide stroke lies outside it and
             // reaches x = 2, so bounds without the stroke would drop visible pixels.
             auto r = newRect(&g, -30, 40, 20, 20);
             r->strokeWidth = 24;
             r->strokeColor = {1, 1, 0, 1};
         },
         true},
        {"rounded stroke reaching in from above",
         [](Group& g) {
             // The shape ends at y = -10 and its stroke adds 15, reaching y = 5. That is above the
             // window's view but inside the screenshot's, which is enough to keep it.
             auto r = newRoundedRect(&g, 40, -30, 30, 20, 6);
             r->strokeWidth = 30;
         },
         true},
        {"circle stroke reaching in",
         [](Group& g) {
             // Half the stroke is 18, so the outline reaches from -14 to x = 4.
             auto c = newCircle(&g, -34, 60, 10);  // its circle spans x -34..-14
             c->strokeWidth = 36;
         },
         true},
        {"circle wholly right", [](Group& g) { newCircle(&g, 210, 60, 10); }, false},
        {"thick line reaching in",
         [](Group& g) {
             // The points alone span no width; half the stroke, 15, carries the line from x = -12
             // to x = 3.
             auto l = make<Line>(&g);
             l->points = {{-12, 50}, {-12, 120}};
             l->strokeWidth = 30;
         },
         true},
        {"thin line wholly left",
         [](Group& g) {
             auto l = make<Line>(&g);
             l->points = {{-12, 50}, {-40, 120}};
         },
         false},
        {"picture wholly above", [](Group& g) { newImage(&g, "p.png", 20, 20)->y = -30; }, false},
        {"turned picture poking in",
         [](Group& g) {
             // Turned by 45 degrees, the picture's rightmost corner lies at about -20 + 28.3 =
             // 8.3, so the cull has to work from the turned corners.
             auto i = newImage(&g, "p.png", 40, 40);
             i->x = -20;
             i->y = 80;
             i->rotation = 45;
         },
         true},
        {"scaled picture reaching in",
         [](Group& g) {
             // Unscaled it would end at x = -20; four times as wide it ends at x = 10.
             auto i = newImage(&g, "p.png", 10, 10);
             i->x = -30;
             i->y = 80;
             i->xScale = 4;
         },
         true},
        {"picture in a moved group, wholly out",
         [](Group& g) {
             // The picture's own x of 30 looks visible, but the group places it at 150 + 2 × 30 =
             // 210, past the right edge at 200.
             auto inner = newGroup(&g);
             inner->x = 150;
             inner->xScale = 2;
             newImage(inner.get(), "p.png", 20, 20)->x = 30;
         },
         false},
        {"picture above the window inside the screenshot",
         [](Group& g) { newImage(&g, "p.png", 20, 8)->y = 4; }, true},
        {"mesh wholly below",
         [](Group& g) {
             auto m = make<Mesh>(&g);
             m->vertices = {{10, 310}, {60, 310}, {30, 360}};
             m->uvs = {{0, 0}, {1, 0}, {0, 1}};
             m->indices = {0, 1, 2};
         },
         false},
        {"mesh across the bottom",
         [](Group& g) {
             // Only the vertex at y = 280 is inside the content area, and one is enough to keep
             // the whole mesh.
             auto m = make<Mesh>(&g);
             m->vertices = {{10, 280}, {60, 310}, {30, 360}};
             m->indices = {0, 1, 2};
         },
         true},
        {"text just off the left edge",
         [](Group& g) {
             // The measured width puts the text's end one unit left of the edge, yet it must stay
             // listed: the cull leaves text some slack.
             auto t = newText(&g, "Wg", 0, 100, "", 24);
             t->x = -t->width() - 1;
         },
         true},
        {"text far off", [](Group& g) { newText(&g, "far", -400, 100, "", 24); }, false},
        {"container wholly right",
         [](Group& g) {
             auto c = make<Container>(&g, 40.0, 40.0);
             c->x = 230;
             newRect(c.get(), -100, 0, 200, 20);  // on screen, but clipped away
         },
         false},
        {"child outside its container's clip",
         [](Group& g) {
             // The child starts 100 units into a container 40 wide, so it is clipped away although
             // that spot is on screen.
             auto c = make<Container>(&g, 40.0, 40.0);
             c->x = c->y = 20;
             newRect(c.get(), 100, 0, 20, 20);
         },
         false},
        {"child across its container's clip",
         [](Group& g) {
             auto c = make<Container>(&g, 40.0, 40.0);
             c->x = c->y = 20;
             newRect(c.get(), 30, 30, 20, 20);
         },
         true},
        {"canvas wholly left",
         [](Group& g) {
             // Only the canvas's own picture is out of sight; what is drawn into it goes to a
             // separate target, compared further down.
             auto canvas = make<CanvasImage>(&g, 30.0, 30.0);
             canvas->x = -60;
             newRect(canvas->group().get(), -10, -10, 20, 20);
         },
         false},
    };
    const std::string res = picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(config(res));
        // The background stays visible in both views, so any difference in the counts below comes
        // from the probe.
        auto back = newRect(&e.stage(), 10, 10, 180, 280);
        back->setFillColor(0.2f, 0.3f, 0.4f);
        auto probe = newGroup(&e.stage());
        c.build(*probe);
        const DrawList all = unculled(e);
        const DrawList& list = e.render();
        // Texts are kept apart from the vertices, so both are added up; otherwise a dropped text
        // would go unnoticed.
        const auto listed = [](const DrawList& l) { return l.vertices.size() + l.texts.size(); };
        // Equal counts mean nothing was left out, so a case marked `true` fails if even part of
        // its probe is dropped.
        EXPECT_EQ(listed(list) == listed(all), c.listed);
        // A container that is left out must take both its clip commands with it, or the clip would
        // spill onto later drawing.
        EXPECT_EQ(count(list, DrawCmd::Kind::PushClip), count(list, DrawCmd::Kind::PopClip));
        // A canvas's content is kept whether or not its picture shows.
        ASSERT_EQ(list.targets.size(), all.targets.size());
        for (size_t i = 0; i < all.targets.size(); ++i)
            EXPECT_EQ(list.targets[i].content.vertices.size(),
                      all.targets[i].content.vertices.size());
        // One culled list has to serve both views, so each is drawn from the same list and
        // compared.
        for (const Shown& s : views(e.screen())) {
            OffscreenRenderer culled(s.w, s.h, 1), whole(s.w, s.h, 1);
            ASSERT_TRUE(culled.ok() && whole.ok());
            culled.render(list, s.view);
            whole.render(all, s.view);
            EXPECT_EQ(sdltest::rowsThatDiffer(culled.surface(), whole.surface()), 0);
        }
    }
}

// Pictures scrolling across every edge, frame after frame through one renderer (its kept
// pictures and text lines come and go with the cull), draw what the whole list draws.
TEST(Display, AFieldScrollingPastTheEdgesStaysExactFrameAfterFrame) {
    Engine e(config(picture()));
    auto field = newGroup(&e.stage());
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // The grid spans x -60 to 165 and y -60 to 290 before the field moves, so some
            // pictures start beyond the edges.
            auto p = newImage(field.get(), "p.png", 30, 30);
            p->x = i * 45 - 60;
            p->y = j * 70 - 60;
            p->rotation = (i + j) % 3 == 0 ? 30 : 0;
            if (i == j) newText(field.get(), "row", p->x, p->y + 32, "", 14);
        }
    const Screen& s = e.screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    // This renderer outlives the loop so that what it keeps between frames is tested too; the one
    // for the whole list is made anew each frame and carries nothing over.
    OffscreenRenderer culled(s.pixelWidth, s.pixelHeight, 1);
    ASSERT_TRUE(culled.ok());
    size_t left = 0;
    for (int f = 0; f < 40; ++f) {
        SCOPED_TRACE(f);
        // The field swings up to 90 units sideways and 140 up or down at different rates, so
        // pictures leave and return across different edges.
        field->x = 90 * std::sin(f * 0.3);
        field->y = 140 * std::cos(f * 0.2);
        const DrawList all = unculled(e);
        const DrawList& list = e.render();
        // Adds up the vertices the cull removed; the subtraction is unsigned and relies on the
        // culled list being no longer than the whole one.
        left += all.vertices.size() - list.vertices.size();
        culled.render(list, view);
        OffscreenRenderer whole(s.pixelWidth, s.pixelHeight, 1);
        whole.render(all, view);
        ASSERT_EQ(sdltest::rowsThatDiffer(culled.surface(), whole.surface()), 0);
    }
    // Without this the test would also pass if nothing were ever culled, since both lists would
    // then be the same.
    EXPECT_GT(left, 0u);
}
