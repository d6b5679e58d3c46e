/*
 * Drives a drag_control through lifts and releases with targets that write to one journal, so the
 * tests compare the exact order of calls. A lift asks the targets in registration order and shows
 * those that accept. A release hides the targets one by one and, until one takes the object, also
 * asks each and offers it. The controller keeps weak references, so the local pointers in the
 * tests decide how long a target lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/drag_control.h"

using namespace ql;

namespace {

// Records what the controller asks, in one shared journal.
struct Target : dropTarget {
    std::string name;
    std::vector<std::string>* journal;
    // Two separate answers: accepts is the reply to the check, takes the reply to the drop, so a
    // target can accept an object and still not take it.
    bool accepts = true, takes = true;
    Target(std::string n, std::vector<std::string>* j) : name(std::move(n)), journal(j) {}
    bool checkShowDrag(buddy*) override {
        journal->push_back(name + ".check");
        return accepts;
    }
    void showDrag() override { journal->push_back(name + ".show"); }
    void hideDrag() override { journal->push_back(name + ".hide"); }
    bool dropObject(buddy*) override {
        journal->push_back(name + ".drop");
        return takes;
    }
};

}  // namespace

TEST(DragControl, FirstRegisteredTakerWinsAndLaterTargetsAreNotAsked) {
    std::vector<std::string> j;
    drag_control dc;
    dc.init({});
    auto sprout = std::make_shared<Target>("sprout", &j);
    sprout->takes = false;  // acts without taking: the walk goes on
    auto tree = std::make_shared<Target>("tree", &j);
    auto box = std::make_shared<Target>("box", &j);
    dc.append_drag_obj(sprout);
    dc.append_drag_obj(tree);
    dc.append_drag_obj(box);

    EXPECT_TRUE(dc.drop_drag(nullptr));
    // The tree takes the object, so the box after it gets its hide but neither a check nor a drop.
    std::vector<std::string> want = {"sprout.hide", "sprout.check", "sprout.drop", "tree.hide",
                                     "tree.check",  "tree.drop",    "box.hide"};
    EXPECT_EQ(j, want);
}

TEST(DragControl, LiftHighlightsOnlyAcceptingTargetsAndNoTakerReturnsFalse) {
    std::vector<std::string> j;
    drag_control dc;
    auto a = std::make_shared<Target>("a", &j);
    auto b = std::make_shared<Target>("b", &j);
    a->accepts = false;
    b->takes = false;
    dc.append_drag_obj(a);
    dc.append_drag_obj(b);
    dc.show_drag(nullptr);
    EXPECT_EQ(j, (std::vector<std::string>{"a.check", "b.check", "b.show"}));
    // Emptied so that the next comparison holds the calls of the release alone.
    j.clear();
    // `a` never lit up, still gets its hide; acceptance is asked again at the release.
    a->accepts = true;
    a->takes = false;
    EXPECT_FALSE(dc.drop_drag(nullptr));
    EXPECT_EQ(j, (std::vector<std::string>{"a.hide", "a.check", "a.drop", "b.hide", "b.check",
                                           "b.drop"}));
}

TEST(DragControl, RegistrationIsOnceAndInitEmpties) {
    std::vector<std::string> j;
    drag_control dc;
    auto a = std::make_shared<Target>("a", &j);
    auto b = std::make_shared<Target>("b", &j);
    dc.append_drag_obj(a);
    dc.append_drag_obj(b);
    dc.append_drag_obj(a);
    ASSERT_EQ(dc.list_drag_obj.size(), 2u);
    // The second registration of `a` neither adds an entry nor moves the first one: `a` stays
    // ahead of `b`.
    EXPECT_EQ(dc.list_drag_obj[0].lock(), a);
    find_and_remove(dc.list_drag_obj, a);
    ASSERT_EQ(dc.list_drag_obj.size(), 1u);
    EXPECT_EQ(dc.list_drag_obj[0].lock(), b);
    dc.init({});
    EXPECT_TRUE(dc.list_drag_obj.empty());
    EXPECT_FALSE(dc.drop_drag(nullptr));
}

TEST(DragControl, ADestroyedTargetIsSkippedAndDroppedFromTheList) {
    std::vector<std::string> j;
    drag_control dc;
    auto first = std::make_shared<Target>("blocker", &j);
    auto second = std::make_shared<Target>("tree", &j);
    dc.append_drag_obj(first);
    dc.append_drag_obj(second);
    // This was the only owner, so the object dies here and its list entry expires.
    first.reset();  // the blocker went away without taking itself out
    dc.show_drag(nullptr);
    EXPECT_EQ(j, (std::vector<std::string>{"tree.check", "tree.show"}));
    // The lift itself removed the expired entry, before any release.
    EXPECT_EQ(dc.list_drag_obj.size(), 1u);
    j.clear();
    EXPECT_TRUE(dc.drop_drag(nullptr));
    EXPECT_EQ(j, (std::vector<std::string>{"tree.hide", "tree.check", "tree.drop"}));
}

TEST(DragControl, ATargetMayRegisterAnotherDuringTheWalk) {
    std::vector<std::string> j;
    drag_control dc;
    auto late = std::make_shared<Target>("late", &j);
    // Appends to the controller's list from inside showDrag, while show_drag is still walking that
    // list.
    struct Registrar : Target {
        drag_control* dc;
        std::shared_ptr<Target> other;
        using Target::Target;
        void showDrag() override {
            Target::showDrag();
            dc->append_drag_obj(other);
        }
    };
    auto r = std::make_shared<Registrar>("r", &j);
    r->dc = &dc;
    r->other = late;
    dc.append_drag_obj(r);
    dc.show_drag(nullptr);
    // The late target is in the list afterwards, but the walk that was under way does not reach
    // it.
    EXPECT_EQ(j, (std::vector<std::string>{"r.check", "r.show"}));
    EXPECT_EQ(dc.list_drag_obj.size(), 2u);
}
