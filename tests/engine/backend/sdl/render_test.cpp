// A small known scene drawn off screen and checked pixel by pixel in the PNG.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/display/sheet.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"

using namespace eng;
using sdltest::Rgba;

namespace {

constexpr Rgba kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kCyan{0, 255, 255}, kYellow{255, 255, 0};

struct Pictures {
    std::string quad, sheet, white;
};

// quad: 20 × 20, quarters white (top left), red (top right), green (bottom left) and a clear
// bottom right whose colour is white, so a lost alpha shows. sheet: 64 × 32 of red with one green
// 10 × 10 frame at (32, 0). white: 8 × 8 of white.
Pictures makePictures(const std::filesystem::path& dir) {
    Pictures p;
    p.quad = sdltest::writePicture(dir / "quad.png", 20, 20, [](int x, int y) -> Rgba {
        if (y < 10) return x < 10 ? kWhite : kRed;
        return x < 10 ? kGreen : Rgba{255, 255, 255, 0};
    });
    p.sheet = sdltest::writePicture(dir / "sheet.png", 64, 32, [](int x, int y) {
        return x >= 32 && x < 42 && y < 10 ? kGreen : kRed;
    });
    p.white = sdltest::writePicture(dir / "white.png", 8, 8, [](int, int) { return kWhite; });
    return p;
}

// Every pixel of the region whose colour passes `pred`: how many, and their bounding box.
struct Found {
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
template <class P>
Found find(const sdltest::Picture& pic, int x0, int y0, int x1, int y1, P pred) {
    Found f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pred(pic.at(x, y))) {
                ++f.count;
                f.x0 = std::min(f.x0, x);
                f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x + 1);
                f.y1 = std::max(f.y1, y + 1);
            }
    return f;
}

class OffscreenScene : public ::testing::TestWithParam<int> {};

