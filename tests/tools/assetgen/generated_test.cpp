// The generated resources: every picture at its size, panels in their tint, the
// pill sheets, the loading picture, the fonts and the sounds in a format the mixer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/assets.h"
#include "engine/particles/emitter_params.h"
#include "support/png_reader.h"
#include "support/sheet_catalogue.h"
#include "tools/assetgen/panel.h"
#include "tools/assetgen/shapes.h"

namespace fs = std::filesystem;

namespace {

// The generated resources are read from this folder, which the build passes in as a macro.
// EveryPictureExistsAtItsSize also reads the descriptors in the source tree, to learn which
// pictures and sizes to expect here.
const fs::path kRes = QL_RES_DIR;

// A frame of the common sheets: the picture file that holds it (under the resource folder) and
// its rectangle there; none when no common sheet names it.
struct CommonFrame {
    std::string file;
    eng::SheetFrame f;
};

std::optional<CommonFrame> commonFrame(ql::ImgHelper& ih, const std::string& name) {
    for (const char* dotted : {"res.common.common_1", "res.common.common_2", "res.common.common_3",
                               "res.common.common_4"}) {
        auto info = ih.descriptors().load(dotted).sheet_info;
        if (!info || !info->getFrameIndex(name)) continue;
        std::string pic = dotted;
        std::replace(pic.begin(), pic.end(), '.', '/');
        return CommonFrame{pic + ".png",
                           info->getSheet().frames[size_t(*info->getFrameIndex(name) - 1)]};
    }
    return std::nullopt;
}

}  // namespace

using assetstest::SheetCatalogue;

// Every frame is drawn as what it depicts: the old man, the VIP bonus, a digit, a bubble (the
// first of two names on one rectangle) show next to none of their panel tint, and the sheet stays
// clear between frames.
TEST_F(SheetCatalogue, FramesOnceLabelledPanelsAreDrawn) {
    // Each entry pairs a sheet with a frame name. The dotted sheet name serves twice: it loads the
    // descriptor, and with its dots turned to slashes it gives the picture path, so
    // res.number.number becomes res/number/number.png.
    const std::vector<std::pair<std::string, std::string>> frames = {
        {"res.common.common_1", "oldman"},
        {"res.common.common_1", "vip_bonus"},
        {"res.number.number", "7Spec"},
        {"res.common.common_2", "bubble"},
    };
    for (const auto& [dotted, name] : frames) {
        SCOPED_TRACE(name);
        auto info = ih->descriptors().load(dotted).sheet_info;
        ASSERT_TRUE(info);
        // getFrameIndex counts from 1 and the frames vector from 0, hence the minus one.
        const auto& f = info->getSheet().frames[size_t(*info->getFrameIndex(name) - 1)];
        std::string pic = dotted;
        std::replace(pic.begin(), pic.end(), '.', '/');
        const assetgen::Rgb tint = assetgen::panelTint(name);
        // The tint is compared with full opacity and exact channels, so only flat panel ground
        // counts as a match; blended edge pixels don't.
        const std::array<uint8_t, 4> panel{tint.r, tint.g, tint.b, 255};
        // The frame rectangle is in 1x units. Multiplying it by the scale lets the same checks run
        // on the plain picture and on its 2x twin.
        for (int scale : {1, 2}) {
            testpng::Png px(
                (scale == 1 ? kRes / (pic + ".png") : testpng::at2x(kRes / (pic + ".png")))
                    .string());
            ASSERT_TRUE(px.ok());
            // An assertion rather than an expectation, because the loops below read pixels at
            // coordinates that only fit a picture of this width.
            ASSERT_EQ(px.width(), int(info->getSheet().sheetContentWidth) * scale);
            int inTint = 0, drawn = 0;
            for (int y = int(f.y) * scale; y < int(f.y + f.height) * scale; ++y)
                for (int x = int(f.x) * scale; x < int(f.x + f.width) * scale; ++x) {
                    inTint += px.rgba(x, y) == panel;
                    // An alpha of 64 is about a quarter opaque, so faint fringes don't count as
                    // drawing.
                    drawn += px.rgba(x, y)[3] >= 64;
                }
            // The area is a pixel count at the current scale, which keeps the shares comparable. A
            // 20 by 10 frame at 2x has 800 pixels: fewer than 16 may show the tint and more than
            // 40 must be drawn.
            const double area = f.width * f.height * scale * scale;
            EXPECT_LT(inTint / area, 0.02) << "a panel in its tint";
            EXPECT_GT(drawn / area, 0.05) << "nothing drawn";
            // The gap is probed one unit left of the frame, halfway down. A frame at the sheet's
            // left edge has no such neighbour.
            if (f.x >= 1) {
                EXPECT_EQ(px.rgba(int(f.x - 1) * scale, int(f.y + f.height / 2) * scale)[3], 0);
            }
        }
    }
}

