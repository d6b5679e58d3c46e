#pragma once
// What the reward flights need of the HUD and the modules that credit them: where each counter
// stands and how it answers an arrival. The main scene fills the links from the HUD; an empty
// position link makes its flights head for the top-left corner, an empty answer is skipped.

#include <functional>
#include <string>

#include "engine/display/geometry.h"
#include "game/links_listing.h"

namespace ql {

struct CounterLinks {
    std::function<eng::Point()> candyIcon;  // the candy icon, content units
    std::function<void()> bounceCandy;      // the candy icon bounces at an arrival
    std::function<eng::Point()> rubyIcon;   // the ruby icon's top-left corner
    std::function<eng::Point()> seedIcon;   // the seed icon's top-left corner
    std::function<double()> progressY;      // the y of the experience bar
};
QL_LINKS(CounterLinks, candyIcon, bounceCandy, rubyIcon, seedIcon, progressY);

}  // namespace ql
