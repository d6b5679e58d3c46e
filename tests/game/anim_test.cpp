// The animation set-up and its per-frame update: time as a divisor, the off-screen pause, the
// one-step catch-up, resets, the one-shot effect and the drop highlight.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/log.h"
#include "game/globdata.h"
#include "game/imghelper_anim.h"
#include "game/inventory.h"
#include "support/skel_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace eng::skel;

// "animation" moves the bone 100 units right in 1 s; "fade" takes the slot's alpha to 0 in 1 s
// without moving anything; "long" moves 1000 units in 10 s.
const char* kRig = R"({
  "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
  "slots": [{"name": "s", "bone": "b", "attachment": "p"}, {"name": "t", "bone": "b", "attachment": "q"}],
  "skins": {"default": {"s": {"p": {"width": 20, "height": 20}}, "t": {"q": {"width": 20, "height": 20}}}},
  "events": {"hit": {}},
  "animations": {
    "animation": {"bones": {"b": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}},
                  "events": [{"time": 0.5, "name": "hit"}]},
    "fade": {"slots": {"s": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "ffffff00"}]}}},
    "long": {"bones": {"b": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 10, "x": 1000, "y": 0}]}}}
  }
})";

// Fixture that feeds the rig through a real file and the same loader as ordinary skeletons, so a
// fault in reading shows up in `SetUp` and not as an odd position later. Tests then set up an
// animation from `data`, advance the engine `e` by frames, and look at the resulting pictures
// through `picture`.
class Anim : public skt::Skel {
protected:
    void SetUp() override {
        // One folder per test: CTest runs the tests of this fixture in parallel processes.
        dir = fs::path(QL_TEST_TMP) / "skel" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // An ofstream does not create missing folders; without this the rig would silently not be
        // written and the load below would fail.
        fs::create_directories(dir);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(dir / "anim.json") << kRig;
        ih->baseDir = dir;
        data = ih->getAnimationData("anim.json");
        ASSERT_TRUE(data->is_loaded);
        layer = eng::newGroup(&e.stage());
    }

    // Rectangles for every attachment, and a count of how often they were asked for.
    ql::AnimParams params(const std::string& animation = "animation") {
        // The list is empty but not null: set-up throws when it gets neither a list nor a single
        // sheet. `group` is a raw pointer, so `layer` has to stay alive while the animation uses
        // it.
        ql::AnimParams p;
        p.group = layer.get();
        p.sheet_list = std::make_shared<ql::sheetList>();
        p.animation = animation;
        p.x = 300;
        p.y = 300;
        p.create_image_callback = [this](const RegionAttachment& att,
                                         const Slot&) -> eng::ObjectPtr {
            ++made;
            auto r = std::make_shared<eng::Rect>(20, 20);
            r->name = att.name();
            return r;
        };
        return p;
    }
    // Returns the object now shown for a slot, or null while no attachment has been drawn there,
    // as before the first update. `slot` must exist in the skeleton because its index is used
    // unchecked. The pointer does not own the picture; a test that outlives a reset must hold its
    // own handle.
    eng::DisplayObject* picture(const ql::animInstance& a, const char* slot = "s") {
        auto& rec = a.skeleton->images[static_cast<size_t>(a.skeleton->findSlotIndex(slot))];
        if (!rec.attachment) return nullptr;
        return rec.find(rec.attachment)->object.get();
    }

    fs::path dir;
    ql::AnimationDataPtr data;
    std::shared_ptr<eng::Group> layer;
    int made = 0;
};

TEST_F(Anim, NothingIsDrawnBeforeTheFirstUpdateWhichAddsOnlyWithTime) {
    struct Row {
        double withTime, firstX;
    };
    // The first update ignores the 16 ms frame and applies `withTime` alone: 0.25 s at 100 units a
    // second puts the bone at 25.
    for (Row r : {Row{0, 0}, Row{0.25, 25}}) {
        auto p = params();
        p.withTime = r.withTime;
        auto a = ih->setAnimationFromData(data, p);
        EXPECT_EQ(a->skeleton->group->numChildren(), 0);
        EXPECT_EQ(a->skeleton->group->parent(), layer.get());
        EXPECT_EQ(a->skeleton->group->x, 300);
        e.step(16);
        ASSERT_TRUE(picture(*a));
        EXPECT_NEAR(picture(*a)->x, r.firstX, 1e-3) << r.withTime;
        EXPECT_TRUE(a->params.isStarted);
        e.step(100);
        // `withTime` is added on later updates too, not just once. With 0.25 the second step moves
        // 0.1 + 0.25 = 0.35 s, so x goes from 25 to 60; with 0 it goes from 0 to 10.
        EXPECT_NEAR(picture(*a)->x, r.firstX + (0.1 + r.withTime) * 100, 1e-3);
    }
}

