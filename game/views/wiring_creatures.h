#pragma once
// The field items in the running game: the egg and food controllers made at start-up with their
// links to the buddy manager, the grid and the HUD; the HUD's egg and food strips handing their
// items to them; the candy, ruby, seed and ether flights heading for the HUD's counters; and the
// main scene's steps that start them (wiring_creatures.cpp).

#include <memory>

namespace ql {

struct yasliLinks;
class controlfood;
class FoodPileObject;
class FoodPile;
class boosterField;

// Start-up: makes `controlegg` and `controlfood` in the registry and links them, the flights and
// the buddies' food search to the modules around them. Needs the buddy manager and the HUD made.
void installFieldItems();

// The pile as the buddies hold it (their `item_target`): one view per pile, so a buddy's target
// compares equal to the pile's own view.
std::shared_ptr<FoodPile> buddyView(const std::shared_ptr<FoodPileObject>& pile);

// The boosters' meadow: the hungry buddies and food piles of the auto-feeder, the booster berry's
// pile, and the registry's targets of the hat, seeker and skip-time boosters.
std::shared_ptr<boosterField> meadowBoosterField();

// Start-up: gives the registry's booster controller the meadow as its field.
void joinBoosterField();

}  // namespace ql