TEST_P(OffscreenScene, PixelsOfAKnownScene) {
    const int s = GetParam();  // pixels per content unit
    auto dir = sdltest::tmpDir("scene" + std::to_string(s));
    Pictures pics = makePictures(dir);
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 240;
    cfg.pixelWidth = cfg.pixelHeight = 240 * s;
    Engine e(cfg);
    ASSERT_DOUBLE_EQ(e.screen().scale, s);
    Group* st = &e.stage();

    // A tinted image turned 90° about its top-left corner at (60, 10): it covers x 40..60,
    // y 10..30.
    auto turned = newImage(st, pics.quad);
    ASSERT_TRUE(turned);
    turned->setPosition(60, 10);
    turned->rotation = 90;
    turned->setFillColor(1, 0.5f, 1);

    // A trimmed frame: 10 × 10 of picture at (15, 5) inside an untrimmed 30 × 30, placed at (100,
    // 10).
    SheetFrame f;
    f.x = 32;
    f.y = 0;
    f.width = 10;
    f.height = 10;
    f.sourceX = 15;
    f.sourceY = 5;
    f.sourceWidth = 30;
    f.sourceHeight = 30;
    auto sheet = ImageSheet::create(pics.sheet, {f});
    ASSERT_TRUE(sheet);
    auto trimmed = sheet->newImage(st, 1);
    ASSERT_TRUE(trimmed);
    trimmed->setPosition(100, 10);

    // The same picture upright, tinted and half faded over a blue rect at (130, 60), and flipped
    // left to right (xScale -1) with its corner at (180, 60): it covers x 160..180.
    newRect(st, 130, 60, 20, 20)->setFillColor(0, 0, 1);
    auto faded = newImage(st, pics.quad);
    faded->setPosition(130, 60);
    faded->setFillColor(1, 0.5f, 1);
    faded->alpha = 0.5;
    auto flipped = newImage(st, pics.quad);
    flipped->setPosition(180, 60);
    flipped->xScale = -1;

    // Turned 45° about its corner at (200, 200).
    auto oblique = newImage(st, pics.quad);
    oblique->setPosition(200, 200);
    oblique->rotation = 45;

    // Texts: one red, one blue turned 90° about its corner at (230, 60).
    auto label = newText(st, "HH", 10, 60, "", 20);
    label->setFillColor(1, 0, 0);
    auto turnedLabel = newText(st, "HH", 230, 60, "", 20);
    turnedLabel->rotation = 90;
    turnedLabel->setFillColor(0, 0, 1);

    // A container at (150, 100) of 40 × 40 holding a larger blue rect, and inside it a second
    // container at (170, 120) whose cyan rect may only show where both clips overlap.
    auto outer = make<Container>(st, 40.0, 40.0);
    outer->setPosition(150, 100);
    newRect(outer.get(), -30, -30, 100, 100)->setFillColor(0, 0, 1);
    auto inner = make<Container>(outer.get(), 40.0, 40.0);
    inner->setPosition(20, 20);
    newRect(inner.get(), -50, -50, 100, 100)->setFillColor(0, 1, 1);

    // A container at (200, 150) of 20 × 20 cutting a green tinted picture that overhangs it by
    // 10 on every side.
    auto frame = make<Container>(st, 20.0, 20.0);
    frame->setPosition(200, 150);
    auto cut = newImage(frame.get(), pics.white, 40, 40);
    cut->setPosition(-10, -10);
    cut->setFillColor(0, 1, 0);

    // Two disjoint nested containers: nothing of their white rect may show anywhere.
    auto a = make<Container>(st, 20.0, 20.0);
    a->setPosition(10, 150);
    auto b = make<Container>(a.get(), 20.0, 20.0);
    b->setPosition(40, 0);
    newRect(b.get(), -200, -200, 480, 480)->setFillColor(1, 1, 1);

    // Added blending: green 0.5 added onto red 0.5, as an image and as a flat rect. Multiply:
    // (0.5, 1, 0.25) onto (0.5, 0.5, 1).
    newRect(st, 10, 200, 30, 30)->setFillColor(0.5f, 0, 0);
    newRect(st, 10, 170, 20, 20)->setFillColor(0.5f, 0, 0);
    auto addedRect = newRect(st, 10, 170, 20, 20);
    addedRect->setFillColor(0, 0.5f, 0);
    addedRect->blendMode = BlendMode::Add;
    auto added = newImage(st, pics.white, 30, 30);
    added->setPosition(10, 200);
    added->setFillColor(0, 0.5f, 0);
    added->blendMode = BlendMode::Add;
    newRect(st, 50, 200, 20, 20)->setFillColor(0.5f, 0.5f, 1);
    auto mul = newRect(st, 50, 200, 20, 20);
    mul->setFillColor(0.5f, 1, 0.25f);
    mul->blendMode = BlendMode::Multiply;

    // A yellow silhouette of the quad picture at (80, 200): its clear quarter stays clear.
    auto sil = newImage(st, pics.quad);
    sil->setPosition(80, 200);
    sil->fillEffect = FillEffect::Silhouette;
    sil->setFillColor(1, 1, 0);

    // A canvas of 40 × 40 at (110, 195) over a blue rect: red, with a picture erasing its middle
    // (x 120..140), the left half of it only half (alpha 0.5).
    newRect(st, 110, 195, 40, 40)->setFillColor(0, 0, 1);
    auto canvas = make<CanvasImage>(st, 40.0, 40.0);
    canvas->setPosition(110, 195);
    newRect(canvas->group().get(), -20, -20, 40, 40)->setFillColor(1, 0, 0);
    auto hole = newImage(canvas->group().get(), pics.white, 10, 20);
    hole->setPosition(0, -10);
    hole->blendMode = BlendMode::Erase;
    auto halfHole = newImage(canvas->group().get(), pics.white, 10, 20);
    halfHole->setPosition(-10, -10);
    halfHole->blendMode = BlendMode::Erase;
    halfHole->alpha = 0.5;

    auto path = (dir / "scene.png").string();
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    sdltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width(), 240 * s);
    ASSERT_EQ(pic.height(), 240 * s);

    struct Probe {
        const char* what;
        double x, y;  // content units
        Rgba want;
    } probes[] = {
        {"turned image, white quarter tinted", 55, 15, {255, 128, 255}},
        {"turned image, red quarter", 55, 25, kRed},
        {"turned image, green quarter tinted", 45, 15, {0, 128, 0}},
        {"turned image, clear quarter", 45, 25, kBlack},
        {"left of the turned image", 37, 15, kBlack},
        {"faded image, white quarter tinted over blue", 135, 65, {128, 64, 255}},
        {"faded image, red quarter over blue", 145, 65, {128, 0, 128}},
        {"faded image, clear quarter", 145, 75, kBlue},
        {"flipped image, white quarter", 175, 65, kWhite},
        {"flipped image, red quarter", 165, 65, kRed},
        {"flipped image, green quarter", 175, 75, kGreen},
        {"flipped image, clear quarter", 165, 75, kBlack},
        {"right of the flipped image", 182, 65, kBlack},
        {"oblique image, white quarter", 200, 207, kWhite},
        {"oblique image, red quarter", 207, 214, kRed},
        {"oblique image, green quarter", 193, 214, kGreen},
        {"oblique image, clear quarter", 200, 221, kBlack},
        {"left of the oblique image", 191, 205, kBlack},
        {"canvas", 114, 199, kRed},
        {"canvas, erased", 135, 215, kBlue},
        {"canvas, half erased", 125, 215, {128, 0, 128}},
        {"canvas, below the holes", 135, 232, kRed},
        {"trimmed frame, picture part", 120, 20, kGreen},
        {"trimmed frame, top-left of the untrimmed box", 104, 13, kBlack},
        {"trimmed frame, below the picture part", 120, 30, kBlack},
        {"outer container, its rect", 160, 110, kBlue},
        {"both containers overlap", 180, 130, kCyan},
        {"left of the outer container", 146, 120, kBlack},
        {"inside the inner clip only", 200, 130, kBlack},
        {"below the outer container", 180, 145, kBlack},
        {"clipped picture", 210, 160, kGreen},
        {"clipped picture, left", 198, 160, kBlack},
        {"clipped picture, above", 210, 148, kBlack},
        {"clipped picture, right", 221, 160, kBlack},
        {"clipped picture, below", 210, 171, kBlack},
        {"empty clip, inside the outer one", 20, 160, kBlack},
        {"empty clip, inside its rect", 5, 235, kBlack},
        {"empty clip, far away", 230, 230, kBlack},
        {"added image", 25, 215, {128, 128, 0}},
        {"added rect", 20, 180, {128, 128, 0}},
        {"multiplied rect", 60, 210, {64, 128, 64}},
        {"silhouette, white quarter", 85, 205, kYellow},
        {"silhouette, red quarter", 95, 205, kYellow},
        {"silhouette, green quarter", 85, 215, kYellow},
        {"silhouette, clear quarter", 95, 215, kBlack},
    };
    for (const auto& p : probes) {
        Rgba got = pic.at(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
        EXPECT_TRUE(sdltest::near(got, p.want))
            << p.what << ": got " << sdltest::str(got) << ", want " << sdltest::str(p.want);
    }

    // The red text lies inside its laid-out box at (10, 60) and nowhere else.
    auto isRed = [](const Rgba& c) { return c.r > 150 && c.g < 60 && c.b < 60; };
    Found red = find(pic, 0, 40 * s, 120 * s, 110 * s, isRed);
    EXPECT_GT(red.count, 30 * s * s);
    EXPECT_GE(red.x0, 10 * s);
    EXPECT_LE(red.x1, static_cast<int>((10 + label->width()) * s) + 1);
    EXPECT_GE(red.y0, 60 * s);
    EXPECT_LE(red.y1, static_cast<int>((60 + label->height()) * s) + 1);
    EXPECT_LT(red.x0, 14 * s) << "the first H starts near the left edge";

    // The turned blue text runs down from (230, 60), its top to the right: x 230 - height .. 230.
    auto isBlue = [](const Rgba& c) { return c.b > 150 && c.r < 60 && c.g < 60; };
    Found blue = find(pic, 200 * s, 40 * s, 240 * s, 110 * s, isBlue);
    EXPECT_GT(blue.count, 30 * s * s);
    EXPECT_LE(blue.x1, 230 * s + 1);
    EXPECT_GE(blue.x0, static_cast<int>((230 - turnedLabel->height()) * s) - 1);
    EXPECT_GE(blue.y0, 60 * s - 1);
    EXPECT_LE(blue.y1, static_cast<int>((60 + turnedLabel->width()) * s) + 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, OffscreenScene, ::testing::Values(1, 2));

TEST(Offscreen, DegenerateTransformsNeverCrashOrSpoilTheRest) {
    auto dir = sdltest::tmpDir("degenerate");
    std::string white =
        sdltest::writePicture(dir / "white.png", 8, 8, [](int, int) { return kWhite; });
    const double nan = std::nan(""), huge = 1e30;
    struct Case {
        const char* what;
        double x, y, xScale, yScale, rotation;
    } cases[] = {
        {"x NaN", nan, 10, 1, 1, 0},           {"scale NaN", 10, 10, nan, 1, 0},
        {"rotation NaN", 10, 10, 1, 1, nan},   {"far away", huge, -huge, 1, 1, 0},
        {"huge scale", 10, 10, huge, huge, 0}, {"huge and turned", 10, 10, huge, 1, 30},
        {"zero scale", 10, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        for (bool clipped : {false, true}) {
            EngineConfig cfg;
            cfg.contentWidth = cfg.contentHeight = 40;
            cfg.pixelWidth = cfg.pixelHeight = 40;
            Engine e(cfg);
            Group* parent = &e.stage();
            std::shared_ptr<Container> box;
            if (clipped) {
                box = make<Container>(parent, 20.0, 20.0);
                box->x = c.x;
                box->y = c.y;
                box->xScale = c.xScale;
                box->yScale = c.yScale;
                box->rotation = c.rotation;
                parent = box.get();
            }
            auto img = newImage(parent, white, 8, 8);
            img->setFillColor(0, 1, 0);
            if (!clipped) {
                img->x = c.x;
                img->y = c.y;
                img->xScale = c.xScale;
                img->yScale = c.yScale;
                img->rotation = c.rotation;
            }
            newText(parent, "Hi", 0, 0, "", 12);
            auto marker = newRect(&e.stage(), 30, 30, 10, 10);
            marker->setFillColor(1, 0, 0);
            auto path = (dir / "out.png").string();
            ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path)) << c.what;
            sdltest::Picture pic(path);
            EXPECT_TRUE(sdltest::near(pic.at(35, 35), kRed))
                << c.what << (clipped ? " (clipped)" : "");
        }
    }
}

