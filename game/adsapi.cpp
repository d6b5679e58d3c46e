#include "game/adsapi.h"

#include <algorithm>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "engine/services/device.h"
#include "game/facebookapi.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/smart_finger.h"
#include "game/spinner.h"
#include "game/watchdog.h"

namespace ql {

using nlohmann::json;

const std::vector<std::string> adsapi::kExcludedNetworks{"flurry", "mintegral", "my_target"};

std::optional<eng::AdKind> adKindOf(const std::string& type) {
    if (type == "reward") return eng::AdKind::Rewarded;
    if (type == "static") return eng::AdKind::Interstitial;
    if (type == "banner") return eng::AdKind::Banner;
    return std::nullopt;
}

std::string adKindName(eng::AdKind kind) {
    switch (kind) {
        case eng::AdKind::Rewarded:
            return "reward";
        case eng::AdKind::Interstitial:
            return "static";
        case eng::AdKind::Banner:
            return "banner";
    }
    return "reward";
}

adsapi::~adsapi() {
    if (show_ && show_->timeout && hasRegistry()) timer_remove(show_->timeout);
}

// ---- what the module uses around it

eng::AdvertService* adsapi::service() const {
    if (R().device) return &R().device->adverts();
    return nullptr;
}

void adsapi::setAdsReady() const { R().load_plugins.ads = true; }

void adsapi::pushEvent(const std::string& name) const { pushEventPlayer(name); }

void adsapi::attribution(const std::string& name) const {
    // The analytics relay's attribution events ("In-App Ad Click", "In-App Ad Impression").
    if (auto* relay = reach(R().facebookapi)) relay->logEvent(name);
}

// The design and app analytics sinks accept every call and do nothing; the calls stay so a real
// client sees the same events.
static void analytics(const std::string& designId, const std::string& appName) {
    R().designAnalytics.logDesign({{"eventId", designId}});
    R().analyticsLog.logEvent(appName, {{"content_type", ""}});
}

// ---- start

void adsapi::init() {
    if (state == "init") {
        setAdsReady();
        return;
    }
    // The desktop counts as the simulator.
    const bool simulator = R().device && R().device->info.environment == "simulator";
    if (simulator) setAdsReady();
    // A start still waiting for its report is not repeated: the loading scene and the tutorial's
    // end may both ask within moments. Only a start that never reported is tried again.
    if (startedAt_ && deviceMillis() - *startedAt_ < kStartRetryMs) return;
    auto* s = service();
    if (!s) {
        eng::log("adsapi: no advertising service, adverts stay off");
        return;
    }
    if (startedAt_)
        eng::log("adsapi: the advertising service never reported its start, starting it again");
    eng::AdStart options;
    options.appKey = R().adsAppKey;
    const auto gdpr = eng::getString(gameSettings(), "gdpr");
    // A player who refused, or whose data removal is pending, does not consent; no answer at all
    // (a region that asks for none) counts as consent.
    options.userConsent = !(gdpr == "false" || gdpr == "error");
    options.excludedNetworks = kExcludedNetworks;
    options.kinds = {eng::AdKind::Rewarded, eng::AdKind::Interstitial, eng::AdKind::Banner};
    options.cacheBanners = false;
    startedAt_ = deviceMillis();
    ++starts_;
    std::weak_ptr<adsapi> self = weak_from_this();
    s->start(options, [this, self, owned = !self.expired()](const eng::AdEvent& e) {
        if (owned && self.expired()) return;
        onEvent(e);
    });
}

bool adsapi::isLoad(const std::string& type) const {
    if (state == "noinit") return false;
    auto it = is_loaded.find(type);
    return it != is_loaded.end() && it->second;
}

// ---- show

void adsapi::show_ads(const std::string& type, const std::optional<std::string>& placement,
                      std::function<void()> v_complet, std::function<void()> v_error) {
    pushEvent("ads: start show " + type);
    analytics("ADS:" + type + ":show", "ads_" + type + "_show");
    attribution("In-App Ad Click");
    holdGame();

    // A new show replaces what a timed-out one left armed.
    lateShow_.reset();
    if (show_) {
        // The spinner keeps the player from asking twice; a caller that does gets the newer show
        // only, and the older one's time-out can no longer release the game under it.
        eng::log("adsapi: a show was asked for while the one before had not ended; it is dropped");
        endShow();
    }
    Show s;
    s.id = ++nextShowId_;
    s.type = type;
    s.v_complet = std::move(v_complet);
    s.v_error = std::move(v_error);
    const std::uint64_t id = s.id;
    std::weak_ptr<adsapi> self = weak_from_this();
    auto fire = [this, id] { onTimeout(id); };
    s.timeout =
        self.expired() ? timer_add(kShowTimeoutMs, fire) : timer_add(self, kShowTimeoutMs, fire);
    show_ = std::move(s);

    is_loaded[type] = false;
    auto kind = adKindOf(type);
    auto* svc = service();
    if (!kind) {
        eng::log("adsapi: unknown advert kind \"" + type + "\", nothing is shown");
    } else if (!svc) {
        eng::log("adsapi: no advertising service, nothing is shown");
    } else {
        svc->show(*kind, placement.value_or(""));
    }
}

void adsapi::onTimeout(std::uint64_t id) {
    if (!show_ || show_->id != id) return;
    show_->timeout = nullptr;
    if (show_->onScreen || flag_show) return;
    // The wait ends the show and releases the game, but its success stays armed: an advert that
    // still comes on screen was watched, and pays at its end.
    auto v_error = std::move(show_->v_error);
    Show late;
    late.id = show_->id;
    late.type = show_->type;
    late.v_complet = std::move(show_->v_complet);
    show_.reset();
    if (v_error) v_error();
    close_ads();
    if (late.v_complet) lateShow_ = std::move(late);
}

// An advert holds the game: the spinner over it, the window queue paused.
void adsapi::holdGame() {
    if (auto* busy = reach(R().spinner)) busy->show();
    if (auto* queue = reach(R().watchdog)) queue->pause();
}

void adsapi::releaseGame() {
    if (auto* busy = reach(R().spinner)) busy->hide();
    if (auto* queue = reach(R().watchdog)) queue->play();
}

void adsapi::endShow() {
    if (!show_) return;
    if (show_->timeout) timer_remove(show_->timeout);
    show_.reset();
}

void adsapi::close_ads() {
    releaseGame();
    pushEvent("ads: close");
    setVolume();
    endShow();
    flag_show = false;
    // The hint controller learns that the player acted.
    if (auto* hints = reach(R().smart_finger)) hints->controller();
}

void adsapi::setVolume(std::optional<double> v) {
    for (int channel : channelsAudio) {
        auto* audio = R().audio;
        if (!audio) continue;
        if (v)
            audio->pause(channel);
        else
            audio->resume(channel);
    }
}

// ---- the service's events

void adsapi::onEvent(const eng::AdEvent& e) {
    switch (e.type) {
        case eng::AdEvent::Started:
            state = "init";
            setAdsReady();
            break;
        case eng::AdEvent::Loaded:
            setAdsReady();
            is_loaded[adKindName(e.kind)] = true;
            break;
        case eng::AdEvent::PlaybackBegan:
            if (e.kind == eng::AdKind::Rewarded) displayStart();
            break;
        case eng::AdEvent::PlaybackEnded:
            if (e.kind == eng::AdKind::Rewarded) playbackEnded();
            break;
        case eng::AdEvent::Closed:
            if (e.kind != eng::AdKind::Rewarded) break;
            analytics("ADS:reward:closed", "ads_reward_closed");
            close_ads();
            checkAdsObjects();
            break;
        case eng::AdEvent::LoadFailed:
            eng::log("adsapi: " + adKindName(e.kind) + " advert failed to load" +
                     (e.message.empty() ? std::string() : ": " + e.message));
            break;
    }
}

void adsapi::displayStart() {
    flag_show = true;
    if (show_) {
        show_->onScreen = true;
        if (show_->timeout) timer_remove(show_->timeout);
        show_->timeout = nullptr;
    } else if (lateShow_) {
        eng::log(
            "adsapi: an advert came on screen after its show had timed out; it pays at its end");
        show_ = std::move(lateShow_);
        lateShow_.reset();
        show_->onScreen = true;
        holdGame();
    } else {
        eng::log("adsapi: an advert came on screen after its show had ended; it pays nothing");
    }
    setVolume(0.0);
    pushEvent("ads: displayed rewardedVideo");
    analytics("ADS:reward:realy_show", "ads_reward_realy_show");
    attribution("In-App Ad Impression");
}

void adsapi::playbackEnded() {
    analytics("ADS:reward:full_show", "ads_reward_full_show");
    // Only the show whose advert is on screen pays, and only once.
    if (!show_ || !show_->onScreen) return;
    auto v_complet = std::move(show_->v_complet);
    show_->v_complet = nullptr;
    show_->v_error = nullptr;
    if (v_complet) v_complet();
}

// ---- the on-field offers

void adsapi::addAdsObject(const std::shared_ptr<adsObject>& object) {
    if (object) adsObjects.push_back(object);
}

void adsapi::removeAdsObject(const adsObject* object) {
    auto it = std::find_if(
        adsObjects.begin(), adsObjects.end(),
        [object](const std::weak_ptr<adsObject>& w) { return w.lock().get() == object; });
    if (it != adsObjects.end()) adsObjects.erase(it);
}

void adsapi::checkAdsObjects() {
    // Each offer's hide removes it from the list: walk a copy, the last registered first.
    std::erase_if(adsObjects, [](const std::weak_ptr<adsObject>& w) { return w.expired(); });
    auto snapshot = adsObjects;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (auto o = it->lock()) o->hide(kOfferHideSeconds);
}

}  // namespace ql
