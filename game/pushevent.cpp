#include "game/pushevent.h"

#include "game/ql.h"

// The game-server client and the social-network relay, when they are part of the build.
#if __has_include("game/gdpr/network_check.h")
#include "game/gdpr/network_check.h"
#define QL_HAVE_NETWORK_CHECK 1
#endif
#if __has_include("game/facebookapi.h")
#include "game/facebookapi.h"
#define QL_HAVE_FACEBOOKAPI 1
#endif

namespace ql {

namespace {
ScopedPlayerEventRecorder* gRecorder = nullptr;
}

void pushEventPlayer(const std::string& name, const eng::Json& params) {
    QL& r = R();
    if (r.tupsToDrum > 0) {
        const int n = r.tupsToDrum;
        r.tupsToDrum = 0;
        pushEventPlayer("drum: tap", eng::Json{{"count", n}});
    }
    if (gRecorder) gRecorder->events.emplace_back(name, params);
#ifdef QL_HAVE_NETWORK_CHECK
    if (r.nw) r.nw->pushEvent(name, params);
#endif
#ifdef QL_HAVE_FACEBOOKAPI
    if (r.facebookapi) r.facebookapi->logEvent(name, params);
#endif
}

ScopedPlayerEventRecorder::ScopedPlayerEventRecorder() : previous_(gRecorder) { gRecorder = this; }

ScopedPlayerEventRecorder::~ScopedPlayerEventRecorder() { gRecorder = previous_; }

std::vector<std::string> ScopedPlayerEventRecorder::names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    return out;
}

}  // namespace ql
