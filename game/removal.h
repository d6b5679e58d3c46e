#pragma once
// The data-removal notice: once the server reports the player's data as deleted the game ends
// here, over everything, until the app is closed.
#include <memory>

#include "engine/display/object.h"

namespace ql {

class removal {
public:
    static constexpr const char* kCaption = "Data removal";
    static constexpr const char* kText =
        "Your data is being deleted. Please\nreinstall the game to start from the\nvery beginning";

    // Draws the notice on the stage in front of everything; a notice already up is only brought
    // to the front again.
    void show();
    bool shown() const { return group && !group->removed(); }

    std::shared_ptr<eng::Group> group;
    std::shared_ptr<eng::Group> window;
};

}  // namespace ql
