// Every name the game forms or writes is found in the list that draws it, from the
// descriptor that should win, at the size it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "support/sheet_catalogue.h"

namespace {

// One expectation as plain data: wanted() makes the rows, listFor() turns the list key into real
// entries, and the first test looks the name up in them.
struct Want {
    std::string name;
    std::string
        list;  // "loadsheets", "backgrounds", "tree:<type>", "blocker:<n>", "tutorial", "intro"
    std::string descriptor;  // the entry that must win; empty: any entry of the list
    // Width and height are checked separately, so a row may fix one of them: the digits give 0 and
    // 25 and have just their height compared.
    double w = 0, h = 0;     // drawn size; 0: not checked
};

std::string S(int n) { return std::to_string(n); }

// Builds the names in loops, from prefix, number and suffix, without looking anything up, so a
// missing picture shows as a failure of its own row later. A name may have several rows: cloth_30
// is first checked for its sheet and then for its size.
std::vector<Want> wanted() {
    std::vector<Want> v;
    auto add = [&](std::string n, std::string l, std::string d, double w = 0, double h = 0) {
        v.push_back({std::move(n), std::move(l), std::move(d), w, h});
    };
    const std::string L = "loadsheets";
    // Creatures: every egg in three sizes, in the sheet its table names.
    struct Egg {
        const char* egg;
        // The sheet number completes res.bird.bird_, and the three pairs are width and height of
        // the full, _mini and _menu pictures. egg_1a thus expects 112 x 133 and 46 x 46 from
        // bird_2, and 77 x 96 from res.bird.birds.
        int sheet, fw, fh, mw, mh, nw, nh;
    };
    const Egg eggs[] = {
        {"egg_1a", 2, 112, 133, 46, 46, 77, 96},     {"egg_1b", 3, 112, 133, 46, 46, 74, 96},
        {"egg_1c", 2, 112, 133, 46, 46, 73, 100},    {"egg_2a", 1, 112, 133, 46, 46, 79, 90},
        {"egg_2b", 3, 112, 114, 46, 46, 79, 90},     {"egg_2c", 2, 112, 133, 46, 46, 84, 90},
        {"egg_3a", 2, 112, 133, 46, 46, 85, 94},     {"egg_3b", 3, 112, 133, 46, 46, 67, 101},
        {"egg_3c", 2, 112, 133, 46, 46, 70, 99},     {"egg_4a", 3, 112, 133, 46, 46, 68, 101},
        {"egg_4b", 2, 112, 133, 46, 46, 68, 90},     {"egg_4c", 1, 106, 133, 46, 46, 62, 87},
        {"egg_5a", 2, 112, 133, 46, 46, 62, 91},     {"egg_5b", 1, 112, 122, 46, 46, 62, 92},
        {"egg_6a", 2, 112, 133, 46, 46, 64, 89},     {"free_egg_1", 3, 140, 133, 84, 84, 53, 89},
        {"free_egg_2", 1, 140, 133, 69, 68, 62, 87}, {"free_egg_3", 1, 112, 133, 46, 46, 62, 85},
        {"real_egg_1", 1, 112, 133, 46, 46, 62, 84}, {"real_egg_2", 3, 112, 129, 46, 46, 62, 95},
        {"real_egg_3", 3, 106, 130, 46, 46, 59, 84}, {"vip_egg_1", 2, 113, 134, 46, 46, 62, 95},
        {"vip_egg_2", 3, 112, 133, 46, 46, 58, 85},
    };
    for (const Egg& e : eggs) {
        const std::string sheet = "res.bird.bird_" + S(e.sheet);
        add(e.egg, L, sheet, e.fw, e.fh);
        add(std::string(e.egg) + "_mini", L, sheet, e.mw, e.mh);
        // The menu picture comes from the shared sheet whatever e.sheet says, so moving an egg to
        // another sheet changes two of its three rows.
        add(std::string(e.egg) + "_menu", L, "res.bird.birds", e.nw, e.nh);
    }
    add("pok_shad", L, "res.bird.bird_common", 90, 26);
    add("last_egg_small", L, "res.bird.bird_3", 45, 53);
    add("star_menu", L, "res.bird.bird_1", 52, 51);
    // Interface: the candy cycle, the names that stand twice, and the formed names.
    add("bob", L, "res.common.common_1", 40, 24);
    // The cycle starts with the bare name and goes on with 2 to 8, so there is no bob_1. Its
    // pictures are spread over three sheets, which is why the numbers are split into three loops.
    for (int n : {2, 3, 8}) add("bob_" + S(n), L, "res.common.common_1", 40, 24);
    for (int n : {4, 5}) add("bob_" + S(n), L, "res.common.common_3", 40, 24);
    for (int n : {6, 7}) add("bob_" + S(n), L, "res.common.common_4", 40, 24);
    // The three booster_4 names also stand in common_3, and daily_light also in common_4. common_1
    // comes earlier in the list and must win; the size 83 x 87 tells its icon from the 108 x 108
    // one further down.
    add("booster_4_icon", L, "res.common.common_1", 83, 87);
    add("booster_4_iconbig", L, "res.common.common_1", 149, 155);
    add("booster_4_on", L, "res.common.common_1", 58, 58);
    add("daily_light", L, "res.common.common_1", 120, 120);
    add("booster_2_iconbig", L, "res.common.common_1");
    add("booster_5_iconbig", L, "res.common.common_3");
    // Booster 4 is missing from the 108 x 108 icons because the icon that wins for it has another
    // size, checked above.
    for (int n : {2, 3, 6}) add("booster_" + S(n) + "_icon", L, "res.common.common_1", 108, 108);
    add("booster_5_icon", L, "res.common.common_3", 108, 108);
    add("booster_1_icon", L, "res.common.common_4", 108, 108);
    // The empty descriptor leaves the sheet open: the name must be found at 58 x 58, whichever
    // entry holds it.
    for (int n : {1, 2, 3, 5}) add("booster_" + S(n) + "_on", L, "", 58, 58);
    // These five names are also held by res.common.other.other; common_other is the first entry of
    // the list, so it has to win.
    for (const char* n : {"hatmenu", "ic_cry_buddy", "iconRate", "rew_light_2", "sub_standart_img"})
        add(n, L, "res.common.common_other");
    for (const char* b : {"btn_food", "btn_cloth", "btn_eggs", "btn_boostmenu"}) {
        add(b, L, "");
        add(std::string(b) + "_active", L, "");
    }
    for (const char* n : {"btn_store", "btn_active_bg", "btn_eda_menu", "btn_shmot_menu",
                          "btn_eggs_menu", "booster_menu", "btn_menu_bg", "ruby_shop_item_bg"})
        add(n, L, "");
    for (const char* o : {"music", "fx", "notif", "hints"}) {
        add(std::string(o) + "_on", L, "res.common.common_4");
        add(std::string(o) + "_off", L, "res.common.common_4");
    }
    // Pictures of one number do not share a sheet: daily_rect_1 is in common_2 while
    // daily_border_1 is in common_3.
    for (int k = 1; k <= 3; ++k) {
        add("daily_rect_" + S(k), L, "res.common.common_2");
        add("daily_border_" + S(k), L, "res.common.common_3");
        add("mb_bubble_" + S(k), L, "res.common.common_2");
        add("note_" + S(k), L, "res.common.other.other", 165, 102);
    }
    for (int k = 1; k <= 5; ++k) add("bong_" + S(k), L, "res.common.other.other", 290, 352);
    const char* arts[] = {"art_beet_lamp", "art_beet_rocket", "art_beet_statue", "art_flag",
                          "art_fontain",   "art_medovaya",    "art_old_gran",    "art_rainbow"};
    for (const char* a : arts) {
        add(a, L, "res.common.artifacts", 108, 108);
        add(std::string(a) + "_big", L, "res.common.other.other");
    }
    // Stands outside the loop because its plain picture is not pinned to the artifacts sheet; that
    // one is checked further down together with its _small form.
    add("art_shishko_big", L, "res.common.other.other");
    // The first look of the box has no suffix and lies in common_1; looks 2 and 3 carry their
    // number and lie in common_3.
    for (const char* part : {"rand_box_bod", "rand_box_cap", "rand_box_rib_r", "rand_box_rib_l"}) {
        add(part, L, "res.common.common_1");
        add(std::string(part) + "_2", L, "res.common.common_3");
        add(std::string(part) + "_3", L, "res.common.common_3");
    }
    for (const char* part : {"rew_box_bod", "rew_box_cap", "rew_box_rib_l", "rew_box_rib_r"})
        add(part, L, "res.common.common_1");
    add("bubble", L, "res.common.common_2", 258, 279);
    add("circle", L, "res.common.common_2", 234, 234);
    // Names written whole by the screens.
    for (const char* n : {"btn_back",
                          "btn_close",
                          "krug",
                          "corners",
                          "corners2",
                          "btn_color_shop_mini",
                          "btn_circle_shop_mini",
                          "btn_ok_shop",
                          "border_time",
                          "border_time_booster",
                          "buble_pok",
                          "dance_ico",
                          "rub",
                          "seedling",
                          "ether_egg",
                          "bobsicon",
                          "seedling_big",
                          "sugarberry",
                          "sugarberry_icon",
                          "ic_freepip",
                          "ic_freepip_mini",
                          "ic_skiptime",
                          "ic_skiptime_mini",
                          "boost_hat",
                          "boost_hat_mini",
                          "boost_seeker",
                          "boost_seeker_mini",
                          "sprout_noseed",
                          "stand_asd_noseed",
                          "rand_box_palka",
                          "paytree_bubble",
                          "art_light",
                          "art_arrow",
                          "map_bubble_top",
                          "map_bubble_mid",
                          "map_bubble_bot",
                          "lang",
                          "btn_right",
                          "dots",
                          "btn_terms_and_privacy",
                          "sub_icon_vip",
                          "sub_mainbtn_left",
                          "sub_mainbtn_right",
                          "btn_login_fb",
                          "circle_60",
                          "vip_shop"})
        add(n, L, "");
    for (const char* e : {"art_shishko", "art_stone", "art_listik", "art_cristal", "art_amber",
                          "art_bubble_gum", "art_stick", "art_rope", "art_crown"}) {
        add(e, L, "");
        add(std::string(e) + "_small", L, "");
    }
    // Items.
    for (int k = 1; k <= 36; ++k) add("food_" + S(k), L, "res.common.food", 90, 90);
    // Food 37 to 39 do not follow the 90 x 90 of the first 36, so each has its own size.
    add("food_37", L, "res.common.food", 82, 68);
    add("food_38", L, "res.common.food", 76, 83);
    add("food_39", L, "res.common.food", 83, 84);
    // The names are gathered first because each one gives two rows: 44 numbered and 8 special
    // names make 104 rows.
    std::vector<std::string> cloth;
    for (int k = 1; k <= 44; ++k) cloth.push_back("cloth_" + S(k));
    for (const char* c : {"cloth_free_1", "cloth_free_2", "cloth_rare_1", "cloth_rare_2",
                          "cloth_rare_3", "cloth_vip_1", "cloth_vip_2", "cloth_vip_3"})
        cloth.push_back(c);
    for (const auto& c : cloth) {
        add(c, L, "res.common.cloth");
        // The one menu picture in this group that is not 90 x 90.
        if (c == "cloth_free_2")
            add(c + "_menu", L, "res.common.cloth_menu", 85, 74);
        else
            add(c + "_menu", L, "res.common.cloth_menu", 90, 90);
    }
    // The loop above checked the sheet of these two but no size, since the full cloth pictures
    // differ; they serve as samples of the drawn size.
    add("cloth_30", L, "res.common.cloth", 159, 165);
    add("cloth_38", L, "res.common.cloth", 44, 42);
    for (const char* t : {"daily", "distance", "grow_buddys", "open_buddy", "open_dress",
                          "open_food", "pass_zones", "scavenge", "touch_drum", "weekly"})
        add(std::string("achiev_icon_") + t, L, "res.common.achievments", 117, 117);
    add("achiev_lavr_gold", L, "res.common.achievments", 104, 70);
    add("achiev_lavr_gold_back", L, "res.common.achievments", 97, 71);
    for (const char* c : {"yellow", "turquoise", "blue", "purple", "red"})
        add(std::string("achiev_lent_") + c, L, "res.common.achievments", 92, 34);
    for (const char* m :
         {"m_big_crystalls", "m_distance", "m_feed_buddys", "m_give_resource", "m_quell_orns",
          "m_grow_buddys", "m_open_giftbox", "m_small_crystalls", "m_touch_drum"})
        add(m, L, "res.common.mission", 117, 117);
    for (const char* m :
         {"m_disable_mini_block", "m_disable_mini_block_two", "m_disable_mini_block_three"})
        add(m, L, "res.common.mission", 100, 100);
    add("m_grow_buddys_w", L, "res.common.mission", 98, 83);
    add("m_null_quest", L, "res.common.mission", 78, 53);
    add("m_pass_zones", L, "res.common.mission", 77, 85);
    add("m_pass_zones_week", L, "res.common.mission", 83, 87);
    add("m_panel", L, "res.common.mission", 118, 26);
    add("bubble_weekly_mission", L, "res.common.mission", 132, 119);
    const std::tuple<const char*, int, int> finds[] = {
        {"candies_icon", 62, 52}, {"leaf_1", 244, 135},      {"leaf_2", 267, 147},
        {"o_1", 257, 149},        {"o_2", 193, 110},         {"o_3", 103, 60},
        {"ruby_icon", 52, 53},    {"semechko_icon", 49, 66}, {"sun_gift", 231, 231}};
    for (const auto& [n, w, h] : finds) add(n, L, "res.common.forest_mining", w, h);
    // Backgrounds.
    const std::string B = "backgrounds";
    for (int kind = 1; kind <= 24; ++kind) {
        for (int var = 1; var <= 3; ++var) {
            // Variant 2 of kind 13 is one pixel shorter than the others, 1095 instead of 1096. The
            // placement test further down relies on the same height.
            const bool short13 = kind == 13 && var == 2;
            add("fone_" + S(kind) + "_" + S(var), B, "res.fone_opt.fones", 258,
                short13 ? 1095 : 1096);
        }
        // Kinds from 2 on also have a picture without a variant number. Kind 1 gets no such row,
        // and the test of unknown names uses fone_1 as a name that is not found.
        if (kind >= 2) add("fone_" + S(kind), B, "res.fone_opt.fones", 258, 1096);
    }
    for (int k = 1; k <= 4; ++k) add("patt_" + S(k), B, "res.fone_opt.fones", 258, 1096);
    add("ukaz", B, "res.fone_opt.fones", 229, 352);
    // Maps a design to the number of its sheet, two designs to a sheet here. Design 15 maps to 7,
    // so fr15_1 to fr15_3 are expected in res.fone_opt.fone_7.
    const std::map<int, int> designSheet = {
        {1, 1},  {5, 1},  {3, 2},  {7, 2},  {8, 3},  {9, 3},  {10, 4}, {11, 4}, {12, 5},  {16, 5},
        {14, 6}, {17, 6}, {15, 7}, {22, 7}, {18, 8}, {21, 8}, {19, 9}, {20, 9}, {23, 10}, {24, 10}};
    for (const auto& [design, sheet] : designSheet)
        for (int var = 1; var <= 3; ++var)
            add("fr" + S(design) + "_" + S(var), B, "res.fone_opt.fone_" + S(sheet));
    // Design 13 is split over two sheets, so it cannot stand in the map, which allows one sheet
    // per design.
    add("fr13_1", B, "res.fone_opt.fone_2");
    add("fr13_2", B, "res.fone_opt.fone_1");
    add("fr13_3", B, "res.fone_opt.fone_1");
    for (int type = 1; type <= 2; ++type) {
        for (int floor = 1; floor <= 4; ++floor)
            add("forest_house_" + S(type) + "_" + S(floor), L, "res.fone_opt.forest_house");
        // This prefix is spelled fores_house_, unlike the floors above. Names are matched exactly,
        // so the spelling has to follow the descriptor.
        add("fores_house_" + S(type) + "_kust", L, "res.fone_opt.forest_house");
    }
    add("forest_tree", L, "res.fone_opt.forest_house", 333, 227);
    add("forest_bubble", L, "res.fone_opt.forest_house");
    add("star_home", L, "res.fone_opt.forest_house", 32, 31);
    // Trees: the sprouts from the two fixed entries, the stages from the type's own sheet.
    for (int t = 0; t <= 23; ++t) {
        // Stages 2 to 5 come from the type's own sheet: for s7 these are tr_2_s7 to tr_5_s7 in
        // res.tree.s7.
        const std::string type = "s" + S(t);
        for (int stage = 2; stage <= 5; ++stage)
            add("tr_" + S(stage) + "_" + type, "tree:" + type, "res.tree." + type);
        // The sprout is shared: type s0 starts from tr_0 in res.tree.s0, and every other type from
        // tr_1 in res.tree.s1, so these rows also prove that the fixed entries are part of each
        // type's list.
        add(t == 0 ? "tr_0" : "tr_1", "tree:" + type, t == 0 ? "res.tree.s0" : "res.tree.s1",
            t == 0 ? 53 : 52, t == 0 ? 79 : 74);
    }
    add("tr_face", L, "res.tree.face", 132, 127);
    add("tr_sheka", L, "res.tree.face", 20, 20);
    for (int k = 1; k <= 7; ++k) add("tr_mo_" + S(k), L, "res.tree.face");
    for (int k = 1; k <= 2; ++k) add("tr_eye_" + S(k), L, "res.tree.face");
    for (int g = 1; g <= 6; ++g) {
        add("bg_dirt_" + S(g), L, "res.tree.thesoil", 159, 57);
        // The height 0 switches the height check off; the width of 304 is still compared.
        add("bg_grass_" + S(g), L, "res.tree.thesoil", 304, 0);
        add("dirt_" + S(g), L, "res.tree.thesoil");
        add("grass_" + S(g), L, "res.tree.thesoil");
    }
    // Blockers: every variant of every look at its untrimmed size.
    for (int n = 1; n <= 20; ++n)
        for (int var = 1; var <= 3; ++var)
            add("blocker_" + S(n) + "_" + S(var), "blocker:" + S(n), "res.blockers.blocker_" + S(n),
                280, 280);
    // Map, intro, digits, progress bar, tutorial.
    for (int k = 1; k <= 24; ++k) {
        // Number 2 gets no rows, so the loop covers 23 numbers with two pictures each.
        if (k == 2) continue;
        add("map_z_" + S(k), L, "res.map.map", 768, 192);
        add("map_up_" + S(k), L, "res.map.map", 768, 97);
    }
    for (int k : {1, 10, 11, 12, 16, 18, 19, 23}) {
        add("map_obj_big_" + S(k), L, "res.map.map");
        add("map_obj_min_" + S(k), L, "res.map.map");
    }
    for (const char* n :
         {"map_clear", "map_done_bottom", "map_done_top", "map_done_top_active", "map_player_point",
          "map_sun", "map_cloud_1", "map_cloud_2", "map_cloud_3", "map_box"})
        add(n, L, "res.map.map");
    add("map_fog", L, "res.map.map", 768, 327);
    add("btn_play", "intro", "res.into.into", 128, 128);
    add("ou_bg_1", "intro", "res.into.into", 535, 360);
    add("ou2_bg_2", "intro", "res.into.into", 535, 145);
    // The digit stands before the suffix, from 0Spec to 9Spec. The width is left open and the
    // height of 25 is common to all ten.
    for (int d = 0; d <= 9; ++d) add(S(d) + "Spec", L, "res.number.number", 0, 25);
    add("colon", L, "res.number.number", 12, 21);
    add("comma", L, "res.number.number", 13, 14);
    add("point", L, "res.number.number", 13, 13);
    add("circ_20", L, "res.progressbar.progressbar", 24, 24);
    add("flask_pb", L, "res.progressbar.progressbar", 10, 19);
    add("form_pb", L, "res.progressbar.progressbar", 285, 67);
    add("pbcap", L, "res.progressbar.progressbar", 6, 8);
    add("tCandy", "tutorial", "res.tutorial.tutorial", 42, 35);
    for (const char* n : {"tCloth1", "tEgg", "tFood1", "tFood2"})
        add(n, "tutorial", "res.tutorial.tutorial", 42, 42);
    return v;
}

}  // namespace

