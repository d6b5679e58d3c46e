#pragma once
// The catalogue facts the drawn art follows: each buddy type's colour, the egg it hatches from,
// the tree kind it grows and the folder of its rigs; which clothes are hats. Kept here as data so
// the generator, the rigs and the checks agree on one colour per creature.
#include <optional>
#include <string>
#include <string_view>

#include "tools/assetgen/panel.h"

namespace assetgen {

// The text fields are views of string literals, so a copied row stays valid for the whole run.
// Rows are filled by position and the first five fields share one type, so two swapped values
// would still compile.
struct BuddyType {
    // egg, tree and path are the keys of the lookups below and must stay unique, since a scan
    // stops at its first match. The number in path can't be worked out from the row's position:
    // pok2 uses "03_pink_girl" and pok3 "02_green".
    std::string_view pipType, color, egg, tree, path;
    Rgb rgb;  // the creature's colour: its body, hands, feet, hair, its egg and its tree's crown
};

// Trees s1 to s23 each appear once, though not in order. The order of rows matters in one place:
// figureColour falls back on row 0, so a new first row would change the colour of unlisted
// figures.
inline constexpr BuddyType kBuddyTypes[] = {
    {"pok1", "orange", "egg_1a", "s1", "01_orange", {255, 152, 48}},
    {"pok2", "pink_girl", "egg_1c", "s2", "03_pink_girl", {255, 140, 196}},
    {"pok3", "green", "egg_1b", "s4", "02_green", {112, 200, 72}},
    {"pok4", "purple", "egg_2a", "s6", "04_purple", {150, 92, 210}},
    {"pok5", "blue", "egg_2b", "s7", "05_blue", {66, 130, 232}},
    {"pok6", "red", "egg_2c", "s9", "06_red", {232, 58, 58}},
    {"pok7", "yellow", "egg_3a", "s10", "07_yellow", {250, 214, 52}},
    {"pok8", "green2", "egg_3b", "s11", "08_green2", {40, 168, 120}},
    {"pok9", "pink_boy", "egg_3c", "s12", "09_pink_boy", {236, 100, 150}},
    {"pok10", "blue_light", "egg_4a", "s13", "10_blue_light", {120, 204, 244}},
    {"pok11", "red2", "egg_4b", "s14", "11_red2", {196, 36, 84}},
    {"pok12", "vior", "egg_4c", "s18", "20_vior", {124, 72, 168}},
    {"pok13", "whpink", "egg_5a", "s19", "19_whpink", {250, 206, 224}},
    {"pok14", "pinkpu", "egg_5b", "s21", "17_pinkpu", {216, 104, 204}},
    {"pok15", "pink_red", "egg_6a", "s23", "12_pink_red", {244, 84, 112}},
    {"pokvip1", "free_pink", "vip_egg_1", "s3", "102_free_pink", {255, 176, 214}},
    {"pokvip2", "grblue", "vip_egg_2", "s5", "15_grblue", {72, 168, 176}},
    {"pokfree1", "free_green", "free_egg_1", "s15", "101_free_green", {156, 224, 96}},
    {"pokfree2", "purple_2", "free_egg_2", "s17", "13_purple_2", {172, 112, 236}},
    {"pokfree3", "free_purple", "free_egg_3", "s16", "103_free_purple", {196, 148, 244}},
    {"realegg_1", "black", "real_egg_1", "s8", "14_black", {72, 72, 88}},
    {"realegg_2", "blueye", "real_egg_2", "s20", "18_blueye", {88, 108, 204}},
    {"realegg_3", "blackgr", "real_egg_3", "s22", "16_blackgr", {56, 92, 72}},
};

// Compares the whole name, so "egg_2b" finds pok5 while "egg_2" finds nothing. figureColour uses
// this for its second step.
inline const BuddyType* buddyByEgg(std::string_view egg) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.egg == egg) return &t;
    return nullptr;
}
// Expects the bare kind, "s12", not the dotted sheet name "res.tree.s12". The sun tree "s0" has no
// row and gives null, so the caller has to pick kSunTree itself.
inline const BuddyType* buddyByTree(std::string_view tree) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.tree == tree) return &t;
    return nullptr;
}
// The number is part of the key: "01_orange" matches, "orange" doesn't.
inline const BuddyType* buddyByPath(std::string_view path) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.path == path) return &t;
    return nullptr;
}

