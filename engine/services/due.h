#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

// Events a device service has decided on but not delivered yet, each with the game time (ms)
// from which it is due. Services deliver them from their per-frame update, so a caller never sees
// an answer inside its own call.
template <class Event>
class DueEvents {
public:
    void post(double dueMs, Event e) { items_.push_back({dueMs, next_++, std::move(e)}); }
    // The events due by `nowMs`, removed, in due order and then posting order.
    std::vector<Event> takeDue(double nowMs) {
        std::vector<Item> due, later;
        for (auto& i : items_) (i.at <= nowMs ? due : later).push_back(std::move(i));
        items_ = std::move(later);
        std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        std::vector<Event> out;
        out.reserve(due.size());
        for (auto& i : due) out.push_back(std::move(i.event));
        return out;
    }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }

private:
    struct Item {
        double at;
        uint64_t seq;
        Event event;
    };
    std::vector<Item> items_;
    uint64_t next_ = 0;
};

}  // namespace eng