TEST(Offscreen, NeighboursAtAFractionalScaleLeaveNoSeam) {
    // The window's scale of 640 / 1136: rects and pictures edge to edge at fractional positions.
    auto dir = sdltest::tmpDir("seams");
    std::string white =
        sdltest::writePicture(dir / "white.png", 4, 4, [](int, int) { return kWhite; });
    EngineConfig cfg;
    cfg.pixelWidth = 432;
    cfg.pixelHeight = 640;
    Engine e(cfg);
    for (int i = 0; i < 20; ++i) {
        newRect(&e.stage(), 10 + i * 13.3, 100, 13.3, 40)->setFillColor(1, 1, 1);
        newImage(&e.stage(), white, 13.3, 40)->setPosition(10 + i * 13.3, 200);
    }
    auto path = (dir / "seams.png").string();
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    sdltest::Picture pic(path);
    const double s = e.screen().scale;
    for (double row : {120.0, 220.0}) {
        int y = static_cast<int>(row * s), dark = 0;
        for (int x = static_cast<int>(12 * s); x < static_cast<int>((10 + 20 * 13.3 - 2) * s); ++x)
            dark += pic.at(x, y).r < 250;
        EXPECT_EQ(dark, 0) << "row " << row;
    }
}

TEST(Offscreen, ScreenBlendFallsBackToAddAndSaysSoOnce) {
    auto dir = sdltest::tmpDir("screen");
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 20;
    cfg.pixelWidth = cfg.pixelHeight = 20;
    Engine e(cfg);
    newRect(&e.stage(), 0, 0, 20, 20)->setFillColor(0.5f, 0, 0);
    auto top = newRect(&e.stage(), 0, 0, 20, 20);
    top->setFillColor(0, 0.5f, 0);
    top->blendMode = BlendMode::Screen;
    forgetSaidBlendWarnings();  // an earlier test of this run may have said it already
    ScopedLogCapture logs;
    auto path = (dir / "screen.png").string();
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    int said = 0;
    for (auto& l : logs.lines())
        said += l.find("screen blending is drawn as add") != std::string::npos;
    EXPECT_EQ(said, 1);
    sdltest::Picture pic(path);
    EXPECT_TRUE(sdltest::near(pic.at(10, 10), {128, 128, 0}));
}

