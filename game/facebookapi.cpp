#include "game/facebookapi.h"

#include <cmath>

#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/ql.h"

namespace ql {

namespace {

// A stored value as the record's text fields carry it.
std::string asText(const eng::Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<long long>(d));
    }
    if (v.is_null()) return "nil";
    return v.dump();
}

eng::Json field(const eng::Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? eng::Json(nullptr) : *it;
}

}  // namespace

RelayLinks relayLinksFromRegistry() {
    RelayLinks l;
    l.settings = []() -> const eng::Json* { return R().GD ? &R().GD->settings : nullptr; };
    l.getItemValue = [](const std::string& key) -> eng::Json {
        if (R().inventory)
            if (const auto* v = R().inventory->getItemValue(key)) return *v;
        return nullptr;
    };
    l.candyShort = []() -> std::optional<std::string> {
        if (R().controlmoney && !R().controlmoney->candybobs.full.empty())
            return R().controlmoney->candybobs.short_;
        return std::nullopt;
    };
    l.metrics = [] { return R().metricsClient; };
    l.attribution = [] { return R().attribution; };
    return l;
}

facebookapi::facebookapi(RelayLinks links) : links_(std::move(links)) {}

eng::Json facebookapi::playerState() const {
    const eng::Json* s = links_.settings ? links_.settings() : nullptr;
    auto item = [&](const char* key) {
        return links_.getItemValue ? links_.getItemValue(key) : eng::Json(nullptr);
    };
    const eng::Json layer = field(s, "layer");
    const eng::Json seeds = field(s, "seedlings");
    eng::Json record{{"startCount", asText(field(s, "start_count"))},
                     {"numTree", asText(field(&layer, "tree_count"))},
                     {"ruby", asText(item("rubies"))},
                     {"seedlings", field(&seeds, "count")}};
    std::optional<std::string> candy = links_.candyShort ? links_.candyShort() : std::nullopt;
    if (candy)
        record["candy"] = *candy;
    else
        record["candy"] = item("candys");
    return record;
}

void facebookapi::logEvent(const std::string& name, const eng::Json& /*params*/) {
    auto metrics = links_.metrics ? links_.metrics() : nullptr;
    auto attribution = links_.attribution ? links_.attribution() : nullptr;
    if (!metrics && !attribution) return;
    const eng::Json record = playerState();
    if (metrics) metrics->reportEvent(name, record);
    if (attribution) attribution->logEvent(name, record);
}

}  // namespace ql
