/*
 * Plays the part of an advert service with events on a timed queue. Requests post events due at a
 * time on the host clock; update takes the due ones, changes the loaded and playing state, then
 * tells the listener. What a show does is left to the derived classes: one follows plans prepared
 * in advance, the other puts an overlay with a countdown and a button on the stage. Since requests
 * only post, the listener runs from update and not inside start or show, and update has to be
 * called regularly.
 */
#include "engine/services/adverts.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/display/object.h"
#include "engine/display/screen.h"
#include "engine/services/device.h"

namespace eng {

// The words also go into the record of shows, so changing them changes what is recorded there.
const char* toString(AdKind k) {
    switch (k) {
        case AdKind::Rewarded:
            return "rewardedVideo";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Banner:
            return "banner";
    }
    return "?";
}

const char* toString(AdEvent::Type t) {
    switch (t) {
        case AdEvent::Started:
            return "started";
        case AdEvent::Loaded:
            return "loaded";
        case AdEvent::PlaybackBegan:
            return "playbackBegan";
        case AdEvent::PlaybackEnded:
            return "playbackEnded";
        case AdEvent::Closed:
            return "closed";
        // Worded without "load" because the same event also reports an advert that could not be
        // shown.
        case AdEvent::LoadFailed:
            return "failed";
    }
    return "?";
}

void TimedAdverts::start(const AdStart& options, std::function<void(const AdEvent&)> listener) {
    // Replaced even when the service already runs: a second start changes who hears the events,
    // but brings no second Started.
    options_ = options;
    listener_ = std::move(listener);
    log(std::string("adverts: starting (consent ") + (options.userConsent ? "given" : "refused") +
        ")");
    if (started_) {
        log("adverts: already started");
        return;
    }
    if (starting_) return;  // the first start is still on its way
    starting_ = true;
    post(startDelayMs, {AdEvent::Started, AdKind::Rewarded, {}});
}

// A kind that has had no entry yet counts as not loaded.
bool TimedAdverts::loaded(AdKind k) const {
    auto it = loaded_.find(k);
    return it != loaded_.end() && it->second;
}

void TimedAdverts::show(AdKind kind, const std::string& placement) {
    // Recorded before the checks, so refused requests are listed too. A refusal is only logged;
    // the listener gets no event for it.
    shows_.push_back(std::string(toString(kind)) + " " + placement);
    if (!started_) {
        log("adverts: show before the service started: nothing shown");
        return;
    }
    if (!loaded(kind)) {
        log(std::string("adverts: no ") + toString(kind) + " loaded: nothing shown");
        return;
    }
    if (playing_) {
        log("adverts: an advert is already on screen: nothing shown");
        return;
    }
    // Used up at once, while playing_ waits for the playback event. A second show of the same kind
    // in between is refused as not loaded.
    loaded_[kind] = false;
    playingKind_ = kind;
    play(kind, placement);
}

void TimedAdverts::post(double inMs, AdEvent e) {
    // A negative delay counts as due now.
    events_.post(host_.clock.millis() + std::max(0.0, inMs), std::move(e));
}

void TimedAdverts::scheduleLoad(double ms) {
    // One load at a time: a request during a pending one is dropped, and the flag clears when the
    // rewarded load is handled.
    if (loadPending_) return;
    loadPending_ = true;
    post(ms, {AdEvent::Loaded, AdKind::Rewarded, {}});
}

void TimedAdverts::began() { post(0, {AdEvent::PlaybackBegan, playingKind_, {}}); }
void TimedAdverts::ended() { post(0, {AdEvent::PlaybackEnded, playingKind_, {}}); }
void TimedAdverts::closed() { post(0, {AdEvent::Closed, playingKind_, {}}); }

// State changes before the listener is called, so a listener may call show on Loaded and find the
// advert ready. Closed both frees the screen and starts the next load.
void TimedAdverts::handle(const AdEvent& e) {
    switch (e.type) {
        case AdEvent::Started:
            started_ = true;
            starting_ = false;
            scheduleLoad(loadDelayMs);
            break;
        case AdEvent::Loaded:
            loaded_[e.kind] = true;
            if (e.kind == AdKind::Rewarded) loadPending_ = false;
            break;
        case AdEvent::PlaybackBegan:
            playing_ = true;
            break;
        case AdEvent::Closed:
            playing_ = false;
            scheduleLoad(loadDelayMs);
            break;
        // The end of playback leaves playing_ set, as the advert stays on screen until Closed.
        case AdEvent::PlaybackEnded:
        case AdEvent::LoadFailed:
            break;
    }
    log(std::string("adverts: ") + toString(e.type) + " " + toString(e.kind) +
        (e.message.empty() ? "" : " (" + e.message + ")"));
    if (listener_) listener_(e);
}

// With a load delay of 0, a close is handled in the first round and its load in the second. The
// limit of eight keeps a chain of immediate events from holding the frame for ever.
void TimedAdverts::update() {
    // Events that handling makes due at once (a load right after a close) come in the same frame.
    for (int round = 0; round < 8 && !events_.empty(); ++round) {
        auto due = events_.takeDue(host_.clock.millis());
        if (due.empty()) break;
        for (auto& e : due) handle(e);
    }
}

// Load plans and show plans wait in separate queues, each used in the order given, one per load or
// show.
void ScriptedAdverts::plan(Plan p, double ms) {
    if (p == Plan::LoadLate || p == Plan::LoadFail)
        loadPlans_.push_back({p, ms});
    else
        showPlans_.push_back({p, ms});
}

void ScriptedAdverts::scheduleLoad(double ms) {
    // Checked before a plan is taken, so a dropped request does not use one up.
    if (loadPending_) return;
    if (!loadPlans_.empty()) {
        Planned p = loadPlans_.front();
        loadPlans_.pop_front();
        if (p.plan == Plan::LoadLate) {
            ms += std::max(0.0, p.ms);
        } else {
            // Set here because these posts bypass the base method. It stays set through the
            // failure until the load that follows: with both delays at 1000, failure comes at 1000
            // and the load at 2000.
            loadPending_ = true;
            post(ms, {AdEvent::LoadFailed, AdKind::Rewarded, "no advert to load"});
            post(ms + loadDelayMs, {AdEvent::Loaded, AdKind::Rewarded, {}});
            return;
        }
    }
    TimedAdverts::scheduleLoad(ms);
}

void ScriptedAdverts::play(AdKind kind, const std::string&) {
    // With no plan left, the advert plays in full after the usual delay, through the default case.
    Planned p{Plan::PlayLate, playDelayMs};
    if (!showPlans_.empty()) {
        p = showPlans_.front();
        showPlans_.pop_front();
    }
    switch (p.plan) {
        case Plan::Fail:
            post(0, {AdEvent::LoadFailed, kind, "the advert could not be shown"});
            // No Closed event follows a failed show, so the next load has to be asked for here.
            scheduleLoad(loadDelayMs);
            return;
        case Plan::CloseEarly:
            post(playDelayMs, {AdEvent::PlaybackBegan, kind, {}});
            // Closes halfway through with no PlaybackEnded, which is how a listener tells a
            // skipped advert from a watched one.
            post(playDelayMs + durationMs / 2, {AdEvent::Closed, kind, {}});
            return;
        default:
            // With a delay of 200 and a duration of 1000, playback begins at 200 and both ends and
            // closes at 1200; the end is posted first.
            post(p.ms, {AdEvent::PlaybackBegan, kind, {}});
            post(p.ms + durationMs, {AdEvent::PlaybackEnded, kind, {}});
            post(p.ms + durationMs, {AdEvent::Closed, kind, {}});
            return;
    }
}

// --- desktop ---

struct DesktopAdverts::Overlay {
    GroupPtr group;
    std::shared_ptr<Text> countdown;
    std::shared_ptr<Text> buttonLabel;
    double beganAt = 0;
    // Set when the countdown runs out; it decides whether the button skips or closes.
    bool ended = false;
    int shown = -1;  // seconds on the countdown
};

DesktopAdverts::DesktopAdverts(ServiceHost& h) : TimedAdverts(h) { loadDelayMs = 1000; }

DesktopAdverts::~DesktopAdverts() {
    // The stage would otherwise keep the overlay, whose button listener points to this object.
    if (overlay_ && overlay_->group) overlay_->group->removeSelf();
}

Group* DesktopAdverts::overlay() const { return overlay_ ? overlay_->group.get() : nullptr; }

void DesktopAdverts::play(AdKind kind, const std::string& placement) {
    const Screen& s = host_.screen;
    const std::string font = Fonts::fallbackFont();
    auto ov = std::make_unique<Overlay>();
    ov->group = newGroup(&host_.stage);
    ov->group->name = "advert";
    auto* g = ov->group.get();
    // Far beyond the window, so no touch reaches the game beneath, also after a resize.
    auto cover = newRect(g, -4000, -4000, s.contentWidth + 8000, s.contentHeight + 8000);
    cover->setFillColor(0.08f, 0.08f, 0.1f);
    // Claims each touch that reaches it, so the hit test goes no further down.
    cover->addTouchListener([](TouchEvent&) { return true; });
    auto centred = [&](const std::string& text, int size, double y) {
        auto t = newText(g, text, 0, y, font, size);
        // With the anchor at the left edge, x can be worked out from the measured width.
        t->anchorX = t->anchorY = 0;
        t->x = s.screenOriginX + (s.visibleWidth - t->width()) / 2;
        return t;
    };
    const double top = s.screenOriginY;
    // The placement is the game's name for where the advert is shown, not the player's: it goes
    // to the log, and the player reads what the advert is.
    const bool rewarded = kind == AdKind::Rewarded;
    centred(rewarded ? "Rewarded video" : "Advert", 64, top + s.visibleHeight * 0.25)
        ->setFillColor(1, 1, 1);
    centred(rewarded ? "Watch it to the end for your reward" : "The game goes on after it", 32,
            top + s.visibleHeight * 0.25 + 100)
        ->setFillColor(0.85f, 0.85f, 0.85f);
    // Blank for now; update writes the text and centres it again.
    ov->countdown = centred(" ", 40, top + s.visibleHeight * 0.5);
    ov->countdown->setFillColor(1, 1, 1);

    auto button = newGroup(g);
    button->name = "advert button";
    const double bw = 260, bh = 96;
    button->x = s.screenOriginX + (s.visibleWidth - bw) / 2;
    button->y = top + s.visibleHeight * 0.75;
    auto ground = newRoundedRect(button.get(), 0, 0, bw, bh, 20);
    ground->anchorX = ground->anchorY = 0;
    ground->setFillColor(0.2f, 0.5f, 0.9f);
    ov->buttonLabel = newText(button.get(), "Skip", 0, 0, font, 40);
    ov->buttonLabel->anchorX = ov->buttonLabel->anchorY = 0;
    ov->buttonLabel->setPosition((bw - ov->buttonLabel->width()) / 2,
                                 (bh - ov->buttonLabel->height()) / 2);
    // All phases are claimed, but only the release acts. A press before the countdown has ended
    // counts as a skip.
    ground->addTouchListener([this](TouchEvent& t) {
        if (t.phase == TouchPhase::Ended && overlay_) finish(!overlay_->ended);
        return true;
    });
    ov->beganAt = host_.clock.millis();
    overlay_ = std::move(ov);
    log(std::string("adverts: the advert is on screen (") + toString(kind) +
        (placement.empty() ? "" : ", placement \"" + placement + "\"") + ")");
    began();
}

// Skipping and closing differ here only in the log line: what the listener can go by is whether
// PlaybackEnded came before Closed.
void DesktopAdverts::finish(bool skipped) {
    if (!overlay_) return;
    log(skipped ? "adverts: skipped before its end" : "adverts: closed");
    overlay_->group->removeSelf();
    overlay_.reset();
    closed();
}

void DesktopAdverts::update() {
    TimedAdverts::update();
    if (!overlay_) return;
    auto& ov = *overlay_;
    if (ov.group->removed()) {  // taken off the screen by someone else: it counts as closed
        overlay_.reset();
        closed();
        return;
    }
    auto* stage = &host_.stage;
    // Anything added to the stage since would cover the advert, so it is raised again, but only
    // when it is not already on top.
    if (stage->numChildren() > 0 && stage->child(stage->numChildren() - 1) != ov.group)
        ov.group->toFront();
    // The frame that ends the countdown still runs to the bottom to centre the new texts; later
    // frames stop here.
    if (ov.ended) return;
    double left = seconds - (host_.clock.millis() - ov.beganAt) / 1000.0;
    if (left <= 0) {
        ov.ended = true;
        ov.countdown->setText("Reward earned");
        ov.buttonLabel->setText("Close");
        // Posted once, since the ended flag keeps later frames out of this branch.
        ended();
    } else {
        // Rounded up, so 4.2 seconds left reads 5 and the count never shows 0. The text is set
        // only when the whole number changes.
        int whole = static_cast<int>(std::ceil(left));
        if (whole != ov.shown) {
            ov.shown = whole;
            ov.countdown->setText("Reward in " + std::to_string(whole) + " s");
        }
    }
    const Screen& s = host_.screen;
    ov.countdown->x = s.screenOriginX + (s.visibleWidth - ov.countdown->width()) / 2;
    // The button's ground was added first, so the front child gives the width to centre in; the
    // label's own width changes from "Skip" to "Close".
    if (auto* b = ov.buttonLabel->parent())
        ov.buttonLabel->x = (b->children().front()->width() - ov.buttonLabel->width()) / 2;
}

}  // namespace eng