TEST(Offscreen, BadPicturesAreSkippedWithALogLine) {
    auto dir = sdltest::tmpDir("bad");
    // A PNG header over garbage: the engine accepts its size, the decoder does not.
    std::string okPath =
        sdltest::writePicture(dir / "ok.png", 4, 4, [](int, int) { return kWhite; });
    std::string png = *readText(okPath);
    writeFileAtomic(dir / "broken.png", png.substr(0, 40) + std::string(200, 'x'));
    // A sheet large enough to be cut in parts as its rows are read, its file cut short.
    std::string sheet =
        *readText(sdltest::writePicture(dir / "sheet.png", 512, 300, [](int x, int y) {
            return Rgba{x % 256, y % 256, 7, 255};
        }));
    writeFileAtomic(dir / "short.png", sheet.substr(0, sheet.size() / 2));
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 20;
    cfg.pixelWidth = cfg.pixelHeight = 20;
    Engine e(cfg);
    for (const char* file : {"broken.png", "short.png"}) {
        auto img = newImage(&e.stage(), (dir / file).string(), 20, 20);
        ASSERT_TRUE(img) << file;
        ScopedLogCapture logs;
        OffscreenRenderer off(20, 20);
        off.render(e.render(), View{});
        off.render(e.render(), View{});
        int said = 0;
        for (auto& l : logs.lines()) said += l.find("cannot load picture") != std::string::npos;
        EXPECT_EQ(said, 1) << file;
        img->removeSelf();
    }
    EXPECT_FALSE(
        saveScreenshotPng(e.render(), e.screen(), (dir / "no-such-dir" / "x.png").string()));
}

