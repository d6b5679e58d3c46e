#pragma once
// The joins of the main scene's modules, one wiring file per subsystem. Each registers its
// modules' joins into the scene's numbered build steps (`yasliLinks::steps`) and the scene's
// other links; `wiredLinks` (wiring.cpp) calls them in one fixed order.

#include <memory>

#include "game/views/yasli.h"

namespace ql {

class box;
struct TreeLooks;

// The gift box of one build: made at its step, read by the hints and the tutorial.
using GiftBoxHolder = std::shared_ptr<std::shared_ptr<box>>;

// The HUD: its step, the strips' scrolling while the forest shows, the daily badge
// (wiring_hud.cpp).
void wireHud(yasliLinks& links);
// The main scene's field: the forest accrual, the seedlings, the grid, the background strips and
// the forest, the tree and its rewards, the field scrolling, the drum, the effects and the houses
// (wiring_field.cpp).
void wireField(yasliLinks& links);
TreeLooks wiredTreeLooks();
// The buddies, the boosters, the gift box, the eggs, the food piles and the flights
// (wiring_creatures.cpp).
void wireCreatures(yasliLinks& links, const GiftBoxHolder& giftBox);
// The big blocker, the mini blockers, the artifacts and the forest finds (wiring_obstacles.cpp).
void wireObstacles(yasliLinks& links);
// The ether, the missions, the hints and the tutorial (wiring_goals.cpp).
void wireGoals(yasliLinks& links, const GiftBoxHolder& giftBox);

// The skip-time booster of the tree and of the mini blockers: one spent through the signal bus,
// or, with none left, the shop opened at its booster row (wiring_shop.cpp).
void spendSkipTime();
void openSkipTimeShop();

}  // namespace ql
