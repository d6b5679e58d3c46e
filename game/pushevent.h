#pragma once
// The player event hub: every notable action is reported by name through pushEventPlayer, which
// posts it to the game server at once and hands it to the analytics relay. Drum taps alone are
// counted (`tupsToDrum` of the registry) and go out as one "drum: tap" event in front of the next
// event of any kind.

#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.h"

namespace ql {

// `params` null means none.
void pushEventPlayer(const std::string& name, const eng::Json& params = nullptr);

// For tests: while alive, records every event the hub sends, in order (nestable).
class ScopedPlayerEventRecorder {
public:
    ScopedPlayerEventRecorder();
    ~ScopedPlayerEventRecorder();
    ScopedPlayerEventRecorder(const ScopedPlayerEventRecorder&) = delete;
    ScopedPlayerEventRecorder& operator=(const ScopedPlayerEventRecorder&) = delete;

    std::vector<std::pair<std::string, eng::Json>> events;
    std::vector<std::string> names() const;

private:
    ScopedPlayerEventRecorder* previous_;
};

}  // namespace ql