// Adds to the sheet catalogue the step from a row's list key to real entries. The two large lists
// are taken from the fixture as they are, while the small ones are collected at each call.
class Lookup : public assetstest::SheetCatalogue {
protected:
    // The list a row names, with the dotted name of each entry.
    std::pair<ql::sheetList, std::vector<std::string>> listFor(const std::string& which) {
        // Both halves of the result must keep the same order and length: the tests find a position
        // among the names and use it as an index into the sheets.
        if (which == "loadsheets") return {loadsheets, assetstest::loadsheetsNames()};
        if (which == "backgrounds") return {backgrounds, assetstest::backgroundNames()};
        // rfind() at position 0 tests for a prefix, and substr(5) drops the five characters of
        // "tree:"; the blocker branch does the same with eight.
        if (which.rfind("tree:", 0) == 0) {
            const std::string type = which.substr(5);
            // The fixed entries come first, s1 before s0, and are not added a second time for
            // their own types. tree:s7 gives s1, s0, s7, while tree:s0 gives just s1 and s0.
            std::vector<std::string> names{"res.tree.s1", "res.tree.s0"};
            if (type != "s1" && type != "s0") names.push_back("res.tree." + type);
            return {treeList(type), names};
        }
        if (which.rfind("blocker:", 0) == 0) {
            const std::string dotted = "res.blockers.blocker_" + which.substr(8);
            return {ih->collectSheets("res.blockers", {ql::SheetSource::record(dotted)}), {dotted}};
        }
        // Any key that no branch above knows ends up at the tutorial list, so a mistyped key in a
        // row shows as a name that is not found there.
        const std::string dotted = which == "intro" ? "res.into.into" : "res.tutorial.tutorial";
        return {ih->collectSheets("res", {ql::SheetSource::record(dotted)}), {dotted}};
    }
};