TEST_F(Anim, SpeedDividesTime) {
    struct Row {
        double speed, lengthMs;
    };
    for (Row r : {Row{1, 1000}, Row{2, 2000}, Row{0.5, 500}}) {
        SCOPED_TRACE(r.speed);
        int completes = 0;
        int hits = 0;
        auto p = params();
        p.speed = r.speed;
        p.onComplete = [&](int, int) { ++completes; };
        p.onEvent = [&](int, const Event& ev) { hits += ev.name() == "hit"; };
        auto a = ih->setAnimationFromData(data, p);
        e.step(16);  // the first run only starts the clock
        // Stops just short of the end and then steps just past it. At speed 2 the first run covers
        // 1950 ms, which is 0.975 s of animation: the event at 0.5 s has fired but the end is not
        // reached. The next 100 ms bring it to 1.025 s.
        e.runFor(r.lengthMs - 50);
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(hits, 1);
        e.runFor(100);
        EXPECT_EQ(completes, 1);
        // The callbacks hold references to this iteration's counters, so the update has to leave
        // the listeners before those go out of scope; otherwise the next row's frames would write
        // through dangling references.
        ql::enterframe_remove(a->update_animations.lock());
    }
}

TEST_F(Anim, TimeMissedWhileStoppedIsAppliedInOneStep) {
    // The ten-second animation leaves room for the jump: the catch-up lands at about 1.5 s, which
    // would already be past the end of the one-second ones.
    auto p = params("long");
    p.speed = 2;
    auto a = ih->setAnimationFromData(data, p);
    e.step(16);
    a->params.stopped = true;
    e.runFor(3000);
    EXPECT_NEAR(picture(*a)->x, 0, 1e-3);
    a->params.stopped = false;
    e.step(16);
    // 3 s and the frame that released it, halved.
    EXPECT_NEAR(picture(*a)->x, (3.0 + 0.016) / 2 * 100, 0.01);
}

// The limit lies 150 units beyond the 768 wide screen and is measured at the picture's near edge.
// At -159 the right edge is at -149 and the animation runs; at -160 it is at -150 and it pauses.
// On the other side the left edge pauses at 918 but not at 917. `offscreen` switches the check
// off, so -400 still runs.
TEST_F(Anim, FarOffScreenAnimationsPause) {
    struct Row {
        double groupX;  // the 20 units wide picture spans groupX - 10 .. groupX + 10
        bool offscreen, runs;
    };
    const Row rows[] = {{-159, false, true},
                        {-160, false, false},
                        {-400, true, true},
                        {768 + 159, false, true},
                        {768 + 160, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.groupX);
        // "fade" keeps the picture's position fixed, so the bounds depend on the group's x alone
        // while alpha shows whether time passes.
        auto p = params("fade");
        p.offscreen = r.offscreen;
        p.x = 100;
        auto a = ih->setAnimationFromData(data, p);
        e.step(16);  // drawn on screen
        a->skeleton->group->x = r.groupX;
        e.runFor(500);
        // Half a second of fading brings alpha to about 0.5, while a paused picture stays close to
        // 1; 0.9 separates the two without depending on exact frame times.
        EXPECT_EQ(picture(*a)->alpha < 0.9, r.runs) << picture(*a)->alpha;
        ql::enterframe_remove(a->update_animations.lock());
        a->skeleton->group->removeSelf();
    }
}

TEST_F(Anim, AnAnimationSetUpFarAwayDrawsNothingUntilItComesNear) {
    auto p = params("fade");
    p.x = -2000;
    auto a = ih->setAnimationFromData(data, p);
    e.runFor(500);
    EXPECT_EQ(a->skeleton->group->numChildren(), 0);
    // The image callback has not run either, so the pictures are put off altogether and not just
    // hidden.
    EXPECT_EQ(made, 0);
    a->skeleton->group->x = 100;
    e.step(16);
    ASSERT_TRUE(picture(*a));
    // Its clock starts at its first run: the fade has not begun.
    EXPECT_NEAR(picture(*a)->alpha, 1, 1e-3);
}

