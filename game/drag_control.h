#pragma once
// The drag controller `dc`: the objects that can take a lifted buddy register here, in the order
// that is their priority at a drop. It knows nothing of buddies, trees or boxes; each target
// decides for itself through the dropTarget operations.
#include <memory>
#include <vector>

namespace eng {
class Group;
}

namespace ql {

class buddy;
struct SheetEntry;

// An object that may take a dragged buddy.
class dropTarget {
public:
    virtual ~dropTarget() = default;
    // True when the target would take this buddy now; no side effects. May be asked without a
    // buddy (the hint controller), so a target that does not look at it must not need it.
    virtual bool checkShowDrag(buddy* b) = 0;
    virtual void showDrag() = 0;
    // Must be harmless when the highlight was never switched on.
    virtual void hideDrag() = 0;
    // True when the release point lies in the drop area and the target took the buddy over.
    virtual bool dropObject(buddy* b) = 0;
};

class drag_control {
public:
    struct Params {
        const std::vector<SheetEntry>* sheets = nullptr;  // the main scene's sheet list
        eng::Group* group = nullptr;                      // the field-space interface layer
    };

    // Empties the registry; the main scene calls it once per build, before any target registers.
    void init(const Params& params);
    // Appends the target unless it is already registered (then its place stays).
    void append_drag_obj(const std::shared_ptr<dropTarget>& target);
    // At the lift: every target that would take the buddy switches its highlight on.
    void show_drag(buddy* b);
    // At the release: every target's highlight goes off; the first registered target that accepts
    // and takes the buddy wins, and no later target is asked. True when one took it.
    bool drop_drag(buddy* b);

    // Registered targets in priority order. Held weakly: a target that has gone away is passed
    // over and dropped from the list, so the registry never reaches a destroyed object.
    std::vector<std::weak_ptr<dropTarget>> list_drag_obj;
    Params params;

private:
    std::vector<std::shared_ptr<dropTarget>> live();
};

// Takes the first entry that is `target` out of the list, keeping the order of the others (the
// owner of a target that goes away does this itself).
void find_and_remove(std::vector<std::weak_ptr<dropTarget>>& list,
                     const std::shared_ptr<dropTarget>& target);

}  // namespace ql