TEST_F(Lookup, EveryFormedNameIsDrawnFromTheEntryThatShouldWin) {
    const auto rows = wanted();
    // Collecting a list creates new engine sheets each time, so every key is resolved once and its
    // entries are kept for the later rows.
    std::map<std::string, std::pair<ql::sheetList, std::vector<std::string>>> lists;
    for (const Want& row : rows) {
        SCOPED_TRACE(row.name + " in " + row.list);
        auto it = lists.find(row.list);
        if (it == lists.end()) it = lists.emplace(row.list, listFor(row.list)).first;
        const auto& [sheets, names] = it->second;
        auto img = ih->findInSheets(row.name, sheets);
        // A name that is not found ends the whole test, since the checks below need the image; a
        // wrong size is reported and the loop goes on.
        ASSERT_TRUE(img);
        if (row.w > 0) {
            EXPECT_EQ(img->width(), row.w);
        }
        if (row.h > 0) {
            EXPECT_EQ(img->height(), row.h);
        }
        if (row.descriptor.empty()) continue;
        // If the descriptor is not in the list, the position equals names.size(), and the
        // assertion stops before it is used as an index.
        const auto pos = std::find(names.begin(), names.end(), row.descriptor) - names.begin();
        ASSERT_LT(size_t(pos), names.size());
        const ql::SheetEntry& want = sheets[size_t(pos)];
        // The kind of entry decides how the origin is proved. A loose picture carries its file
        // path, which must be the one in the wanted descriptor. A sheet image carries just its
        // frame name there, which could match several sheets, so the descriptor pointer is
        // compared instead.
        if (want.images) {
            auto found = want.images->images.find(row.name);
            ASSERT_NE(found, want.images->images.end());
            EXPECT_EQ(*img->field<std::string>("filepath"), found->second.path);
        } else {
            auto* info = img->field<std::shared_ptr<const ql::SheetInfo>>("sheet_info");
            ASSERT_TRUE(info);
            EXPECT_EQ(*info, want.sheet_info);
        }
    }
}

