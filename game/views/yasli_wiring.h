#pragma once
// What the main scene's wiring files share: each file wires a group of the scene's neighbours.

#include <memory>

#include "game/views/yasli.h"

namespace ql {

class box;
class fonecontrol;
struct TreeLooks;

// The tree, its rewards and the field scrolling (yasli_wiring_tree.cpp).
void wireTree(yasliLinks& links, const std::shared_ptr<fonecontrol>& fone);
// The tutorial's steps of the build and its neighbours (yasli_wiring_tutorial.cpp).
void wireTutorial(yasliLinks& links, const std::shared_ptr<std::shared_ptr<box>>& giftBox);
TreeLooks wiredTreeLooks();

// The skip-time booster of the tree and of the mini blockers: one spent through the signal bus,
// or, with none left, the shop opened at its booster row.
void spendSkipTime();
void openSkipTimeShop();

}  // namespace ql
