#pragma once
// What the field modules (background strips, drum) ask of the modules of other subsystems that
// call back into the field: the blockers, the buddies, the tree and the goals. Each is a small
// interface that its module implements; the main scene hands the live modules over through a
// `FieldLinks` record. A link that is empty (a module not built, or gone) is skipped.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "game/links_listing.h"

namespace ql {

// A new mini blocker at a tree spot.
struct MiniBlockerRequest {
    int position = 0;                     // the tree spot (slot number)
    int fone = 1;                         // the current background kind
    std::vector<std::string> additional;  // "all_buddy_10", "no_bubble" early in the game
};

// The mini blockers (`controlminiblocker`).
class FieldMiniBlockers {
public:
    virtual ~FieldMiniBlockers() = default;
    // Removes without reward those within the grown area (`pos` up to tree_count + 1).
    virtual void clearInExcess() = 0;
    virtual void new_(const MiniBlockerRequest& request) = 0;
    // Removes without reward every one not being dismantled.
    virtual void clearAll() = 0;
};

// The big blocker (`controlblocker`).
class FieldBigBlocker {
public:
    virtual ~FieldBigBlocker() = default;
    // Writes a new blocker record; `kind` (the kind after the coming one) is passed along.
    virtual void createblocker(int kind) = 0;
    // Builds the display from the record (it reads the current kind and narrows the grid).
    virtual void genblocker() = 0;
    // True when no more runners can be sent (the hint controller then learns of a tap).
    virtual bool checkBuddyToBlocker() = 0;
    // Counts one drum press towards the next runner, while the blocker is in phase 2.
    virtual void createWorker() = 0;
};

// The buddies on the meadow (`controlbuddy`).
class FieldBuddies {
public:
    virtual ~FieldBuddies() = default;
    virtual void danceAll() = 0;
    virtual void cheerAll() = 0;
    virtual void stopDanceAll() = 0;
};

// The growing tree (`treebeets`).
class FieldTree {
public:
    virtual ~FieldTree() = default;
    // The tree object exists and its params hold a growth record (`growtree`).
    virtual bool isGrowing() const = 0;
    virtual bool GrowWithTutorial() const = 0;
};

// The hints, their module's own interface (game/smart_finger.h).
class smart_fingerApi;

// Kept per drum: each drum is handed its own field neighbours, typed as interfaces a test can fill.
struct FieldLinks {
    std::weak_ptr<FieldMiniBlockers> miniblockers;
    std::weak_ptr<FieldBigBlocker> blocker;
    std::weak_ptr<FieldBuddies> buddies;
    std::weak_ptr<FieldTree> tree;
    std::weak_ptr<smart_fingerApi> smart_finger;
};
QL_LINKS(FieldLinks, miniblockers, blocker, buddies, tree, smart_finger);

}  // namespace ql