// Frames the game tints as plain shapes are white shapes, so a rounded panel shows its own colour.
TEST_F(SheetCatalogue, TintedShapesAreWhite) {
    struct Case {
        const char* dotted;
        const char* name;
        int w, h;
    };
    // The sizes are those of the frames at 1x. A frame listed here must also be known to
    // whiteShape, or the test stops at the assertion below.
    const Case cases[] = {
        {"res.common.common_2", "corners", 78, 78},  // the panels' disc
        {"res.common.common_1", "corners2", 32, 32},
        {"res.common.common_3", "circle_60", 60, 60},
        {"res.common.common_2", "daily_rect_1", 120, 150},
        {"res.common.common_4", "pb_main_center", 20, 36},
        {"res.common.common_4", "pb_main_edge", 20, 36},
        {"res.common.common_2", "dots", 40, 12},
        {"res.common.common_4", "ray_quest", 200, 200},
        {"res.common.common_1", "btn_ok_shop", 120, 64},
        {"res.common.common_4", "btn_circle_shop_mini", 70, 70},
        {"res.tree.face", "tr_face", 132, 127},  // tinted per tree kind
        {"res.tree.face", "tr_sheka", 20, 20},
        {"res.tree.face", "tr_mo_4", 52, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = assetgen::whiteShape(c.name);
        ASSERT_TRUE(shape);
        auto info = ih->descriptors().load(c.dotted).sheet_info;
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->getFrameIndex(c.name));
        const auto& f = info->getSheet().frames[size_t(*info->getFrameIndex(c.name) - 1)];
        // The size comes from the descriptor, so it is checked once, before either picture is
        // opened.
        EXPECT_EQ(std::pair(int(f.width), int(f.height)), std::pair(c.w, c.h));
        std::string pic = c.dotted;
        std::replace(pic.begin(), pic.end(), '.', '/');
        for (int scale : {1, 2}) {
            testpng::Png px(
                (scale == 1 ? kRes / (pic + ".png") : testpng::at2x(kRes / (pic + ".png")))
                    .string());
            ASSERT_TRUE(px.ok());
            int opaque = 0;
            for (int y = int(f.y) * scale; y < int(f.y + f.height) * scale; ++y) {
                for (int x = int(f.x) * scale; x < int(f.x + f.width) * scale; ++x) {
                    const auto p = px.rgba(x, y);
                    // Only pixels that show are held to white; the colour stored under a clear
                    // pixel doesn't matter.
                    if (p[3] == 0) continue;
                    // Asserting ends the test at the first coloured pixel, where an expectation
                    // could report thousands of them from one bad frame.
                    ASSERT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}),
                              (std::array<uint8_t, 3>{255, 255, 255}))
                        << "no placeholder colour or label at " << x << ", " << y;
                    opaque += p[3] == 255;
                }
            }
            // At least one pixel must be solid, so a shape made only of translucent edges fails.
            EXPECT_GT(opaque, 0);
            // The centre is cut to a whole unit before scaling: a frame 78 wide at x 10 has its
            // centre at 49, read at 98 in the 2x picture.
            const int cx = int(f.x + f.width / 2) * scale, cy = int(f.y + f.height / 2) * scale;
            const int x0 = int(f.x) * scale, y0 = int(f.y) * scale;
            switch (*shape) {
                case assetgen::Shape::Disc:
                    EXPECT_EQ(px.rgba(cx, cy)[3], 255);
                    EXPECT_EQ(px.rgba(x0, y0)[3], 0) << "a disc leaves its corners clear";
                    break;
                case assetgen::Shape::Ring:
                    EXPECT_EQ(px.rgba(cx, cy)[3], 0);
                    break;
                // The corner must be as solid as the centre. A soft edge there would show as a
                // line wherever copies of the bar's middle meet.
                case assetgen::Shape::Fill:
                    EXPECT_EQ(px.rgba(x0, y0)[3], 255) << "a bar's middle has no seams";
                    EXPECT_EQ(px.rgba(cx, cy)[3], 255);
                    break;
                // The remaining shapes have no point that must be solid or clear; the size and
                // colour checks above cover them.
                default:
                    break;
            }
        }
    }
}

