/*
 * Starts from the defaults in Config, lays up to two JSON files over them and answers the launch,
 * screen and platform questions around those settings. loadConfig checks a file, parses it and
 * hands the object to Config::apply, which changes the fields it names. The result is a plain
 * value: config() shows it after the caller has passed it to setConfig. Along the way `unreadable`
 * keeps the first problem met, and later ones do not replace it.
 */
#include "game/config.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"

namespace ql {

namespace {

// Far more than any config holds; a larger file is a mistake (or a device), not settings.
constexpr std::size_t kMaxConfigBytes = 1 << 20;
// setConfig assigns into this one object, so a reference taken earlier from config() shows the new
// values too.
Config gConfig;
}  // namespace

const LaunchSettings& launchSettings() {
    static const LaunchSettings s;
    return s;
}

double contentHeightFor(int pixelWidth, int pixelHeight) {
    const auto& s = launchSettings();
    if (pixelWidth <= 0 || pixelHeight <= 0) return s.contentHeight;
    // The screen's width once its height is scaled to 1136: 1080 by 2400 gives 511.2 and the
    // narrow height, 1536 by 2048 gives 852 and the normal one. The double constant comes early in
    // the expression, so nothing is cut to whole numbers.
    return pixelWidth * 1136.0 / pixelHeight < 600 ? s.contentHeightNarrow : s.contentHeight;
}

// The environment is tested first, so "android" inside a simulator still gives Simulator, as does
// a name that matches neither spelling exactly.
Platform platformOf(const std::string& platformName, const std::string& environment) {
    if (environment != "simulator") {
        if (platformName == "android") return Platform::Android;
        if (platformName == "ios") return Platform::IOS;
    }
    return Platform::Simulator;
}

PlatformColumn Config::column(Platform p) const {
    // Optional keys not assigned below stay unset, which a reader can tell from an empty text:
    // Android gets no design keys, and metricsKey is filled for the simulator alone.
    PlatformColumn c;
    switch (p) {
        case Platform::Android:
            c.os = "android";
            c.haptics = Haptics::Kind::None;
            c.rateID = appID;
            c.adsAppKey = adsAppKeyAndroid;
            c.leaderboardKey = leaderboardAndroid;
            break;
        case Platform::IOS:
            c.os = "ios";
            c.haptics = Haptics::Kind::Device;
            c.rateID = storeIdIos;
            c.adsAppKey = adsAppKeyIos;
            c.designKey = designKey;
            c.designSecret = designSecret;
            c.leaderboardKey = leaderboardIos;
            break;
        case Platform::Simulator:
            c.os = "ios";
            c.haptics = Haptics::Kind::Log;
            c.rateID = storeIdSimulator;
            c.adsAppKey = adsAppKeySimulator;
            c.designKey = designKey;
            c.designSecret = designSecret;
            c.metricsKey = metricsKey;
            c.leaderboardKey = leaderboardIos;
            break;
    }
    return c;
}

void Config::apply(const eng::Json& j, const std::string& what) {
    if (!j.is_object()) {
        eng::log("config: " + what + " is not a JSON object, ignored");
        if (unreadable.empty()) unreadable = what + " is not a JSON object";
        return;
    }
    // Pairs a JSON key with the member it fills; a text setting without a row here cannot be set
    // from a file, and unknown keys pass without a word.
    const std::pair<const char*, std::string*> fields[] = {
        {"appID", &appID},
        {"storeIdIos", &storeIdIos},
        {"storeIdSimulator", &storeIdSimulator},
        {"adsAppKeyAndroid", &adsAppKeyAndroid},
        {"adsAppKeyIos", &adsAppKeyIos},
        {"adsAppKeySimulator", &adsAppKeySimulator},
        {"designKey", &designKey},
        {"designSecret", &designSecret},
        {"metricsKey", &metricsKey},
        {"leaderboardAndroid", &leaderboardAndroid},
        {"leaderboardIos", &leaderboardIos},
        {"digestSalt", &digestSalt},
        {"serverBase", &serverBase},
        {"serverPassword", &serverPassword},
        {"consentRegionBase", &consentRegionBase},
        {"socialPictureBase", &socialPictureBase},
    };
    for (const auto& [key, field] : fields) {
        auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_string()) {
            // The value itself may be a secret: name the key only.
            eng::log(std::string("config: ") + what + ": \"" + key +
                     "\" is not a text, kept the default");
            // The development salt would make the deployment's inventory read as damaged.
            if (field == &digestSalt && unreadable.empty())
                unreadable = what + ": \"digestSalt\" is not a text";
            continue;
        }
        *field = it->get<std::string>();
    }
    if (auto it = j.find("adsWaitSeconds"); it != j.end()) {
        // Zero passes; a negative number or a text keeps the value from before.
        if (it->is_number() && it->get<double>() >= 0)
            adsWaitSeconds = it->get<double>();
        else
            eng::log("config: " + what +
                     ": \"adsWaitSeconds\" is not a number of seconds, kept the default");
    }
}

const Config& config() { return gConfig; }

void setConfig(Config c) { gConfig = std::move(c); }

Config loadConfig(const eng::Paths& paths) {
    Config c;
    const std::filesystem::path files[] = {paths.resourceDir() / "config.json",
                                           paths.documentsDir() / "config.json"};
    for (const auto& file : files) {
        if (file.empty() || !eng::exists(file)) continue;
        const std::string shown = "\"" + eng::printable(file.string()) + "\"";
        auto skip = [&](const std::string& why) {
            eng::log("WARNING: config: " + shown + " " + why + "; ignored");
            if (c.unreadable.empty()) c.unreadable = shown + " " + why;
        };
        // A device or a pipe would never end (or never start): only a plain file is read.
        std::error_code ec;
        // With an error code passed in, a failed look at the file counts as not regular instead of
        // throwing.
        if (!std::filesystem::is_regular_file(file, ec)) {
            skip("is not a regular file");
            continue;
        }
        const eng::FileRead read = eng::readFile(file, kMaxConfigBytes);
        if (read.status == eng::FileRead::TooLarge) {
            skip("is larger than " + std::to_string(kMaxConfigBytes) + " bytes");
            continue;
        }
        if (read.status == eng::FileRead::Missing) continue;  // gone since the look above
        if (!read.ok()) {
            skip("cannot be read (" + read.error + ")");
            continue;
        }
        // The parser's line names the place only: the text holds the password and the salt.
        auto j = eng::parseJson(read.text, file.string());
        if (!j) {
            if (c.unreadable.empty()) c.unreadable = shown + " is not valid JSON";
            continue;
        }
        // Applied onto the same object as the file before, so keys missing here keep what the
        // earlier file or the defaults gave.
        c.apply(*j, shown);
    }
    return c;
}

}  // namespace ql
