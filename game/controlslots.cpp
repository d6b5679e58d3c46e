#include "game/controlslots.h"

#include <algorithm>

namespace ql {

void controlslots::append(const std::string& signal, Callback callback) {
    std::erase_if(list, [&](const Slot& s) { return s.signal == signal; });
    list.push_back({signal, std::move(callback)});
}

void controlslots::call(const std::string& signal, const eng::Json& params) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Slot& s) { return s.signal == signal; });
    if (it == list.end() || !it->callback) return;
    // A copy: the callback may replace its own slot while it runs.
    Callback cb = it->callback;
    cb(SignalEvent{signal, params});
}

}  // namespace ql