// Driven by the data: every frame and picture of the common and background lists is
// reached through its list, from its own descriptor unless an earlier entry holds the
// same name (the nine names that stand twice).
TEST_F(Lookup, EveryNameOfAListIsFoundAndOnlyTheKnownNamesAreShadowed) {
    std::set<std::string> shadowed;
    for (auto* which : {"loadsheets", "backgrounds"}) {
        auto [sheets, names] = listFor(which);
        for (size_t i = 0; i < sheets.size(); ++i) {
            // An entry holds its names either in the map of loose pictures or in the frame index
            // of its sheet; both are reduced to a plain list here.
            std::vector<std::string> own;
            if (sheets[i].images)
                for (const auto& [n, im] : sheets[i].images->images) own.push_back(n);
            else
                for (const auto& [n, k] : sheets[i].sheet_info->frameIndex()) own.push_back(n);
            for (const auto& n : own) {
                auto data = ih->findDataInSheets(n, sheets);
                ASSERT_TRUE(data) << n;
                // Finds the first entry that knows the name. The loop needs no bound, because
                // entry i holds the name itself and stops the search there at the latest.
                size_t winner = 0;
                while (!(sheets[winner].images
                             ? sheets[winner].images->images.count(n) != 0
                             : sheets[winner].sheet_info->getFrameIndex(n).has_value()))
                    ++winner;
                // A smaller index means that an earlier entry hides this one. hatmenu is in
                // common_other at index 0 and in other.other at index 14, so the pass over index
                // 14 records it.
                if (winner != i) shadowed.insert(n + " in " + names[i]);
            }
        }
    }
    // The sets must match exactly: a new double name fails the test, and so does a known one that
    // has disappeared, so this list has to follow the assets.
    const std::set<std::string> known = {
        "booster_4_icon in res.common.common_3",     "booster_4_iconbig in res.common.common_3",
        "booster_4_on in res.common.common_3",       "daily_light in res.common.common_4",
        "hatmenu in res.common.other.other",         "ic_cry_buddy in res.common.other.other",
        "iconRate in res.common.other.other",        "rew_light_2 in res.common.other.other",
        "sub_standart_img in res.common.other.other"};
    EXPECT_EQ(shadowed, known);
}

