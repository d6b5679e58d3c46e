#pragma once
// The field items in the running game: the egg and food controllers made at start-up; the HUD's
// egg and food strips handing their items to them; the buddies' food search and the dancing
// buddies' candies; and the main scene's steps that start them and the flights
// (wiring_creatures.cpp).

#include <memory>

namespace ql {

struct yasliLinks;
class boosterField;

// Start-up: makes `controlegg` and `controlfood` in the registry and joins the buddies' food
// search and the HUD's strips to them. Needs the buddy manager and the HUD made.
void installFieldItems();

// The boosters' meadow: the hungry buddies and food piles of the auto-feeder, the booster berry's
// pile, and the registry's targets of the hat, seeker and skip-time boosters.
std::shared_ptr<boosterField> meadowBoosterField();

// Start-up: gives the registry's booster controller the meadow as its field.
void joinBoosterField();

}  // namespace ql