TEST_F(Anim, ResetMakesPicturesAgainButKeepsNoResetObjects) {
    auto a = ih->setAnimationFromData(data, params());
    e.step(16);
    eng::DisplayObject* kept = picture(*a, "s");
    eng::DisplayObject* dropped = picture(*a, "t");
    // These handles keep both objects alive after the reset, so `removed()` can be asked of them.
    // Holding the dropped one also stops its address from being reused, which would make the
    // pointer comparison below meaningless.
    auto keptHandle = kept->shared_from_this();
    auto droppedHandle = dropped->shared_from_this();
    kept->fields["no_reset"] = true;
    EXPECT_EQ(made, 2);
    ql::IhAnim::resetAnimationImages(*a);
    e.step(16);
    EXPECT_FALSE(keptHandle->removed());
    EXPECT_EQ(keptHandle->parent(), a->skeleton->group.get());
    EXPECT_TRUE(droppedHandle->removed());
    // The callback ran again for both slots, 2 + 2 = 4. `no_reset` spares the old object from
    // removal but does not stop its slot from getting a new picture.
    EXPECT_EQ(made, 4);
    EXPECT_NE(picture(*a, "t"), dropped);
    EXPECT_TRUE(picture(*a, "t")->isVisible);
}

TEST_F(Anim, AnUpdateWhoseGroupWasRemovedRemovesItself) {
    // Watches the instance without owning it. Once the inner block ends, the registered update is
    // what keeps the instance alive.
    std::weak_ptr<ql::animInstance> weak;
    {
        auto a = ih->setAnimationFromData(data, params());
        weak = a;
        e.step(16);
        a->skeleton->group->removeSelf();
    }
    // Removing the group does not touch the listener at once; the update notices on its next
    // frame, takes itself off the list and so releases the instance.
    ASSERT_EQ(reg.registry().enterframe_listeners.size(), 1u);
    e.step(16);
    EXPECT_TRUE(reg.registry().enterframe_listeners.empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(Anim, ASpeedAtOrBelowZeroStillPlays) {
    // Since time is divided by speed, zero would give an infinite step and a negative value would
    // run backwards. NaN is listed separately because it compares false with everything, so a
    // plain `speed <= 0` test would miss it.
    for (double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(speed);
        int completes = 0;
        auto p = params();
        p.speed = speed;
        p.onComplete = [&](int, int) { ++completes; };
        auto a = ih->setAnimationFromData(data, p);
        e.step(16);
        // Dividing this step by the smallest speed gives slightly more than 1 s, enough to
        // complete once.
        e.step(1000 * ql::kMinAnimSpeed + 1);  // one second of animation at the smallest speed
        EXPECT_EQ(completes, 1);
        EXPECT_TRUE(std::isfinite(picture(*a)->x));
        ql::enterframe_remove(a->update_animations.lock());
    }
}

TEST_F(Anim, TheImageMakerFallsBackFromTheCallbackToTheSheets) {
    ih->baseDir = QL_RES_DIR;
    auto sheets = std::make_shared<ql::sheetList>(ih->collectSheets("res.bird", {"bird_common"}));
    ASSERT_EQ(sheets->size(), 1u);
    const std::string rig = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "shadow", "bone": "root", "attachment": "pok_shad"},
              {"name": "blank", "bone": "root", "attachment": "leg"}],
    "skins": {"default": {"shadow": {"pok_shad": {}}, "blank": {"leg": {}}}},
    "animations": {"animation": {}}})";
    // Built by hand instead of through the loader, so no file is needed. The skeleton comes first
    // because the state data is constructed over it.
    auto d = std::make_shared<ql::animationData>();
    d->skeleton_json = skt::readSkeleton(rig);
    d->state_json = std::make_shared<AnimationStateData>(d->skeleton_json);

    // Sheets can be given as a list or as one sheet with its info; both ways must find the same
    // picture.
    for (bool viaList : {true, false}) {
        SCOPED_TRACE(viaList);
        ql::AnimParams p;
        p.group = layer.get();
        if (viaList) {
            p.sheet_list = sheets;
        } else {
            p.sheet = (*sheets)[0].sheet;
            p.sheet_info = (*sheets)[0].sheet_info;
        }
        // The callback keeps one slot blank and leaves the other to the sheets.
        p.create_image_callback = [](const RegionAttachment& att, const Slot&) -> eng::ObjectPtr {
            // An empty group counts as an answer and keeps the slot blank, whereas null means the
            // callback declines and the sheets are searched.
            return att.name() == "leg" ? eng::newGroup() : nullptr;
        };
        auto a = ih->setAnimationFromData(d, p);
        e.step(16);
        // The callback makes no `Image`, so this cast succeeding shows that the picture came from
        // a sheet. The rig states no size for it, so the width of 90 is not taken from there.
        auto* shadow = dynamic_cast<eng::Image*>(picture(*a, "shadow"));
        ASSERT_TRUE(shadow);
        EXPECT_EQ(*shadow->field<std::string>("filepath"), "pok_shad");
        EXPECT_EQ(shadow->width(), 90);
        auto* blank = picture(*a, "blank");
        ASSERT_TRUE(blank && blank->isGroup());
        EXPECT_EQ(static_cast<eng::Group*>(blank)->numChildren(), 0);
        ql::enterframe_remove(a->update_animations.lock());
    }
}