TEST_F(Lookup, FirstEntryWinsWhateverKindTheLaterOneIs) {
    // Sheet over loose picture: the loose file of "hatmenu" is never read through the common list.
    auto hat = ih->findInSheets("hatmenu", loadsheets);
    ASSERT_TRUE(hat);
    // The field is present on images drawn from an engine sheet and empty on loose pictures, which
    // makes it the test for which kind won.
    EXPECT_TRUE(hat->field<std::shared_ptr<eng::ImageSheet>>("sheet"));
    // Loose picture over sheet, in a list built the other way round.
    auto reversed = ih->collectSheets(
        "res.common", {ql::SheetSource::record("res.common.other.other"), "common_other"});
    // The record carries its whole dotted name, while the plain string is completed with the
    // prefix to res.common.common_other. The loose picture wins purely because its entry comes
    // first.
    auto loose = ih->findInSheets("hatmenu", reversed);
    ASSERT_TRUE(loose);
    EXPECT_EQ(*loose->field<std::string>("filepath"), "res/common/other/tex_hatmenu.png");
    EXPECT_FALSE(loose->field<std::shared_ptr<eng::ImageSheet>>("sheet"));
    // Sheet over sheet: the 83 x 87 frame, not the 108 x 108 one further down.
    auto data = ih->findDataInSheets("booster_4_icon", loadsheets);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->path, "booster_4_icon");
    EXPECT_EQ(std::pair(data->w, data->h), std::pair(83.0, 87.0));
}

