// The binding's texture-atlas reader with its image and mesh makers, and rigs with IK
// constraints, deform keys and hit areas drawn through the binding.

#include <filesystem>

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/io/files.h"
#include "support/skel_fixture.h"
#include "support/testdir.h"

namespace {

using namespace eng::skel;
namespace fs = std::filesystem;

const char* kAtlas = R"(
page.png
size: 128,64
format: RGBA8888
filter: Nearest,Nearest
repeat: none
head
  rotate: false
  xy: 0, 0
  size: 40, 30
  orig: 50, 40
  offset: 4, 6
  index: -1
arm
  rotate: true
  xy: 64, 0
  size: 30, 10
  orig: 30, 10
  offset: 0, 0
  index: -1
skin
  rotate: false
  xy: 0, 32
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
)";

// A rig drawn from the atlas: a picture, a turned picture, a mesh and a part it lacks.
const char* kRig = R"({
  "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 20}],
  "slots": [{"name": "head", "bone": "root", "attachment": "head"},
            {"name": "arm", "bone": "b", "attachment": "arm"},
            {"name": "skin", "bone": "root", "attachment": "skin"},
            {"name": "lost", "bone": "root", "attachment": "lost"}],
  "skins": {"default": {
    "head": {"head": {"width": 50, "height": 40}},
    "arm": {"arm": {"width": 30, "height": 10}},
    "skin": {"skin": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                      "vertices": [0, 0, 32, 0, 0, 32]}},
    "lost": {"lost": {"width": 8, "height": 8}}
  }}
})";

class Atlas : public skt::Skel {
protected:
    void SetUp() override {
        dir = testsupport::freshDir("skel");
        // Any picture serves as the page: the description gives the page's size.
        fs::copy_file(fs::path(QL_RES_DIR) / "res/bg_button/white_180.png", dir / "page.png");
        ASSERT_TRUE(eng::writeFileAtomic(dir / "rig.atlas", kAtlas));
    }
    fs::path dir;
};

::testing::AssertionResult nearUV(eng::Point got, double u, double v) {
    if (std::abs(got.x - u) < 1e-9 && std::abs(got.y - v) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") is not (" << u << ", " << v << ")";
}

TEST_F(Atlas, PagesBecomeSheetsAndRegionsBecomePicturesAndMeshes) {
    auto atlas = ql::skelview::TextureAtlas::read("rig.atlas", dir);
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->sheets.size(), 1u);
    const int texture = atlas->sheets[0]->texture();
    EXPECT_FALSE(eng::Textures::instance().info(texture).smooth) << "the page's Nearest filter";

    auto data = skt::readSkeleton(kRig);
    ASSERT_TRUE(data);
    auto sk = ql::skelview::newSkeleton(data);
    // A picture packed without its empty border keeps the original size and its place in it.
    const auto& headAtt = *static_cast<const RegionAttachment*>(sk->getAttachment("head", "head"));
    auto head = std::dynamic_pointer_cast<eng::Image>(atlas->newImage(headAtt));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->texture, texture);
    EXPECT_DOUBLE_EQ(head->width(), 50);
    EXPECT_DOUBLE_EQ(head->height(), 40);
    EXPECT_DOUBLE_EQ(head->u1, 40.0 / 128);
    EXPECT_DOUBLE_EQ(head->v1, 30.0 / 64);
    EXPECT_DOUBLE_EQ(head->trimX0, 4.0 / 50);
    EXPECT_DOUBLE_EQ(head->trimY0, (40.0 - 30 - 6) / 40) << "the offset counts from the bottom";

    // A picture packed turned is a quad whose corners find the turned picture on the page.
    const auto& armAtt = *static_cast<const RegionAttachment*>(sk->getAttachment("arm", "arm"));
    auto arm = std::dynamic_pointer_cast<eng::Mesh>(atlas->newImage(armAtt));
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->texture, texture);
    ASSERT_EQ(arm->vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(arm->vertices[0].x, -15);
    EXPECT_DOUBLE_EQ(arm->vertices[2].y, 5);
    EXPECT_TRUE(nearUV(arm->uvs[0], 64.0 / 128, 30.0 / 64));  // its top-left, at the bottom-left
    EXPECT_TRUE(nearUV(arm->uvs[1], 64.0 / 128, 0));
    EXPECT_TRUE(nearUV(arm->uvs[2], 74.0 / 128, 0));
    EXPECT_TRUE(nearUV(arm->uvs[3], 74.0 / 128, 30.0 / 64));

    // Drawn by the binding: the pictures and the mesh come from the page; a part the atlas lacks
    // is logged and left out.
    atlas->applyTo(*sk);
    eng::ScopedLogCapture log;
    sk->updateWorldTransform();
    EXPECT_TRUE(log.contains("Error creating image: lost"));
    int onPage = 0;
    for (const auto& c : sk->group->children()) {
        if (auto img = std::dynamic_pointer_cast<eng::Image>(c)) onPage += img->texture == texture;
        if (auto m = std::dynamic_pointer_cast<eng::Mesh>(c)) {
            onPage += m->texture == texture;
            if (m->uvs.size() == 3) {
                EXPECT_TRUE(nearUV(m->uvs[0], 0, 0.5)) << "mesh UVs lie in the region";
                EXPECT_TRUE(nearUV(m->uvs[1], 0.25, 0.5));
                EXPECT_TRUE(nearUV(m->uvs[2], 0, 1));
            }
        }
    }
    EXPECT_EQ(onPage, 3);
    EXPECT_DOUBLE_EQ(sk->images[1].list[0].object->x, 20) << "the turned picture on its bone";
}

