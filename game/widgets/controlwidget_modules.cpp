#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_achievments.h"
#include "game/widgets/wgt_map.h"
#include "game/widgets/wgt_menu.h"
#include "game/widgets/wgt_settings.h"
#include "game/widgets/wgt_shop.h"

// The window modules that are part of this build, by key. A new window module adds its line:
//     {"menu", [] { return std::make_shared<wgt_menu>(); }},
// Keys without a line are known by their ids only: opening one deletes its entry at once.

namespace ql {

std::map<std::string, controlwidget::Factory>& controlwidget::factories() {
    static std::map<std::string, Factory> known = {
        {"store", [] { return std::make_shared<wgt_shop>(); }},
        {"achievments", [] { return std::make_shared<wgt_achievments>(); }},
        {"map", [] { return std::make_shared<wgt_map>(); }},
        {"menu", [] { return std::make_shared<wgt_menu>(); }},
        {"settings", [] { return std::make_shared<wgt_settings>(); }},
    };
    return known;
}

}  // namespace ql
