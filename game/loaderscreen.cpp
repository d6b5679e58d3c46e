/*
 * Collects the common sheet list and builds the start-up picture: a coloured rectangle over the
 * visible area with an image centred on it. Both sit in one group that stays hidden until show().
 * The constructor uses the current engine, and it needs the registry's image helper to be set
 * beforehand, or the list has no sheets.
 */
#include "game/loaderscreen.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/ql.h"

namespace ql {

std::vector<SheetSource> loaderscreen::sources() {
    std::vector<SheetSource> list{"common_other", "common_1",  "common_2", "common_3",
                                  "common_4",     "food",      "cloth",    "cloth_menu",
                                  "miniblockers", "artifacts", "mission",  "forest_mining",
                                  "achievments"};
    for (const char* atlas :
         {"res.number.number", "res.common.other.other", "res.bird.bird_common", "res.bird.birds",
          "res.bird.bird_1", "res.bird.bird_2", "res.bird.bird_3", "res.tree.thesoil",
          "res.tree.face", "res.fone_opt.forest_house", "res.progressbar.progressbar",
          "res.map.map"})
        list.push_back(SheetSource::record(atlas));
    return list;
}

loaderscreen::loaderscreen() {
    auto& e = eng::Engine::current();
    auto list = sources();
    if (R().ih)
        loadsheets = std::make_shared<sheetList>(R().ih->collectSheets("res.common", list));
    else {
        // The list is still created, so code that dereferences R().loadsheets finds an empty
        // vector and not a null pointer.
        eng::log("ERROR: loaderscreen: no image helper, the common sheet list stays empty");
        loadsheets = std::make_shared<sheetList>();
    }
    R().loadsheets = loadsheets;

    const auto& s = e.screen();
    group = eng::newGroup(&e.stage());
    group->name = "loaderscreen";
    // Half the difference gives the visible area's edge in content units: content 320 wide and
    // visible 400 puts the left edge at -40.
    auto bg =
        eng::newRect(group.get(), (s.contentWidth - s.visibleWidth) / 2,
                     (s.contentHeight - s.visibleHeight) / 2, s.visibleWidth, s.visibleHeight);
    bg->setFillColor(83 / 255.0f, 0, 92 / 255.0f);
    if (auto pic = eng::newImage(group.get(), "Portrait.png")) {
        pic->x = (s.contentWidth - pic->width()) / 2;
        pic->y = (s.contentHeight - pic->height()) / 2;
    }
    group->isVisible = false;
}

void loaderscreen::show() {
    if (!group) return;
    group->isVisible = true;
    // Objects added to the stage after the constructor ran would otherwise cover the picture.
    group->toFront();
}

void loaderscreen::hide() {
    if (group) group->isVisible = false;
}

}  // namespace ql