TEST(Offscreen, TextIsRasterisedOncePerTextFontAndSizeAndEvictedWhenUnused) {
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 100;
    cfg.pixelWidth = cfg.pixelHeight = 100;
    Engine e(cfg);
    auto t = newText(&e.stage(), "one\ntwo", 0, 0, "", 16);
    OffscreenRenderer off(100, 100);
    ASSERT_TRUE(off.ok());
    SdlDrawer& d = *off.drawer();
    d.textKeepFrames = 5;
    for (int i = 0; i < 3; ++i) off.render(e.render(), View{});
    EXPECT_EQ(d.textRasterisations(), 2);
    t->setFillColor(0, 1, 0);  // a colour tints the same picture
    t->alpha = 0.5;
    off.render(e.render(), View{});
    EXPECT_EQ(d.textRasterisations(), 2);
    t->setText("one\nthree");
    off.render(e.render(), View{});
    EXPECT_EQ(d.textRasterisations(), 3);
    off.render(e.render(), View{2, 0, 0});  // another pixel size
    EXPECT_EQ(d.textRasterisations(), 5);
    EXPECT_EQ(d.cachedTextLines(), 5u);
    t->removeSelf();
    for (int i = 0; i < 60; ++i) off.render(e.render(), View{});
    EXPECT_EQ(d.cachedTextLines(), 0u);
}

}  // namespace

