// What a player sees of the forest: the background strips, the forest trees with their faces,
// the buddies beside them and their income bubbles, and a forest house, rendered off screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>

#include "engine/backend/sdl/offscreen.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/src/bubble.h"
#include "game/src/fruits_trees.h"
#include "game/statepanel.h"
#include "support/drawn_frame.h"
#include "support/forest_fixture.h"
#include "support/forest_standins.h"

using namespace ql;
using foresttest::json;

namespace {

using Rgb = std::array<int, 3>;

class Shot {
public:
    explicit Shot(const std::string& path) {
        if (SDL_Surface* s = IMG_Load(path.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Shot() {
        if (s_) SDL_FreeSurface(s_);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    bool ok() const { return s_; }
    Rgb at(double x, double y) const {
        const int px = int(x), py = int(y);
        if (!s_ || px < 0 || py < 0 || px >= s_->w || py >= s_->h) return {-1, -1, -1};
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + py * s_->pitch + px * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

bool near(const Rgb& a, const Rgb& b, int tol = 8) {
    return std::abs(a[0] - b[0]) <= tol && std::abs(a[1] - b[1]) <= tol &&
           std::abs(a[2] - b[2]) <= tol;
}

// What the generated frame shows at (u, v), shares of its size.
Rgb drawn(const char* name, double u, double v) {
    static drawntest::DrawnFrames frames;
    const auto c = frames.at(name, u, v);
    return c ? Rgb{(*c)[0], (*c)[1], (*c)[2]} : Rgb{-1, -1, -1};
}

class ForestShot : public foresttest::Forest {};

}  // namespace

TEST_F(ForestShot, TreesWithFacesBuddiesAndBubblesAndAHouse) {
    reg.registry().constdata = std::make_shared<constdata>(ScreenMetrics{});
    // Twelve grown trees: the nine latest on slots 3 to 11, the first house in the old forest.
    json list = json::array();
    const char* types[] = {"pok1", "pok2", "pok3", "pok1", "pok2", "pok1", "pok3", "pok2", "pok1"};
    for (int i = 0; i < 9; ++i)
        list.push_back({{"tree", {{"type", "s1"}, {"xp", 3}}},
                        {"second", 30 + 10 * i},
                        {"buddy", {{"type", types[i]}, {"level", 10}, {"dress", json::object()}}}});
    settings["layer"] = {{"tree_count", 12}, {"lasttree", list}};
    settings["list_tpfones"] = {1, 8};
    settings["next_fones"] = {13, 17, 14, 23, 6};
    settings["buddy_to_tree"]["orange"] = {{"used", 0}, {"noused", 42}, {"second", 60}};
    settings["buddy_house"] = {{{"color", "orange"}, {"type", 1}}};

    auto sky = eng::newRect(&e.stage(), 0, 0, 768, 1136);
    sky->setFillColor(0.55f, 0.8f, 0.95f);
    auto field = eng::newGroup(&e.stage());
    field->x = -661;  // the tree of slot 3 at 250 on screen
    FoneParams p;
    p.group = eng::newGroup(field.get());
    auto forestLayer = eng::newGroup(field.get());
    p.pok_group = eng::newGroup(field.get());
    p.ukaz_gp = eng::newGroup(field.get());
    p.groupFP = eng::newGroup(&e.stage());
    p.scrollGroup = field;
    std::vector<eng::ObjectPtr> sortList;
    p.data_to_sort = &sortList;

    fonecontrol strips;
    auto forest = fonecontrol_forest::attach(strips, services(),
                                             testsupport::drawnTreeLooks(*ih, sceneSheets),
                                             testsupport::drawnBuddies(*ih, cd));
    strips.init(p);
    auto houses = std::make_shared<statepanel>(services());
    houses->init({.sheets = sceneSheets, .group = forestLayer.get(), .scrollGroup = field.get()});
    auto accrual = std::make_shared<fruits_trees>();
    accrual->init();
    for (int i = 0; i < 90; ++i) e.step(1000.0 / 60);  // faces, buddies and bubbles settle

    const auto dir = testsupport::freshDir("forest");
    const auto path = (dir / "forest_trees.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
    Shot shot(path);
    ASSERT_TRUE(shot.ok());

    // The tree of slot 3 (the oldest of the nine), on screen at 611.
    ForestTreePtr tree;
    for (const auto& t : forest->visibleTree)
        if (t->isVisible && t->number == 3) tree = t;
    ASSERT_TRUE(tree);
    EXPECT_DOUBLE_EQ(tree->localToContent(0, 0).x, 250);
    ASSERT_TRUE(tree->face && tree->buddy && tree->bubble);
    EXPECT_TRUE(tree->face->onStage());

    // Its face: the face picture's own colour near its top, inside the picture.
    eng::ObjectPtr facePic;
    std::function<void(const eng::ObjectPtr&)> find = [&](const eng::ObjectPtr& o) {
        if (const auto* a = o->field<std::string>("attachment"); a && *a == "tr_face") facePic = o;
        if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
            for (const auto& c : g->children()) find(c);
    };
    find(tree->face);
    ASSERT_TRUE(facePic);
    const auto fb = facePic->contentBounds();
    EXPECT_TRUE(near(shot.at((fb.xMin + fb.xMax) / 2, fb.yMin + 4),
                     drawn("tr_face", 0.5, 4 / fb.height())));

    // The buddy beside it, at (x + 120, y + 20): its body panel stands there.
    const auto bb = tree->buddy->group()->contentBounds();
    EXPECT_NEAR((bb.xMin + bb.xMax) / 2, 250 + 120, 40);
    EXPECT_GT(bb.height(), 60);
    int buddyPixels = 0;
    for (double x = bb.xMin; x < bb.xMax; x += 2)
        for (double y = bb.yMin; y < bb.yMax; y += 2)
            if (!near(shot.at(x, y), shot.at(bb.xMax + 30, y), 12)) ++buddyPixels;
    EXPECT_GT(buddyPixels, 200);

    // Its income bubble above the crown: pok1, 31 s of a 120 s cycle at 500 a minute.
    EXPECT_TRUE(tree->bubble->group->onStage());
    EXPECT_EQ(tree->bubble->content->text(), "258");
    const auto bar = tree->bubble->progressBottom->contentBounds();
    EXPECT_LT(bar.yMax, tree->localToContent(0, 0).y - 200);
    const Rgb filled = shot.at(bar.xMin + 12, (bar.yMin + bar.yMax) / 2);
    EXPECT_GT(filled[0], filled[2] + 80) << "the orange top layer of the candy style";

    // The old forest further left: the house with its plate, 42 pips, two floors.
    field->x = -300;
    e.step(1000.0 / 60);
    const auto housePath = (dir / "forest_house.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), housePath));
    Shot houseShot(housePath);
    ASSERT_TRUE(houseShot.ok());
    ForestHouse& house = *houses->homes.at("orange");
    EXPECT_TRUE(house.isVisible);
    EXPECT_EQ(house.floors, 2);
    EXPECT_EQ(house.countText->text(), "42");
    const auto pb = house.plate->contentBounds();
    // The plate beside its count.
    EXPECT_TRUE(near(houseShot.at(pb.xMin + pb.width() * 0.15, pb.yMin + pb.height() * 0.35),
                     drawn("forest_bubble", 0.15, 0.35)));
    const auto tb = house.tree->contentBounds();
    EXPECT_NEAR((tb.xMin + tb.xMax) / 2, 114, 1);
}
