#include "tools/assetgen/rigs.h"

namespace assetgen {

// Rig generation lives with the skeletal animation work; until it lands the game
// draws an empty group where a rig file is missing.
int generateRigs(const RigContext&) { return 0; }

}  // namespace assetgen