TEST_F(SheetCatalogue, EveryPictureExistsAtItsSize) {
    // The walk covers the descriptors in the source tree, so a new descriptor is checked without
    // being named here. It does change the total asserted at the end.
    const fs::path root = fs::path(QL_SOURCE_DIR) / "game" / "res";
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        auto rel = fs::relative(e.path(), root);
        rel.replace_extension();
        std::string dotted = "res";
        // The relative path without its extension becomes the dotted name: common/food.json gives
        // res.common.food.
        for (const auto& part : rel) dotted += "." + part.string();
        SCOPED_TRACE(dotted);
        ql::Descriptor d = ih->descriptors().load(dotted);
        ASSERT_TRUE(d.loaded());
        std::vector<std::tuple<fs::path, int, int>> pictures;
        // A descriptor either lists separate pictures, each with its own path and size, or
        // describes one sheet whose picture sits under the descriptor's own name.
        if (d.imageList) {
            for (const auto& [n, im] : d.imageList->images)
                pictures.emplace_back(kRes / im.path, int(im.w), int(im.h));
        } else {
            std::string pic = dotted;
            std::replace(pic.begin(), pic.end(), '.', '/');
            const auto& s = d.sheet_info->getSheet();
            pictures.emplace_back(kRes / (pic + ".png"), int(s.sheetContentWidth),
                                  int(s.sheetContentHeight));
        }
        for (const auto& [file, w, h] : pictures) {
            int pw = 0, ph = 0;
            ASSERT_TRUE(eng::readImageSize(file.string(), pw, ph)) << file;
            EXPECT_EQ(std::pair(pw, ph), std::pair(w, h)) << file;
            // Each picture needs a twin exactly twice its size in both directions, so a 45 by 31
            // picture needs one of 90 by 62.
            ASSERT_TRUE(eng::readImageSize(testpng::at2x(file).string(), pw, ph))
                << testpng::at2x(file);
            EXPECT_EQ(std::pair(pw, ph), std::pair(2 * w, 2 * h)) << testpng::at2x(file);
            ++checked;
        }
    }
    // Pinning the total keeps the loop from passing after it has visited too little, for instance
    // when the source folder is empty. Adding or removing a picture means changing this sum.
    EXPECT_EQ(checked, 76 + 23 + 26 + 105 + 61 + 73 + 5);
    // The two intro backgrounds are JPEG files.
    std::ifstream jpg(kRes / "res/into/tex_ou_bg_1.jpg", std::ios::binary);
    // A JPEG file starts with the bytes FF D8, whatever its extension says.
    EXPECT_EQ(jpg.get(), 0xFF);
    EXPECT_EQ(jpg.get(), 0xD8);
}

