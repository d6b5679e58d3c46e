#pragma once
// The rewarded adverts: `adsapi` starts the advertising mediation service with the player's
// consent, tracks which advert kinds are loaded, and runs the show protocol every rewarded offer
// relies on: the busy spinner, the paused window queue, the paused music and drum channels, a
// 10 s time-out, and the success callback only when the video has played to its end. It also
// keeps the on-field advert offers, which it hides for 10 s after every rewarded advert.
// Banners and interstitials are never shown; their operations answer their callers and do
// nothing.
//
// Each show is its own: its two callbacks and its time-out belong to it and are dropped when it
// ends (closed, timed out, or replaced by a newer show). Success and failure exclude each other:
// once a show's time-out has run its failure, an advert that comes on screen late pays nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/services/adverts.h"
#include "game/ql.h"

namespace ql {

// An on-field advert offer (the gift box): hidden for a while after every rewarded advert. Its
// hide removes it from the registry of offers.
class adsObject {
public:
    virtual ~adsObject() = default;
    // Hides the offer and shows it again `seconds` later (its own default when none).
    virtual void hide(std::optional<double> seconds) = 0;
};

class adsapi : public std::enable_shared_from_this<adsapi> {
public:
    static constexpr double kShowTimeoutMs = 10000;
    // A start that has not reported after this long is retried by the next `init`.
    static constexpr double kStartRetryMs = 10000;
    static constexpr int kMusicChannel = 20;
    static constexpr int kDrumChannel = 10;
    static constexpr double kOfferHideSeconds = 10;
    // The ad networks left out of the mediation.
    static const std::vector<std::string> kExcludedNetworks;

    adsapi() = default;
    ~adsapi();
    adsapi(const adsapi&) = delete;
    adsapi& operator=(const adsapi&) = delete;

    // Starts the service once. While an earlier start has not reported, a further call starts it
    // again only when that start is older than kStartRetryMs (the resume's retry).
    void init();
    // False until the service has started; then whether an advert of the kind is loaded.
    bool isLoad(const std::string& type) const;
    // Shows one advert of the kind ("reward", "static", "banner") under the placement name.
    // `v_complet` runs when the video has played to its end; `v_error` when nothing was on screen
    // 10 s after the call. At most one of them runs, once.
    void show_ads(const std::string& type, const std::optional<std::string>& placement,
                  std::function<void()> v_complet, std::function<void()> v_error);
    // Ends the current advert's hold on the game and the current show.
    void close_ads();
    // With a value (0 too) pauses the music and drum channels; without resumes them.
    void setVolume(std::optional<double> v);
    void setVolume() { setVolume(std::nullopt); }

    void addAdsObject(const std::shared_ptr<adsObject>& object);
    void removeAdsObject(const adsObject* object);
    // Hides every registered offer for 10 s, from the last registered to the first.
    void checkAdsObjects();

    bool show_interstital() const { return false; }
    void show_banner() const {}
    void hide_banner() const {}
    void reload_banner() const {}

    // The service's events (the listener given to the service).
    void onEvent(const eng::AdEvent& e);

    std::string state = "noinit";
    bool flag_show = false;
    std::map<std::string, bool> is_loaded;
    std::vector<std::weak_ptr<adsObject>> adsObjects;
    const std::vector<int> channelsAudio{kMusicChannel, kDrumChannel};

    // The current show, for the tests and the log: none between shows.
    struct Show {
        std::uint64_t id = 0;
        std::string type;
        std::function<void()> v_complet, v_error;
        eng::TimerPtr timeout;
        bool onScreen = false;
    };
    const std::optional<Show>& currentShow() const { return show_; }
    // How many service starts were asked for.
    int starts() const { return starts_; }

private:
    eng::AdvertService* service() const;
    // The ads-ready flag of the loading scene.
    void setAdsReady() const;
    void pushEvent(const std::string& name) const;
    void attribution(const std::string& name) const;
    void onTimeout(std::uint64_t id);
    void endShow();
    void holdGame();
    void releaseGame();
    void displayStart();
    void playbackEnded();

    std::optional<Show> show_;
    // A show that timed out with nothing on screen: its success stays armed until an advert
    // comes on screen after all, or the next show replaces it.
    std::optional<Show> lateShow_;
    std::uint64_t nextShowId_ = 0;
    std::optional<double> startedAt_;
    int starts_ = 0;
};

// The kind name's service type, none for an unknown name.
std::optional<eng::AdKind> adKindOf(const std::string& type);
// The kind name of a service type ("reward", "static", "banner").
std::string adKindName(eng::AdKind kind);

}  // namespace ql
