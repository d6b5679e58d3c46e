#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace eng {

class LocalStore;

// What the platform says about itself.
struct SystemInfo {
    std::string platform = "linux";  // "android", "ios", "linux", ...
    std::string environment =
        "simulator";  // "device" or "simulator"; a desktop counts as the simulator
    std::string model = "desktop";
    std::string appVersion = "4.0.9";
    // The app store the build targets, as the platform names it ("apple", "google", "amazon";
    // "none" for a build for no store, like the desktop one).
    std::string targetStore = "none";
};

// A calendar date and time of day (UTC unless said otherwise), whole seconds.
struct DateTime {
    int year = 1970, month = 1, day = 1;  // month 1 to 12, day 1 to 31
    int hour = 0, minute = 0, second = 0;
    // The UTC calendar date and time of a moment in seconds since the epoch.
    static DateTime utc(int64_t unixSeconds);
    // The moment this UTC date and time stands for; fields out of range carry over.
    int64_t unixSeconds() const;
    // "YYYY-MM-DDTHH:MM:SSZ".
    std::string iso() const;
    bool operator==(const DateTime&) const = default;
};

// "00000000-0000-0000-0000-000000000000": the advertising id of the simulator and the desktop.
inline constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";

// Identifiers and facts of the device.
class SystemFacts {
public:
    explicit SystemFacts(const SystemInfo& info) : info_(info) {}
    virtual ~SystemFacts() = default;
    // The device's advertising identifier, absent when the platform gives none.
    virtual std::optional<std::string> advertisingId() = 0;
    // The identifier of this app's vendor on this device, stable across launches.
    virtual std::string vendorId() = 0;
    // The top safe-area inset in content units (a notch or status bar), 0 on the desktop.
    virtual double safeAreaTopInset() const = 0;
    // "ANDROID" on the Android platform, "IOS" everywhere else (the desktop too).
    std::string osText() const { return info_.platform == "android" ? "ANDROID" : "IOS"; }
    const std::string& targetStore() const { return info_.targetStore; }

protected:
    const SystemInfo& info_;
};

// Tests and headless scripts: every fact is a plain value to set.
class ScriptedSystemFacts : public SystemFacts {
public:
    using SystemFacts::SystemFacts;
    std::optional<std::string> advertising = std::string(kZeroId);
    std::string vendor = "00000000-0000-4000-8000-000000000000";
    double topInset = 0;
    std::optional<std::string> advertisingId() override { return advertising; }
    std::string vendorId() override { return vendor; }
    double safeAreaTopInset() const override { return topInset; }
};

// The desktop: the simulator's zero advertising id, a random vendor id made on first use and kept
// in the documents folder (so it is stable for that folder), no safe-area inset.
class DesktopSystemFacts : public SystemFacts {
public:
    DesktopSystemFacts(const SystemInfo& info, std::shared_ptr<LocalStore> store);
    std::optional<std::string> advertisingId() override { return std::string(kZeroId); }
    std::string vendorId() override;
    double safeAreaTopInset() const override { return 0; }
    // A random version-4 UUID text, lower-case.
    static std::string randomUuid();
    static bool isUuid(const std::string& s);

private:
    std::shared_ptr<LocalStore> store_;
    std::string vendor_;
};

}  // namespace eng
