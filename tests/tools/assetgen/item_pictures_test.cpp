// Each food, cloth, egg and booster picture shows what its item's name says: the generator
// declares what it draws for every such frame (the noun of its look), and the catalogue's English
// name must carry that noun. An egg shows the egg of the buddy type it hatches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/artifacts.h"
#include "game/constdata.h"
#include "tools/assetgen/art_data.h"
#include "tools/assetgen/art_kinds.h"

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The item's English name: the text itself, or the "header" part of a record; under `group` when
// its texts keep it there.
std::string englishName(const ql::constdata& cd, const std::string& id,
                        const std::string& group = {}) {
    const nlohmann::json* e = group.empty() ? cd.textEntry({id}) : cd.textEntry({group, id});
    if (!e || !e->contains("en")) return {};
    const nlohmann::json& en = (*e)["en"];
    if (en.is_string()) return en.get<std::string>();
    if (en.is_object() && en.contains("header")) return en["header"].get<std::string>();
    return {};
}

// The frame names a sheet descriptor holds.
std::vector<std::string> framesOf(const char* descriptor) {
    std::ifstream in(std::filesystem::path(QL_SOURCE_DIR) / "game" / "res" / descriptor);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> out;
    if (j.is_discarded()) return out;
    for (const auto& [name, index] : j["frameIndex"].items()) out.push_back(name);
    return out;
}

class ItemPictures : public ::testing::Test {
protected:
    void SetUp() override { cd.init(); }
    ql::constdata cd;
};

TEST_F(ItemPictures, EachFoodShowsWhatItsNameSays) {
    ASSERT_FALSE(cd.food.empty());
    for (const ql::FoodRow& row : cd.food) {
        SCOPED_TRACE(row.name);
        const std::string name = englishName(cd, row.name);
        ASSERT_FALSE(name.empty());
        const assetgen::FoodPicture* p = assetgen::foodPicture(row.name);
        ASSERT_NE(p, nullptr) << "no look declared";
        EXPECT_NE(lower(name).find(p->noun), std::string::npos)
            << "\"" << name << "\" drawn as " << p->noun;
        const auto rule = assetgen::classify("res.common.food", row.name);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->kind, assetgen::Kind::Food);
    }
    // Every food frame of the sheet has its look.
    for (const std::string& frame : framesOf("common/food.json")) {
        if (frame.rfind("food_", 0) == 0) {
            EXPECT_NE(assetgen::foodPicture(frame), nullptr) << frame;
        }
    }
}

TEST_F(ItemPictures, EachClothShowsWhatItsNameSaysWhereItIsWorn) {
    std::vector<const ql::ClothRow*> rows;
    for (const auto* list : {&cd.clothes, &cd.freeclothes, &cd.payclothes})
        for (const ql::ClothRow& r : *list) rows.push_back(&r);
    ASSERT_EQ(rows.size(), 52u);
    for (const ql::ClothRow* row : rows) {
        SCOPED_TRACE(row->name);
        const std::string name = englishName(cd, row->name);
        ASSERT_FALSE(name.empty());
        for (const std::string& frame : {row->name, row->name + "_menu"}) {
            const assetgen::ClothPicture* p = assetgen::clothPicture(frame);
            ASSERT_NE(p, nullptr) << frame << ": no look declared";
            EXPECT_NE(lower(name).find(p->noun), std::string::npos)
                << "\"" << name << "\" drawn as " << p->noun;
            // A hat is drawn as a hat, worn on the head; glasses over the eyes.
            EXPECT_EQ(assetgen::clothLookIsHat(p->look), row->button.hat) << frame;
        }
        const auto worn = assetgen::classify("res.common.cloth", row->name);
        const auto menu = assetgen::classify("res.common.cloth_menu", row->name + "_menu");
        ASSERT_TRUE(worn && menu);
        EXPECT_EQ(worn->kind, assetgen::Kind::Cloth);
        EXPECT_EQ(menu->kind, assetgen::Kind::Cloth);
    }
}

TEST_F(ItemPictures, EachEggShowsTheEggOfTheTypeItHatches) {
    ASSERT_EQ(cd.eggs.size(), 23u);
    for (const ql::EggRow& row : cd.eggs) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(englishName(cd, row.name).empty());
        const assetgen::BuddyType* t = assetgen::buddyByEgg(row.name);
        ASSERT_NE(t, nullptr) << "the egg has no buddy colour";
        EXPECT_EQ(t->pipType, row.button.pok_type.value_or(""));
        for (const std::string& frame : {row.name, row.name + "_mini", row.name + "_menu"}) {
            const auto rule = assetgen::classify("res.bird.birds", frame);
            ASSERT_TRUE(rule) << frame;
            EXPECT_EQ(rule->kind, assetgen::Kind::Egg) << frame;
        }
    }
}

TEST_F(ItemPictures, EachBoosterShowsWhatItsNameSays) {
    ASSERT_FALSE(cd.booster.empty());
    for (const ql::BoosterRow& row : cd.booster) {
        SCOPED_TRACE(row.name);
        const std::string name = lower(englishName(cd, row.name));
        ASSERT_FALSE(name.empty());
        std::vector<std::string> frames{row.icon_shop};
        if (row.icon_game) frames.push_back(*row.icon_game);
        if (row.descript) frames.push_back(row.descript->icon);
        for (const std::string& frame : frames) {
            const assetgen::BoosterPicture* p = assetgen::boosterPicture(frame);
            ASSERT_NE(p, nullptr) << frame << ": no look declared";
            EXPECT_NE(name.find(p->noun), std::string::npos)
                << frame << ": \"" << name << "\" drawn as " << p->noun;
            const auto rule = assetgen::classify("res.common.common_1", frame);
            ASSERT_TRUE(rule) << frame;
            EXPECT_NE(rule->kind, assetgen::Kind::Glyph) << frame << " is a picture, not a button";
        }
    }
}

