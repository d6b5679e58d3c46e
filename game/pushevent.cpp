/*
 * Sends each event to the active recorder, the network object and the Facebook relay, in that
 * order, skipping those that are absent.
 */
#include "game/pushevent.h"

#include "game/ql.h"

#include "game/facebookapi.h"
#include "game/gdpr/network_check.h"

namespace ql {

namespace {
ScopedPlayerEventRecorder* gRecorder = nullptr;
}

void pushEventPlayer(const std::string& name, const eng::Json& params) {
    QL& r = R();
    if (r.tupsToDrum > 0) {
        const int n = r.tupsToDrum;
        // Cleared before the nested call, which would otherwise find the count again and recurse
        // without end.
        r.tupsToDrum = 0;
        pushEventPlayer("drum: tap", eng::Json{{"count", n}});
    }
    if (gRecorder) gRecorder->events.emplace_back(name, params);
    if (r.nw) r.nw->pushEvent(name, params);
    if (r.facebookapi) r.facebookapi->logEvent(name, params);
}

ScopedPlayerEventRecorder::ScopedPlayerEventRecorder() : previous_(gRecorder) { gRecorder = this; }

// Restores the recorder that was active before, so nested recorders must end in reverse order.
ScopedPlayerEventRecorder::~ScopedPlayerEventRecorder() { gRecorder = previous_; }

std::vector<std::string> ScopedPlayerEventRecorder::names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    return out;
}

}  // namespace ql