// The sun tree (s0), which no buddy grows, is golden.
inline constexpr Rgb kSunTree{255, 200, 40};

// Worn clothes: odd numbers are glasses, even ones hats, and the named exceptions.
inline bool clothIsHat(std::string_view cloth) {
    // A name for which the odd and even rule can't be relied on, with its answer given outright.
    struct Named {
        std::string_view name;
        bool hat;
    };
    // Parity alone would get four of these wrong: cloth_vip_3, cloth_rare_1 and cloth_rare_3 are
    // hats with odd numbers, and cloth_rare_2 is glasses with an even one.
    static constexpr Named kNamed[] = {
        {"cloth_vip_1", false},  {"cloth_vip_2", true},  {"cloth_vip_3", true},
        {"cloth_free_1", false}, {"cloth_free_2", true}, {"cloth_rare_1", true},
        {"cloth_rare_2", false}, {"cloth_rare_3", true},
    };
    // Compares only the start of the name, so "cloth_vip_3_menu" gets the answer of "cloth_vip_3".
    // This has to run before the parity test, which would call it glasses because 3 is odd.
    for (const Named& n : kNamed)
        if (cloth.substr(0, n.name.size()) == n.name) return n.hat;
    const size_t at = cloth.find_first_of("0123456789");
    // A name without digits counts as glasses. Leaving here also keeps npos away from substr,
    // which would throw.
    if (at == std::string_view::npos) return false;
    // stoi stops at the first character that isn't a digit, so "cloth_12_menu" is read from
    // "12_menu" as 12, which is even and so a hat. A number too large for an int would throw.
    return std::stoi(std::string(cloth.substr(at))) % 2 == 0;
}

}  // namespace assetgen

