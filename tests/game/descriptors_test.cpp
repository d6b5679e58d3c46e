// Every descriptor of the catalogue loads in its form, with its picture size and
// frame count; damaged descriptor files are refused with a log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "support/sheet_catalogue.h"

namespace {

// One expected descriptor. For a list, count is the number of images and the size stays 0 because
// it is not compared; for a sheet, count is the number of frames.
struct Row {
    std::string dotted;
    bool list;
    int w, h, count;
    int trimmed;  // -1: not stated
};

// Builds the expected table from 28 rows written out, 20 blockers, 10 fones and 24 trees, 82 in
// all. A descriptor added to or removed from the data needs the same change here and in the
// asserted total.
std::vector<Row> catalogue() {
    std::vector<Row> r = {
        {"res.bird.bird_1", false, 592, 510, 30, 0},
        {"res.bird.bird_2", false, 797, 510, 39, 11},
        {"res.bird.bird_3", false, 774, 512, 38, 8},
        {"res.bird.bird_common", false, 582, 256, 56, 0},
        {"res.bird.birds", true, 0, 0, 23, -1},
        {"res.common.achievments", false, 512, 512, 20, 0},
        {"res.common.artifacts", false, 702, 108, 9, 8},
        {"res.common.cloth", false, 831, 485, 52, 0},
        {"res.common.cloth_menu", false, 732, 502, 52, 37},
        {"res.common.common_1", false, 1024, 1024, 110, 0},
        {"res.common.common_2", false, 1024, 1024, 45, 0},
        {"res.common.common_3", false, 1024, 1024, 93, 0},
        {"res.common.common_4", false, 1024, 1024, 64, 0},
        {"res.common.common_other", false, 1024, 992, 9, 0},
        {"res.common.food", false, 451, 694, 40, 31},
        {"res.common.forest_mining", false, 504, 439, 9, 0},
        {"res.common.miniblockers", false, 250, 716, 36, 0},
        {"res.common.mission", false, 512, 512, 18, 0},
        {"res.common.other.other", true, 0, 0, 26, -1},
        {"res.fone_opt.fones", true, 0, 0, 105, -1},
        {"res.fone_opt.forest_house", false, 952, 383, 13, -1},
        {"res.into.into", true, 0, 0, 61, -1},
        {"res.map.map", true, 0, 0, 73, -1},
        {"res.number.number", false, 122, 188, 39, -1},
        {"res.progressbar.progressbar", false, 315, 71, 4, -1},
        {"res.tree.face", false, 247, 131, 11, -1},
        {"res.tree.thesoil", false, 894, 492, 24, -1},
        {"res.tutorial.tutorial", true, 0, 0, 5, -1},
    };
    // Width and height by blocker number, which starts at 1, so blocker_1 reads entry 0. Each of
    // these sheets has three frames, all of them trimmed.
    const int blockers[20][2] = {{812, 244}, {816, 254}, {278, 742}, {280, 824}, {278, 752},
                                 {278, 754}, {282, 772}, {284, 780}, {802, 276}, {282, 742},
                                 {284, 800}, {278, 756}, {818, 254}, {838, 242}, {834, 238},
                                 {744, 282}, {826, 280}, {818, 250}, {280, 766}, {822, 246}};
    for (int n = 1; n <= 20; ++n)
        r.push_back({"res.blockers.blocker_" + std::to_string(n), false, blockers[n - 1][0],
                     blockers[n - 1][1], 3, 3});
    // Width, height and frame count; the count differs from sheet to sheet, so it is kept beside
    // the size. fone_1 is 978 x 991 with 8 frames.
    const int fones[10][3] = {{978, 991, 8}, {978, 960, 7}, {832, 893, 6}, {787, 743, 6},
                              {882, 622, 6}, {862, 744, 6}, {773, 595, 6}, {862, 838, 6},
                              {830, 771, 6}, {738, 765, 6}};
    for (int n = 1; n <= 10; ++n)
        r.push_back({"res.fone_opt.fone_" + std::to_string(n), false, fones[n - 1][0],
                     fones[n - 1][1], fones[n - 1][2], -1});
    const int trees[24][2] = {{793, 781}, {869, 488},  {781, 501}, {595, 710}, {452, 722},
                              {756, 508}, {728, 506},  {817, 508}, {511, 820}, {890, 488},
                              {466, 916}, {462, 1022}, {846, 501}, {814, 510}, {789, 448},
                              {452, 902}, {996, 479},  {679, 880}, {578, 992}, {726, 480},
                              {985, 499}, {476, 706},  {580, 916}, {739, 499}};
    // The tree sheets are numbered from 0, so the number is the table index itself, unlike the two
    // loops above. s0 and s1 have five frames, the rest four.
    for (int n = 0; n <= 23; ++n)
        r.push_back({"res.tree.s" + std::to_string(n), false, trees[n][0], trees[n][1],
                     n <= 1 ? 5 : 4, -1});
    return r;
}

}  // namespace

