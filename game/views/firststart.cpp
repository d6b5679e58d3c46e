/*
 * Plays the first-start intro as a chain of skeleton pictures and hands over to the main scene on
 * a tap. In `firststart` each finished picture starts the next through a zero-delay timer, and the
 * first tap stops the chain, shows a spinner and starts the timer that changes the scene. `city`
 * plays a single clip, where a tap skips to the next picture and the last one leads out through
 * the transition scene. Both scenes draw from the same art sheets and guard their delayed
 * callbacks with a weak copy of `alive_`.
 */
#include "game/views/firststart.h"

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/loaderscreen.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/transitionscreen.h"

namespace ql {

namespace {

// Indexed from 0 while clips are numbered from 1, so clip 3 is entry 2.
const char* const kClips[3] = {"res/animations/multic/intro1.json",
                               "res/animations/multic/intro2.json",
                               "res/animations/multic/intro3.json"};

// Without the image helper the list is empty, not null, so callers can dereference it in either
// case.
std::shared_ptr<sheetList> introArt() {
    auto* ih = reach(R().ih);
    if (!ih) return std::make_shared<sheetList>();
    std::vector<SheetSource> list{"into"};
    return std::make_shared<sheetList>(ih->collectSheets("res.into", list));
}

void startMusic() {
    if (!R().sfx || !R().GD) return;
    // A missing setting counts as music on; only a stored false keeps it silent.
    if (!eng::getBool(R().GD->settings, "musicOn").value_or(true)) return;
    auto& sfx = *R().sfx;
    // A theme that already has a state is left alone, so entering the intro does not start it a
    // second time.
    if (sfx.state(sfx.main_theme)) return;
    sfx.play(sfx.main_theme, {.channel = 20, .loops = -1});
    eng::Engine::current().audio().setVolume(0.5, 20);
}

// The play button of a clip: the frame centred on the attachment's anchor.
eng::ObjectPtr playButton(const sheetList& sheets, const std::function<void()>& onRelease) {
    auto g = eng::newGroup();
    auto* ih = reach(R().ih);
    if (auto pic = ih ? ih->findInSheets("btn_play", sheets, 0, 0, g.get()) : nullptr) {
        // Moves the picture back by half its size from the group's origin: one of 120 by 80 goes
        // to (-60, -40).
        pic->x = -pic->width() / 2;
        pic->y = -pic->height() / 2;
    }
    newButtonFromElement({.btn = g, .onRelease = [onRelease](const eng::TouchEvent&) {
                              if (onRelease) onRelease();
                          }});
    return g;
}

// Takes the owner's pointer by reference and clears it, so a second call does nothing. The frame
// listener goes before the skeleton's group, so no update runs on a group already taken off the
// display.
void stopAnim(std::shared_ptr<animInstance>& a) {
    if (!a) return;
    if (auto f = a->update_animations.lock()) enterframe_remove(f);
    if (a->skeleton && a->skeleton->group) a->skeleton->group->removeSelf();
    a.reset();
}

}  // namespace

// ---------------------------------------------------------------- views.firststart

void firststart::create(eng::SceneEvent&) {
    startMusic();
    sheets_ = introArt();
    const eng::Bounds s = visibleScreenRect();
    bg_ = eng::newRect(&view(), s.xMin, s.yMin, s.width(), s.height());
    bg_->setFillColor(0, 0, 0);
    clipGroup_ = eng::newGroup(&view());
    clipGroup_->x = (s.xMin + s.xMax) / 2;
    clipGroup_->y = (s.yMin + s.yMax) / 2;
    auto* ih = reach(R().ih);
    // All three clips are fetched up front; one that can't be had stays null, and `startClip` logs
    // it when its turn comes.
    for (int i = 0; i < 3; ++i) clips_[i] = ih ? ih->getAnimationData(kClips[i]) : nullptr;
    startClip(1, "pic_1");
    // Over everything and invisible, so the first tap reaches it before the clip's button.
    touch_ = eng::newRect(&view(), s.xMin, s.yMin, s.width(), s.height());
    touch_->isVisible = false;
    touch_->isHitTestable = true;
    std::weak_ptr<bool> alive = alive_;
    touch_->addTouchListener([this, alive](eng::TouchEvent& e) {
        if (alive.expired()) return false;
        if (e.phase == eng::TouchPhase::Began) tap();
        return true;
    });
}

// Replaces whatever is playing. `n` must be 1 to 3, as it indexes `clips_` without a check. When
// the data is missing the sequence halts here with `anim_` null, but a tap still leaves the intro,
// since the touch area doesn't depend on the clip.
void firststart::startClip(int n, const std::string& picture) {
    stopAnim(anim_);
    clip_ = n;
    picture_ = picture;
    const AnimationDataPtr& data = clips_[n - 1];
    if (!data || !R().ih) {
        eng::log("firststart: no clip " + std::to_string(n));
        return;
    }
    AnimParams p;
    p.group = clipGroup_.get();
    p.sheet_list = sheets_;
    p.animation = picture;
    p.loop = false;
    p.speed = 1;
    p.skin = "default";
    p.offscreen = true;  // full screen: no reach test on a skeleton not drawn yet
    // The callback holds its own reference to the art, so the list outlives the reset of `sheets_`
    // in `hide`.
    auto sheets = sheets_;
    p.create_image_callback = [sheets](const eng::skel::RegionAttachment& att,
                                       const eng::skel::Slot&) -> eng::ObjectPtr {
        // This button gets no action of its own, because the touch area above it takes the tap.
        if (att.name() == "btn_play") return playButton(*sheets, nullptr);
        return nullptr;  // drawn from the intro art
    };
    std::weak_ptr<bool> alive = alive_;
    p.onComplete = [this, alive](int, int) {
        if (alive.expired()) return;
        // Not inside the state's own callback: the next picture may replace the skeleton.
        timer_add(alive, 0, [this] { onComplete(); });
    };
    try {
        anim_ = R().ih->setAnimationFromData(data, p);
    } catch (const std::exception& ex) {
        eng::log(std::string("firststart: clip ") + std::to_string(n) + ": " + ex.what());
    }
    // Sent once per clip, not for each of its pictures.
    if (picture == "pic_1") pushEventPlayer("intro: " + std::to_string(n));
}

// Steps through pic_1, pic_2 and pic_3 of a clip, then to pic_1 of the next: clip 1 pic_3 is
// followed by clip 2 pic_1. The check of `tapped_` matters because this call is deferred, and a
// tap may come between the picture's end and the timer.
void firststart::onComplete() {
    if (tapped_ || !anim_) return;
    // Each picture on a fresh skeleton: the state reports the end of its first track only.
    if (picture_ == "pic_1" || picture_ == "pic_2") {
        startClip(clip_, picture_ == "pic_1" ? "pic_2" : "pic_3");
        return;
    }
    if (clip_ < 3) startClip(clip_ + 1, "pic_1");
    // After the last picture of the last clip it stays on screen.
}

bool firststart::tap() {
    if (tapped_) return false;
    // Set before anything else, so further taps are refused and a pending `onComplete` can't
    // replace the frozen picture.
    tapped_ = true;
    pushEventPlayer("intro: tap play");
    R().analyticsLog.logEvent("press_btn_play_mult");
    if (anim_)
        if (auto f = anim_->update_animations.lock()) enterframe_remove(f);  // the picture freezes
    const eng::Bounds s = visibleScreenRect();
    if (R().loadsheets && R().ih)
        ring_ = R().ih->findInSheets("krug", *R().loadsheets, 0, 0, &view());
    if (ring_) {
        ring_->anchorX = ring_->anchorY = 0.5;
        ring_->x = (s.xMin + s.xMax) / 2;
        ring_->y = (s.yMin + s.yMax) / 2;
        std::weak_ptr<eng::DisplayObject> ring = ring_;
        // An eighth of a turn every 75 ms, a full turn in 600 ms. It runs on until `hide` removes
        // it, and the weak pointer covers a ring that has already gone.
        spin_ = timer_add(
            std::weak_ptr<bool>(alive_), 75,
            [ring] {
                if (auto r = ring.lock()) r->rotation += 45;
            },
            0);
    }
    if (bg_) bg_->removeSelf();
    leave_ = timer_add(std::weak_ptr<bool>(alive_), kLeaveMs, [] {
        auto& scenes = eng::Engine::current().scenes();
        if (scenes.has("views.yasli"))
            scenes.gotoScene("views.yasli");
        else
            eng::log("firststart: no main scene in this build");
    });
    return true;
}

void firststart::show(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Did) return;
    if (auto* loading = reach(R().loaderscreen)) loading->hide();
    screenFadeOut();
}