namespace assetgen {

// What each food, cloth and booster picture shows, named by the noun its item's name carries: the
// drawing follows the look, and a check holds the noun against the catalogue's name.
enum class FoodLook {
    Beet,
    Drop,
    Jar,
    Clover,
    Nut,
    Tart,
    Leaf,
    Cake,
    Pie,
    Melon,
    CandyCorn,
    Roll,
    Crumble,
    Honeycomb,
    Brittle,
    Puff,
    Toffee,
    Jelly,
    Bun,
    Bean,
    Snap,
    RiceCake,
    Marshmallow,
    Salad,
    Pudding,
    StarFruit,
    Nectar,
    Cheese,
    Berry,
    CottonCandy,
    Pear,
    Crystal,
    Fig,
    Sprout,
    Blossom,
};

struct FoodPicture {
    std::string_view frame;
    // Rows may share a look: honey and lemon are both Drop, in different yellows.
    FoodLook look;
    std::string_view noun;  // what the item's name says it is
    Rgb colour;
};

inline constexpr FoodPicture kFoodPictures[] = {
    {"food_1", FoodLook::Beet, "beet", {170, 40, 90}},
    {"food_2", FoodLook::Drop, "honey", {250, 180, 40}},
    {"food_3", FoodLook::Jar, "jam", {200, 30, 80}},
    {"food_4", FoodLook::Clover, "clover", {90, 180, 70}},
    {"food_5", FoodLook::Nut, "nut", {190, 120, 60}},
    {"food_6", FoodLook::Tart, "tart", {130, 60, 150}},
    {"food_7", FoodLook::Leaf, "mint", {80, 200, 150}},
    {"food_8", FoodLook::Cake, "cake", {220, 50, 50}},
    {"food_9", FoodLook::Pie, "pie", {200, 20, 50}},
    {"food_10", FoodLook::Melon, "melon", {250, 200, 60}},
    {"food_11", FoodLook::CandyCorn, "candy corn", {250, 150, 30}},
    {"food_12", FoodLook::Drop, "lemon", {250, 230, 60}},
    {"food_13", FoodLook::Roll, "fig roll", {140, 70, 90}},
    {"food_14", FoodLook::Crumble, "crumble", {190, 210, 80}},
    {"food_15", FoodLook::Honeycomb, "honeycomb", {250, 190, 40}},
    {"food_16", FoodLook::Brittle, "brittle", {210, 140, 50}},
    {"food_17", FoodLook::Puff, "puff", {240, 200, 140}},
    {"food_18", FoodLook::Toffee, "toffee", {180, 100, 40}},
    {"food_19", FoodLook::Jelly, "jelly", {240, 90, 140}},
    {"food_20", FoodLook::Bun, "bun", {240, 220, 160}},
    {"food_21", FoodLook::Bean, "cocoa", {120, 70, 40}},
    {"food_22", FoodLook::Snap, "ginger", {200, 130, 60}},
    {"food_23", FoodLook::RiceCake, "rice cake", {245, 240, 225}},
    {"food_24", FoodLook::Marshmallow, "marshmallow", {250, 200, 220}},
    {"food_25", FoodLook::Salad, "salad", {230, 60, 60}},
    {"food_26", FoodLook::Pudding, "pudding", {110, 40, 90}},
    {"food_27", FoodLook::StarFruit, "star fruit", {250, 220, 60}},
    {"food_28", FoodLook::Nectar, "nectar", {120, 210, 240}},
    {"food_29", FoodLook::Cheese, "cheese", {250, 220, 110}},
    {"food_30", FoodLook::Berry, "berry", {110, 170, 240}},
    {"food_31", FoodLook::CottonCandy, "cloud candy", {180, 200, 250}},
    {"food_32", FoodLook::Pear, "pear", {200, 240, 110}},
    {"food_33", FoodLook::Crystal, "sugar", {210, 236, 255}},
    {"food_34", FoodLook::Roll, "rainbow roll", {240, 120, 170}},
    {"food_35", FoodLook::Fig, "fig", {250, 190, 40}},
    {"food_36", FoodLook::Sprout, "sprout", {120, 200, 80}},
    {"food_37", FoodLook::Cake, "royal cake", {150, 80, 210}},
    {"food_38", FoodLook::Blossom, "blossom", {250, 150, 190}},
    // No item is food 39; it is drawn as a sugar beet, the first food.
    {"food_39", FoodLook::Beet, "beet", {150, 60, 120}},
};

// Matches the full name, so "food_1" never catches "food_10". Some frames that the art rules class
// as food, such as "tFood1" or "btn_eda_menu", have no row here, so callers must be ready for
// null.
inline const FoodPicture* foodPicture(std::string_view frame) {
    for (const FoodPicture& f : kFoodPictures)
        if (f.frame == frame) return &f;
    return nullptr;
}

// The order carries meaning: clothLookIsHat treats StrawHat and all values after it as hats. New
// eyewear belongs before StrawHat and new hats after it.
enum class ClothLook {
    // glasses, worn over the eyes
    RoundGlasses,
    StarGlasses,
    HeartGlasses,
    Sunglasses,
    Monocle,
    Goggles,
    SquareGlasses,
    CatEye,
    OperaGlasses,
    DiamondGlasses,
    Mask,
    // Counted as eyewear, in line with the odd numbers of its two rows, cloth_37 and cloth_39.
    Visor,
    DragonEyes,
    // hats, worn on the head
    StrawHat,
    FlowerCrown,
    Beanie,
    TopHat,
    CowboyHat,
    PartyHat,
    Beret,
    Crown,
    ChefHat,
    PirateHat,
    WizardHat,
    Helmet,
    Sombrero,
    Cap,
    BunnyEars,
    JesterHat,
    FeatherCap,
    Bow,
    Antlers,
    Halo,
    GiftHat,
};

struct ClothPicture {
    std::string_view frame;  // the worn frame; the menu frame adds "_menu"
    ClothLook look;
    std::string_view noun;  // what the item's name says it is
    Rgb colour;
};

// A numbered row must keep glasses on odd numbers and hats on even ones, because clothIsHat
// decides from the name alone and never reads this table.
inline constexpr ClothPicture kClothPictures[] = {
    {"cloth_1", ClothLook::RoundGlasses, "round glasses", {60, 60, 70}},
    {"cloth_2", ClothLook::StrawHat, "straw hat", {240, 200, 100}},
    {"cloth_3", ClothLook::StarGlasses, "star glasses", {250, 190, 40}},
    {"cloth_4", ClothLook::FlowerCrown, "flower crown", {250, 120, 170}},
    {"cloth_5", ClothLook::HeartGlasses, "heart glasses", {230, 50, 90}},
    {"cloth_6", ClothLook::Beanie, "beanie", {70, 130, 220}},
    {"cloth_7", ClothLook::Sunglasses, "sunglasses", {30, 30, 40}},
    {"cloth_8", ClothLook::TopHat, "top hat", {50, 48, 62}},
    {"cloth_9", ClothLook::Monocle, "monocle", {210, 170, 60}},
    {"cloth_10", ClothLook::CowboyHat, "cowboy hat", {170, 110, 60}},
    {"cloth_11", ClothLook::Goggles, "goggles", {40, 170, 200}},
    {"cloth_12", ClothLook::PartyHat, "party hat", {150, 80, 220}},
    {"cloth_13", ClothLook::Sunglasses, "aviator glasses", {200, 160, 60}},
    {"cloth_14", ClothLook::Beret, "beret", {200, 40, 60}},
    {"cloth_15", ClothLook::Goggles, "goggles", {150, 100, 50}},
    {"cloth_16", ClothLook::Crown, "crown", {250, 196, 48}},
    {"cloth_17", ClothLook::SquareGlasses, "square glasses", {50, 50, 60}},
    {"cloth_18", ClothLook::ChefHat, "chef hat", {250, 250, 250}},
    {"cloth_19", ClothLook::CatEye, "cat-eye glasses", {220, 60, 140}},
    {"cloth_20", ClothLook::PirateHat, "pirate hat", {40, 36, 48}},
    {"cloth_21", ClothLook::Goggles, "goggles", {240, 110, 40}},
    {"cloth_22", ClothLook::WizardHat, "wizard hat", {70, 60, 170}},
    {"cloth_23", ClothLook::OperaGlasses, "opera glasses", {200, 160, 60}},
    {"cloth_24", ClothLook::Helmet, "viking helmet", {150, 150, 160}},
    {"cloth_25", ClothLook::DiamondGlasses, "diamond glasses", {120, 210, 240}},
    {"cloth_26", ClothLook::Sombrero, "sombrero", {230, 170, 60}},
    {"cloth_27", ClothLook::Goggles, "goggles", {230, 240, 250}},
    {"cloth_28", ClothLook::Cap, "cap", {40, 110, 220}},
    {"cloth_29", ClothLook::Mask, "mask", {160, 60, 200}},
    {"cloth_30", ClothLook::Helmet, "knight helmet", {170, 176, 190}},
    {"cloth_31", ClothLook::Goggles, "goggles", {120, 200, 120}},
    {"cloth_32", ClothLook::BunnyEars, "bunny ears", {250, 250, 250}},
    {"cloth_33", ClothLook::RoundGlasses, "retro glasses", {150, 80, 40}},
    {"cloth_34", ClothLook::JesterHat, "jester hat", {220, 40, 60}},
    {"cloth_35", ClothLook::RoundGlasses, "gold glasses", {250, 196, 48}},
    {"cloth_36", ClothLook::FeatherCap, "feather cap", {60, 150, 90}},
    {"cloth_37", ClothLook::Visor, "visor", {90, 200, 250}},
    {"cloth_38", ClothLook::Bow, "bow", {240, 80, 130}},
    {"cloth_39", ClothLook::Visor, "star visor", {250, 190, 40}},
    {"cloth_40", ClothLook::Antlers, "antlers", {150, 100, 60}},
    {"cloth_41", ClothLook::DiamondGlasses, "prism glasses", {200, 120, 250}},
    {"cloth_42", ClothLook::Halo, "halo", {250, 220, 80}},
    {"cloth_43", ClothLook::DragonEyes, "dragon eyes", {120, 200, 60}},
    {"cloth_44", ClothLook::Crown, "royal crown", {250, 196, 48}},
    {"cloth_free_1", ClothLook::RoundGlasses, "glasses", {90, 200, 120}},
    {"cloth_free_2", ClothLook::GiftHat, "hat", {230, 60, 80}},
    {"cloth_rare_1", ClothLook::TopHat, "top hat", {120, 40, 150}},
    {"cloth_rare_2", ClothLook::Goggles, "goggles", {60, 200, 190}},
    {"cloth_rare_3", ClothLook::Crown, "crown", {210, 220, 240}},
    {"cloth_vip_1", ClothLook::StarGlasses, "glasses", {250, 196, 48}},
    {"cloth_vip_2", ClothLook::TopHat, "hat", {120, 60, 170}},
    {"cloth_vip_3", ClothLook::Crown, "crown", {250, 196, 48}},
};

inline const ClothPicture* clothPicture(std::string_view frame) {
    // Worn and menu frames share one row: "cloth_12_menu" is cut at position 8 to "cloth_12". Only
    // the local view is shortened. The comparison below is then exact, so "cloth_1" can't stand in
    // for "cloth_12".
    if (const size_t at = frame.rfind("_menu"); at != std::string_view::npos)
        frame = frame.substr(0, at);
    for (const ClothPicture& c : kClothPictures)
        if (c.frame == frame) return &c;
    return nullptr;
}
// Rests on the enumerators' order alone. For all rows of kClothPictures it gives the same answer
// as clothIsHat gives for the row's frame name.
inline bool clothLookIsHat(ClothLook look) { return look >= ClothLook::StrawHat; }

// The boosters' pictures, by the frame-name stem the catalogue's booster rows name, and the noun
// of the booster's name they show.
struct BoosterPicture {
    std::string_view stem;  // "booster_5" covers "booster_5_icon", "_iconbig" and "_on"
    std::string_view noun;
};
// No stem here begins another, so the order of rows is free.
inline constexpr BoosterPicture kBoosterPictures[] = {
    {"seedling", "seedling"},   {"ic_skiptime", "time skip"}, {"sugarberry", "sugarberry"},
    {"booster_5", "cook"},      {"boost_seeker", "seeker"},   {"boost_hat", "hat"},
    {"ic_skipads", "skip-ads"}, {"booster_2", "finder"},      {"booster_4", "double"},
    {"booster_6", "exchange"},
};
// The stem must open the name: "booster_5_icon" finds "cook", while "int_boost_hat" and
// "booster_menu" give null. If several stems fit, the longest wins, so a more specific stem can be
// added anywhere in the table. A frame shorter than a stem simply fails to match, as substr clamps
// its length.
inline const BoosterPicture* boosterPicture(std::string_view frame) {
    const BoosterPicture* best = nullptr;
    for (const BoosterPicture& b : kBoosterPictures)
        if (frame.substr(0, b.stem.size()) == b.stem &&
            (!best || b.stem.size() > best->stem.size()))
            best = &b;
    return best;
}

// The collection's pictures: the eight artifacts by the noun of their catalogue names, the
// elements they are made of by what their frame names say ("art_shishko" a pine cone). A small
// or big frame ("art_amber_small", "art_flag_big") shows its plain one's look.
enum class ArtifactLook {
    Ancestor,    // a buddy carved in stone on a plinth
    Factory,     // a house with a chimney and a honeycomb sign
    Flag,        // a flag on its pole
    Fountain,    // a basin with jets of water and candies
    BeetStatue,  // a beet carved in stone on a plinth
    Rainbow,     // an arch of bands between two clouds
    BeetLamp,    // a lamp post with a glowing beet for its lamp
    BeetRocket,  // a beet standing on its tail as a rocket: fins, a window, a flame
    PineCone,
    Stone,
    Leaf,
    Crystal,
    Amber,      // a honey-coloured drop
    BubbleGum,  // a pink ball in a twisted wrapper
    Stick,
    Rope,  // a coil of rope
    Crown,
};
struct ArtifactPicture {
    std::string_view frame;
    ArtifactLook look;
    std::string_view noun;  // what the item's name says it is
};
inline constexpr ArtifactPicture kArtifactPictures[] = {
    {"art_old_gran", ArtifactLook::Ancestor, "statue of the ancestor"},
    {"art_medovaya", ArtifactLook::Factory, "factory"},
    {"art_flag", ArtifactLook::Flag, "flag"},
    {"art_fontain", ArtifactLook::Fountain, "fountain"},
    {"art_beet_statue", ArtifactLook::BeetStatue, "statue of the first beet"},
    {"art_rainbow", ArtifactLook::Rainbow, "rainbow"},
    {"art_beet_lamp", ArtifactLook::BeetLamp, "beet lamp"},
    {"art_beet_rocket", ArtifactLook::BeetRocket, "beet rocket"},
    {"art_shishko", ArtifactLook::PineCone, "pine cone"},
    {"art_stone", ArtifactLook::Stone, "stone"},
    {"art_listik", ArtifactLook::Leaf, "leaf"},
    {"art_cristal", ArtifactLook::Crystal, "crystal"},
    {"art_amber", ArtifactLook::Amber, "amber"},
    {"art_bubble_gum", ArtifactLook::BubbleGum, "bubble gum"},
    {"art_stick", ArtifactLook::Stick, "stick"},
    {"art_rope", ArtifactLook::Rope, "rope"},
    {"art_crown", ArtifactLook::Crown, "crown"},
};
inline const ArtifactPicture* artifactPicture(std::string_view frame) {
    for (const std::string_view size : {"_small", "_big"})
        if (frame.size() > size.size() && frame.substr(frame.size() - size.size()) == size)
            frame.remove_suffix(size.size());
    for (const ArtifactPicture& a : kArtifactPictures)
        if (a.frame == frame) return &a;
    return nullptr;
}

}  // namespace assetgen