using assetstest::SheetCatalogue;

// Checks the table against the data in both directions: each row must load with the stated form
// and numbers, and then the files on disk must give exactly the same set of names.
TEST_F(SheetCatalogue, EveryDescriptorLoadsInItsFormSizeAndCount) {
    const auto rows = catalogue();
    // Guards the table itself, since a lost row would otherwise just mean one check fewer in the
    // loop.
    ASSERT_EQ(rows.size(), 82u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dotted);
        ql::Descriptor d = ih->descriptors().load(row.dotted);
        ASSERT_TRUE(d.loaded());
        if (row.list) {
            ASSERT_TRUE(d.imageList);
            // A descriptor is either an image list or a sheet. The list case ends here because
            // there is no sheet to read sizes from.
            EXPECT_FALSE(d.sheet_info);
            EXPECT_EQ(int(d.imageList->images.size()), row.count);
            continue;
        }
        ASSERT_TRUE(d.sheet_info);
        const auto& sheet = d.sheet_info->getSheet();
        EXPECT_EQ(sheet.sheetContentWidth, row.w);
        EXPECT_EQ(sheet.sheetContentHeight, row.h);
        EXPECT_EQ(int(sheet.frames.size()), row.count);
        // Rows with -1 skip this count, so a change in their trimming would not show up here; a
        // stated 0 does require that no frame is trimmed.
        if (row.trimmed >= 0) {
            int trimmed = 0;
            for (const auto& f : sheet.frames) trimmed += f.trimmed() ? 1 : 0;
            EXPECT_EQ(trimmed, row.trimmed);
        }
    }
    // The data holds exactly these descriptors and nothing else.
    std::set<std::string> expected, found;
    for (const Row& row : rows) expected.insert(row.dotted);
    const std::filesystem::path root = std::filesystem::path(QL_SOURCE_DIR) / "game" / "res";
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // The walk also yields the folders themselves, which are not descriptors.
        if (!e.is_regular_file()) continue;
        auto rel = std::filesystem::relative(e.path(), root);
        // Turns a path into the dotted name used for loading: bird/bird_1 plus its extension
        // becomes res.bird.bird_1. As the extension is dropped, two files differing only in it
        // would count as one name.
        rel.replace_extension();
        std::string dotted = "res";
        for (const auto& part : rel) dotted += "." + part.string();
        found.insert(dotted);
    }
    // Comparing whole sets catches both a file without a row and a row without a file.
    EXPECT_EQ(found, expected);
}

// A name matches only in full: another case, an added .png or an empty name finds nothing, and the
// result is then an empty optional rather than an index.
TEST_F(SheetCatalogue, FrameIndexFollowsTheDescriptorOrderAndComparesExactly) {
    auto bc = ih->descriptors().load("res.bird.bird_common").sheet_info;
    ASSERT_TRUE(bc);
    // eye_1.1 comes before eye_1, an order that sorting the names would not give, so the indices
    // have to come from the descriptor.
    EXPECT_EQ(bc->getFrameIndex("eye_1.1"), 7);
    EXPECT_EQ(bc->getFrameIndex("eye_1"), 8);
    EXPECT_EQ(bc->getFrameIndex("Eye_1"), std::nullopt);
    EXPECT_EQ(bc->getFrameIndex("eye_1.png"), std::nullopt);
    EXPECT_EQ(bc->getFrameIndex(""), std::nullopt);
    auto num = ih->descriptors().load("res.number.number").sheet_info;
    ASSERT_TRUE(num);
    // Plain byte order would put cSpec first, because a capital S sorts before a small o. The
    // descriptor has comma first.
    EXPECT_LT(*num->getFrameIndex("comma"), *num->getFrameIndex("cSpec"));
}

