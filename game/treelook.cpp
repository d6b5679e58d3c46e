/*
 * Reads a tree's type and xp from its JSON parameters, with a default for each.
 */
#include "game/treelook.h"

#include <cmath>

#include "game/constdata.h"

namespace ql {

std::string TreeLook::type() const {
    return tolerant::text(tolerant::member(&params, "type")).value_or("s1");
}

int TreeLook::xp() const {
    const auto xp = tolerant::number(tolerant::member(&params, "xp"));
    // 2.7 gives 2, -1 gives 0, 9 gives 5.
    return xp ? int(std::clamp(std::floor(*xp), 0.0, 5.0)) : 3;
}

}  // namespace ql
