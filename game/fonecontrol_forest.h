#pragma once
// The forest of grown trees: a pool of 9 tree objects that the background strips own. The nine
// most recently grown trees stand on the nine slots left of the current one, each with the buddy
// that grew it beside it and an income bubble that fills over the buddy type's reward cycle and
// is tapped to collect candies or another reward. Each tree that grows takes a free entry or, from
// the 10th grown tree on, the entry of the oldest tree, whose buddy then goes home to the forest
// houses. A candy tree whose type's egg level is 10 or more empties itself whenever its cycle is
// full; the other kinds pay one reward per full cycle, on a tap. The cycles are counted by the
// forest accrual (src/fruits_trees) in `settings.layer.lasttree[i].second`.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/geometry.h"
#include "game/fonecontrol.h"
#include "game/forestservices.h"
#include "game/links_listing.h"
#include "game/treelook.h"

namespace ql {

class incomeBubble;

// A buddy standing beside a tree, as the forest moves and reads it.
class TreeBuddy {
public:
    virtual ~TreeBuddy() = default;
    virtual std::shared_ptr<eng::Group> group() const = 0;
    virtual std::string pipType() const = 0;
    virtual std::string color() const = 0;
    virtual int level() const = 0;
    virtual void setPosition(double x, double y) = 0;
};
using TreeBuddyPtr = std::shared_ptr<TreeBuddy>;

// What the forest needs of the buddy manager. Kept per forest: its tree buddies are its own, not
// the meadow's.
struct ForestBuddies {
    // A decorative idling buddy of the record {type, level, dress}, not yet inserted; it joins
    // the manager's decorative list. Null when none can be made.
    std::function<TreeBuddyPtr(const nlohmann::json& record)> createTreeBuddy;
    // Takes a buddy from its tree: out of the decorative list, its animation sets released when
    // no other buddy uses them, its frame update stopped, its skeleton and group removed.
    // Empty: its group is removed.
    std::function<void(const TreeBuddyPtr&)> removeTreeBuddy;
    // The live buddy that grew a tree, as the forest moves it. Empty (or null): the tree takes a
    // decorative buddy made from its record instead.
    std::function<TreeBuddyPtr(const std::shared_ptr<buddy>&)> treeBuddyOf;
};
QL_LINKS(ForestBuddies, createTreeBuddy, removeTreeBuddy, treeBuddyOf);

// A pooled tree. Its origin is the tree's foot; it stands in the depth-sorted field layer with
// `sortY` = its y.
class ForestTree : public TreeLook {
public:
    // The slot it stands on, which finds its record among the grown-tree records (the last record
    // belongs to slot tree_count - 1); -1 while it holds a record of its own.
    int slot = -1;
    nlohmann::json ownData;  // the record of a tree without one in the settings
    int number = 0;          // the slot number of its soil lookup
    int grid_pos = 1;        // its row, 1 to 3
    TreeBuddyPtr buddy;
    std::shared_ptr<incomeBubble> bubble;
    eng::TimerPtr timer;
    bool used = false;  // it has shown a tree

    double sortY() const;
    // Moves the tree, sets sortY = y and places its buddy at (x + 120, y + 20).
    void setPosition(double x, double y);
};
using ForestTreePtr = std::shared_ptr<ForestTree>;

struct ForestPoolParams {
    eng::Group* pok_group = nullptr;                       // the depth-sorted field layer
    std::function<void(const eng::ObjectPtr&)> addToSort;  // its sort list
    // The soil group under a slot (the background strips' getFoneToNumber); empty: 1.
    std::function<int(int)> getFoneToNumber;
};

// The pool behind the background strips' forest seam: `fonecontrol` makes it at `init`, places its
// entries while it draws the strips, and hands it every grown tree.
class fonecontrol_forest : public ForestPool,
                           public std::enable_shared_from_this<fonecontrol_forest> {
public:
    static constexpr int kPoolSize = 9;
    static constexpr double kSlot = 257;

    // Entries never used first, then the used ones from the most recently grown to the oldest.
    std::vector<ForestTreePtr> visibleTree;
    double topInset = 0;

    fonecontrol_forest(ForestServices services = {}, TreeLooks looks = {},
                       ForestBuddies buddies = {});
    void bind(ForestServices services, TreeLooks looks, ForestBuddies buddies);
    ForestContext& context() { return ctx_; }
    TreeLooks& looks() { return looks_; }
    ForestBuddies& buddies() { return buddies_; }

    // Makes this pool the forest of the strips; its soil lookup is theirs. The strips own the pool.
    static std::shared_ptr<fonecontrol_forest> attach(fonecontrol& strips,
                                                      ForestServices services = {},
                                                      TreeLooks looks = {},
                                                      ForestBuddies buddies = {});

    // Makes the 9 hidden entries in the depth-sorted layer and its sort list. The pool must be
    // owned by a shared_ptr for its timers and taps to reach it.
    void init(const ForestPoolParams& params);
    // The strips' call at their init: the depth-sorted layer and its sort list.
    void makePool(const FoneParams& params) override;
    // Places the first entry on slot `number` at scene start; `cur` is the distance from the most
    // recent slot, `id` = (number + 1) mod 10, 10 for 0.
    void generate_tree(int id, int number, int cur) override;
    // The tree that has just grown joins the forest; `data` is its new grown-tree record, `buddy`
    // the live buddy that grew it, or null.
    void move_static_tree(const nlohmann::json& data, const TreeBuddyPtr& buddy);
    void move_static_tree(const nlohmann::json& data,
                          const std::shared_ptr<buddy>& grower) override;
    // Dresses an entry for its record: its buddy, its tree type's sheets, its trunk and face, and
    // with a buddy its bubble and 400 ms update.
    void set_static_tree(ForestTree& tree, const TreeBuddyPtr& buddy);
    // At scene exit: every pooled tree's buddy, face and trunk animations go.
    void clearMemory() override;
    // The screen point of the pooled tree holding that record (its horizontal centre, 160 above
    // its foot), else a point just off the left screen edge.
    eng::Point getPosTree(const nlohmann::json& data);

    // The record of a pooled tree, or null (a tree whose record has left the list).
    nlohmann::json* data(ForestTree& tree);
    // Steps of the reward cycle.
    void update(ForestTree& tree);
    void refresh(ForestTree& tree);
    std::string collect(ForestTree& tree);
    void tap(ForestTree& tree);

private:
    int treeCount() const;
    std::string pipTypeOf(ForestTree& tree);
    void bindRecord(ForestTree& tree, int slot, const nlohmann::json* fallback);
    void playStage(ForestTree& tree);
    void removeBuddy(ForestTree& tree);

    ForestContext ctx_;
    TreeLooks looks_;
    ForestBuddies buddies_;
    ForestPoolParams params_;
    std::vector<eng::ObjectPtr>* sortList_ = nullptr;
};

}  // namespace ql