TEST(Generated, PillSheetsLoadingPictureAndFonts) {
    // Each row holds a sheet's name and its width and height at 1x.
    const std::tuple<const char*, int, int> pills[] = {
        {"white_180", 132, 90}, {"white_156", 120, 78},      {"white_132", 108, 66},
        {"white_120", 90, 60},  {"white_104", 90, 52},       {"white_90", 18, 45},
        {"white_76", 66, 38},   {"bubble_160_off", 195, 80}, {"bubble_160_on", 195, 80}};
    for (const auto& [name, w, h] : pills) {
        SCOPED_TRACE(name);
        const fs::path file = kRes / "res/bg_button" / (std::string(name) + ".png");
        int pw = 0, ph = 0;
        ASSERT_TRUE(eng::readPngSize(file.string(), pw, ph));
        EXPECT_EQ(std::pair(pw, ph), std::pair(w, h));
        // The middle frame is white all the way down its centre line (the game tints it).
        testpng::Png px(file.string());
        ASSERT_TRUE(px.ok());
        EXPECT_EQ(px.rgba(w / 2, h / 2), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    }
    // The loading picture only has to read as a PNG with a size; no particular size is asked of
    // it.
    int pw = 0, ph = 0;
    EXPECT_TRUE(eng::readPngSize((kRes / "Portrait.png").string(), pw, ph));
    for (const char* weight : {"regular", "medium", "bold"}) {
        const fs::path font = kRes / "fonts" / (std::string("Rubik-") + weight + ".ttf");
        ASSERT_TRUE(fs::exists(font)) << font;
        std::ifstream in(font, std::ios::binary);
        // Zeroed first, so a file too short to fill the buffer can't match: the signature has a 1
        // in its second byte.
        char magic[4] = {};
        in.read(magic, 4);
        // Both strings get an explicit length, because the TrueType signature 00 01 00 00 contains
        // zero bytes and would otherwise be cut at the first one.
        EXPECT_EQ(std::string(magic, 4), std::string("\0\1\0\0", 4)) << font;
    }
}

// The files keep the .mp3 names the game asks for while holding RIFF wave data, so the test goes
// by the header and ignores the extension.
TEST(Generated, EverySoundIsPcmWaveWithALength) {
    std::vector<std::string> files = {"res/sounds/1.mp3", "res/main_theme.mp3",
                                      "res/congrat/c1_en.mp3", "res/congrat/c4_en.mp3"};
    for (const char* id :
         {"open",         "close",      "takepok",      "flypok",     "putall",    "putDress",
          "clickEgg_1",   "clickEgg_2", "clickEgg_3",   "clickEgg_4", "upTree",    "upPok",
          "flybobs",      "clickPok",   "openWgtBonus", "showChest",  "openChest", "boxpolerwd",
          "boxpolerwdin", "purchase",   "mblock_fin",   "mblock_hit"})
        files.push_back(std::string("res/sounds/") + id + ".mp3");
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::ifstream in(kRes / f, std::ios::binary);
        ASSERT_TRUE(in);
        // The plain wave header takes 44 bytes: 12 for the RIFF opening, 24 for the format chunk
        // and 8 for the start of the data chunk. The fixed offsets below hold only for that
        // layout.
        unsigned char h[44];
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(h), 44));
        auto u32 = [&](int o) {
            // The bytes are put together low byte first, independent of the host's order. Widening
            // each one before the shift keeps a top byte of 128 or more out of the sign bit of an
            // int.
            return uint32_t(h[o]) | uint32_t(h[o + 1]) << 8 | uint32_t(h[o + 2]) << 16 |
                   uint32_t(h[o + 3]) << 24;
        };
        auto u16 = [&](int o) { return uint16_t(h[o] | h[o + 1] << 8); };
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 8), 4), "WAVE");
        EXPECT_EQ(u16(20), 1);  // PCM
        const uint32_t rate = u32(24), bytes = u32(40);
        // The RIFF size leaves out its own first 8 bytes, so it is 44 minus 8, plus the samples.
        EXPECT_EQ(u32(4), 36 + bytes);
        // The file must end with the samples, with no further chunk after them.
        EXPECT_EQ(fs::file_size(kRes / f), 44 + bytes);
        // Offset 32 holds the bytes per sample frame. At 44100 frames a second with 2 bytes each,
        // 88200 bytes last one second.
        const double seconds = double(bytes) / (rate * u16(32));
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 10.0);
    }
}

TEST(Generated, EveryEmitterFileReadsAndItsTextureExists) {
    const std::vector<std::string> pexFiles = {"res/particle/cloth_vip/cloth_vip_1.pex",
                                               "res/particle/cloth_vip/cloth_vip_2.pex",
                                               "res/particle/cloth_vip/cloth_vip_3.pex",
                                               "res/particle/tree_blocker/tree.pex",
                                               "res/particle/tree_blocker/tree_5.pex",
                                               "res/particle/tree_blocker/tree_off.pex",
                                               "res/particle/rain/rain.pex",
                                               "res/particle/firefly/firefly.pex",
                                               "res/particle/box/boxpart.pex",
                                               "res/particle/btn/sub.pex",
                                               "res/blockers/particle/p2.pex"};
    for (const auto& f : pexFiles) {
        SCOPED_TRACE(f);
        auto p = eng::loadPexFile((kRes / f).string());
        ASSERT_TRUE(p);
        EXPECT_GT(p->maxParticles, 0);
        // An emitter in a .pex file names its texture relative to its own folder. The JSON
        // emitters below name theirs from the resource root, so the two checks build different
        // paths.
        EXPECT_TRUE(fs::exists(kRes / fs::path(f).parent_path() / p->textureFileName));
    }
    for (const char* f : {"res/particle/smoke.json", "res/particle/drum.json",
                          "res/blockers/particle/fog_blocker.json"}) {
        SCOPED_TRACE(f);
        std::ifstream in(kRes / f);
        // With exceptions turned off, a missing or malformed file yields a discarded value, which
        // the next assertion reports.
        auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        auto p = eng::emitterParamsFromJson(j, f);
        ASSERT_TRUE(p);
        EXPECT_TRUE(fs::exists(kRes / p->textureFileName));
    }
    for (const char* t : {"res/particle/rain/snow.png", "res/blockers/particle/texture20.png"}) {
        int w = 0, h = 0;
        EXPECT_TRUE(eng::readPngSize((kRes / t).string(), w, h)) << t;
    }
}