TEST_F(Lookup, TrimmedFramesAreDrawnAtTheirSourceSize) {
    auto list = ih->collectSheets("res.blockers", {"blocker_16", "blocker_1"});
    auto v2 = ih->findInSheets("blocker_16_2", list);
    ASSERT_TRUE(v2);
    // The drawn size is that of the untrimmed source, so a trimmed variant takes the same room as
    // the others.
    EXPECT_EQ(std::pair(v2->width(), v2->height()), std::pair(280.0, 280.0));
    // 228 x 264 kept at (28, 13): 28 in from the left, 3 up from the bottom.
    EXPECT_DOUBLE_EQ(v2->trimX0 * 280, 28);
    EXPECT_DOUBLE_EQ(v2->trimX1 * 280, 28 + 228);
    // trimY1 is the lower edge of the kept part as a fraction of the source height: 13 + 264 =
    // 277, and 280 - 277 leaves 3.
    EXPECT_DOUBLE_EQ(280 - v2->trimY1 * 280, 3);
    // The size data of a trimmed frame is its kept rectangle.
    auto d = ih->findDataInSheets("blocker_1_1", list);
    ASSERT_TRUE(d);
    // For the same frame the data says 278 x 218 and the image below 280 x 280, so layout code
    // cannot swap one lookup for the other.
    EXPECT_EQ(std::pair(d->w, d->h), std::pair(278.0, 218.0));
    auto img = ih->findInSheets("blocker_1_1", list);
    ASSERT_TRUE(img);
    EXPECT_EQ(std::pair(img->width(), img->height()), std::pair(280.0, 280.0));
}