namespace {

// A large sheet keeps only the parts drawn from it: pictures scaled, turned, flipped, tinted and
// as silhouettes, from frames that come and go, next to each other and overlapping, before and
// after the whole sheet was let go and read again, draw what the whole sheet draws, byte for
// byte, while the pixels held shrink to the parts.
TEST(Offscreen, ALargeSheetKeptInPartsDrawsExactlyWhatTheWholeSheetDraws) {
    auto dir = sdltest::tmpDir("parts");
    // 640 x 512 texels, each of its own colour, a band half transparent.
    const std::string big = sdltest::writePicture(dir / "big.png", 640, 512, [](int x, int y) {
        return Rgba{x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16 + 8, y % 64 < 8 ? 128 : 255};
    });
    const auto frame = [](int x, int y) {
        SheetFrame f;
        f.x = x;
        f.y = y;
        f.width = 80;
        f.height = 64;
        return f;
    };
    std::vector<SheetFrame> frames;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) frames.push_back(frame(x * 80, y * 64));
    // One frame straddling four others.
    frames.push_back(frame(40, 32));
    EngineConfig cfg;
    cfg.pixelWidth = 432;
    cfg.pixelHeight = 640;
    Engine e(cfg);
    auto sheet = ImageSheet::create(big, frames);
    ASSERT_TRUE(sheet);
    const Screen& s = e.screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    OffscreenRenderer parts(432, 640, 1), whole(432, 640, 1);
    ASSERT_TRUE(parts.ok() && whole.ok());
    whole.drawer()->partsFrom = 1L << 40;
    parts.drawer()->pictureKeepFrames = 30;
    parts.drawer()->wholeKeepFrames = 30;
    std::vector<std::shared_ptr<Image>> shown;
    // Pictures of the given frames, each drawn another way.
    auto show = [&](std::initializer_list<int> indices) {
        for (auto& p : shown) p->removeSelf();
        shown.clear();
        int n = 0;
        for (int index : indices) {
            auto p = sheet->newImageRect(&e.stage(), index, 150 + 10 * n, 120);
            const int column = n % 4, row = n / 4;
            p->setPosition(120.0 + column * 170.0, 150.0 + row * 260.0);
            switch (n % 5) {
                case 1:
                    p->rotation = 30;
                    break;
                case 2:
                    p->xScale = -1;
                    break;
                case 3:
                    p->setFillColor(1, 0.5f, 0.25f, 0.75f);
                    break;
                case 4:
                    p->fillEffect = FillEffect::Silhouette;
                    p->setFillColor(0, 1, 1);
                    break;
            }
            shown.push_back(p);
            ++n;
        }
    };
    auto same = [&](const char* what) {
        parts.render(e.render(), view);
        whole.render(e.render(), view);
        EXPECT_EQ(sdltest::rowsThatDiffer(parts.surface(), whole.surface()), 0)
            << what << ": rows that differ";
    };
    const size_t wholeBytes = 640u * 512u * 4u;
    show({1, 2, 10, 20, 27});
    same("the first frames");
    show({3, 9, 11, 65, 64, 40, 50});
    same("neighbours and a frame across four");
    // Nothing new for a while: the whole sheet is let go, the parts stay.
    for (int i = 0; i < 60; ++i) parts.render(e.render(), view);
    EXPECT_LT(parts.drawer()->pictureBytes(), wholeBytes);
    EXPECT_GT(parts.drawer()->pictureBytes(), 0u);
    show({3, 12, 33, 44, 58, 62, 65});
    same("new frames, the sheet read again");
    // Not shown at all: let go entirely, and read again when it shows.
    for (auto& p : shown) p->isVisible = false;
    for (int i = 0; i < 60; ++i) parts.render(e.render(), view);
    EXPECT_EQ(parts.drawer()->pictureBytes(), 0u);
    for (auto& p : shown) p->isVisible = true;
    same("shown again");
}

}  // namespace

namespace {

// A scene's first frame draws frames of a few large sheets in turn, and at most one whole sheet
// is held while parts are cut: a sheet read for one piece gives at once the parts every other piece
// of the frame shows of it, whether the drawing or the question of what is opaque read it.
TEST(Offscreen, ASheetIsReadOnceForAllThePartsAFrameShowsOfIt) {
    auto dir = sdltest::tmpDir("parts-once");
    std::vector<std::string> sheets;
    for (int k = 0; k < 2; ++k)
        sheets.push_back(sdltest::writePicture(dir / ("sheet" + std::to_string(k) + ".png"), 512,
                                               512, [k](int x, int y) {
                                                   return Rgba{x % 256, y % 256, 100 * k, 255};
                                               }));
    std::vector<SheetFrame> frames;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SheetFrame f;
            f.x = x * 128;
            f.y = y * 128;
            f.width = f.height = 100;
            frames.push_back(f);
        }
    EngineConfig cfg;
    cfg.pixelWidth = 432;
    cfg.pixelHeight = 640;
    Engine e(cfg);
    std::vector<std::shared_ptr<ImageSheet>> sheetsShown;
    std::vector<std::shared_ptr<Image>> pictures;
    for (const auto& path : sheets) sheetsShown.push_back(ImageSheet::create(path, frames));
    ASSERT_TRUE(sheetsShown[0] && sheetsShown[1]);
    // Frames of the two sheets in turn, far apart in each; one off screen, never read.
    for (int n = 0; n < 12; ++n) {
        auto p = sheetsShown[static_cast<size_t>(n % 2)]->newImage(&e.stage(), (n * 5) % 16 + 1);
        ASSERT_TRUE(p);
        const int column = n % 4, row = n / 4;
        p->setPosition(60.0 + column * 170.0, 80.0 + row * 300.0);
        pictures.push_back(p);
    }
    pictures.back()->setPosition(5000, 80);
    const Screen& s = e.screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    for (const bool askedFirst : {false, true}) {
        OffscreenRenderer off(432, 640, 1);
        ASSERT_TRUE(off.ok());
        SdlDrawer& d = *off.drawer();
        d.wholeBudget = 0;
        const DrawList& list = e.render();
        if (askedFirst) {
            d.showing(&list, view);
            for (const DrawCmd& cmd : list.cmds) {
                if (cmd.kind != DrawCmd::Kind::Triangles || cmd.texture < 0) continue;
                for (uint32_t i = cmd.firstIndex; i + 6 <= cmd.firstIndex + cmd.indexCount;
                     i += 6) {
                    const Vertex& a = list.vertices[static_cast<size_t>(list.indices[i])];
                    const Vertex& c = list.vertices[static_cast<size_t>(list.indices[i + 2])];
                    if (a.x > 1000) continue;  // off screen: not asked about
                    float u0 = std::min(a.u, c.u), v0 = std::min(a.v, c.v), u1 = std::max(a.u, c.u),
                          v1 = std::max(a.v, c.v);
                    EXPECT_TRUE(d.opaque(cmd.texture, cmd.effect, u0, v0, u1, v1));
                }
            }
            d.showing(nullptr, view);
        }
        off.render(list, view);
        EXPECT_EQ(d.pictureReads(), 2) << (askedFirst ? "asked first" : "drawn");
        // Only what shows is held: 11 frames of 100 x 100 texels, within the grid of 8 texels
        // they are cut on.
        EXPECT_LE(d.pictureBytes(), 11u * 104u * 104u * 4u)
            << (askedFirst ? "asked first" : "drawn");
    }
}

