#pragma once
// Launch settings, the per-platform table and the deployment settings (keys, ids, the save-file
// digest salt, the game server's address and password). Deployment values come from "config.json"
// in the resource folder, overridden key by key by a "config.json" in the documents folder; the
// defaults below are development placeholders, so no real key or password lives in the code.

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/ql.h"

namespace eng {
class Paths;
}

namespace ql {

// What the engine applies before the game starts.
struct LaunchSettings {
    double contentWidth = 768;
    double contentHeight = 1136;
    double contentHeightNarrow = 1220;  // when pixel width × 1136 / pixel height is below 600
    std::string scale = "zoomEven";
    int fps = 60;
    std::string imageSuffix = "@2x";
    double imageSuffixFromScale = 1.1;
    bool showRuntimeErrors = false;
    std::vector<std::string> notificationTypes{"badge", "sound", "alert"};
    std::string name = "Quellorn";
    std::string version = "4.0.9";
};

const LaunchSettings& launchSettings();
// The content height for a screen of these pixels.
double contentHeightFor(int pixelWidth, int pixelHeight);

enum class Platform { Android, IOS, Simulator };
// Android or iOS only on a device; the simulator and desktops take the third column.
Platform platformOf(const std::string& platformName, const std::string& environment);

// One column of the per-platform table.
struct PlatformColumn {
    std::string os;
    Haptics::Kind haptics = Haptics::Kind::Log;
    std::string rateID;
    std::string adsAppKey;
    std::optional<std::string> designKey, designSecret;
    std::optional<std::string> metricsKey;
    std::string leaderboardKey;
};

struct Config {
    std::string appID = "com.quellorn.game";  // the package identifier
    std::string storeIdIos = "com.quellorn.game.ios";
    std::string storeIdSimulator = "com.quellorn.game.desktop";
    std::string adsAppKeyAndroid = "000000000000000000000000000000000000000000000000";
    std::string adsAppKeyIos = "000000000000000000000000000000000000000000000000";
    std::string adsAppKeySimulator = "000000000000000000000000000000000000000000000000";
    std::string designKey = "00000000000000000000000000000000";
    std::string designSecret = "0000000000000000000000000000000000000000";
    std::string metricsKey = "00000000-0000-0000-0000-000000000000";
    std::string leaderboardAndroid = "000000000000000000";
    std::string leaderboardIos = "com.quellorn.game.leaderboard";
    // Salt of the save-file digest. Changing it makes every existing inventory file fail its check.
    // 64 characters, as the save-file digest expects; deployments set their own in config.json.
    std::string digestSalt = "quellorn-development-salt-0123456789abcdef0123456789abcdef012345";
    // Game server. An empty base address means no server is configured.
    std::string serverBase;
    std::string serverPassword;
    // The advertising service's address for the consent-region question.
    std::string consentRegionBase;
    // The social network's picture address: the picture of id N is <base>/N/picture.
    std::string socialPictureBase = "https://graph.socialnet.example";
    // The game's promo accounts on the photo-sharing network, in offering order; only https
    // addresses are kept. Built in, never read from a file: stored links outside this list are
    // never opened.
    std::vector<std::string> promoLinks = {"https://www.photoshare.example/quellorn.game",
                                           "https://www.photoshare.example/quellorn.studio",
                                           "https://www.photoshare.example/quellorn.friends"};
    // How long the loading scene waits for the advertising service before going on without it.
    double adsWaitSeconds = 10;

    // A config file that is there but could not be used, and why; empty when every file
    // present was read. The digest salt may then not be the deployment's, and the inventory
    // signed with it would read as damaged: the game must not start on the save files.
    std::string unreadable;

    PlatformColumn column(Platform p) const;

    // Fills the fields named in `j` (an object with the keys above); a key of the wrong type is
    // logged and keeps its value (a digest salt of the wrong type also sets `unreadable`).
    void apply(const eng::Json& j, const std::string& what);
};

// The live configuration (the defaults until loadConfig runs).
const Config& config();
void setConfig(Config c);

// Reads the resource folder's "config.json", then the documents folder's one over it.
// Missing files are normal; one that is there but is not a plain file of at most 1 MiB holding
// a JSON object is logged (where it fails, never what it holds), skipped and named in
// `unreadable`.
Config loadConfig(const eng::Paths& paths);

}  // namespace ql
