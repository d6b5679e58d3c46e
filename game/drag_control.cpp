/*
 * Keeps drop targets as weak references in registration order; lifting and dropping both walk a
 * snapshot from `live`, which also purges expired entries.
 */
#include "game/drag_control.h"

#include <algorithm>

namespace ql {

void drag_control::init(const Params& p) {
    params = p;
    list_drag_obj.clear();
}

// The returned strong references keep each target alive while the caller loops, even if an
// operation releases it elsewhere.
std::vector<std::shared_ptr<dropTarget>> drag_control::live() {
    std::vector<std::shared_ptr<dropTarget>> out;
    out.reserve(list_drag_obj.size());
    std::erase_if(list_drag_obj, [&](const std::weak_ptr<dropTarget>& w) {
        auto t = w.lock();
        if (!t) return true;
        out.push_back(std::move(t));
        return false;
    });
    return out;
}

void drag_control::append_drag_obj(const std::shared_ptr<dropTarget>& target) {
    if (!target) return;
    for (auto& t : live())
        if (t == target) return;
    list_drag_obj.push_back(target);
}

void drag_control::show_drag(buddy* b) {
    // A snapshot: a target's own operations may register or remove targets.
    for (auto& t : live())
        if (t->checkShowDrag(b)) t->showDrag();
}

bool drag_control::drop_drag(buddy* b) {
    bool taken = false;
    for (auto& t : live()) {
        // No early exit after a success: the remaining targets still have to drop their highlight.
        t->hideDrag();
        if (!taken && t->checkShowDrag(b)) taken = t->dropObject(b);
    }
    return taken;
}

void find_and_remove(std::vector<std::weak_ptr<dropTarget>>& list,
                     const std::shared_ptr<dropTarget>& target) {
    auto it = std::find_if(list.begin(), list.end(), [&](const std::weak_ptr<dropTarget>& w) {
        // Compares ownership without locking, so an entry whose target is already destroyed can
        // still match.
        return !w.owner_before(target) && !target.owner_before(w);
    });
    if (it != list.end()) list.erase(it);
}

}  // namespace ql
