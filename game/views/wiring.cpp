// The links of the main scene to the modules this build has. A module that joins the build sets
// its links in its subsystem's wiring file; until then its steps are skipped with one log line.
#include "game/views/wiring.h"

#include <memory>

#include "game/views/yasli.h"

namespace ql {

yasliLinks wiredLinks() {
    yasliLinks links;
    // The gift box is the scene's: each build makes it afresh.
    auto giftBox = std::make_shared<std::shared_ptr<box>>();
    // Each subsystem registers into its numbered steps; the steps run in their numbers' order
    // whatever the order of the calls here.
    wireHud(links);
    wireField(links);
    wireCreatures(links, giftBox);
    wireObstacles(links);
    wireGoals(links, giftBox);
    return links;
}

}  // namespace ql
