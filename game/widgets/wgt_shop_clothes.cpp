// The clothes tab's own part: the VIP clothes, owned from the first start on, with their
// sparkles.
#include <algorithm>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

// The name goes into a file path, so it may hold just lowercase ASCII letters, digits and
// underscores. An empty name, "Hat" or "a/b" fails.
bool plainName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

// Gives the paths for a known cloth whose unblock_price is "vip", otherwise nothing. The name
// "hat" would give "res/particle/cloth_vip/hat.pex" and the matching ".png"; whether the files
// exist is not checked here.
std::optional<std::pair<std::string, std::string>> vipClothParticles(const std::string& name) {
    // hasRegistry() is asked before R(), so a call without a registry ends in nullopt.
    const constdata* cd = hasRegistry() ? R().constdata.get() : nullptr;
    if (!cd || !plainName(name)) return std::nullopt;
    const auto it = std::find_if(cd->clothes.begin(), cd->clothes.end(),
                                 [&](const ClothRow& row) { return row.name == name; });
    if (it == cd->clothes.end() || it->unblock_price != "vip") return std::nullopt;
    const std::string base = "res/particle/cloth_vip/" + name;
    return std::pair{base + ".pex", base + ".png"};
}

void wgt_shop::openVip() {
    if (clothesPanel) clothesPanel->openVip();
}

void shopStandartPanel::openVip() {
    for (const auto& r : rows) {
        // Owned rows are skipped, so a repeated call leaves them as they are.
        if (!r->vipRow || owned(*r)) continue;
        if (auto* inv = reach(R().inventory)) inv->setItemValue(r->name_object, true);
        if (r->icon_ok) r->icon_ok->isVisible = true;
        if (r->vip) r->vip->isVisible = false;
        if (R().interface && r->button)
            if (auto strip = R().interface->strip("cloth"); strip && strip->sm)
                strip->sm->add(r->name_object, *r->button);
        nlohmann::json& vip =
            tolerant::objectAt(tolerant::objectAt(gameSettings(), "achievement"), "vip");
        // The settings remember each rewarded name, so a later pass that finds the flag does not
        // count the achievement again.
        if (!tolerant::truthy(vip.value(r->name_object, nlohmann::json()))) {
            vip[r->name_object] = true;
            shop->achievement("open_dress", 1);
        }
    }
}

}  // namespace ql
