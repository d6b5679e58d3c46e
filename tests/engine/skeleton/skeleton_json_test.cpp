// Reading skeleton files: what is accepted, and what is rejected cleanly.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_json.h"
#include "skeleton_files.h"

namespace eng::skel {
namespace {

// One broken skeleton file and the reason expected for refusing it. The table below feeds these
// records to a single parameterised test, which reads the text and checks the null result, the
// reader's error and the log line. The tests after it cover a file that cannot be opened and one
// that is accepted although part of it is skipped.
struct Malformed {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* what;
    const char* json;
    const char* error;  // a fragment of the reason given
};

// Holds no state; it exists to tie the record type to the test.
class MalformedFile : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFile, IsRejectedWithALogLine) {
    const Malformed& c = GetParam();
    SkeletonJson reader;
    // Has to be in place before the read, since it collects the lines logged while it is alive.
    ScopedLogCapture log;
    // The second argument is just a label for messages; no file of that name is opened.
    auto data = reader.readSkeletonData(c.json, "bad.json");
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(reader.getError().find(c.error), std::string::npos) << reader.getError();
    // The log must carry the full text that getError returns, so both ways of learning the reason
    // agree.
    EXPECT_TRUE(log.contains("skeleton bad.json: cannot read: " + reader.getError()));
}

// A one-bone, one-slot skeleton with the given extra members.
#define WITH_SLOT(extra) \
    R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], )" extra "}"
// Joins neighbouring string literals into one text, so the body must be a literal as well, holding
// the remaining members of the mesh. The four closing braces end the mesh, the slot, the default
// skin and the skins; WITH_SLOT adds the last one. Raw literals keep the commas inside them from
// splitting the macro's argument.
#define MESH(body) WITH_SLOT(R"("skins": {"default": {"s": {"m": {"type": "mesh", )" body "}}}}")

// Several cases turn on a number. 1e39 is valid JSON but larger than a float can hold. Three
// vertices have indices 0 to 2, so triangle index 3 is refused. A weighted vertex is a bone count
// followed by bone, x, y and weight for each: [1, 7, 0, 0, 1] names bone 7 in a skeleton of one
// bone, and a final 3 promises three bones with no data after it. The count 1e30 must be refused
// before it is used as a size. With a single slot, a draw-order offset of 4 has nowhere to go.
INSTANTIATE_TEST_SUITE_P(
    SkeletonJson, MalformedFile,
    ::testing::Values(
        Malformed{"cut_short", R"({"bones": [{"name": "root"})", "not valid JSON"},
        Malformed{"empty", "", "not valid JSON"},
        Malformed{"not_a_record", "[1, 2]", "the file is not a record"},
        Malformed{"no_bones", "{}", "no bones"},
        Malformed{"bones_not_a_list", R"({"bones": {"root": {}}})", "\"bones\" is not a list"},
        Malformed{"bone_without_name", R"({"bones": [{"x": 1}]})", "bone 0 has no name"},
        Malformed{"bone_twice", R"({"bones": [{"name": "a"}, {"name": "a"}]})", "defined twice"},
        Malformed{"parent_after_child",
                  R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
                  "parent \"b\" is not a bone defined before it"},
        Malformed{"wrong_type", R"({"bones": [{"name": "a", "x": "ten"}]})",
                  "\"x\" is not a number"},
        Malformed{"number_too_big", R"({"bones": [{"name": "a", "rotation": 1e39}]})",
                  "\"rotation\" is out of range"},
        Malformed{"bad_transform", R"({"bones": [{"name": "a", "transform": "sideways"}]})",
                  "unknown transform"},
        Malformed{"slot_on_unknown_bone",
                  R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})",
                  "unknown bone \"b\""},
        Malformed{
            "bad_colour",
            R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "zz0000ff"}]})",
            "not hexadecimal"},
        Malformed{
            "bad_blend",
            R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "blend": "x"}]})",
            "unknown blend"},
        Malformed{"skin_on_unknown_slot", WITH_SLOT(R"("skins": {"default": {"t": {"a": {}}}})"),
                  "unknown slot \"t\""},
        Malformed{"unknown_attachment_type",
                  WITH_SLOT(R"("skins": {"default": {"s": {"a": {"type": "hologram"}}}})"),
                  "unknown attachment type"},
        Malformed{"triangle_out_of_range",
                  MESH(R"("uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3],
                                                   "vertices": [0, 0, 1, 0, 1, 1])"),
                  "triangle index out of range"},
        Malformed{"weight_on_unknown_bone",
                  MESH(R"("uvs": [0, 0], "triangles": [], "vertices": [1, 7, 0, 0, 1])"),
                  "bone out of range"},
        Malformed{"weights_cut_short",
                  MESH(R"("uvs": [0, 0, 1, 1], "triangles": [], "vertices": [1, 0, 0, 0, 1, 3])"),
                  "weighted vertices are malformed"},
        Malformed{"absurd_weight_count",
                  MESH(R"("uvs": [0, 0], "triangles": [], "vertices": [1e30, 0, 0, 0, 1])"),
                  "weighted vertices are malformed"},
        Malformed{"mesh_without_uvs", MESH(R"("triangles": [], "vertices": [])"), "needs uvs"},
        Malformed{
            "linked_mesh_without_parent",
            WITH_SLOT(
                R"("skins": {"default": {"s": {"l": {"type": "linkedmesh", "parent": "m"}}}})"),
            "parent mesh \"m\" not found"},
        Malformed{
            "animation_on_unknown_bone",
            WITH_SLOT(R"("animations": {"a": {"bones": {"arm": {"rotate": [{"time": 0}]}}}})"),
            "unknown bone \"arm\""},
        Malformed{
            "unknown_timeline",
            WITH_SLOT(R"("animations": {"a": {"bones": {"root": {"wobble": [{"time": 0}]}}}})"),
            "unknown timeline \"wobble\""},
        Malformed{
            "bad_curve",
            WITH_SLOT(
                R"("animations": {"a": {"bones": {"root": {"rotate": [{"time": 0, "curve": [1, 2, 3]}]}}}})"),
            "four numbers"},
        Malformed{"unknown_event",
                  WITH_SLOT(R"("animations": {"a": {"events": [{"time": 0, "name": "boom"}]}})"),
                  "unknown event \"boom\""},
        Malformed{
            "draw_order_out_of_range",
            WITH_SLOT(
                R"("animations": {"a": {"drawOrder": [{"offsets": [{"slot": "s", "offset": 4}]}]}})"),
            "out of range"},
        Malformed{"keys_not_records",
                  WITH_SLOT(R"("animations": {"a": {"bones": {"root": {"rotate": [5]}}}})"),
                  "key is not a record"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SkeletonJson, MissingFileIsRejectedWithALogLine) {
    SkeletonJson reader;
    ScopedLogCapture log;
    // A file that cannot be opened is reported in the same way as one with bad contents: a null
    // result and one reason in the log.
    auto data = reader.readSkeletonDataFile(testfiles::path("no-such-file.json"));
    EXPECT_EQ(data, nullptr);
    // Looks for the end of the path alone, because the directory before it depends on where the
    // sources lie.
    EXPECT_TRUE(log.contains("no-such-file.json: cannot read: cannot open the file"));
}

