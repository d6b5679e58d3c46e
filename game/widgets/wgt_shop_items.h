#pragma once
// How every part of the game hands out food and clothes: through the shop, which keeps
// ownership, the food and clothes rows, the HUD's strips, the missions, achievements, ether and
// the map records in step. Reward windows that give the next item of a tab unlock its row
// (`unlockRow`), exactly as a purchase would; the ones that give free clothes, which have no row,
// use `purjase` alone. The shop (window registry key "store") implements this.

#include <string>

#include "game/constdata.h"

namespace ql {

class shopItemGrants {
public:
    virtual ~shopItemGrants() = default;
    // Grants the item `name` of `type` ("food" or "cloth"); `method` is the item's strip record
    // (its catalogue row's `button`). No price is taken; an item already owned changes nothing.
    virtual void purjase(const std::string& name, const std::string& type, ItemButton& method) = 0;
    // Makes every VIP cloth owned (once; the shop runs it at its set-up).
    virtual void openVip() = 0;
    // Unlocks the row of `name` in the food ("food") or clothes ("cloth") tab without a price and
    // shows it as owned. False when the tab has no such row or it is owned already.
    virtual bool unlockRow(const std::string& type, const std::string& name) = 0;
};

// The food and clothes grants of the live window registry's shop, or null while none is built.
shopItemGrants* itemGrants();

}  // namespace ql