// The collection's artifacts each show what their title says, and no two are drawn alike.
TEST_F(ItemPictures, EachArtifactShowsWhatItsTitleSays) {
    ASSERT_EQ(ql::artifacts::views().size(), 8u);
    std::set<assetgen::ArtifactLook> looks;
    for (const ql::ArtifactRecipe& r : ql::artifacts::views()) {
        SCOPED_TRACE(r.ic);
        const std::string title = lower(englishName(cd, r.name, "collections"));
        ASSERT_FALSE(title.empty());
        const assetgen::ArtifactPicture* p = assetgen::artifactPicture(r.ic);
        ASSERT_NE(p, nullptr) << "no look declared";
        EXPECT_NE(title.find(p->noun), std::string::npos)
            << "\"" << title << "\" drawn as " << p->noun;
        EXPECT_TRUE(looks.insert(p->look).second) << "drawn as another artifact is";
        const auto rule = assetgen::classify("res.common.artifacts", r.ic);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->kind, assetgen::Kind::Artifact);
        // The collection window shows the big picture.
        const std::string big = r.ic + "_big";
        const auto bigRule = assetgen::classify("res.common.other.other", big);
        ASSERT_TRUE(bigRule);
        EXPECT_EQ(bigRule->kind, assetgen::Kind::Artifact);
        const assetgen::ArtifactPicture* bp = assetgen::artifactPicture(big);
        ASSERT_NE(bp, nullptr) << big;
        EXPECT_EQ(bp->look, p->look) << big;
    }
}

// The elements have no titles: their frame names say what they are, some in the words of the
// team that named them. Large and small frames alike show it; no two elements look alike.
TEST(ElementPictures, EachElementShowsWhatItsFrameNameSays) {
    const std::map<std::string, std::string> words = {
        {"art_shishko", "pine cone"}, {"art_listik", "leaf"}, {"art_cristal", "crystal"}};
    std::set<assetgen::ArtifactLook> looks;
    ASSERT_EQ(ql::artifacts::elements().size(), 9u);
    for (const ql::ArtifactElement& e : ql::artifacts::elements()) {
        SCOPED_TRACE(e.img_big);
        std::string says = e.img_big.substr(4);  // past "art_"
        std::replace(says.begin(), says.end(), '_', ' ');
        if (const auto w = words.find(e.img_big); w != words.end()) says = w->second;
        const assetgen::ArtifactPicture* big = assetgen::artifactPicture(e.img_big);
        const assetgen::ArtifactPicture* small = assetgen::artifactPicture(e.img_small);
        ASSERT_TRUE(big && small) << "no look declared";
        EXPECT_EQ(big->noun, says);
        EXPECT_EQ(small->look, big->look) << e.img_small;
        EXPECT_TRUE(looks.insert(big->look).second) << "drawn as another element is";
        for (const std::string& frame : {e.img_big, e.img_small}) {
            const auto rule = assetgen::classify("res.common.common_1", frame);
            ASSERT_TRUE(rule) << frame;
            EXPECT_EQ(rule->kind, assetgen::Kind::Artifact) << frame;
        }
    }
}

// The collection window pages with "art_arrow": an arrow (pointing right; the left one is it
// mirrored), not an element of the collection.
TEST(ElementPictures, TheCollectionsPagingArrowIsAnArrow) {
    const auto rule = assetgen::classify("res.common.common_3", "art_arrow");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->kind, assetgen::Kind::Glyph);
    EXPECT_EQ(rule->param, assetgen::glyph::ArrowRight);
    EXPECT_EQ(assetgen::artifactPicture("art_arrow"), nullptr);
}

}  // namespace

// A digit frame writes the digit its name spells: the gift box window's bonus badge "five" is a
// 5 over the box (it was a star), the digits sheet's "colon" a colon.
TEST(DigitPictures, EachDigitFrameWritesTheCharacterItsNameSpells) {
    const struct {
        const char* sheet;
        const char* frame;
        const char* writes;
    } cases[] = {{"res.common.common_3", "five", "5"},
                 {"res.number.number", "colon", ":"},
                 {"res.number.number", "comma", ","},
                 {"res.number.number", "7", "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto rule = assetgen::classify(c.sheet, c.frame);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->kind, assetgen::Kind::Char);
        EXPECT_EQ(assetgen::charOf(c.frame), c.writes);
    }
}

// The HUD's buttons each show a look of their own: a player tells them apart at a glance. The
// free-time box in the right column is a box, not the tutorial help button's question mark.
TEST(HudPictures, NoTwoHudButtonsLookAlike) {
    const char* icons[] = {"btn_settings",  "btn_allbtn",   "btn_mission", "btn_achiv",
                           "btn_artifacts", "btn_map",      "btn_help",    "mistery_icon",
                           "btn_daily",     "btn_store",    "btn_food",    "btn_cloth",
                           "btn_eggs",      "btn_boostmenu"};
    std::map<std::pair<assetgen::Kind, int>, std::string> seen;
    for (const char* icon : icons) {
        SCOPED_TRACE(icon);
        const auto rule = assetgen::classify("res.common.common_3", icon);
        ASSERT_TRUE(rule);
        const auto [at, fresh] = seen.emplace(std::pair{rule->kind, rule->param}, icon);
        EXPECT_TRUE(fresh) << "drawn as " << at->second << " is";
    }
}
