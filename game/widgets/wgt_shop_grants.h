#pragma once
// How every part of the game hands out buddy kinds and single-use eggs: through the shop, which
// keeps ownership, the shop's egg rows, the HUD's egg strip, the achievements and the map records
// in step. The shop (window registry key "store") implements this beside its window module.

#include <string>

#include "game/constdata.h"

namespace ql {

// A buddy kind joins: {type = "egg", name, congrat}.
struct eggOpen {
    std::string type = "egg";
    std::string name;
    bool congrat = false;  // changes nothing; callers pass it along
};

// Single-use eggs of a kind are added: {type = "egg", name, button, count}.
struct eggAppend {
    std::string type = "egg";
    std::string name;
    ItemButton button;  // the egg's catalogue strip record
    int count = 1;
};

class shopGrants {
public:
    virtual ~shopGrants() = default;
    // Nothing happens unless `type` is "egg" and the kind has not joined yet.
    virtual void open(const eggOpen& grant) = 0;
    // Nothing happens unless `type` is "egg".
    virtual void append(const eggAppend& grant) = 0;
};

// The shop's grants of the live window registry, or null while no shop is built.
shopGrants* grants();

}  // namespace ql