// Two names may show the same part of the picture, but each needs a frame record of its own.
TEST_F(SheetCatalogue, PairsShareOneRectangle) {
    const std::vector<std::tuple<std::string, std::string, std::string>> pairs = {
        {"res.common.common_1", "rand_sh_1", "sh_1"},
        {"res.common.common_2", "bubble", "fbPostBuble"},
        {"res.common.common_2", "circle", "circle_234"},
        {"res.common.miniblockers", "bm1_stone_1", "mb_stone_1"},
    };
    for (const auto& [dotted, a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        auto info = ih->descriptors().load(dotted).sheet_info;
        ASSERT_TRUE(info);
        // Frame indices count from 1 while the frames vector counts from 0, hence the minus one.
        const auto& fa = info->getSheet().frames[size_t(*info->getFrameIndex(a) - 1)];
        const auto& fb = info->getSheet().frames[size_t(*info->getFrameIndex(b) - 1)];
        // Equal rectangles alone would also result from both names pointing at one record, a form
        // that is refused as damaged in the last test.
        EXPECT_NE(info->getFrameIndex(a), info->getFrameIndex(b));
        EXPECT_EQ(std::tie(fa.x, fa.y, fa.width, fa.height),
                  std::tie(fb.x, fb.y, fb.width, fb.height));
    }
}

TEST_F(SheetCatalogue, TheCacheKeepsOneCopyUntilForgotten) {
    auto a = ih->descriptors().load("res.tree.face");
    auto b = ih->descriptors().load("res.tree.face");
    // Compares identity: the second load must hand back the very object of the first, not an equal
    // copy.
    EXPECT_EQ(a.sheet_info, b.sheet_info);
    ih->descriptors().forget("res.tree.face");
    auto c = ih->descriptors().load("res.tree.face");
    // Must come before the comparison, since an empty sheet_info from a failed load would also
    // differ from the first one and let the test pass.
    ASSERT_TRUE(c.sheet_info);
    EXPECT_NE(a.sheet_info, c.sheet_info);
}

// Damaged descriptor files: each is refused with a log line, and nothing throws.
TEST(DescriptorFiles, DamagedFilesAreRefusedWithALogLine) {
    const std::filesystem::path dir = std::filesystem::path(QL_TEST_TMP) / "assets" / "damaged";
    std::filesystem::create_directories(dir);
    // Each text breaks one rule. In "frame outside", x 3 plus width 2 reaches 5 in a sheet 4 wide;
    // in "index out of range", index 2 points past a single frame; in "trim beyond its source",
    // offset 1 plus width 2 exceeds the source width of 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{\"sheet\": "},
        {"an array", "[1, 2]"},
        {"no frameIndex",
         R"({"sheet": {"frames": [], "sheetContentWidth": 4, "sheetContentHeight": 4}})"},
        {"frame outside",
         R"({"sheet": {"frames": [{"x": 3, "y": 0, "width": 2, "height": 1}], "sheetContentWidth": 4,
            "sheetContentHeight": 4}, "frameIndex": {"a": 1}})"},
        {"index out of range",
         R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 2, "height": 1}], "sheetContentWidth": 4,
            "sheetContentHeight": 4}, "frameIndex": {"a": 2}})"},
        {"two names on one record",
         R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 1, "height": 1}, {"x": 1, "y": 0, "width": 1,
            "height": 1}], "sheetContentWidth": 4, "sheetContentHeight": 4}, "frameIndex": {"a": 1, "b": 1}})"},
        {"text as size",
         R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": "2", "height": 1}], "sheetContentWidth": 4,
            "sheetContentHeight": 4}, "frameIndex": {"a": 1}})"},
        {"partial trim",
         R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 2, "height": 1, "sourceX": 0}], "sheetContentWidth": 4,
            "sheetContentHeight": 4}, "frameIndex": {"a": 1}})"},
        {"trim beyond its source",
         R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 2, "height": 1, "sourceX": 1, "sourceY": 0,
            "sourceWidth": 2, "sourceHeight": 1}], "sheetContentWidth": 4, "sheetContentHeight": 4},
            "frameIndex": {"a": 1}})"},
        {"image record short", R"({"images": {"a": ["res/x/tex_a.png", 3]}})"},
        {"image path empty", R"({"images": {"a": ["", 3, 4]}})"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const auto file = dir / "d.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read. Truncating keeps the end of a longer earlier case out of this
        // one.
        std::ofstream(file, std::ios::trunc) << text;
        // A new capture for each case, so that a line logged for an earlier case cannot satisfy
        // the check below.
        eng::ScopedLogCapture log;
        ql::Descriptor d = ql::DescriptorCache::read(file, "res.test.d");
        EXPECT_FALSE(d.loaded());
        EXPECT_FALSE(log.lines().empty());
    }
    // A missing file is refused in the same way, and the log has to contain the dotted name so
    // that the descriptor concerned can be found.
    eng::ScopedLogCapture log;
    EXPECT_FALSE(ql::DescriptorCache::read(dir / "missing.json", "res.test.missing").loaded());
    EXPECT_TRUE(log.contains("res.test.missing"));
}
