// The drawn placeholder art: the frames of the game world (trees, buddy parts, eggs, foods,
// candies, rubies) are drawn pictures with clear margins, not named panels; a buddy's rig gives
// all its white parts one colour of its own; the first plan leaves the meadow above its grass
// line clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/png_reader.h"
#include "support/sheet_catalogue.h"
#include "tools/assetgen/panel.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRes = QL_RES_DIR;

// What a rectangle of a picture holds: its share of clear, opaque and panel-coloured pixels.
struct Census {
    double clear = 0, opaque = 0, panel = 0, visible = 0;
};
Census census(const testpng::Png& s, int x0, int y0, int w, int h, const assetgen::Rgb& tint) {
    int clear = 0, opaque = 0, panel = 0, visible = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const auto p = s.rgba(x, y);
            clear += p[3] == 0;
            opaque += p[3] == 255;
            visible += p[3] >= 64;
            panel += p[3] == 255 && p[0] == tint.r && p[1] == tint.g && p[2] == tint.b;
        }
    const double n = double(w) * h;
    return {clear / n, opaque / n, panel / n, visible / n};
}

// The game world's frames, by sheet and name: these must read as what they are.
struct WorldFrames {
    std::regex sheet, name;
    const char* what;
};
const WorldFrames kWorld[] = {
    {std::regex(R"(res\.tree\.s\d+)"), std::regex(R"(tr_.*)"), "tree"},
    {std::regex(R"(res\.bird\..*)"), std::regex(R"((bod_|eye_|hand_|hair_|mo_).*|leg)"),
     "buddy part"},
    {std::regex(R"(res\.bird\..*)"), std::regex(R"(.*egg.*)"), "egg"},
    {std::regex(R"(res\.common\.food)"), std::regex(R"(food_\d+)"), "food"},
    {std::regex(R"(res\.common\.common_\d)"), std::regex(R"(bob(_\d)?)"), "candy"},
    {std::regex(R"(res\.common\..*)"), std::regex(R"(rub|rubbig|rubyiconbig|int_ruby|ruby_icon)"),
     "ruby"},
};

const char* worldKind(const std::string& sheet, const std::string& name) {
    for (const WorldFrames& w : kWorld)
        if (std::regex_match(sheet, w.sheet) && std::regex_match(name, w.name)) return w.what;
    return nullptr;
}

std::string picturePath(std::string dotted) {
    std::replace(dotted.begin(), dotted.end(), '.', '/');
    return dotted + ".png";
}

}  // namespace

class DrawnArt : public assetstest::SheetCatalogue {};

// A named panel fills its rectangle with its tint; a drawn frame leaves margins clear and shows
// (nearly) none of that tint. Every game-world frame of every sheet and list, at 1x and 2x.
TEST_F(DrawnArt, NoGameWorldFrameIsALabelledPanel) {
    const fs::path root = fs::path(QL_SOURCE_DIR) / "game" / "res";
    std::map<std::string, int> checked;
    std::map<fs::path, std::unique_ptr<testpng::Png>> pictures;  // each read once
    auto picture = [&](const fs::path& file) -> const testpng::Png& {
        auto& s = pictures[file];
        if (!s) s = std::make_unique<testpng::Png>(file.string());
        return *s;
    };
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        auto rel = fs::relative(e.path(), root);
        rel.replace_extension();
        std::string dotted = "res";
        for (const auto& part : rel) dotted += "." + part.string();
        ql::Descriptor d = ih->descriptors().load(dotted);
        ASSERT_TRUE(d.loaded()) << dotted;
        struct Rect {
            std::string name;
            fs::path file;
            int x, y, w, h;
        };
        std::vector<Rect> rects;
        if (d.imageList) {
            for (const auto& [n, im] : d.imageList->images)
                rects.push_back({n, kRes / im.path, 0, 0, int(im.w), int(im.h)});
        } else {
            const auto& frames = d.sheet_info->getSheet().frames;
            for (const auto& [n, index] : d.sheet_info->frameIndex()) {
                const auto& f = frames[size_t(index - 1)];
                rects.push_back({n, kRes / picturePath(dotted), int(f.x), int(f.y), int(f.width),
                                 int(f.height)});
            }
        }
        for (const Rect& r : rects) {
            const char* what = worldKind(dotted, r.name);
            if (!what) continue;
            SCOPED_TRACE(dotted + " " + r.name + " (" + what + ")");
            for (int scale : {1, 2}) {
                const testpng::Png& s = picture(scale == 1 ? r.file : testpng::at2x(r.file));
                ASSERT_TRUE(s.ok()) << r.file;
                const Census c = census(s, r.x * scale, r.y * scale, r.w * scale, r.h * scale,
                                        assetgen::panelTint(r.name));
                EXPECT_LT(c.panel, 0.05) << "drawn in its panel tint";
                EXPECT_GT(c.clear, 0.02) << "no clear margin: a panel fills its rectangle";
                EXPECT_LT(c.opaque, 0.97);
                EXPECT_GT(c.visible, 0.08) << "hardly anything drawn";
            }
            ++checked[what];
        }
    }
    // Every kind was met, in its numbers: 24 tree sheets' stages, the buddies' parts, 23 eggs in
    // three sizes, 39 foods, the eight candy looks, the five ruby icons.
    EXPECT_EQ(checked["tree"], 2 + 24 * 4);
    EXPECT_EQ(checked["egg"], 23 * 3 + 1);  // and "last_egg_small"
    EXPECT_EQ(checked["food"], 39);
    EXPECT_EQ(checked["candy"], 8);
    EXPECT_EQ(checked["ruby"], 5);
    EXPECT_GT(checked["buddy part"], 80);
}