// A received calendar card shows its green through the rim laid over it: the rim's middle is clear.
TEST_F(SheetCatalogue, TheReceivedCardsRimLeavesItsMiddleClear) {
    for (const char* name : {"daily_border_1", "daily_border_2", "daily_border_3"}) {
        SCOPED_TRACE(name);
        const auto fr = commonFrame(*ih, name);
        ASSERT_TRUE(fr);
        const auto& f = fr->f;
        testpng::Png px((kRes / fr->file).string());
        ASSERT_TRUE(px.ok());
        EXPECT_EQ(px.rgba(int(f.x + f.width / 2), int(f.y + f.height / 2))[3], 0);
        EXPECT_GT(px.rgba(int(f.x + f.width / 2), int(f.y) + 2)[3], 0) << "the rim is drawn";
    }
}

// The shop's OK mark: the tick is centred on a ring narrower than the tick's own frame. Drawn
// across that whole frame, its long stroke ran out through the ring and read as a "no" sign; it
// stays inside the ring, clear of its line.
TEST_F(SheetCatalogue, TheShopsTickStaysInsideItsRing) {
    const auto tick = commonFrame(*ih, "btn_ok_shop"),
               ring = commonFrame(*ih, "btn_circle_shop_mini");
    ASSERT_TRUE(tick && ring);
    testpng::Png px((kRes / tick->file).string());
    ASSERT_TRUE(px.ok());
    const auto& f = tick->f;
    // The ring's inner edge, in the tick's frame, with its line's width kept clear.
    const double inner = std::min(ring->f.width, ring->f.height) / 2.0 * 0.82;
    int drawn = 0, outside = 0;
    for (int y = 0; y < int(f.height); ++y)
        for (int x = 0; x < int(f.width); ++x) {
            if (px.rgba(int(f.x) + x, int(f.y) + y)[3] < 40) continue;
            ++drawn;
            outside += std::hypot(x + 0.5 - f.width / 2, y + 0.5 - f.height / 2) > inner;
        }
    EXPECT_GT(drawn, 100) << "the tick is drawn";
    EXPECT_EQ(outside, 0) << "of " << drawn << " points";
}

// The menu's login picture stands on the row's own pill as its content: it draws the friends'
// mark and its title in white on nothing, not a blue band of its own that reads as a second
// button over the row's.
TEST_F(SheetCatalogue, TheLoginPictureIsItsRowsContentNotASecondButton) {
    const auto fr = commonFrame(*ih, "btn_login_fb");
    ASSERT_TRUE(fr) << "no sheet holds btn_login_fb";
    const auto& f = fr->f;
    testpng::Png px((kRes / fr->file).string());
    ASSERT_TRUE(px.ok());
    int white = 0, coloured = 0;
    for (int y = int(f.y); y < int(f.y + f.height); ++y)
        for (int x = int(f.x); x < int(f.x + f.width); ++x) {
            const auto p = px.rgba(x, y);
            if (p[3] < 128) continue;
            (std::min({p[0], p[1], p[2]}) >= 230 ? white : coloured)++;
        }
    EXPECT_GT(white, 150) << "the mark and the title are drawn";
    EXPECT_EQ(coloured, 0) << "points of a ground of its own";
}

