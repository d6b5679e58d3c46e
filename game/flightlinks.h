#pragma once
// What the candy flights need of the HUD: where the candy counter stands and its bounce at an
// arrival. The main scene fills the links from the HUD; an empty position link makes the candies
// head for the top-left corner, an empty bounce is skipped. (The token flights read the HUD's
// counters from the registry.)

#include <functional>
#include <string>

#include "engine/display/geometry.h"
#include "game/links_listing.h"

namespace ql {

struct CounterLinks {
    std::function<eng::Point()> candyIcon;  // the candy icon, content units
    std::function<void()> bounceCandy;      // the candy icon bounces at an arrival
};
QL_LINKS(CounterLinks, candyIcon, bounceCandy);

}  // namespace ql