namespace assetgen {

// The intro's and the windows' whole buddies, by frame name: the colour of the buddy type each
// shows (an egg's letters name the type: "b_2b" is the type of egg "egg_2b").
struct FigureColour {
    std::string_view frame;
    // Must equal an egg in kBuddyTypes. A misspelt one raises no error, and the figure takes the
    // fallback colour.
    std::string_view egg;
};
inline constexpr FigureColour kFigures[] = {
    {"o_body", "egg_1a"},      {"b_2b", "egg_2b"},         {"b_2c", "egg_2c"},
    {"b_3a", "egg_3a"},        {"b_3b", "egg_3b"},         {"b_3c", "egg_3c"},
    {"blu_r", "egg_2b"},       {"mi_o", "egg_1b"},         {"ye_o", "egg_3a"},
    {"ou_blue", "egg_4a"},     {"ou_ora", "egg_1a"},       {"ou_pink_2", "egg_1c"},
    {"ou2_pi", "egg_1c"},      {"ou2_ye", "egg_3a"},       {"int_po_pi_2", "egg_1c"},
    {"int_po_ye_2", "egg_3a"}, {"ic_cry_buddy", "egg_2b"}, {"oldman", "egg_1b"},
};
// "ou_blue" leads to "egg_4a", then to pok10 and its light blue {120, 204, 244}, not to the darker
// blue of pok5. The colour therefore follows the egg in the table, not the word in the frame's
// name.
inline Rgb figureColour(std::string_view frame) {
    for (const FigureColour& f : kFigures)
        if (f.frame == frame)
            if (const BuddyType* t = buddyByEgg(f.egg)) return t->rgb;
    // Unlisted frames come out orange, the same result as the listed "o_body", so a caller can't
    // tell a miss from a match. The art rules admit figures by patterns such as "int_po_*", which
    // are wider than this table.
    return kBuddyTypes[0].rgb;
}

}  // namespace assetgen
