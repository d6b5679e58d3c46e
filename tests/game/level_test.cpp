/*
 * Builds levels from JSON and checks the resulting tree of layer groups and images, the callbacks
 * made on the way and the handling of damaged input. The fixture writes its level files to a
 * temporary directory; getJsonLevelData reads one from there, and createLevel turns the parsed
 * data into groups under a root according to a LevelConfig. That config can skip layers, let the
 * caller take over single assets and report the images that were built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/imghelper_level.h"
#include "support/scene_fixture.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// The data mixes the cases the tests need: flips and user properties, a picture that does not
// exist, names with and without an extension, assets lacking optional fields and a layer meant for
// skipping.
const char* kLevel = R"([
  {"name": "back", "userprops": {"speed": 0.5}, "assets": [
    {"asset": "form_pb.png", "x": 10, "y": 20, "xScale": 2, "yScale": 1, "xFlip": -1, "yFlip": 1,
     "anchorX": 0.5, "anchorY": 0.5, "rotation": 0, "alpha": 0.5, "name": "frame",
     "userprops": {"kind": "deco"}, "width": 285, "height": 67},
    {"asset": "nowhere.png", "x": 0, "y": 0, "name": "lost"},
    {"asset": "circ_20", "x": 300, "y": 0, "rotation": 45, "name": "ring"}
  ]},
  {"name": "skipme", "assets": [{"asset": "circ_20.png", "x": 0, "y": 0, "name": "skipped"}]},
  {"name": "front", "assets": [
    {"asset": "flask_pb.png", "x": 50, "y": 60, "anchorX": 0, "anchorY": 0, "name": "custom",
     "width": 10, "height": 19},
    {"asset": "flask_pb.png", "x": 70, "y": 60, "anchorX": 0, "anchorY": 0, "name": "flask"}
  ]}
])";

class LevelTest : public ext::Scene {
protected:
    fs::path dir = fs::path(QL_TEST_TMP) / "extras" / "levels";
    void SetUp() override {
        // The base fixture is set up first, since it prepares the engine, helper and sheets that
        // the tests use.
        ext::Scene::SetUp();
        fs::create_directories(dir);
        eng::writeFileAtomic(dir / "level.json", kLevel);
        // Cut off in the middle of an object, so parsing has to fail.
        eng::writeFileAtomic(dir / "broken.json", "[{\"name\": ");
    }
};

TEST_F(LevelTest, LayersSkippedLayersAndCallbacksBuildTheExpectedTree) {
    auto data = ih->getJsonLevelData("level.json", dir);
    ASSERT_TRUE(data);
    // Has to be set before createLevel, which adds the outline while it builds the layers.
    settings()["debug_boxes"] = true;
    std::vector<std::string> asked, made;
    LevelConfig cfg;
    cfg.skip_layers = {"skipme"};
    // Returning true tells createLevel that the caller deals with this asset itself, so no image
    // is built for it.
    cfg.create_asset = [&](const eng::Json& asset, const eng::Json& layer) {
        asked.push_back(layer["name"].get<std::string>() + "/" + asset["name"].get<std::string>());
        return asset["name"] == "custom";
    };
    cfg.after_create_asset = [&](const std::shared_ptr<eng::Image>& img, const eng::Json& asset,
                                 const eng::Json&) {
        EXPECT_EQ(img->name, asset["name"].get<std::string>());
        made.push_back(img->name);
    };
    auto root = eng::newGroup(&e.stage());
    BuiltLevel level = ih->createLevel(root, sheets, *data, cfg);

    EXPECT_EQ(level.group, root);
    EXPECT_EQ(level.z_order, (std::vector<std::string>{"back", "front"}));
    ASSERT_EQ(level.layers.size(), 2u);
    EXPECT_EQ(level.layers.count("skipme"), 0u);
    ASSERT_EQ(root->numChildren(), 2);
    EXPECT_EQ(root->child(0), level.layers["back"]);
    EXPECT_EQ(root->child(1), level.layers["front"]);
    EXPECT_TRUE(level.boxrects.empty() && level.platforms.empty() && level.trees.empty());
    // The question comes before the picture is looked up, so even the asset whose picture is
    // unknown appears here. It is absent from the second list, as is the custom one, because that
    // callback only follows an image actually built.
    EXPECT_EQ(asked, (std::vector<std::string>{"back/frame", "back/lost", "back/ring",
                                               "front/custom", "front/flask"}));
    EXPECT_EQ(made, (std::vector<std::string>{"frame", "ring", "flask"}));

    auto& back = *level.layers["back"];
    EXPECT_EQ(back.name, "back");
    EXPECT_EQ(back.uprops, eng::Json({{"speed", 0.5}}));
    ASSERT_EQ(back.numChildren(), 2);  // the unknown picture is skipped
    auto frame = std::dynamic_pointer_cast<eng::Image>(back.child(0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->x, 10);
    EXPECT_EQ(frame->y, 20);
    // The flip is multiplied into the scale: 2 × -1.
    EXPECT_EQ(frame->xScale, -2);
    EXPECT_EQ(frame->yScale, 1);
    EXPECT_EQ(frame->anchorX, 0.5);
    EXPECT_EQ(frame->alpha, 0.5);
    EXPECT_EQ(*frame->field<std::string>("layer_name"), "back");
    EXPECT_EQ(*frame->field<eng::Json>("uprops"), eng::Json({{"kind", "deco"}}));
    // The extension is stripped, which lets names with and without it find the same frame.
    EXPECT_EQ(*frame->field<std::string>("filepath"), "form_pb");
    EXPECT_EQ(back.child(1)->rotation, 45);
    EXPECT_TRUE(back.child(1)->field<eng::Json>("uprops")->is_null());
    // 570 wide about x 10; the ring turned by 45 degrees about its top-left corner.
    EXPECT_DOUBLE_EQ(back.min_x, 10 - 285);
    // The ring's far corner reaches about 316.97 and so beats the frame, whose right edge lies at
    // 295.
    EXPECT_NEAR(back.max_x, 300 + 24 * std::sqrt(0.5), 1e-9);

    auto& front = *level.layers["front"];
    EXPECT_TRUE(front.uprops.is_null());
    EXPECT_EQ(front.min_x, 0);  // everything lies right of 0
    // The flask decides this: 70 plus its width of 10. The outline ends at 60.
    EXPECT_EQ(front.max_x, 80);
    ASSERT_EQ(front.numChildren(), 2);
    // The caller's asset gets only the debug outline.
    auto box = std::dynamic_pointer_cast<eng::Rect>(front.child(0));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x, 50);
    EXPECT_EQ(box->width(), 10);
    EXPECT_EQ(box->height(), 19);
    EXPECT_EQ(box->strokeWidth, 2);
    EXPECT_EQ(box->strokeColor, (eng::Color{1, 0, 0, 1}));
    // Zero alpha leaves the inside clear, so just the red border is seen.
    EXPECT_EQ(box->fill, (eng::Color{0, 0, 1, 0}));
    EXPECT_EQ(front.child(1)->name, "flask");
}

TEST_F(LevelTest, WithoutDebugBoxesTheCallersAssetLeavesNothing) {
    auto data = ih->getJsonLevelData("level.json", dir);
    ASSERT_TRUE(data);
    LevelConfig cfg;
    // The caller claims everything except the flask, and nothing is skipped this time, so all
    // three layers appear even where they end up empty.
    cfg.create_asset = [](const eng::Json& asset, const eng::Json&) {
        return asset["name"] != "flask";
    };
    auto root = eng::newGroup();
    BuiltLevel level = ih->createLevel(root, sheets, *data, cfg);
    EXPECT_EQ(level.z_order, (std::vector<std::string>{"back", "skipme", "front"}));
    EXPECT_EQ(level.layers["back"]->numChildren(), 0);
    // A layer's extent starts at 0 and stays there when no image widens it.
    EXPECT_EQ(level.layers["back"]->max_x, 0);
    EXPECT_EQ(level.layers["front"]->numChildren(), 1);
}

TEST_F(LevelTest, DamagedLevelDataIsLoggedAndSkipped) {
    eng::ScopedLogCapture log;
    EXPECT_FALSE(ih->getJsonLevelData("broken.json", dir));
    EXPECT_FALSE(ih->getJsonLevelData("missing.json", dir));
    // This path leads back to the valid file written in SetUp, so the refusal is due to the step
    // out of the directory and not to a missing file.
    EXPECT_FALSE(ih->getJsonLevelData("../levels/level.json", dir));
    EXPECT_TRUE(log.contains("missing.json"));

    auto root = eng::newGroup();
    // A level has to be a list of layers; an object yields an empty level without throwing.
    EXPECT_TRUE(ih->createLevel(root, sheets, eng::Json::object()).z_order.empty());
    // The nameless layer is dropped, while "a" is kept as an empty layer although its assets are
    // no list. In "b" the first two assets lack a usable picture name. The third is built, its
    // text x falling back to 0 and its null scale to 1.
    auto data = eng::Json::parse(R"([
    {"assets": []},
    {"name": "a", "assets": {"not": "a list"}},
    {"name": "b", "assets": [{"x": 1}, {"asset": 5}, {"asset": "circ_20", "x": "left", "xScale": null}]}
  ])");
    BuiltLevel level = ih->createLevel(root, sheets, data);
    EXPECT_EQ(level.z_order, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(level.layers["b"]->numChildren(), 1);
    EXPECT_EQ(level.layers["b"]->child(0)->x, 0);
    EXPECT_EQ(level.layers["b"]->child(0)->xScale, 1);
    EXPECT_TRUE(log.contains("has no name"));
    EXPECT_TRUE(log.contains("without a picture name"));
}

}  // namespace