// A frame drawn again rectangle by rectangle places its vertices once: what a multiply or an
// erase changes of them for one rectangle must not carry over into the next.
TEST(Offscreen, AFrameDrawnAgainInRectanglesMatchesItDrawnWhole) {
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 100;
    cfg.pixelWidth = cfg.pixelHeight = 100;
    Engine e(cfg);
    newRect(&e.stage(), 0, 0, 100, 100)->setFillColor(0.8f, 0.6f, 0.4f);
    for (double x : {10.0, 60.0}) {
        auto mul = newRect(&e.stage(), x, 10, 30, 30);
        mul->setFillColor(0.5f, 1, 0.25f, 0.5f);
        mul->blendMode = BlendMode::Multiply;
        auto erase = newRect(&e.stage(), x, 60, 30, 30);
        erase->setFillColor(1, 1, 1, 0.5f);
        erase->blendMode = BlendMode::Erase;
    }
    const DrawList& list = e.render();
    OffscreenRenderer parts(100, 100, 1), whole(100, 100, 1);
    ASSERT_TRUE(parts.ok() && whole.ok());
    whole.render(list, View{});
    parts.render(list, View{});
    parts.render(list, View{}, {{0, 0, 50, 100}, {50, 0, 100, 100}, {0, 0, 100, 50}});
    const SDL_Surface* a = parts.surface();
    const SDL_Surface* b = whole.surface();
    for (int y = 0; y < a->h; ++y)
        EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                              static_cast<const uint8_t*>(b->pixels) + y * b->pitch,
                              static_cast<size_t>(a->w) * 4),
                  0)
            << "row " << y;
}

// The rectangles of one frame find each line's picture once between them: lines of several texts,
// changing words, and pictures let go between two rectangles of a frame (none kept past the
// rectangle that last drew them) still draw what the whole frame draws, frame after frame.
TEST(Offscreen, TextsDrawnAgainInRectanglesMatchThemDrawnWholeFrameAfterFrame) {
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 100;
    cfg.pixelWidth = cfg.pixelHeight = 100;
    Engine e(cfg);
    newRect(&e.stage(), 0, 0, 100, 100)->setFillColor(0.2f, 0.3f, 0.4f);
    auto top = newText(&e.stage(), "one\ntwo", 5, 5, "", 16);
    auto low = newText(&e.stage(), "three\nfour", 40, 55, "", 14);
    low->setFillColor(1, 0.5f, 0);
    OffscreenRenderer parts(100, 100, 1), whole(100, 100, 1);
    ASSERT_TRUE(parts.ok() && whole.ok());
    parts.drawer()->textKeepFrames = 0;
    const std::vector<PixelRect> rects{
        {0, 0, 50, 100}, {50, 0, 100, 100}, {0, 40, 100, 70}, {0, 0, 100, 100}};
    for (int frame = 0; frame < 70; ++frame) {
        if (frame % 7 == 0) top->setText(frame % 14 == 0 ? "one\ntwo" : "five\nsix");
        const DrawList& list = e.render();
        whole.render(list, View{});
        if (frame == 0) parts.render(list, View{});
        parts.render(list, View{}, rects);
        const SDL_Surface* a = parts.surface();
        const SDL_Surface* b = whole.surface();
        for (int y = 0; y < a->h; ++y)
            ASSERT_EQ(std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                                  static_cast<const uint8_t*>(b->pixels) + y * b->pitch,
                                  static_cast<size_t>(a->w) * 4),
                      0)
                << "frame " << frame << ", row " << y;
    }
}

}  // namespace

