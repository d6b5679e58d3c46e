#pragma once
// The catalogue facts the drawn art follows: each buddy type's colour, the egg it hatches from,
// the tree kind it grows and the folder of its rigs; which clothes are hats. Kept here as data so
// the generator, the rigs and the checks agree on one colour per creature.
#include <optional>
#include <string>
#include <string_view>

#include "tools/assetgen/panel.h"

namespace assetgen {

struct BuddyType {
    std::string_view pipType, color, egg, tree, path;
    Rgb rgb;  // the creature's colour: its body, hands, feet, hair, its egg and its tree's crown
};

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

inline const BuddyType* buddyByEgg(std::string_view egg) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.egg == egg) return &t;
    return nullptr;
}
inline const BuddyType* buddyByTree(std::string_view tree) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.tree == tree) return &t;
    return nullptr;
}
inline const BuddyType* buddyByPath(std::string_view path) {
    for (const BuddyType& t : kBuddyTypes)
        if (t.path == path) return &t;
    return nullptr;
}

// The sun tree (s0), which no buddy grows, is golden.
inline constexpr Rgb kSunTree{255, 200, 40};

// Worn clothes: odd numbers are glasses, even ones hats, and the named exceptions.
inline bool clothIsHat(std::string_view cloth) {
    struct Named {
        std::string_view name;
        bool hat;
    };
    static constexpr Named kNamed[] = {
        {"cloth_vip_1", false},  {"cloth_vip_2", true},  {"cloth_vip_3", true},
        {"cloth_free_1", false}, {"cloth_free_2", true}, {"cloth_rare_1", true},
        {"cloth_rare_2", false}, {"cloth_rare_3", true},
    };
    for (const Named& n : kNamed)
        if (cloth.substr(0, n.name.size()) == n.name) return n.hat;
    const size_t at = cloth.find_first_of("0123456789");
    if (at == std::string_view::npos) return false;
    return std::stoi(std::string(cloth.substr(at))) % 2 == 0;
}

}  // namespace assetgen