void firststart::hide(eng::SceneEvent& e) {
    if (e.phase == eng::ScenePhase::Will) {
        // Cancels the transitions of the whole engine, not just those of this scene.
        if (eng::Engine::exists()) eng::Engine::current().transitions().cancelAll();
        stopAnim(anim_);
        clean_scene();
        sheets_.reset();
        // Dropping the old flag expires the weak copies held by the touch listener, the animation
        // callback and the timers, so none of them acts on this scene after it is hidden.
        alive_ = std::make_shared<bool>(true);
    } else {
        if (spin_) timer_remove(spin_);
        spin_.reset();
    }
}

// ---------------------------------------------------------------- views.city

void city::create(eng::SceneEvent&) {
    sheets_ = introArt();
    const eng::Bounds s = visibleScreenRect();
    auto bg = eng::newRect(&view(), s.xMin, s.yMin, s.width(), s.height());
    bg->setFillColor(0, 0, 0);
    std::weak_ptr<bool> alive = alive_;
    // The background takes the taps here and lies below the clip, so the play button needs its own
    // action, which calls the same `tap`.
    bg->addTouchListener([this, alive](eng::TouchEvent& e) {
        if (alive.expired()) return false;
        if (e.phase == eng::TouchPhase::Began) tap();
        return true;
    });
    clipGroup_ = eng::newGroup(&view());
    clipGroup_->x = (s.xMin + s.xMax) / 2;
    clipGroup_->y = (s.yMin + s.yMax) / 2;
    play("pic_1");
}