TEST_F(Atlas, ADescriptionThatCannotBeReadYieldsNothing) {
    eng::ScopedLogCapture log;
    EXPECT_FALSE(ql::skelview::TextureAtlas::read("none.atlas", dir));
    EXPECT_TRUE(log.contains("atlas none.atlas: cannot read the file"));
    EXPECT_FALSE(ql::skelview::TextureAtlas::read("../outside.atlas", dir));
    EXPECT_FALSE(ql::skelview::TextureAtlas::fromText("page.png\nsize: 8,x\n", dir, "bad"));
    EXPECT_TRUE(log.contains("atlas bad: cannot read: line 2"));
    EXPECT_FALSE(ql::skelview::TextureAtlas::fromText("missing.png\nsize: 8,8\n", dir, "lost"));
    EXPECT_TRUE(log.contains("the page picture \"missing.png\" is missing"));
}

// ---------------------------------------------------------------- rigs through the binding

const char* kReach = R"({
  "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
            {"name": "lower", "parent": "upper", "length": 10, "x": 10},
            {"name": "target", "parent": "root", "x": 10, "y": -10}],
  "slots": [{"name": "hand", "bone": "lower", "attachment": "hand"},
            {"name": "hit", "bone": "root", "attachment": "hit"},
            {"name": "flag", "bone": "root", "attachment": "flag"}],
  "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target",
          "bendPositive": false}],
  "skins": {"default": {
    "hand": {"hand": {"x": 10, "width": 4, "height": 4}},
    "hit": {"hit": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}},
    "flag": {"flag": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                      "vertices": [0, 0, 4, 0, 0, 4]}}
  }},
  "animations": {"wave": {"deform": {"default": {"flag": {"flag": [
    {"time": 0, "offset": 2, "vertices": [6, 0]}]}}}}}
})";

TEST_F(Atlas, IkDeformAndHitAreasReachTheDisplay) {
    auto data = skt::readSkeleton(kReach);
    ASSERT_TRUE(data);
    auto sk = ql::skelview::newSkeleton(data);
    std::map<std::string, int> made;
    sk->createImage = [&](const RegionAttachment& att, const Slot&) -> eng::ObjectPtr {
        ++made[att.name()];
        return std::make_shared<eng::Rect>(4, 4);
    };
    std::shared_ptr<eng::Mesh> mesh;
    sk->createMesh = [&](const MeshAttachment& att, const ql::MeshParams& p) {
        ++made[att.name()];
        mesh = std::make_shared<eng::Mesh>();
        mesh->vertices = *p.vertices;
        return mesh;
    };
    data->findAnimation("wave")->apply(*sk, 0, false);
    sk->updateWorldTransform();
    // The hand's picture sits on the lower bone's tip, which IK put on the target: (10, -10) in
    // the skeleton is (10, 10) on the display, whose y points down.
    const auto& hand = sk->images[0].list.at(0).object;
    EXPECT_NEAR(hand->x, 10, 1e-3);
    EXPECT_NEAR(hand->y, 10, 1e-3);
    // The hit area is never drawn.
    EXPECT_EQ(made.count("hit"), 0u);
    EXPECT_FALSE(sk->images[1].mesh);
    // The deformed flag: its second vertex keyed 6 further right.
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(mesh->vertices[1].x, 10, 1e-4);
    // And the hit area answers for taps.
    SkeletonBounds bounds;
    bounds.update(*sk, true);
    EXPECT_TRUE(bounds.containsPoint(2, 2));
    EXPECT_FALSE(bounds.containsPoint(8, 8));
}

}  // namespace
