/*
 * Handles a request for the rating pop-up by logging it, then recording it in the scripted variant
 * or showing a native alert on the desktop.
 */
#include "engine/services/rate.h"

#include "engine/core/log.h"
#include "engine/services/device.h"

namespace eng {

void ScriptedRate::show(const std::string& storeId, const std::vector<std::string>& stores) {
    log("rate pop-up for \"" + storeId + "\"");
    requests.push_back({storeId, stores});
}

// The list of stores is ignored here.
void DesktopRate::show(const std::string& storeId, const std::vector<std::string>&) {
    log("rate pop-up for \"" + storeId + "\" (no store on the desktop)");
    host_.device.nativeAlerts().show(
        {"Thanks!", "Thank you for rating the game.", {"Ok"}, nullptr});
}

}  // namespace eng
