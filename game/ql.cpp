/*
 * Holds the pointer to the live registry that `R` hands out, and the small reporting helpers that
 * do nothing without a recorder or device. A `RegistryScope` swaps in its own registry and puts
 * the previous one back, so scopes must nest.
 */
#include "game/ql.h"

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"

namespace ql {

namespace {
QL* gLive = nullptr;
std::unique_ptr<QL> gDefault;  // the registry made on demand when nobody scoped one
}  // namespace

QL& R() {
    if (!gLive) {
        gDefault = std::make_unique<QL>();
        gLive = gDefault.get();
    }
    return *gLive;
}

std::shared_ptr<Json> newJsonObject() { return std::make_shared<Json>(Json::object()); }

// Asks without creating a registry, which `R` would do.
bool hasRegistry() { return gLive != nullptr; }

// `previous_` takes the old pointer before the body overwrites it.
RegistryScope::RegistryScope() : mine_(std::make_unique<QL>()), previous_(gLive) {
    gLive = mine_.get();
}

RegistryScope::~RegistryScope() { gLive = previous_; }

void AnalyticsLog::logEvent(const std::string& name) const { logEvent(name, Json::object()); }

void AnalyticsLog::logEvent(const std::string& name, const Json& params) const {
    if (recorder) recorder(name, params);
}

void DesignAnalytics::logDesign(const Json& params) const {
    if (recorder) recorder(params);
}

void Haptics::vibrate(const std::string& strength) const {
    switch (kind) {
        case Kind::None:
            break;
        case Kind::Log:
            eng::log("VIBRATE");
            break;
        case Kind::Device:
            // Without a running engine the request is dropped.
            if (eng::Engine::exists()) eng::Engine::current().device().vibrate(strength);
            break;
    }
}

}  // namespace ql