namespace {

// Pictures drawn upright at another size in the same place frame after frame are drawn from a
// copy of their texels as drawn, kept once they have been shown for a while: frame by frame and
// rectangle by rectangle, the same bytes as a drawer that keeps none, however the rectangles
// cut them (one shrunk, one grown, tinted, added and partly outside the target, one flipped and
// faded, over a picture at its own size); as they move (by whole pixels and less), the new
// place kept anew; and the copies let go once nothing shows them.
TEST(Offscreen, APictureAtAnotherSizeDrawsTheSameFromItsKeptCopy) {
    auto dir = sdltest::tmpDir("scaled-copy");
    // 150 x 120 texels, each of its own colour: clear margins around a disc with a soft rim.
    const std::string art = sdltest::writePicture(dir / "art.png", 150, 120, [](int x, int y) {
        const double d = std::hypot((x - 74.5) / 70, (y - 59.5) / 56);
        const int a = d < 0.8 ? 255 : d < 1 ? static_cast<int>((1 - d) * 1200) % 256 : 0;
        return Rgba{x * 7 % 256, y * 5 % 256, (x + y) % 256, a};
    });
    const std::string ground =
        sdltest::writePicture(dir / "ground.png", 432, 640, [](int x, int y) {
            return Rgba{x % 200, y % 250, 90, 255};
        });
    EngineConfig cfg;
    cfg.pixelWidth = 432;
    cfg.pixelHeight = 640;
    Engine e(cfg);
    const Screen& s = e.screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    // The ground at its own size in pixels, whatever the content's scale.
    auto under = newImage(&e.stage(), ground, 432 / s.scale, 640 / s.scale);
    ASSERT_TRUE(under);
    under->setPosition(s.screenOriginX + 216 / s.scale, s.screenOriginY + 320 / s.scale);
    auto shrunk = newImage(&e.stage(), art, 210, 168);
    auto grown = newImage(&e.stage(), art, 520, 400);
    auto flipped = newImage(&e.stage(), art, 300, 240);
    ASSERT_TRUE(shrunk && grown && flipped);
    shrunk->setPosition(300, 400);
    grown->setPosition(60, 150);
    grown->setFillColor(1, 0.6f, 0.3f, 0.8f);
    grown->blendMode = BlendMode::Add;
    flipped->setPosition(520, 760);
    flipped->xScale = -1;
    flipped->alpha = 0.5;
    OffscreenRenderer kept(432, 640, 1), none(432, 640, 1);
    ASSERT_TRUE(kept.ok() && none.ok());
    none.drawer()->scaledBudget = 0;
    int frame = 0;
    auto same = [&](const char* what, int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            const DrawList& list = e.render();
            if (frame == 0) {
                kept.render(list, view);
                none.render(list, view);
            } else {
                // Rectangles that cut the pictures at other places each frame.
                const int k = frame * 37 % 97;
                const std::vector<PixelRect> rects = {{k, 20 + k, 200 + k, 120 + k},
                                                      {300 - k, 200, 432, 260 + 2 * k},
                                                      {0, 400 + k / 2, 432, 470 + k},
                                                      {150 + k, 0, 181 + k, 640}};
                kept.render(list, view, rects);
                none.render(list, view, rects);
            }
            ASSERT_EQ(sdltest::rowsThatDiffer(kept.surface(), none.surface()), 0)
                << what << ", frame " << frame << ": rows that differ";
        }
    };
    same("still", 16);
    const size_t held = none.drawer()->pictureBytes();
    EXPECT_GT(kept.drawer()->pictureBytes(), held) << "no copy was kept";
    shrunk->setPosition(300 + 1 / s.scale, 400);
    grown->setPosition(60.3, 150.7);
    flipped->setFillColor(0.2f, 1, 1);
    same("moved and tinted anew", 16);
    for (const auto& p : {shrunk, grown, flipped}) p->isVisible = false;
    same("hidden", 60);
    EXPECT_EQ(kept.drawer()->pictureBytes(), none.drawer()->pictureBytes());
}

}  // namespace
