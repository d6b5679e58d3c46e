#pragma once
// The parts of the main scene that the goal windows pay into and sign on, built over a game booted
// without its main scene (windowtest::boot) as the main scene builds them: the catalogue's
// effects and the balances read, the
// real HUD on a layer under the windows, the real drum sliding in, and the ruby flights on a layer
// of their own. The windows' tests read these real parts afterwards.

#include <memory>
#include <string>

#include "engine/display/object.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlshdrum.h"
#include "game/drummer.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/spawner.h"

namespace goalscene {

struct Parts {
    std::shared_ptr<eng::Group> hud, drum, flights, pools;
    std::shared_ptr<ql::sheetList> drumSheets;

    // The ruby tokens put on the flights' layer so far.
    int tokens() const { return flights ? flights->numChildren() : 0; }
    // The badges standing on a HUD button.
    static int badges(const std::shared_ptr<ql::hudButton>& button) {
        int n = 0;
        for (const auto& a : ql::R().interface->alarms) n += !a->isFree() && a->p.lock() == button;
        return n;
    }
    // The frame the first drum shows.
    static std::string drumPicture() {
        const auto& d = ql::R().controlshdrum->drummers;
        const auto* frame =
            !d.empty() && d.front()->img ? d.front()->img->field<std::string>("filepath") : nullptr;
        return frame ? *frame : std::string();
    }
};

// Builds the parts on `engine`'s stage, under everything already there (the windows' layer).
inline Parts build(eng::Engine& engine) {
    auto& r = ql::R();
    Parts p;
    p.hud = eng::newGroup();
    p.drum = eng::newGroup();
    p.flights = eng::newGroup();
    engine.stage().insert(0, p.flights);
    engine.stage().insert(0, p.drum);
    engine.stage().insert(0, p.hud);
    // Past the tutorial, so the drum slides in.
    r.GD->settings["training"] = {{"numberTrain", 10}, {"trainComplete", true}};
    r.constdata->init({});  // its effect animations, from the registry's image helper
    r.controlmoney->init();
    r.interface->init({.sheets = r.loadsheets, .group = p.hud});
    // The drum's pictures, which the loading picture has not loaded yet at this point.
    p.drumSheets = std::make_shared<ql::sheetList>(
        r.ih->collectSheets("res.common", {ql::SheetSource::record("res.common.other.other")}));
    r.controlshdrum->init({.sheets = p.drumSheets.get(), .drummer_group = p.drum});
    r.controlshdrum->show("drummer");
    // The spawner keeps a frame's template in the group that first asks for it: asked here
    // first, so the flights' layer holds only the tokens that fly.
    p.pools = eng::newGroup();
    r.spawner->getRuby(p.pools.get());
    r.object_reward->init(p.flights);
    return p;
}

}  // namespace goalscene
