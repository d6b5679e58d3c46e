/*
 * Checks the depth sort of field objects, and the lookup of objects by id and of their operations
 * by name. Tests give objects a sortY, call sortPoks on a list and read back two results: the
 * order of the list itself and the order of the layer's children, which is the draw order from
 * back to front. The last test builds each scene twice and compares the sort with a plain loop of
 * toFront calls. Lists and layers share the same objects, so a field set after an object was
 * listed still counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/display/object.h"
#include "game/views/yasli.h"

using ::testing::ElementsAre;

namespace {

// One layer and the list to sort, filled together by add, so both start in insertion order. The
// sort has to rearrange both, hence a separate reader for each.
struct Field {
    eng::GroupPtr layer = eng::newGroup();
    ql::sortList list;
    // Without y the object gets no sortY field at all, which is a different case from a sortY of
    // zero. The returned pointer is the listed object itself, so a test can read its alpha after
    // sorting.
    eng::ObjectPtr add(std::optional<double> y, std::string name,
                       std::optional<std::string> id = std::nullopt) {
        auto o = eng::newRect(layer.get(), 0, 0, 10, 10);
        o->name = std::move(name);
        if (y) o->fields["sortY"] = *y;
        if (id) o->fields["id"] = *id;
        list.push_back(o);
        return o;
    }
    std::vector<std::string> drawOrder() const {
        std::vector<std::string> out;
        for (const auto& c : layer->children()) out.push_back(c->name);
        return out;
    }
    std::vector<std::string> listOrder() const {
        std::vector<std::string> out;
        for (const auto& o : list) out.push_back(o->name);
        return out;
    }
};

}  // namespace

// Ascending feet, equal feet in the order they had, and the draw order following the list, frame
// after frame.
TEST(DepthSort, EqualFeetKeepTheirOrderAndTheLowerObjectIsDrawnOver) {
    Field f;
    f.add(300, "tree");
    f.add(120, "a");
    f.add(120, "b");
    f.add(50, "egg");
    f.add(120, "c");
    // Sorted three times, because a sort that shuffles equal keys could still get the first frame
    // right. Keys 300, 120, 120, 50, 120 give egg, then a, b, c, then tree.
    for (int frame = 0; frame < 3; ++frame) {
        ql::sortPoks(f.list);
        EXPECT_THAT(f.listOrder(), ElementsAre("egg", "a", "b", "c", "tree"));
        EXPECT_THAT(f.drawOrder(), ElementsAre("egg", "a", "b", "c", "tree"));
    }
    // The list itself was reordered, so index 3 is now "c", not the egg that was added fourth. Its
    // new key 10 puts it ahead of the egg's 50.
    f.list[3]->fields["sortY"] = 10.0;  // "c" walks up the meadow
    ql::sortPoks(f.list);
    EXPECT_THAT(f.listOrder(), ElementsAre("c", "egg", "a", "b", "tree"));
}

// An entry without sortY is sorted with key 1 and made transparent, and said once.
TEST(DepthSort, AnEntryWithoutSortYIsDrawnTransparentAndLoggedOnce) {
    eng::ScopedLogCapture log;
    Field f;
    auto first = f.add(std::nullopt, "first");
    // 0.5 is below the key 1 of the two entries without sortY, so this one moves ahead of "first".
    // Those two tie at 1 and keep their order.
    f.add(0.5, "ahead");
    auto later = f.add(std::nullopt, "later", "box");
    for (int frame = 0; frame < 3; ++frame) ql::sortPoks(f.list);
    EXPECT_THAT(f.listOrder(), ElementsAre("ahead", "first", "later"));
    EXPECT_EQ(first->alpha, 0) << "first in the list when it was found";
    // "later" stood at index 2 of the unsorted list, so it stays faintly visible where "first", at
    // index 0, vanishes.
    EXPECT_DOUBLE_EQ(later->alpha, 0.1);
    EXPECT_EQ(ql::sortYOf(*first), 1.0);
    int lines = 0;
    // The bool adds 0 or 1. Logging on each of the three frames would count 6 instead of 2.
    for (const auto& l : log.lines()) lines += l.find("has no sortY") != std::string::npos;
    EXPECT_EQ(lines, 2) << "one line per entry, not per frame";
    EXPECT_TRUE(log.contains("a field object \"box\" (later) has no sortY"));
}

TEST(DepthSort, LookupByIdAndOperationsByName) {
    Field f;
    ql::MainData data;
    data.sortarray = std::make_shared<ql::sortList>();
    // The list exists but is still empty here.
    EXPECT_FALSE(data.getObjectToID("box"));
    auto plain = f.add(10, "plain", "box");
    auto second = f.add(20, "second", "box");
    auto third = f.add(30, "third", "box");
    *data.sortarray = f.list;
    std::vector<std::string> called;
    // Set after the list was copied into sortarray. The copy holds pointers to the same objects,
    // so the lookup still sees this operation.
    second->fields["redraw"] =
        ql::sortOperation([&](eng::DisplayObject& self, const eng::Json& args) {
            called.push_back(self.name + " " + args.dump());
            return eng::Json(7);
        });
    // This entry matches too, but the search must end at "second": the result is 7, not 8, and
    // only one call is recorded.
    third->fields["redraw"] = ql::sortOperation([&](eng::DisplayObject&, const eng::Json&) {
        called.push_back("third");
        return eng::Json(8);
    });
    // A field of the right name but another type must not be run; the result is nullopt, as for an
    // unknown id.
    plain->fields["vanish"] = std::string("not an operation");
    EXPECT_EQ(data.getObjectToID("box"), plain);
    EXPECT_FALSE(data.getObjectToID("nobody"));
    EXPECT_EQ(data.executeFunctionToID("box", "redraw", {{"n", 1}}), eng::Json(7))
        << "the first entry lacks the operation and is passed over";
    EXPECT_THAT(called, ElementsAre("second {\"n\":1}"));
    EXPECT_EQ(data.executeFunctionToID("box", "vanish"), std::nullopt);
    EXPECT_EQ(data.executeFunctionToID("nobody", "redraw"), std::nullopt);
}

// The sort brings its objects to the front of their parents only when they are not already there
// in its order: the children come out as bringing each to the front, one after the other, leaves
// them, whatever else their parents hold.
TEST(DepthSort, TheDrawOrderIsTheOneBringingEachToTheFrontGives) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> layers;  // the children of each layer
        std::vector<std::string> list;                 // equal keys: the sort keeps this order
        // Taken out of their parent after the list is built, so the list still holds them.
        std::vector<std::string> removed;
    };
    // Worked example, "one of them behind a stranger": a x b c with the list b, c, a becomes a x c
    // b, then a x b c, then x b c a.
    const Case cases[] = {
        {"already at the front in order", {{"ground", "a", "b", "c"}}, {"a", "b", "c"}, {}},
        {"an effect came in over them", {{"a", "b", "fx"}}, {"a", "b"}, {}},
        {"two of them swapped", {{"ground", "b", "a"}}, {"a", "b"}, {}},
        {"one below a stranger", {{"a", "fx", "b"}}, {"a", "b"}, {}},
        {"two parents, in order", {{"x", "a", "b"}, {"y", "c"}}, {"a", "c", "b"}, {}},
        {"two parents, one out of order", {{"x", "a", "b"}, {"c", "y"}}, {"a", "c", "b"}, {}},
        {"listed twice", {{"b", "a"}}, {"a", "b", "a"}, {}},
        {"listed twice, the tail as once", {{"ground", "a", "b"}}, {"a", "b", "b"}, {}},
        {"a removed one among them", {{"a", "gone", "b"}}, {"a", "gone", "b"}, {"gone"}},
        {"the first walked down past the others", {{"ground", "a", "b", "c"}}, {"b", "c", "a"}, {}},
        {"the last walked up past the others", {{"ground", "a", "b", "c"}}, {"c", "a", "b"}, {}},
        {"one of them behind a stranger", {{"a", "x", "b", "c"}}, {"b", "c", "a"}, {}},
        {"listed ones below, in order", {{"a", "b", "x", "c"}}, {"a", "b", "c"}, {}},
        {"an empty list", {{"a", "b"}}, {}, {}},
    };
    struct Scene {
        std::vector<eng::GroupPtr> layers;
        // Keyed by name alone, so names must differ across all layers of one case. A listed name
        // that no layer has makes at() throw in build.
        std::map<std::string, eng::ObjectPtr> byName;
        ql::sortList list;
        std::vector<std::vector<std::string>> drawOrder() const {
            std::vector<std::vector<std::string>> out;
            for (const auto& l : layers) {
                out.emplace_back();
                for (const auto& c : l->children()) out.back().push_back(c->name);
            }
            return out;
        }
    };
    const auto build = [](const Case& c) {
        Scene s;
        for (const auto& names : c.layers) {
            s.layers.push_back(eng::newGroup());
            for (const auto& n : names) {
                auto o = eng::newRect(s.layers.back().get(), 0, 0, 10, 10);
                o->name = n;
                s.byName[n] = o;
            }
        }
        for (const auto& n : c.list) {
            auto& o = s.byName.at(n);
            o->fields["sortY"] = 0.0;
            s.list.push_back(o);
        }
        for (const auto& n : c.removed) s.byName.at(n)->removeSelf();
        return s;
    };
    for (const Case& c : cases) {
        // Two separate builds, because each way of ordering moves the children of its own scene.
        Scene sorted = build(c), expected = build(c);
        for (const auto& o : expected.list)
            if (o && !o->removed()) o->toFront();
        // The second pass starts from children already in order and must leave them as they are.
        for (int frame = 0; frame < 2; ++frame) {
            ql::sortPoks(sorted.list);
            EXPECT_EQ(sorted.drawOrder(), expected.drawOrder()) << c.what << ", frame " << frame;
        }
    }
}
