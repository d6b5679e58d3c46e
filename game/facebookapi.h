#pragma once
// `facebookapi`: the social-network client. Here it holds the relay of named analytics events,
// `logEvent`, the second leg of the player event hub: it forwards the name with a snapshot of the
// player's state to the optional app-metrics and install-attribution clients. No setting of this
// build configures either client, so the relay sends nothing unless one is installed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/json.h"

namespace ql {

// An app-metrics client (`metricsClient` of the registry).
class MetricsClient {
public:
    virtual ~MetricsClient() = default;
    virtual void reportEvent(const std::string& name, const eng::Json& record) = 0;
};

// An install-attribution client (`attribution` of the registry).
class AttributionClient {
public:
    virtual ~AttributionClient() = default;
    virtual void logEvent(const std::string& name, const eng::Json& record) = 0;
};

// What the relay reads: the settings record, the inventory and the candy balance.
struct RelayLinks {
    std::function<const eng::Json*()> settings;
    std::function<eng::Json(const std::string& key)> getItemValue;  // null: absent
    std::function<std::optional<std::string>()> candyShort;         // once the balance exists
    std::function<std::shared_ptr<MetricsClient>()> metrics;
    std::function<std::shared_ptr<AttributionClient>()> attribution;
};

RelayLinks relayLinksFromRegistry();

class facebookapi {
public:
    explicit facebookapi(RelayLinks links = relayLinksFromRegistry());

    // Forwards the name and the player-state record to each client present. `params` is
    // accepted and never forwarded.
    void logEvent(const std::string& name, const eng::Json& params = nullptr);

    // {startCount, numTree, ruby, seedlings, candy} as the clients receive it.
    eng::Json playerState() const;

private:
    RelayLinks links_;
};

}  // namespace ql