// Each buddy type's rigs give the white body, hair, hands and feet one colour, the type's own:
// a rig reads as one creature, and two types never share a colour.
TEST_F(DrawnArt, EachBuddyRigIsOneCreatureInItsTypesColour) {
    const fs::path persons = kRes / "res/animations/persons";
    std::map<std::string, std::string> colourOfType;
    for (const auto& e : fs::directory_iterator(persons)) {
        if (!e.is_directory()) continue;
        for (int stage = 1; stage <= 3; ++stage) {
            const fs::path file = e.path() / (std::to_string(stage) + ".json");
            SCOPED_TRACE(file.string());
            std::ifstream in(file);
            const auto rig = nlohmann::json::parse(in, nullptr, false);
            ASSERT_FALSE(rig.is_discarded());
            std::set<std::string> colours;
            for (const char* slot : {"body", "hair", "hand_l", "hand_r", "leg_l", "leg_r"}) {
                const auto& att = rig["skins"]["default"][slot];
                ASSERT_EQ(att.size(), 1u) << slot;
                const auto& region = att.begin().value();
                ASSERT_TRUE(region.contains("color")) << slot << " keeps the sheet's white";
                colours.insert(region["color"].get<std::string>());
                // The frame itself is white, so the colour shows as it is.
                if (std::string(slot) == "body") {
                    const std::string frame = att.begin().key();
                    EXPECT_EQ(frame.rfind("bod_", 0), 0u) << frame;
                }
            }
            ASSERT_EQ(colours.size(), 1u) << "one creature, one colour";
            auto [it, fresh] =
                colourOfType.try_emplace(e.path().filename().string(), *colours.begin());
            EXPECT_EQ(it->second, *colours.begin()) << "the same colour at every stage";
        }
    }
    EXPECT_EQ(colourOfType.size(), 23u);
    std::set<std::string> distinct;
    for (const auto& [type, colour] : colourOfType) distinct.insert(colour);
    EXPECT_EQ(distinct.size(), colourOfType.size()) << "each type its own colour";
}

// The first plan hangs in front of the field: clear along its top, grass along its bottom. The
// strips behind it are whole: sky above their grass line, the meadow below.
TEST_F(DrawnArt, TheFirstPlanLeavesTheMeadowClearAndTheStripsAreWhole) {
    struct Case {
        const char* dotted;
        const char* frame;
    };
    for (const Case& c :
         {Case{"res.fone_opt.fone_1", "fr1_1"}, Case{"res.fone_opt.fone_2", "fr13_1"},
          Case{"res.fone_opt.fone_10", "fr24_3"}}) {
        SCOPED_TRACE(c.frame);
        auto info = ih->descriptors().load(c.dotted).sheet_info;
        ASSERT_TRUE(info);
        const auto& f = info->getSheet().frames[size_t(*info->getFrameIndex(c.frame) - 1)];
        testpng::Png s((kRes / picturePath(c.dotted)).string());
        ASSERT_TRUE(s.ok());
        const Census top = census(s, int(f.x), int(f.y), int(f.width), int(f.height) / 4, {});
        const Census bottom = census(s, int(f.x), int(f.y + f.height - 8), int(f.width), 8, {});
        EXPECT_GT(top.clear, 0.95);
        EXPECT_GT(bottom.opaque, 0.95);
    }
    for (const char* strip : {"fone_1_1", "fone_8_3", "patt_2"}) {
        SCOPED_TRACE(strip);
        testpng::Png s((kRes / "res/fone_opt" / (std::string("tex_") + strip + ".png")).string());
        ASSERT_TRUE(s.ok());
        const Census all = census(s, 0, 0, s.width(), s.height(), assetgen::panelTint(strip));
        EXPECT_EQ(all.opaque, 1.0);
        EXPECT_LT(all.panel, 0.05);
        // Sky at the top, lighter and bluer than the meadow at the bottom.
        const auto sky = s.rgba(s.width() / 2, 4), meadow = s.rgba(s.width() / 2, s.height() - 20);
        if (std::string(strip) != "patt_2") {
            EXPECT_GT(sky[2], meadow[2]) << "blue sky over green grass";
            EXPECT_GT(meadow[1], meadow[2]);
        }
    }
}

