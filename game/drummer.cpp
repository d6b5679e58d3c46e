/*
 * Runs the drum the player taps: touches become presses that squash the picture, fire a particle
 * burst and feed a streak which drives the notes, the sound loop and the buddies' dancing. Each
 * press passes through `onRelease`, which counts it and restarts a one-second timer; when that
 * timer runs out, `quiet` fades the loop and resets the streak. With `booster` set, a held finger
 * repeats presses through `autoPress` until `stopAutoPress`. The loop's state in `drm_audio` is
 * shared by the drums, while counters, timers and bursts belong to each `Drum`.
 */
#include "game/drummer.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"

namespace ql {

namespace {

constexpr int kDrumChannel = 10;
constexpr const char* kBurstFile = "res/particle/drum.json";

const eng::Json* settingsRecord() {
    if (!hasRegistry() || !R().GD) return nullptr;
    return &R().GD->settings;
}

// Sound counts as on when there is no settings record or no `soundOn` value.
bool soundOn() {
    const eng::Json* s = settingsRecord();
    return !s || eng::getBool(*s, "soundOn").value_or(true);
}

std::optional<double> tutorialStep() {
    const eng::Json* s = settingsRecord();
    const eng::Json* t = s ? eng::getObject(*s, "training") : nullptr;
    return t ? eng::getNumber(*t, "numberTrain") : std::nullopt;
}

// The big blocker's record, when one stands.
const eng::Json* blockerRecord() {
    const eng::Json* s = settingsRecord();
    return s ? eng::getObject(*s, "blocker") : nullptr;
}

bool blockerInPhase2() {
    const eng::Json* b = blockerRecord();
    return b && eng::getNumber(*b, "current_phase").value_or(0) == 2;
}

eng::Audio* audio() {
    if (hasRegistry() && R().sfx) return &R().sfx->audio();
    return hasRegistry() ? R().audio : nullptr;
}

}  // namespace

// ---- Drum

void Drum::showNote(int n) {
    for (int i = 0; i < 3; ++i)
        if (notes[i]) notes[i]->isVisible = i + 1 == n;
}

int Drum::visibleNote() const {
    for (int i = 0; i < 3; ++i)
        if (notes[i] && notes[i]->isVisible) return i + 1;
    return 0;
}

// ---- drummer

std::string drummer::pictureName() {
    int style = 1;
    if (const eng::Json* s = settingsRecord()) {
        const eng::Json* a = eng::getObject(*s, "achievement");
        const eng::Json* touch = a ? eng::getObject(*a, "touch_drum") : nullptr;
        if (touch) {
            const double v = eng::getNumber(*touch, "style").value_or(1);
            // Checked as a double before the cast; a style outside 1..1000 keeps `bong_1`.
            if (v >= 1 && v <= 1000) style = static_cast<int>(v);
        }
    }
    return "bong_" + std::to_string(style);
}

void drummer::init() {
    booster = false;
    objects.clear();
    drm_audio = DrumAudio{};
    haptics_.clear();
}

DrumPtr drummer::createDrummer(const CreateParams& params) {
    auto drum = eng::make<Drum>(params.group);
    drum->name = "drummer";
    if (params.sheets) setPicture(*drum, *params.sheets);
    // The drum group's own coordinates have the picture's top-left at (0, 0); the origin is its
    // bottom centre.
    const double left = -kWidth / 2, top = -kHeight;
    if (params.sheets && hasRegistry() && R().ih) {
        for (int i = 0; i < 3; ++i) {
            auto note = R().ih->findInSheets("note_" + std::to_string(i + 1), *params.sheets, 0, 0,
                                             drum.get());
            if (!note) continue;
            note->x = left + (kWidth - note->width()) / 2;
            note->y = top + 20;
            drum->notes[i] = note;
        }
    }
    drum->showNote(1);
    makeBursts(*drum);

    // The listener belongs to the drum, so a strong reference in it would keep the drum alive for
    // good. `alive` is tested before `onTouch` because the lambda also holds `this`.
    std::weak_ptr<Drum> weak = drum;
    drum->addTouchListener([this, weak, alive = std::weak_ptr<bool>(alive_)](eng::TouchEvent& e) {
        auto d = weak.lock();
        return d && !d->removed() && !alive.expired() && onTouch(*d, e);
    });
    objects.push_back(drum);
    return drum;
}

void drummer::setPicture(Drum& drum, const sheetList& sheets) {
    if (drum.img) drum.img->removeSelf();
    drum.img.reset();
    if (!hasRegistry() || !R().ih) return;
    drum.img = R().ih->findInSheets(pictureName(), sheets, 0, 0, &drum);
    if (!drum.img) return;
    drum.img->x = -drum.img->width() / 2;
    drum.img->y = -drum.img->height();
    // The notes may already be in the group when the picture is replaced, and a picture added
    // later would cover them.
    drum.img->toBack();
}

void drummer::makeBursts(Drum& drum) {
    const double left = -kWidth / 2, top = -kHeight;
    for (int i = 0; i < kBursts; ++i) {
        auto emitter = eng::newEmitterFromJson(&drum, kBurstFile);
        if (!emitter) {
            // The drum still works, only without bursts.
            eng::log("drummer: no bursts (" + std::string(kBurstFile) + " cannot be read)");
            return;
        }
        emitter->xScale = 0.5;
        emitter->rotation = 90;
        emitter->x = left + kWidth / 2;
        emitter->y = top + 38;
        emitter->stop();
        emitter->system().clear();
        drum.emitDrumTrue.push_back({emitter});
    }
}

bool drummer::onTouch(Drum& drum, eng::TouchEvent& e) {
    auto* engine = eng::Engine::exists() ? &eng::Engine::current() : nullptr;
    switch (e.phase) {
        case eng::TouchPhase::Began: {
            const FieldLinks& l = owner_.links;
            if (auto* m = reach(R().missions)) m->checkActive({{"id", "touch_drum"}, {"count", 1}});
            if (auto* a = reach(R().achievement))
                a->checkActiveAchievement({{"id", "touch_drum"}, {"value", 1}});
            taptic();
            // At tutorial step 6 no hint is given. Otherwise hint step 3 is requested when the
            // blocker's check holds or the owner reports no growing tree.
            if (tutorialStep().value_or(0) != 6) {
                auto blocker = l.blocker.lock();
                const bool stuck = blockerRecord() && blocker && blocker->checkBuddyToBlocker();
                if (stuck || !owner_.treeGrowing()) {
                    if (auto hints = l.smart_finger.lock()) hints->controller({{"step", 3}});
                }
            }
            // Focus keeps the finger's later events coming to this drum even outside its picture,
            // which the Moved case needs to see it leave.
            if (engine) engine->setFocus(&drum, e.id);
            if (booster)
                autoPress(drum);
            else
                press(drum);
            break;
        }
        case eng::TouchPhase::Moved: {
            const eng::Bounds b = drum.img ? drum.img->contentBounds() : drum.contentBounds();
            const bool inside = e.x > b.xMin && e.x < b.xMax && e.y > b.yMin && e.y < b.yMax;
            if (!inside) {
                if (booster)
                    stopAutoPress(drum);
                else
                    release(drum);
                if (engine) engine->setFocus(nullptr, e.id);
            }
            break;
        }
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            if (hasRegistry()) ++R().tupsToDrum;
            if (booster)
                stopAutoPress(drum);
            else
                release(drum);
            if (engine) engine->setFocus(nullptr, e.id);
            break;
    }
    return true;
}

void drummer::press(Drum& drum) {
    // Bursts rotate between two queues: a started one waits in `emitDrumFalse` for 300 ms, then
    // returns to `emitDrumTrue`. When all are in use, the press still counts, only without
    // particles.
    if (!drum.emitDrumTrue.empty()) {
        Drum::Burst burst = drum.emitDrumTrue.front();
        drum.emitDrumTrue.pop_front();
        burst.start();
        drum.emitDrumFalse.push_back(burst);
        std::weak_ptr<Drum> weak = drum.as<Drum>();
        timer_add(300, [weak, burst] {
            auto d = weak.lock();
            if (!d) return;
            if (burst.emitter) burst.emitter->stop();
            if (d->emitDrumFalse.empty()) return;
            // All waits are equally long, so the front of the queue is the burst that started
            // first.
            d->emitDrumTrue.push_back(d->emitDrumFalse.front());
            d->emitDrumFalse.pop_front();
        });
    }
    // Scales multiply, so two presses without a release give 1.21 in width; `release` sets 1
    // outright and clears whatever has built up.
    drum.xScale *= 1.1;
    drum.yScale *= 0.9;
    onRelease(drum);
    drum.taps.emplace_back();
}

void drummer::release(Drum& drum) {
    drum.xScale = 1;
    drum.yScale = 1;
}

void drummer::onRelease(Drum& drum) {
    const int n = ++drum.clickcount;
    // Odd and even presses alternate the notes: 21 shows 2, 22 shows 1, and 29 leaves 2 standing
    // until 61 brings 3. From 69 on, 3 stays until `quiet` shows 1 again.
    if (n >= 21 && n <= 29) drum.showNote(n % 2 == 1 ? 2 : 1);
    if (n >= 61 && n <= 69) drum.showNote(n % 2 == 1 ? 3 : 2);

    // The streak's first press decides whether it may sound: switching sounds on later in the
    // streak leaves it silent.
    if (n == 1) drm_audio.flagPlay = soundOn();
    // `startSound` is tried once per streak, and needs `flagPlay` settled by the line above. While
    // sound is off `playDrumSound` stays false, so each press asks again.
    if (!drum.playDrumSound && soundOn()) {
        drum.playDrumSound = true;
        startSound();
    }
    // Each press cancels the pending silence timer, so `quiet` runs only after 1000 ms without a
    // press.
    timer_remove(drum.timer_click_out);
    drum.timer_click_out.reset();

    const FieldLinks& l = owner_.links;
    if (blockerInPhase2()) {
        if (auto b = l.buddies.lock()) b->cheerAll();
        if (auto blocker = l.blocker.lock()) blocker->createWorker();
    } else if (auto b = l.buddies.lock()) {
        b->danceAll();
    }
    owner_.play = true;

    // Tracked, so that it cannot fire after the scene has gone; the clean-up stops the loop that
    // it would have faded.
    std::weak_ptr<Drum> weak = drum.as<Drum>();
    drum.timer_click_out = timer_add(std::weak_ptr<bool>(alive_), 1000, [this, weak] {
        if (auto d = weak.lock()) quiet(*d);
    });
}

void drummer::quiet(Drum& drum) {
    drum.timer_click_out.reset();
    if (drm_audio.curAudio && !drm_audio.endPlayF) fadeSound();
    drum.showNote(1);
    // Back at 0, the next press is number 1 and reads the sound setting afresh.
    drum.clickcount = 0;
    drum.playDrumSound = false;
    drm_audio.flagPlay = false;
    if (auto b = owner_.links.buddies.lock()) b->stopDanceAll();
    owner_.play = false;
}

void drummer::startSound() {
    // `curAudio` is true only while the loop plays unfaded, so a second start is refused but one
    // during a fade is let through.
    if (!drm_audio.flagPlay || drm_audio.curAudio) return;
    eng::Audio* a = audio();
    if (!a || !hasRegistry() || !R().sfx || !R().sfx->drummer) return;
    // A streak that begins during a fade takes the channel back at full volume.
    drm_audio.endPlayF = false;
    a->cancelFade(kDrumChannel);
    a->play(R().sfx->drummer, {.channel = kDrumChannel, .loops = -1});
    a->setVolume(1, kDrumChannel);
    drm_audio.curAudio = true;
}

void drummer::fadeSound() {
    drm_audio.endPlayF = true;
    drm_audio.curAudio = false;
    eng::Audio* a = audio();
    if (!a) return;
    // Ten steps lead from 1 to 0, the last about 450 ms after the first.
    a->setVolume(1, kDrumChannel);
    // From 1, 0.1 lower at once and every 50 ms; the channel stops at 0.
    a->fade(kDrumChannel, {.to = 0, .step = 0.1, .everyMs = 50, .stopAtEnd = true});
}

void drummer::stopSound() {
    // `drm_audio` is cleared only after this block, which needs `curAudio` to tell whether the
    // channel holds the drum's loop.
    if (eng::Audio* a = audio()) {
        // Only the drum's own loop, playing or fading.
        if (drm_audio.curAudio || a->isFading(kDrumChannel)) a->stop(kDrumChannel);
        a->cancelFade(kDrumChannel);
    }
    drm_audio = DrumAudio{};
    for (auto& weak : objects) {
        if (auto d = weak.lock()) {
            d->timer_click_out.reset();
            d->playDrumSound = false;
        }
    }
}

void drummer::taptic() {
    // Pulses left from the previous tap are cancelled first, so quick taps do not pile up; each
    // tap gives three, at 0, 120 and 240 ms.
    for (auto& t : haptics_) timer_remove(t);
    haptics_.clear();
    if (hasRegistry()) R().haptics.vibrate("heavy");
    for (double ms : {120.0, 240.0})
        haptics_.push_back(timer_add(ms, [] {
            if (hasRegistry()) R().haptics.vibrate("heavy");
        }));
}

void drummer::autoPress(Drum& drum) {
    press(drum);
    std::weak_ptr<Drum> weak = drum.as<Drum>();
    std::weak_ptr<bool> alive = alive_;
    // Half a cycle pressed, half released: one press every 100 ms. `timerAP` holds whichever half
    // is pending, so cancelling it breaks the whole chain.
    drum.timerAP = timer_add(alive, 50, [this, weak, alive] {
        auto d = weak.lock();
        if (!d) return;
        release(*d);
        d->timerAP = timer_add(alive, 50, [this, weak] {
            if (auto again = weak.lock()) autoPress(*again);
        });
    });
}

void drummer::stopAutoPress(Drum& drum) {
    // Released here because the cancelled timer may have been the one due to undo the squash.
    release(drum);
    timer_remove(drum.timerAP);
    drum.timerAP.reset();
}

void drummer::endBooster() {
    booster = false;
    // The chains must be stopped here: with `booster` already false, lifting the finger calls only
    // `release` and a running chain would go on.
    for (auto& weak : objects)
        if (auto d = weak.lock()) stopAutoPress(*d);
}

}  // namespace ql
