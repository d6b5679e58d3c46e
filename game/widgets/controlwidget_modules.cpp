#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_achievments.h"
#include "game/widgets/wgt_shop.h"

// The window modules that are part of this build, by key. A new window module adds its line:
//     {"menu", [] { return std::make_shared<wgt_menu>(); }},
// Keys without a line are known by their ids only: opening one deletes its entry at once.

namespace ql {

std::map<std::string, controlwidget::Factory>& controlwidget::factories() {
    static std::map<std::string, Factory> known = {
        {"store", [] { return std::make_shared<wgt_shop>(); }},
        {"achievments", [] { return std::make_shared<wgt_achievments>(); }},
    };
    return known;
}

}  // namespace ql