// The experience drop keeps its shape in the income bubble's wide frame (200 x 40): drawn no
// wider than it is tall, it reads as the drop the shop's and the eggs' experience pictures show,
// not as a smear under the bubble's bar.
TEST_F(SheetCatalogue, TheExperienceDropKeepsItsShapeInAWideFrame) {
    const auto fr = commonFrame(*ih, "int_exp");
    ASSERT_TRUE(fr) << "no sheet holds int_exp";
    const auto& f = fr->f;
    ASSERT_GT(f.width, f.height * 2) << "a wide frame";
    testpng::Png px((kRes / fr->file).string());
    ASSERT_TRUE(px.ok());
    int x0 = int(f.width), x1 = -1, y0 = int(f.height), y1 = -1;
    for (int y = 0; y < int(f.height); ++y)
        for (int x = 0; x < int(f.width); ++x)
            if (px.rgba(int(f.x) + x, int(f.y) + y)[3] >= 200) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, x0) << "the drop is drawn";
    EXPECT_LE(x1 - x0, (y1 - y0) * 1.1) << "drawn " << x1 - x0 + 1 << " x " << y1 - y0 + 1;
    EXPECT_NEAR((x0 + x1) / 2.0, f.width / 2.0, 3) << "in the frame's middle";
}

// The badge the HUD shows on a button when something waits behind it is a red sign with a white
// mark in its middle, not a clock: a clock reads as "wait", and a player would not look behind
// the button.
TEST_F(SheetCatalogue, TheButtonBadgeIsARedSignWithAWhiteMark) {
    const auto fr = commonFrame(*ih, "alarm");
    ASSERT_TRUE(fr) << "no sheet holds alarm";
    const auto& f = fr->f;
    testpng::Png px((kRes / fr->file).string());
    ASSERT_TRUE(px.ok());
    int opaque = 0, red = 0, whiteMiddle = 0;
    for (int y = 0; y < int(f.height); ++y)
        for (int x = 0; x < int(f.width); ++x) {
            const auto p = px.rgba(int(f.x) + x, int(f.y) + y);
            if (p[3] < 200) continue;
            ++opaque;
            red += p[0] >= 180 && p[1] <= 90 && p[2] <= 90;
            const bool middle = std::abs(x - f.width / 2.0) < f.width / 6.0 &&
                                std::abs(y - f.height / 2.0) < f.height / 3.0;
            whiteMiddle += middle && std::min({p[0], p[1], p[2]}) >= 230;
        }
    EXPECT_GT(opaque, int(f.width * f.height) / 3) << "the badge is drawn";
    EXPECT_GT(red, opaque / 2) << "of " << opaque << " points, red";
    EXPECT_GT(whiteMiddle, 10) << "its white mark";
}

// The all-resources pictures (the calendar's day that adds every collection element, the shop's
// "res" reward) show the elements themselves, each in its own colour, not the currencies (a
// candy, a ruby, a seed, a ticket), which those rewards never pay.
TEST_F(SheetCatalogue, TheAllResourcesPicturesShowTheCollectionsElements) {
    using Colour = std::array<int, 3>;
    // A picture's points by colour (opaque ones).
    auto points = [&](const CommonFrame& fr) {
        std::map<Colour, int> n;
        testpng::Png px((kRes / fr.file).string());
        if (!px.ok()) return n;
        for (int y = 0; y < int(fr.f.height); ++y)
            for (int x = 0; x < int(fr.f.width); ++x) {
                const auto p = px.rgba(int(fr.f.x) + x, int(fr.f.y) + y);
                if (p[3] == 255) n[{p[0], p[1], p[2]}]++;
            }
        return n;
    };
    // Each element's own colour: the one most of its small picture shows.
    std::vector<Colour> elements;
    for (const char* e : {"art_amber_small", "art_bubble_gum_small", "art_crown_small",
                          "art_rope_small", "art_shishko_small", "art_stick_small"}) {
        const auto fr = commonFrame(*ih, e);
        ASSERT_TRUE(fr) << e;
        const auto n = points(*fr);
        ASSERT_FALSE(n.empty()) << e;
        elements.push_back(std::max_element(n.begin(), n.end(), [](auto& a, auto& b) {
                               return a.second < b.second;
                           })->first);
    }
    for (const char* name : {"resurses_all", "m_shop_allresource"}) {
        SCOPED_TRACE(name);
        const auto fr = commonFrame(*ih, name);
        ASSERT_TRUE(fr);
        const auto n = points(*fr);
        int shown = 0;
        for (const Colour& c : elements) {
            int near = 0;
            for (const auto& [p, count] : n)
                if (std::abs(p[0] - c[0]) <= 6 && std::abs(p[1] - c[1]) <= 6 &&
                    std::abs(p[2] - c[2]) <= 6)
                    near += count;
            shown += near >= 20;
        }
        EXPECT_GE(shown, 3) << "elements in their own colours";
    }
}
