#pragma once
// The signal bus: named signals from the places that grant or spend boosters to the one module
// that handles them. A name has at most one slot, the latest; a signal with no slot is dropped.

#include <functional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace ql {

struct SignalEvent {
    std::string name;
    eng::Json params;
};

class controlslots {
public:
    using Callback = std::function<void(const SignalEvent&)>;
    struct Slot {
        std::string signal;
        Callback callback;
    };

    // Replaces any slot of that name, then appends the new one.
    void append(const std::string& signal, Callback callback);
    // Runs the slot's callback before returning; nothing when no slot has the name.
    void call(const std::string& signal, const eng::Json& params);

    std::vector<Slot> list;
};

}  // namespace ql