TEST(SkeletonJson, UnsupportedFeaturesAreSkippedWithOneLogLine) {
    // Mixes spellings of the older layout, such as inheritRotation, skinnedmesh, ffd and
    // draworder, with one attachment type that is not supported. The old names must be understood,
    // and the clipping attachment must be left out without losing the rest.
    const char* json = R"({
      "bones": [{"name": "root"}, {"name": "a", "parent": "root", "inheritRotation": false}],
      "slots": [{"name": "s", "bone": "a", "attachment": "m"}],
      "ik": [{"name": "reach", "bones": ["a"], "target": "root"}],
      "skins": {"default": {"s": {
        "m": {"type": "skinnedmesh", "uvs": [0, 0], "triangles": [], "vertices": [1, 1, 2, 3, 1]},
        "c": {"type": "clipping", "vertices": [0, 0]}}}},
      "animations": {"a": {"deform": {"default": {}}, "ffd": {"default": {"s": {}}},
                           "draworder": [{"time": 0.5}]}}
    })";
    // The argument multiplies lengths as they are read; the vertex check at the end shows its
    // effect.
    SkeletonJson reader(2);  // scaled
    ScopedLogCapture log;
    auto data = reader.readSkeletonData(json, "old.json");
    ASSERT_TRUE(data) << reader.getError();
    // A skipped feature is not an error, so the reader reports none.
    EXPECT_TRUE(reader.getError().empty());
    // Compares the whole list, so a second line about the old spellings or the empty keys would
    // fail the test too.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "skeleton old.json: ignored (not supported): clipping attachments"});
    ASSERT_EQ(data->ikConstraints.size(), 1u);  // IK and (empty) deform keys are read
    // The target is stored as an index into the bones; 0 is "root".
    EXPECT_EQ(data->ikConstraints[0].target, 0);
    EXPECT_EQ(data->bones[1].transformMode, TransformMode::NoRotationOrReflection);
    ASSERT_NE(data->findAnimation("a"), nullptr);
    // The draw-order key at 0.5 is the animation's sole key, so the duration also proves that
    // "draworder" was read.
    EXPECT_FLOAT_EQ(data->findAnimation("a")->duration(), 0.5f);

    Skeleton skeleton(data);
    // The cast succeeds only if "skinnedmesh" produced an ordinary mesh attachment.
    const auto* mesh = dynamic_cast<const MeshAttachment*>(skeleton.findSlot("s")->getAttachment());
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->weighted());
    // The file's [1, 1, 2, 3, 1] means one bone, bone 1, position (2, 3), weight 1. The count and
    // the bone index are kept out of this array, which leaves x, y and weight: 2 * 2 = 4 comes
    // first, and the weight stays 1.
    EXPECT_FLOAT_EQ(mesh->vertices[0], 4);  // positions scaled, the weight not
    EXPECT_FLOAT_EQ(mesh->vertices[2], 1);
    // The skipped attachment is absent from the skin, not present in some empty form.
    EXPECT_EQ(skeleton.getAttachment("s", "c"), nullptr);
}

}  // namespace
}  // namespace eng::skel
