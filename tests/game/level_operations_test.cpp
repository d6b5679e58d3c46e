/*
 * Exercises the level helpers in two groups: static calculations and movements that need at most a
 * bare engine, and scene work such as fades, digit rows, image fills and animations that runs on a
 * shared fixture. The scene tests advance time with runFor and inspect the display objects
 * afterwards, or render the stage and examine the draw list or the saved pixels. Pictures that the
 * game's sheets do not offer are written to a temporary directory first, and the helper's baseDir
 * is pointed there before it looks them up.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/imghelper_level.h"
#include "support/scene_fixture.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// Rounding always goes up, and the step grows with the size of the number: 1234 goes to the next
// ten, 123456 to the next hundred and 1234567 to the next ten thousand. Values already on a step,
// such as 1000, stay as they are. Far larger inputs come back as fourteen nines, although fourteen
// nines itself still rounds up to the next power of ten.
TEST(LevelOps, RoundNumber) {
    struct Case {
        double value;
        long long want;
    } cases[] = {
        {5, 5},
        {999, 999},
        {12.2, 13},
        {1234, 1240},
        {1999, 2000},
        {12345, 12350},
        {123456, 123500},
        {1234567, 1240000},
        {1000, 1000},
        {10001, 10010},
        {99999999999999.0, 100000000000000},
        {1e15, 99999999999999},
        {123456789012345678.0, 99999999999999},
    };
    for (const auto& c : cases) EXPECT_EQ(IhLevel::roundNumber(c.value), c.want) << c.value;
}

TEST(LevelOps, HoursAndMinutes) {
    struct Case {
        double seconds;
        const char* want;
    } cases[] = {{0, "00:00"},
                 {59.4, "00:00"},
                 {59.5, "00:01"},
                 {3599, "00:59"},
                 {3600 * 100 + 5 * 60 + 59, "100:05"},
                 {-5, "00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(IhLevel::generateTimeHourAndMin(c.seconds), c.want) << c.seconds;
}

TEST(LevelOps, DistancesAndOffsets) {
    eng::Engine e;
    EXPECT_EQ(IhLevel::getLenghtVector(1, 2, 4, 6), 5);
    auto a = eng::newRect(nullptr, 10, 10, 1, 1), b = eng::newRect(nullptr, 40, 50, 1, 1);
    EXPECT_EQ(IhLevel::getDistance(*a, *b), 50);
    // The offset between the two points is 30, 40 with length 50, so ten units from b are 6 across
    // and 8 up: 40 - 6 = 34 and 50 - 8 = 42.
    eng::Point p = IhLevel::getCoordsFromDistance(*a, *b, 10);  // from b towards a
    EXPECT_DOUBLE_EQ(p.x, 34);
    EXPECT_DOUBLE_EQ(p.y, 42);
    // Coinciding points have no direction; the result must be the point itself and not the outcome
    // of a division by zero.
    p = IhLevel::getCoordsFromDistance(*a, *a, 10);
    EXPECT_EQ(p.x, 10);

    // The camera stays within the level: centre 384, 568 and a 768 × 1136 screen by default.
    struct Case {
        double x, y, fw, fh, wx, wy;
    } cases[] = {{384, 568, 2000, 2000, 0, 0},
                 {1000, 900, 2000, 2000, 616, 332},
                 {5000, 5000, 2000, 2000, 1232, 864},
                 {1000, 100, 500, 500, -268, -636}};
    // The offset is the position less the screen centre, 1000 - 384 = 616, and at most the level
    // size less the screen size, 2000 - 768 = 1232. For a level smaller than the screen that upper
    // limit is negative and still wins, giving 500 - 768 = -268.
    for (const auto& c : cases) {
        eng::Point o = IhLevel::getLevelOffset(c.x, c.y, c.fw, c.fh);
        EXPECT_EQ(o.x, c.wx) << c.x;
        EXPECT_EQ(o.y, c.wy) << c.y;
    }
    // The trailing arguments replace the default centre and screen size: 500 - 100 = 400, below
    // the limit of 1000 - 200 = 800.
    eng::Point o = IhLevel::getLevelOffset(500, 500, 1000, 1000, 100, 100, 200, 200);
    EXPECT_EQ(o.x, 400);
    EXPECT_EQ(o.y, 400);
}

TEST(LevelOps, FillMinMaxAndLocalInsert) {
    eng::Json o = {{"x", 100},     {"y", 50},        {"width", 20},
                   {"height", 10}, {"anchorX", 0.5}, {"xScale", -2}};
    // Missing anchor and scale fields are filled in with 0 and 1. The width counts by the size of
    // its scale, so -2 makes it 40 about x 100, and min_x stays below max_x despite the negative
    // sign.
    IhLevel::fill_min_max(o);
    EXPECT_EQ(o["anchorY"], 0);
    EXPECT_EQ(o["yScale"], 1);
    EXPECT_EQ(o["min_x"], 80);
    EXPECT_EQ(o["max_x"], 120);
    EXPECT_EQ(o["min_y"], 50);
    EXPECT_EQ(o["max_y"], 60);

    eng::Engine e;
    auto target = eng::newGroup(&e.stage());
    target->setPosition(200, 300);
    eng::newRect(target.get(), 10, 20, 50, 50);  // its bounds begin at 210, 320
    auto el = eng::newRect(&e.stage(), 400, 500, 40, 60);
    // The new position is the element's old centre, 420, 530, measured from the corner of the
    // target's bounds. Measuring from the group's own origin at 200, 300 would give 220, 230
    // instead of 210, 210.
    IhLevel::insertToLocalCoords(el, target);
    EXPECT_EQ(el->parent(), target.get());
    EXPECT_EQ(el->x, 420 - 210);
    EXPECT_EQ(el->y, 530 - 320);
}

TEST(LevelOps, SwayingGoesOneUnitEachWay) {
    eng::Engine e;
    auto img = eng::newRect(nullptr, 0, 0, 10, 10);
    img->rotation = 10;
    SimpleMovements sm;
    // An explicit frame of 0 fixes the starting phase, which the checks on single steps below
    // depend on.
    IhLevel::simpleMovementInit(sm, {.img = img, .type = "rotation", .frame = 0});
    ASSERT_EQ(sm.count("rotation"), 1u);
    EXPECT_EQ(sm["rotation"].change, 2);
    EXPECT_EQ(sm["rotation"].start_value, 10);
    double lo = 100, hi = -100;
    std::vector<double> seen;
    // One full sway takes 120 steps, so 240 cover two of them and the extremes are certain to be
    // met.
    for (int i = 0; i < 240; ++i) {
        IhLevel::simpleMovement(sm);
        seen.push_back(img->rotation);
        lo = std::min(lo, img->rotation);
        hi = std::max(hi, img->rotation);
    }
    EXPECT_EQ(seen[0], 11);
    EXPECT_EQ(seen[30], 10);  // half way down
    EXPECT_EQ(seen[60], 9);   // turned
    EXPECT_EQ(seen[120], 11);
    EXPECT_EQ(lo, 9);
    EXPECT_EQ(hi, 11);

    // An unknown movement type adds no entry, so the earlier rotation remains the only one.
    IhLevel::simpleMovementInit(sm, {.img = img, .type = "sideways"});
    EXPECT_EQ(sm.size(), 1u);
    // Without a given frame the start is drawn at random from 0 to 59. The fixed seed makes the
    // run repeatable, and 3000 draws are plenty to hit both ends of the range.
    ql::rng().seed(3);
    std::set<int> frames;
    for (int i = 0; i < 3000; ++i) {
        SimpleMovements one;
        IhLevel::simpleMovementInit(one, {.img = img, .type = "vertical"});
        frames.insert(one["vertical"].frame);
    }
    EXPECT_EQ(*frames.begin(), 0);
    EXPECT_EQ(*frames.rbegin(), 59);
}

// Only gives the shared scene fixture a suite name of its own; the engine, helper and sheets used
// below are inherited.
class LevelScene : public ext::Scene {};

TEST_F(LevelScene, EndlessFadeUntilTheSceneEnds) {
    auto el = eng::newRect(&e.stage(), 0, 0, 10, 10);
    el->alpha = 0;
    // One cycle lasts 1600 ms: in until 500, held until 800, out until 1300, held until 1600. The
    // checks fall at 250, 650, 1500 and 2400 ms, the last one after the second fade in.
    IhLevel::fadeInOut(el, {.time = 500, .delay_in = 300, .delay_out = 300});
    e.runFor(250);
    EXPECT_GT(el->alpha, 0.3);
    EXPECT_LT(el->alpha, 0.7);
    e.runFor(400);  // in the pause after fading in
    EXPECT_EQ(el->alpha, 1);
    e.runFor(850);  // faded out, pausing
    EXPECT_EQ(el->alpha, 0);
    e.runFor(900);  // and in again
    EXPECT_EQ(el->alpha, 1);
    clean_scene();
    e.runFor(3000);
    EXPECT_EQ(el->alpha, 1);
}

TEST_F(LevelScene, WhiteFlashes) {
    auto r = IhLevel::toWhiteScreen();
    ASSERT_TRUE(r->parent());
    EXPECT_EQ(r->parent()->parent(), &e.stage());
    EXPECT_EQ(r->blendMode, eng::BlendMode::Add);
    EXPECT_EQ(r->width(), e.screen().visibleWidth);
    EXPECT_EQ(r->contentBounds().xMin, e.screen().screenOriginX);
    EXPECT_EQ(r->alpha, 0);
    e.runFor(500);
    EXPECT_NEAR(r->alpha, 0.5, 0.05);
    // The running total is now 1020 ms, just past the default one second. The shared pointer keeps
    // the rectangle alive so that its removal can still be asked about.
    e.runFor(520);
    EXPECT_TRUE(r->removed());  // the default ending

    auto group = eng::newGroup(&e.stage());
    std::shared_ptr<eng::Rect> done;
    // A callback takes the place of the default ending: it receives the rectangle, which then
    // stays in its group at alpha 0 until the caller deals with it.
    auto f = IhLevel::fromWhiteScreen(group.get(), 200,
                                      [&](const std::shared_ptr<eng::Rect>& rect) { done = rect; });
    EXPECT_EQ(f->parent(), group.get());
    EXPECT_EQ(f->alpha, 1);
    e.runFor(220);
    EXPECT_EQ(done, f);
    EXPECT_FALSE(f->removed());
    EXPECT_EQ(f->alpha, 0);
}

TEST_F(LevelScene, DigitsFromTheirFrames) {
    // No sheet of the game names its digit frames "<prefix><digit>": the lookups log and give
    // nothing.
    eng::ScopedLogCapture log;
    settings()["debug"] = true;
    auto none = ih->getNumber(120, sheets);
    EXPECT_EQ(none->numChildren(), 0);
    EXPECT_TRUE(log.contains("ERROR: element 1 not found in sheets!"));

    // A loose-image list that does.
    fs::path dir = fs::path(QL_TEST_TMP) / "extras" / "digits";
    fs::create_directories(dir);
    std::vector<uint8_t> px(10 * 20 * 4, 255);
    // The row length is 40 bytes, ten pixels of four channels. All ten digit names below share
    // this one picture, since only the lookup and the placing matter here.
    eng::writeFileAtomic(dir / "d.png", eng::encodePng(10, 20, true, px.data(), 40));
    auto list = std::make_shared<ImageList>();
    for (char d = '0'; d <= '9'; ++d) list->images[std::string("n") + d] = {"d.png", 10, 20};
    SheetEntry entry;
    entry.images = list;
    ih->baseDir = dir;
    // Half scale turns the 10 × 20 picture into 5 × 10, so the digits stand at 0, 5, 10 and 15.
    // The third is the zero inside 1205, which must be drawn like the others.
    auto g = ih->getNumber(1205, {entry}, 0.5, "n");
    ASSERT_EQ(g->numChildren(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->child(i)->x, 5 * i);
        EXPECT_EQ(g->child(i)->width(), 5);
        EXPECT_EQ(g->child(i)->height(), 10);
        EXPECT_EQ(g->child(i)->anchorY, 0.5);
    }
    EXPECT_EQ(*g->child(2)->field<std::string>("filepath"), "d.png");
}

// Pieces of one painted shape: the triangles drawn with the picture's texture.
struct Pieces {
    double area = 0;
    // Both start outside the 0 to 1 range of texture coordinates, so the first vertex counted
    // replaces them.
    float uMin = 2, uMax = -1;
    int triangles = 0;
};
Pieces pieces(const eng::DrawList& list, int texture) {
    Pieces p;
    for (const auto& c : list.cmds) {
        if (c.kind != eng::DrawCmd::Kind::Triangles || c.texture != texture) continue;
        for (uint32_t i = 0; i < c.indexCount; i += 3) {
            const auto& a = list.vertices[static_cast<size_t>(list.indices[c.firstIndex + i])];
            const auto& b = list.vertices[static_cast<size_t>(list.indices[c.firstIndex + i + 1])];
            const auto& d = list.vertices[static_cast<size_t>(list.indices[c.firstIndex + i + 2])];
            // Half the absolute cross product of two sides. Dropping the sign matters because
            // mirrored pieces may wind the other way and would otherwise cancel out.
            p.area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
            for (auto* v : {&a, &b, &d}) {
                p.uMin = std::min(p.uMin, v->u);
                p.uMax = std::max(p.uMax, v->u);
            }
            ++p.triangles;
        }
    }
    return p;
}

TEST_F(LevelScene, ImageFillRepeatsMirrorsOrClamps) {
    // 100 × 50: a quarter of the width is one copy, kept square (25 × 25), centred on the shape.
    struct Case {
        const char* mode;
        int pieces;  // pieces of copies inside the shape
    } cases[] = {{"repeat", 15}, {"mirroredRepeat", 15}, {"clampToEdge", 9}};
    // The middle copy covers 37.5 to 62.5 across and 12.5 to 37.5 down. Repeating cuts the width
    // into five columns and the height into three rows, 15 pieces; clamping only stretches the
    // edges outwards, leaving 3 × 3 = 9.
    for (const auto& c : cases) {
        e.stage().removeAll();
        auto r = eng::newRect(&e.stage(), 100, 100, 100, 50);
        ih->imageFill({.obj = r,
                       .path = "form_pb",
                       .scaleX = 0.25,
                       .scaleY = 0.25,
                       .modeX = c.mode,
                       .modeY = c.mode,
                       .sheets = &sheets});
        ASSERT_TRUE(r->paint) << c.mode;
        EXPECT_NEAR(r->paint->scaleY, 0.5, 1e-12);
        Pieces p = pieces(e.render(), r->paint->texture);
        EXPECT_NEAR(p.area, 100 * 50, 1e-3) << c.mode;
        // Every piece is a rectangle here: two triangles each.
        EXPECT_EQ(p.triangles, 2 * c.pieces) << c.mode;
        // Coordinates have to stay within the picture's own part of the texture, or neighbouring
        // content would show along the seams.
        EXPECT_GE(p.uMin, static_cast<float>(r->paint->u0) - 1e-6f) << c.mode;
        EXPECT_LE(p.uMax, static_cast<float>(r->paint->u1) + 1e-6f) << c.mode;
    }

    // A turned copy on a circle still covers the shape exactly (a 40-sided polygon).
    e.stage().removeAll();
    auto c = eng::newCircle(&e.stage(), 300, 300, 40);
    ih->imageFill({.obj = c,
                   .path = "flask_pb",
                   .scaleX = 0.3,
                   .scaleY = 0.3,
                   .rotation = 30,
                   .sheets = &sheets});
    ASSERT_TRUE(c->paint);
    Pieces p = pieces(e.render(), c->paint->texture);
    // Forty triangles with two sides of 40 and an angle of 9 degrees between them: about 5005.9,
    // where a true circle would have 5026.5.
    EXPECT_NEAR(p.area, 40 * 40 * 40 * std::sin(2 * M_PI / 40) / 2, 1e-2);
    EXPECT_GT(p.triangles, 9);

    eng::ScopedLogCapture log;
    // A missing object or path is a caller's mistake and throws; an object without a shape or a
    // picture that cannot be found merely leaves the object unpainted.
    EXPECT_THROW(ih->imageFill({.path = "form_pb"}), std::invalid_argument);
    EXPECT_THROW(ih->imageFill({.obj = c}), std::invalid_argument);
    auto text = eng::newGroup(&e.stage());
    ih->imageFill({.obj = text, .path = "form_pb", .sheets = &sheets});
    EXPECT_TRUE(log.contains("no shape"));
    auto plain = eng::newRect(&e.stage(), 0, 0, 10, 10);
    ih->imageFill({.obj = plain, .path = "res/none.png"});
    EXPECT_FALSE(plain->paint);
}

// An 80 × 20 strip painted with a picture whose left half is red and right half blue, one copy
// 20 × 20 centred on the strip (x 30 to 50), read back from an off-screen render at the middle of
// each quarter of a copy.
TEST_F(LevelScene, ImageFillPixelsFollowTheWrapMode) {
    fs::path dir = fs::path(QL_TEST_TMP) / "extras" / "paint";
    fs::create_directories(dir);
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    eng::writeFileAtomic(dir / "rb.png", eng::encodePng(2, 1, true, px, 8));
    ih->baseDir = dir;
    struct Case {
        const char* mode;
        const char* colours;  // at x 5, 15, 25, ..., 75: r or b
    } cases[] = {
        {"repeat", "brbrbrbr"}, {"mirroredRepeat", "bbrrbbrr"}, {"clampToEdge", "rrrrbbbb"}};
    // The middle copy is red from 30 to 40 and blue from 40 to 50. Under repeat its left neighbour
    // has red at 15 and blue at 25; mirrored, those two swap; clamped, everything left of the copy
    // takes its red edge.
    for (const auto& c : cases) {
        e.stage().removeAll();
        auto r = eng::newRect(&e.stage(), 0, 0, 80, 20);
        ih->imageFill(
            {.obj = r, .path = "rb.png", .scaleX = 0.25, .scaleY = 0.25, .modeX = c.mode});
        auto path = (dir / (std::string(c.mode) + ".png")).string();
        ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        SDL_Surface* raw = IMG_Load(path.c_str());
        ASSERT_TRUE(raw);
        // Conversion fixes the byte order to red, green, blue, alpha, whatever format the loader
        // chose, so the byte indices below hold.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        std::string got;
        for (int x = 5; x < 80; x += 10) {
            // Row 10 is the middle of the strip. Rows are stepped by pitch because a surface may
            // pad them beyond four bytes per pixel.
            const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + 10 * s->pitch + x * 4;
            got += p[0] > 200 && p[2] < 50 ? 'r' : p[2] > 200 && p[0] < 50 ? 'b' : '?';
        }
        SDL_FreeSurface(s);
        EXPECT_EQ(got, c.colours) << c.mode;
    }
}

TEST_F(LevelScene, PreloadedAndRestartedAnimations) {
    ih->pre_load_animations();
    ASSERT_EQ(ih->save_animations.size(), 3u);
    for (auto& a : ih->save_animations) {
        EXPECT_TRUE(a->is_loaded);
        EXPECT_FALSE(a->skeleton_json->animations.empty());
    }
    SetAnimationParams p;
    p.path = "res/animations/hand.json";
    EXPECT_THROW(ih->setAnimation(p), std::invalid_argument);  // no sheet
    p.sheet = sheets[1].sheet;
    p.sheet_info = sheets[1].sheet_info;
    EXPECT_THROW(ih->setAnimation(p), std::invalid_argument);  // no group
    auto root = eng::newGroup(&e.stage());
    p.group = root.get();
    p.loop = true;
    auto anim = ih->setAnimation(p);
    ASSERT_TRUE(anim);
    EXPECT_EQ(root->numChildren(), 1);
    e.runFor(300);
    // These fields are set by hand so that the restart has something to clear.
    anim->params.stopped = true;
    anim->params.startTime = 5;
    anim->params.isStarted = true;
    IhLevel::restartAnimation(*anim);
    EXPECT_FALSE(anim->params.isStarted);
    EXPECT_FALSE(anim->params.stopped);
    EXPECT_EQ(anim->params.startTime, 0);
    EXPECT_TRUE(ih->loadedFonts.empty());
}

}  // namespace
