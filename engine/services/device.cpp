#include "engine/services/device.h"

#include "engine/core/log.h"

namespace eng {

void Device::showAlert(std::string title, std::string text, std::vector<std::string> buttons,
                       std::function<void(int)> listener) {
    log("ALERT: " + title + " | " + text);
    alerts_.push_back({std::move(title), std::move(text), std::move(buttons), std::move(listener)});
}

bool Device::answerAlert(int button) {
    if (alerts_.empty()) return false;
    auto a = std::move(alerts_.front());
    alerts_.erase(alerts_.begin());
    if (a.listener) a.listener(button);
    return true;
}

bool Device::openURL(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        log("WARNING: refusing to open \"" + url + "\" (only http and https)");
        return false;
    }
    log("OPEN URL: " + url);
    urls_.push_back(url);
    if (urlOpener) urlOpener(url);
    return true;
}

void Device::vibrate(const std::string& strength) { haptics.push_back(strength); }

}  // namespace eng
