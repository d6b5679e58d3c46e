#pragma once
// A save later in a game, as the pictures of the main scene show it: the tutorial done and twelve
// grown trees of twelve kinds behind the current spot.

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

}  // namespace testsupport