TEST_F(Anim, MissingRequiredParametersAreProgrammingFaults) {
    // Returns the exception's text, or "no error" if set-up went through. Other exception types
    // are not caught and fail the test.
    auto message = [&](const ql::AnimationDataPtr& d, const ql::AnimParams& p) -> std::string {
        try {
            ih->setAnimationFromData(d, p);
        } catch (const std::invalid_argument& ex) {
            return ex.what();
        }
        return "no error";
    };
    auto noGroup = params();
    noGroup.group = nullptr;
    auto noSheets = params();
    noSheets.sheet_list.reset();
    EXPECT_EQ(message(data, noGroup), "No param group!");
    EXPECT_EQ(message(data, noSheets), "No param sheet!");
    EXPECT_EQ(message(nullptr, params()), "No param skeleton_json!");
    // The checks come before the update is registered, so a refused set-up leaves no listener
    // behind.
    EXPECT_TRUE(reg.registry().enterframe_listeners.empty());
}

TEST_F(Anim, AMissingSkeletonFileIsLoggedAndLeavesAnEmptyAnimation) {
    eng::ScopedLogCapture log;
    // A failed load still returns an object, with `is_loaded` false. Set-up accepts that and
    // yields an instance that draws nothing, unlike a null pointer, which it rejects with an
    // exception.
    auto missing = ih->getAnimationData("no_such_file.json");
    EXPECT_FALSE(missing->is_loaded);
    EXPECT_TRUE(log.contains("no_such_file.json"));
    // Cut-off JSON: a file that exists but cannot be parsed ends in the same state as a missing
    // one.
    std::ofstream(dir / "broken.json") << "{\"bones\": [";
    EXPECT_FALSE(ih->getAnimationData("broken.json")->is_loaded);
    auto a = ih->setAnimationFromData(missing, params());
    e.runFor(100);
    EXPECT_EQ(a->skeleton->group->numChildren(), 0);
}

