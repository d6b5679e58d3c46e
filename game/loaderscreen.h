#pragma once
// The loading picture shown from the launch until the first game scene, and the common sheet
// list of the whole game.
#include <memory>
#include <vector>

#include "engine/display/object.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
struct SheetSource;

class loaderscreen {
public:
    // Builds `loadsheets` (also stored in the registry) and the hidden loading picture on the
    // stage, outside every scene.
    loaderscreen();

    // Makes the picture visible in front of everything.
    void show();
    void hide();
    bool shown() const { return group && group->isVisible && !group->removed(); }

    // The 25 descriptors of the common list, in their order: the order decides which sheet wins
    // a frame name found in two of them.
    static std::vector<SheetSource> sources();

    std::shared_ptr<sheetList> loadsheets;
    std::shared_ptr<eng::Group> group;
};

}  // namespace ql
