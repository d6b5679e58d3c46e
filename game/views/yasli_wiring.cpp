// The links of the main scene to the modules this build has. A module that joins the build sets
// its links here; until then its steps are skipped with one log line.
#include "game/views/yasli.h"

#include "game/interface.h"

namespace ql {

yasliLinks wiredLinks() {
    yasliLinks links;
    if (R().interface)
        links.steps[9] = [](yasli& scene) {
            if (R().interface)
                R().interface->init({.sheets = scene.sheets, .group = scene.front_group});
        };
    return links;
}

}  // namespace ql
