#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct SystemInfo {
    std::string platform = "linux";  // "android", "ios", "linux", ...
    std::string environment =
        "simulator";  // "device" or "simulator"; a desktop counts as the simulator
    std::string model = "desktop";
    std::string appVersion = "4.0.9";
};

// A native alert that is waiting for an answer (index of the button, 1-based; 0 = dismissed).
struct PendingAlert {
    std::string title, text;
    std::vector<std::string> buttons;
    std::function<void(int)> listener;
};

// Stand-ins for what a phone offers natively. Everything is logged; a backend may show alerts.
class Device {
public:
    SystemInfo info;
    void showAlert(std::string title, std::string text, std::vector<std::string> buttons,
                   std::function<void(int)> listener);
    const std::vector<PendingAlert>& alerts() const { return alerts_; }
    // Answers the oldest open alert (tests, scripted runs, or the backend's dialog).
    bool answerAlert(int button);
    // Only http and https addresses are opened; returns false otherwise.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return urls_; }
    // Set by a backend that can really open a browser.
    std::function<void(const std::string&)> urlOpener;
    void vibrate(const std::string& strength);
    std::vector<std::string> haptics;

private:
    std::vector<PendingAlert> alerts_;
    std::vector<std::string> urls_;
};

}  // namespace eng
