#pragma once
// Plug-in point for generated skeleton rigs (the ".json" files under
// "res/animations/"). The sheets are written before this runs, so a rig generator
// can read frame names and sizes from the catalogue it is given.
#include <filesystem>
#include <vector>

#include "tools/assetgen/catalogue.h"

namespace assetgen {

struct RigContext {
    const std::vector<Descriptor>& catalogue;
    std::filesystem::path out;  // the resource folder being generated
};

// Writes every skeleton file the game loads. Returns the number of files written.
int generateRigs(const RigContext& ctx);

}  // namespace assetgen