TEST_F(Lookup, CollectSheetsPathRules) {
    // Forgets the names recorded so far, so the comparison below sees just the two loads of this
    // call, in the order asked for.
    atlases.clear();
    auto trees = ih->collectSheets("res.tree", {"s1", "s0"});
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(atlases, (std::vector<std::string>{"res.tree.s1", "res.tree.s0"}));
    ASSERT_TRUE(trees[0].sheet && trees[1].sheet);
    // The picture path follows from the dotted name: the dots become slashes and .png is added.
    EXPECT_EQ(trees[0].sheet->picture(), "res/tree/s1.png");
    EXPECT_EQ(trees[1].sheet->picture(), "res/tree/s0.png");
    EXPECT_TRUE(trees[0].sheet_info->getFrameIndex("tr_1"));

    // A record without a picture gets the one its name gives, written back into it.
    std::vector<ql::SheetSource> recs = {
        ql::SheetSource::record("res.number.number"),
        ql::SheetSource::record("res.tree.face", "res/tree/face.png"),
        ql::SheetSource::record("res.map.map")};
    // The records are passed as a named vector because the call fills in the missing picture,
    // which is read back from recs[0] below. The second record brings its own picture and keeps
    // it.
    auto mixed = ih->collectSheets("res", recs);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(recs[0].image, "res/number/number.png");
    EXPECT_EQ(mixed[0].sheet->picture(), "res/number/number.png");
    EXPECT_EQ(mixed[1].sheet->picture(), "res/tree/face.png");
    // A loose-image list is its own entry: no engine sheet.
    EXPECT_TRUE(mixed[2].images);
    EXPECT_FALSE(mixed[2].sheet);
    EXPECT_FALSE(mixed[2].sheet_info);

    // Loading a descriptor twice in a scene makes a new engine sheet each time from the one
    // descriptor.
    auto again = ih->collectSheets("res.tree", {"s1"});
    EXPECT_EQ(again[0].sheet_info, trees[0].sheet_info);
    EXPECT_NE(again[0].sheet, trees[0].sheet);

    // A missing descriptor keeps its position as an entry that knows no name.
    eng::ScopedLogCapture log;
    // Holes must keep their index, since other code pairs entries with names by position. A name
    // that climbs out of the folder gives the same empty entry as a missing one.
    auto holes = ih->collectSheets("res.tree", {"s99", "s0", "../../etc/passwd"});
    ASSERT_EQ(holes.size(), 3u);
    EXPECT_FALSE(holes[0].sheet_info || holes[0].images);
    EXPECT_TRUE(holes[1].sheet_info);
    EXPECT_FALSE(holes[2].sheet_info || holes[2].images);
    EXPECT_TRUE(log.contains("res.tree.s99"));
    // The search steps over the empty entry at index 0 and finds the name in s0 at index 1.
    EXPECT_TRUE(ih->findInSheets("tr_0", holes));
}