void city::play(const std::string& name) {
    // Recorded before the helper is checked, so taps still advance from picture to picture when
    // nothing can be drawn.
    picture_ = name;
    stopAnim(anim_);
    auto* ih = reach(R().ih);
    if (!ih) return;
    auto data = ih->getAnimationData("res/animations/multic/intro.json");
    AnimParams p;
    p.group = clipGroup_.get();
    p.sheet_list = sheets_;
    p.animation = name;
    p.skin = "default";
    p.offscreen = true;  // full screen: no reach test on a skeleton not drawn yet
    auto sheets = sheets_;
    std::weak_ptr<bool> alive = alive_;
    p.create_image_callback = [this, sheets, alive](const eng::skel::RegionAttachment& att,
                                                    const eng::skel::Slot&) -> eng::ObjectPtr {
        if (att.name() != "btn_play") return nullptr;
        return playButton(*sheets, [this, alive] {
            if (!alive.expired()) tap();
        });
    };
    p.onComplete = [this, alive](int, int) {
        if (alive.expired()) return;
        timer_add(alive, 0, [this] {
            // The step is deferred, so the scene may have been left since the picture ended. After
            // pic_3 nothing follows until a tap.
            if (left_) return;
            if (picture_ == "pic_1")
                play("pic_2");
            else if (picture_ == "pic_2")
                play("pic_3");
        });
    };
    try {
        anim_ = ih->setAnimationFromData(data, p);
    } catch (const std::exception& ex) {
        eng::log(std::string("city: ") + ex.what());
    }
}

// Takes up to three taps to leave: from pic_1 the first shows pic_2, the second pic_3, and the
// third sets `left_`, after which taps are ignored.
void city::tap() {
    if (left_) return;
    if (picture_ == "pic_1") {
        play("pic_2");
        return;
    }
    if (picture_ == "pic_2") {
        play("pic_3");
        return;
    }
    left_ = true;
    R().analyticsLog.logEvent("press_btn_play_mult");
    stopAnim(anim_);
    sheets_.reset();
    auto& scenes = eng::Engine::current().scenes();
    if (scenes.has(transitionscreen::kName))
        scenes.gotoScene(transitionscreen::kName, {.params = {{"goto", "views.yasli"}}});
}

void city::show(eng::SceneEvent& e) {
    if (e.phase == eng::ScenePhase::Did) screenFadeOut();
}

void city::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    stopAnim(anim_);
    clean_scene();
}

// Only factories are stored here; each scene they build starts with its tap flags false and its
// own `alive_`.
void registerIntroScenes(eng::SceneManager& scenes) {
    scenes.registerScene(firststart::kName, [] { return std::make_unique<firststart>(); });
    scenes.registerScene(city::kName, [] { return std::make_unique<city>(); });
}

}  // namespace ql