TEST_F(Anim, DebugOutlinesFollowTheGroupWhileTheSettingAsks) {
    auto docs = dir / "docs";
    fs::create_directories(docs);
    auto inv = std::make_shared<ql::inventory>(docs, "salt");
    reg.registry().GD = std::make_shared<ql::globdata>(docs, *inv);
    reg.registry().GD->settings["debug_boxes"] = true;
    // A horizontal scale on the parent tells local size from content size: the outline lives in
    // `layer`, so its own width must be half of the content width, while its height is unchanged.
    layer->xScale = 2;
    auto a = ih->setAnimationFromData(data, params());
    auto outlines = [&] {
        std::vector<eng::Rect*> v;
        // Looks at direct children alone. The skeleton's pictures are `Rect`s too, but they sit
        // one level deeper in its group and are not counted.
        for (auto& c : layer->children())
            if (auto* r = dynamic_cast<eng::Rect*>(c.get())) v.push_back(r);
        return v;
    };
    for (int frame = 0; frame < 3; ++frame) e.step(100);
    ASSERT_EQ(outlines().size(), 1u);  // each frame replaces the last one
    const eng::Rect& box = *outlines()[0];
    const eng::Bounds b = a->skeleton->group->contentBounds();
    EXPECT_NEAR(box.width(), b.width() / 2, 1e-6);
    EXPECT_NEAR(box.height(), b.height(), 1e-6);
    EXPECT_NEAR(box.localToContent(0, 0).x, b.xMin, 1e-6);
    EXPECT_NEAR(box.localToContent(0, 0).y, b.yMin, 1e-6);
    EXPECT_EQ(box.strokeWidth, 2);
    EXPECT_EQ(box.strokeColor, (eng::Color{1, 0, 0, 1}));
    EXPECT_EQ(box.fill.a, 0);

    reg.registry().GD->settings["debug_boxes"] = false;
    e.step(100);
    EXPECT_TRUE(outlines().empty());
    // Drops the settings from the registry while `inv`, which they were built over, is still
    // alive.
    reg.registry().GD.reset();
}

TEST_F(Anim, OneShotEffectPlaysBelowThePointAndLeavesNothing) {
    eng::ScopedLogCapture quiet;  // its attachments are in no sheet here
    ql::OneAnimationParams p;
    p.group = layer.get();
    p.x = 30;
    p.y = 40;
    p.dataanim = data;
    p.xScale = 2;
    ih->showOneAnimation(p);
    ASSERT_EQ(layer->numChildren(), 1);
    auto g = layer->child(0);
    EXPECT_EQ(g->x, 30);
    // The effect is placed 100 units below the requested y, 40 + 100 = 140; x is taken as given,
    // and `xScale` does not alter the offset.
    EXPECT_EQ(g->y, 140);
    EXPECT_EQ(g->xScale, 2);
    EXPECT_TRUE(*g->field<bool>("animation_state"));
    e.step(16);
    EXPECT_GT(static_cast<eng::Group&>(*g).numChildren(), 0);
    // Runs past the end of the one-second animation, after which the effect has taken away both
    // its group and its update.
    e.runFor(1100);
    EXPECT_EQ(layer->numChildren(), 0);
    EXPECT_TRUE(reg.registry().enterframe_listeners.empty());
}

TEST_F(Anim, DropHighlightPulsesUntilHidden) {
    ih->baseDir = QL_RES_DIR;
    eng::ScopedLogCapture quiet;  // its attachments are in no sheet here
    auto fx = ih->getFxDrag(std::make_shared<ql::sheetList>(), layer.get());
    // Hiding before the first show does nothing: the animation is created by `showDrag`, not by
    // `getFxDrag`.
    fx->hideDrag();
    EXPECT_FALSE(fx->anim);
    EXPECT_FALSE(fx->animname);

    // Reads what track 0 is really playing, to compare with `animname`, the highlight's own
    // record. It needs an animation on the track, so it is called after a show.
    auto current = [&] { return fx->anim->state->getCurrent(0)->animation()->name(); };
    fx->showDrag();
    ASSERT_TRUE(fx->anim);
    EXPECT_EQ(current(), "01_drag_in");
    // Long enough for the way in to finish and hand over to the pulsing animation without another
    // call.
    e.runFor(3000);
    EXPECT_EQ(fx->animname, "02_drag");
    EXPECT_EQ(current(), "02_drag");

    fx->hideDrag();
    EXPECT_EQ(current(), "03_drag_out");
    // The way out stays current after its time is up; it does not fall back to pulsing.
    e.runFor(1000);
    EXPECT_EQ(fx->animname, "03_drag_out");
    EXPECT_EQ(current(), "03_drag_out");

    // Shown again: the same instance starts over; hidden during the way in, it goes out at once.
    auto first = fx->anim;
    fx->showDrag();
    EXPECT_EQ(fx->anim, first);
    EXPECT_EQ(current(), "01_drag_in");
    fx->hideDrag();
    EXPECT_EQ(current(), "03_drag_out");
    // A repeated hide leaves the way out in place.
    fx->hideDrag();
    EXPECT_EQ(current(), "03_drag_out");
}

}  // namespace
