/*
 * Serves the forest through three callbacks, two of which hold the manager weakly, so they may
 * outlive it: creation then gives null, and removal just detaches the buddy's group.
 */
#include "game/buddy/controlbuddy_forest.h"

#include "engine/io/json.h"

namespace ql {

ForestBuddies forestBuddies(const std::shared_ptr<controlbuddy>& manager) {
    std::weak_ptr<controlbuddy> weak = manager;
    ForestBuddies b;
    b.createTreeBuddy = [weak](const nlohmann::json& record) -> TreeBuddyPtr {
        auto m = weak.lock();
        if (!m || !record.is_object()) return nullptr;
        auto look = m->createTreeBuddy(treeBuddyParams(record));
        return look ? std::make_shared<LookTreeBuddy>(look) : nullptr;
    };
    b.removeTreeBuddy = [weak](const TreeBuddyPtr& buddy) {
        if (!buddy) return;
        auto m = weak.lock();
        auto drawn = std::dynamic_pointer_cast<LookTreeBuddy>(buddy);
        if (m && drawn) {
            m->removeOtherBuddy(drawn->look());
            return;
        }
        if (auto g = buddy->group()) g->removeSelf();
    };
    // Needs no manager: the wrapper shares the grower's own look and group, so moving the tree
    // buddy moves the grower.
    b.treeBuddyOf = [](const std::shared_ptr<buddy>& grower) -> TreeBuddyPtr {
        return grower ? std::make_shared<LookTreeBuddy>(grower) : nullptr;
    };
    return b;
}

}  // namespace ql
