#pragma once
// The forest's side of the buddy manager: the decorative buddies beside the forest trees, the
// grower a finished tree takes along, and the buddies that go home to the forest houses.

#include <memory>

#include "game/buddy/controlbuddy.h"
#include "game/fonecontrol_forest.h"

namespace ql {

// A buddy look as the forest moves and reads it.
class LookTreeBuddy : public TreeBuddy {
public:
    explicit LookTreeBuddy(BuddyLookPtr look) : look_(std::move(look)) {}
    std::shared_ptr<eng::Group> group() const override { return look_->group; }
    std::string pipType() const override { return look_->params.name; }
    std::string color() const override { return look_->params.color; }
    int level() const override { return look_->params.level; }
    void setPosition(double x, double y) override { look_->setPosition(x, y); }
    const BuddyLookPtr& look() const { return look_; }

private:
    BuddyLookPtr look_;
};

// The forest's buddy callbacks, served by the manager while it lives.
ForestBuddies forestBuddies(const std::shared_ptr<controlbuddy>& manager);

}  // namespace ql