namespace {

// Where a frame of a sheet lies in its generated picture.
struct FrameAt {
    fs::path file;
    int x = 0, y = 0, w = 0, h = 0;
};
std::optional<FrameAt> frameAt(ql::ImgHelper& ih, const std::string& dotted,
                               const std::string& name) {
    ql::Descriptor d = ih.descriptors().load(dotted);
    if (!d.loaded()) return std::nullopt;
    if (d.imageList) {
        const auto im = d.imageList->images.find(name);
        if (im == d.imageList->images.end()) return std::nullopt;
        return FrameAt{kRes / im->second.path, 0, 0, int(im->second.w), int(im->second.h)};
    }
    if (!d.sheet_info) return std::nullopt;
    const auto& index = d.sheet_info->frameIndex();
    const auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    const auto& f = d.sheet_info->getSheet().frames[size_t(it->second - 1)];
    return FrameAt{kRes / picturePath(dotted), int(f.x), int(f.y), int(f.width), int(f.height)};
}

// A picture's outline on a coarse grid laid over its frame: which cells are mostly drawn.
constexpr int kGrid = 16;
using Outline = std::array<bool, kGrid * kGrid>;
Outline outline(const testpng::Png& s, const FrameAt& f) {
    Outline o{};
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx) {
            int seen = 0, n = 0;
            for (int y = f.y + gy * f.h / kGrid; y < f.y + (gy + 1) * f.h / kGrid; ++y)
                for (int x = f.x + gx * f.w / kGrid; x < f.x + (gx + 1) * f.w / kGrid; ++x) {
                    seen += s.rgba(x, y)[3] >= 128;
                    ++n;
                }
            o[size_t(gy * kGrid + gx)] = n > 0 && seen * 2 > n;
        }
    return o;
}
// How much two outlines share: their overlap over their union.
double sharedShape(const Outline& a, const Outline& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / either : 1.0;
}

}  // namespace

// The collection window's eight artifacts and the elements they are made of each show a thing of
// their own (a statue, a flag, a rocket, an amber drop, a coil of rope, ...), in their sheets'
// frames and in the window's big pictures: no two share one shape, as they did when every one
// was a gem on a plinth.
TEST_F(DrawnArt, NoTwoCollectionPicturesShareAShape) {
    const struct {
        const char* sheet;
        const char* frame;
    } pictures[] = {
        {"res.common.artifacts", "art_old_gran"},
        {"res.common.artifacts", "art_medovaya"},
        {"res.common.artifacts", "art_flag"},
        {"res.common.artifacts", "art_fontain"},
        {"res.common.artifacts", "art_beet_statue"},
        {"res.common.artifacts", "art_rainbow"},
        {"res.common.artifacts", "art_beet_lamp"},
        {"res.common.artifacts", "art_beet_rocket"},
        {"res.common.common_1", "art_shishko"},
        {"res.common.common_1", "art_amber"},
        {"res.common.common_1", "art_bubble_gum"},
        {"res.common.common_1", "art_stick"},
        {"res.common.common_1", "art_rope"},
        {"res.common.common_1", "art_crown"},
        {"res.common.common_3", "art_stone"},
        {"res.common.common_3", "art_cristal"},
        {"res.common.common_4", "art_listik"},
        // the collection window's big pictures
        {"res.common.other.other", "art_old_gran_big"},
        {"res.common.other.other", "art_medovaya_big"},
        {"res.common.other.other", "art_flag_big"},
        {"res.common.other.other", "art_fontain_big"},
        {"res.common.other.other", "art_beet_statue_big"},
        {"res.common.other.other", "art_rainbow_big"},
        {"res.common.other.other", "art_beet_lamp_big"},
        {"res.common.other.other", "art_beet_rocket_big"},
        {"res.common.other.other", "art_shishko_big"},
    };
    std::map<fs::path, std::unique_ptr<testpng::Png>> files;
    std::vector<std::pair<std::string, Outline>> seen;
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.frame);
        const auto at = frameAt(*ih, p.sheet, p.frame);
        ASSERT_TRUE(at) << p.sheet;
        auto& png = files[at->file];
        if (!png) png = std::make_unique<testpng::Png>(at->file.string());
        ASSERT_TRUE(png->ok()) << at->file;
        const Outline o = outline(*png, *at);
        const std::string stem = std::regex_replace(p.frame, std::regex("_big$"), "");
        for (const auto& [other, shape] : seen) {
            if (other != stem) {  // a big picture is its plain one, larger
                EXPECT_LT(sharedShape(o, shape), 0.75) << "drawn in the shape of " << other;
            }
        }
        seen.emplace_back(stem, o);
    }
}
