// The links of the main scene to the modules this build has. A module that joins the build sets
// its links here; until then its steps are skipped with one log line.
#include "game/views/yasli.h"

#include "game/buddy/controlbuddy.h"
#include "game/stategrid.h"

namespace ql {

yasliLinks wiredLinks() {
    yasliLinks links;
    if (R().stategrid) {
        links.steps[14] = [](yasli&) {
            if (auto& grid = R().stategrid) grid->init_size_grid();
        };
        links.steps[26] = [](yasli&) {
            if (auto& grid = R().stategrid) grid->createArrayField("standart");
        };
    }
    if (R().controlbuddy) {
        links.steps[19] = [](yasli& scene) {
            if (auto& m = R().controlbuddy)
                m->init({scene.sheets, scene.pok_group, scene.data_to_sort, scene.scrollInterface,
                         scene.front_group});
        };
        links.steps[28] = [](yasli&) {
            if (auto& m = R().controlbuddy) m->loadBuddy();
        };
        links.getSaveListBuddy = [] {
            return R().controlbuddy ? R().controlbuddy->getSaveListBuddy() : eng::Json::array();
        };
        links.buddyClearMemory = [] {
            if (auto& m = R().controlbuddy) m->clearMemory();
        };
    }
    return links;
}

}  // namespace ql