TEST_F(Lookup, UnknownNamesYieldNothingAndTheirLogLine) {
    eng::ScopedLogCapture log;
    EXPECT_FALSE(ih->findInSheets("nope", loadsheets));
    EXPECT_FALSE(ih->findInSheets("nope", {}));
    EXPECT_FALSE(ih->findDataInSheets("seedling_small", loadsheets));
    // The whole log is compared, so each failed lookup writes exactly one line, with the same text
    // for images and for size data, and also when the list is empty.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"ERROR: element nope not found in sheets!",
                                        "ERROR: element nope not found in sheets!",
                                        "ERROR: element seedling_small not found in sheets!"}));
    // Routed through the registry's printer, which may keep it quiet.
    std::vector<std::string> printed;
    ih->pr = [&](const std::string& line) { printed.push_back(line); };
    EXPECT_FALSE(ih->findInSheets("fone_1", backgrounds));
    EXPECT_EQ(printed, std::vector<std::string>{"ERROR: element fone_1 not found in sheets!"});
}

TEST_F(Lookup, PlacementGroupAndTheFieldsOfAnImage) {
    auto bare = ih->findInSheets("food_37", loadsheets);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->parent(), nullptr);
    EXPECT_EQ(std::pair(bare->x, bare->y), std::pair(0.0, 0.0));
    EXPECT_EQ(std::pair(bare->anchorX, bare->anchorY), std::pair(0.0, 0.0));
    // For a frame of a sheet this field holds the frame name, not a file path.
    EXPECT_EQ(*bare->field<std::string>("filepath"), "food_37");

    auto g = eng::newGroup(&engine->stage());
    auto strip = ih->findInSheets("fone_13_2", backgrounds, 12, 34, g.get());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->parent(), g.get());
    EXPECT_EQ(std::pair(strip->x, strip->y), std::pair(12.0, 34.0));
    EXPECT_EQ(std::pair(strip->width(), strip->height()), std::pair(258.0, 1095.0));
    // For a loose picture the same field holds the real file, including the tex_ prefix that is
    // not part of the name looked up.
    EXPECT_EQ(*strip->field<std::string>("filepath"), "res/fone_opt/tex_fone_13_2.png");
    EXPECT_FALSE(strip->field<std::shared_ptr<eng::ImageSheet>>("sheet"));
    auto tut = ih->findDataInSheets("tCandy", listFor("tutorial").first);
    ASSERT_TRUE(tut);
    EXPECT_EQ(tut->path, "res/tutorial/tCandy.png");
}

TEST_F(Lookup, NewImgRules) {
    ql::NewImgParams p;
    // This check is needed beside the try block below, which reads the message but would pass
    // silently if nothing were thrown.
    EXPECT_THROW(ih->newImg(p), std::invalid_argument);
    try {
        ih->newImg(p);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "No param path!");
    }
    // A loose picture at the asked size, whatever the file's own size.
    p.path = "res/bird/tex_egg_1a_menu.png";
    p.w = 10;
    p.h = 20;
    auto img = ih->newImg(p);
    ASSERT_TRUE(img);
    EXPECT_EQ(std::pair(img->width(), img->height()), std::pair(10.0, 20.0));
    // A file that does not exist, or a path that leaves the folder: nothing.
    eng::ScopedLogCapture log;
    p.path = "res/bird/tex_nothing.png";
    // Just the missing path throws; a path that leads to no usable file gives an empty result,
    // which the caller has to test.
    EXPECT_FALSE(ih->newImg(p));
    p.path = "../res/bird/tex_egg_1a_menu.png";
    EXPECT_FALSE(ih->newImg(p));
    // Another base folder is read whole.
    p.path = "bird/tex_egg_1a_menu.png";
    // The base folder now lies one level deeper, so the path drops its leading res/.
    p.baseDir = std::filesystem::path(QL_RES_DIR) / "res";
    EXPECT_TRUE(ih->newImg(p));
    ih->baseDir = "/nowhere";
    // Undoes the change made one line above, back to the folder that resourceFolder() reports.
    ih->setDefault();
    EXPECT_EQ(ih->baseDir, ql::ImgHelper::resourceFolder());
}
