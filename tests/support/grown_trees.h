#pragma once
// A save later in a game, as the pictures of the main scene show it: the tutorial done, twelve
// grown trees of twelve kinds behind the current spot, five buddies and two eggs on the meadow.

#include <string>

#include "engine/io/json.h"
#include "tools/assetgen/art_data.h"

namespace testsupport {

inline void twelveGrownTrees(eng::Json& settings) {
    settings["training"] = {
        {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
    eng::Json trees = eng::Json::array();
    for (int i = 0; i < 12; ++i) {
        const auto& t = assetgen::kBuddyTypes[i];
        trees.push_back({{"buddy",
                          {{"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                           {"level", 10},
                           {"type", std::string(t.pipType)}}},
                         {"second", 120},
                         {"tree", {{"type", std::string(t.tree)}, {"xp", 4}}}});
    }
    settings["layer"]["tree_count"] = 14;
    settings["layer"]["lasttree"] = trees;
}

// Five buddies of five colours at level 5 after those already in `buddies`, and two eggs.
inline void fiveBuddiesAndTwoEggs(eng::Json& settings, eng::Json buddies = eng::Json::array()) {
    for (const char* color : {"orange", "green", "blue", "red", "yellow"})
        buddies.push_back({{"color", color},
                           {"level", 5},
                           {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                           {"quest", {{"glasses", false}, {"hat", false}}}});
    settings["buddys"] = buddies;
    settings["eggs"] = {{{"egg", "pok4"}, {"x", 10}, {"y", 20}},
                        {{"egg", "pok2"}, {"x", 20}, {"y", 28}}};
}

}  // namespace testsupport
