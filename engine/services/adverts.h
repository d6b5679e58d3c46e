#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/due.h"

namespace eng {

struct ServiceHost;
class Group;

// The advert kinds a mediation service shows.
enum class AdKind { Rewarded, Interstitial, Banner };
const char* toString(AdKind k);

// What the advertising service reports, each with the advert kind it concerns.
struct AdEvent {
    enum Type { Started, Loaded, PlaybackBegan, PlaybackEnded, Closed, LoadFailed } type = Started;
    AdKind kind = AdKind::Rewarded;
    std::string message;  // LoadFailed: why
};
const char* toString(AdEvent::Type t);

// How the service is started.
struct AdStart {
    std::string appKey;
    bool userConsent = true;
    std::vector<std::string> excludedNetworks;
    std::vector<AdKind> kinds{AdKind::Rewarded, AdKind::Interstitial, AdKind::Banner};
    bool cacheBanners = false;
};

// An advertising mediation service. After start() it reports Started, then a Loaded event for
// each advert it has ready; show() of a loaded advert plays it (PlaybackBegan, PlaybackEnded when
// it ran to its end, Closed when it leaves the screen); a show without a loaded advert puts
// nothing on screen. Events reach the listener on the game thread, never inside a call.
class AdvertService {
public:
    virtual ~AdvertService() = default;
    // Starts the service (again, when called once more before it reported its start).
    virtual void start(const AdStart& options, std::function<void(const AdEvent&)> listener) = 0;
    virtual void show(AdKind kind, const std::string& placement) = 0;
    virtual void update() {}
};

// Adverts played by a timetable. The stand-ins of both the desktop and the scripts keep one
// rewarded video ready: the first loads `loadDelayMs` after the start, the next that long after
// each close. They load no interstitials or banners.
class TimedAdverts : public AdvertService {
public:
    explicit TimedAdverts(ServiceHost& h) : host_(h) {}
    void start(const AdStart& options, std::function<void(const AdEvent&)> listener) override;
    void show(AdKind kind, const std::string& placement) override;
    void update() override;

    double startDelayMs = 0;
    double loadDelayMs = 0;
    // Whether an advert of the kind is loaded and not shown yet.
    bool loaded(AdKind k) const;
    bool started() const { return started_; }
    bool playing() const { return playing_; }
    const AdStart& startOptions() const { return options_; }
    // Every show asked for, as "kind placement".
    const std::vector<std::string>& shows() const { return shows_; }

protected:
    // A loaded advert was shown; the implementation plays it.
    virtual void play(AdKind kind, const std::string& placement) = 0;
    // The next load is due `ms` from now (a late or failing load may stretch it).
    virtual void scheduleLoad(double ms);
    void post(double inMs, AdEvent e);
    // The advert on screen ran to its end / left the screen (after its end or before it).
    void ended();
    void closed();
    void began();
    ServiceHost& host_;

private:
    void handle(const AdEvent& e);
    std::function<void(const AdEvent&)> listener_;
    AdStart options_;
    DueEvents<AdEvent> events_;
    std::map<AdKind, bool> loaded_;
    std::vector<std::string> shows_;
    bool started_ = false, starting_ = false, playing_ = false;
    AdKind playingKind_ = AdKind::Rewarded;

protected:
    bool loadPending_ = false;
};

// Tests and headless scripts: each advert plays `playDelayMs` after its show, for `durationMs`,
// and closes right after its end, unless the next load or show was planned otherwise.
class ScriptedAdverts : public TimedAdverts {
public:
    using TimedAdverts::TimedAdverts;
    enum class Plan { LoadLate, LoadFail, PlayLate, CloseEarly, Fail };
    // Plans the next load (LoadLate: `ms` later than due; LoadFail: it fails and the one after
    // comes a load delay later) or the next show (PlayLate: playback begins `ms` after the show;
    // CloseEarly: it is closed halfway, before its end; Fail: nothing comes on screen and a
    // failure is reported). Plans of one kind apply in the order given.
    void plan(Plan p, double ms = 0);
    // Delivers an event as it stands at the next frame (tests of odd orders).
    void emit(AdEvent e) { post(0, std::move(e)); }

    double playDelayMs = 0;
    double durationMs = 3000;

protected:
    void play(AdKind kind, const std::string& placement) override;
    void scheduleLoad(double ms) override;

private:
    struct Planned {
        Plan plan;
        double ms;
    };
    std::deque<Planned> loadPlans_, showPlans_;
    void finishLater(double beganAt, bool early);
};

// The desktop: a rewarded video loads a second after the start and after each close; showing it
// covers the window with a short advert: a countdown of `seconds`, then a close button; a skip
// button closes it before the end (no reward).
class DesktopAdverts : public TimedAdverts {
public:
    explicit DesktopAdverts(ServiceHost& h);
    ~DesktopAdverts() override;
    void update() override;
    int seconds = 5;
    // The advert on screen (tests press its buttons through the engine's touches).
    Group* overlay() const;

protected:
    void play(AdKind kind, const std::string& placement) override;

private:
    struct Overlay;
    void finish(bool skipped);
    std::unique_ptr<Overlay> overlay_;
};

}  // namespace eng
