// The links of the main scene to the modules this build has. A module that joins the build sets
// its links here; until then its steps are skipped with one log line.
#include "game/views/yasli.h"

namespace ql {

yasliLinks wiredLinks() {
    yasliLinks links;
    return links;
}

}  // namespace ql
