/*
 * Lets callers ask for a rewarded advert and get one yes-or-no answer: was it watched to its end.
 * deviceAdsOffers() picks the source: the game's advert controller when the registry holds one,
 * otherwise the device's timed advert service directly. Either way showReward() parks the caller's
 * callback in pending_, and the advert's later events take it out and call it. Both sources must
 * be owned by a shared_ptr, because their callbacks reach them through weak pointers.
 */
#include "game/adsoffers.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/services/device.h"
#include "game/config.h"
#include "game/ql.h"

namespace ql {

void adsOffers::rewardedClosed() {
    auto copy = objects_;  // a hide unregisters, which changes the list
    for (auto& w : copy)
        if (auto o = w.lock()) o->hide(10);
}

namespace {

class deviceOffers : public adsOffers, public std::enable_shared_from_this<deviceOffers> {
public:
    bool isLoad(const std::string& kind) override {
        if (kind != "reward") return false;
        auto* ads = timed();
        if (!ads) return false;
        // The service is started by the first question about a rewarded advert. starting_ is never
        // cleared, so later polls made before the start has finished do not start it again.
        if (!ads->started() && !starting_) {
            starting_ = true;
            std::weak_ptr<deviceOffers> weak = weak_from_this();
            ads->start({.appKey = R().adsAppKey}, [weak](const eng::AdEvent& e) {
                auto self = weak.lock();
                if (!self) return;
                if (e.kind != eng::AdKind::Rewarded) return;
                if (e.type == eng::AdEvent::PlaybackEnded) self->watched_ = true;
                if (e.type != eng::AdEvent::Closed) return;
                // The end of playback only sets watched_; the caller is answered at the close,
                // with false if the advert was shut early. pending_ is emptied before the call, so
                // the callback may already ask for another advert. Offers are hidden after the
                // answer.
                if (auto done = std::exchange(self->pending_, {})) done(self->watched_);
                self->watched_ = false;
                self->rewardedClosed();
            });
        }
        return ads->loaded(eng::AdKind::Rewarded);
    }
    void addAdsObject(const std::shared_ptr<adsObject>& object) override {
        // Registering an offer again moves it to the end instead of listing it twice, and clears
        // out expired entries on the way.
        removeAdsObject(object.get());
        objects_.push_back(object);
    }
    void removeAdsObject(const adsObject* object) override {
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [object](const std::weak_ptr<adsObject>& w) {
                                          auto o = w.lock();
                                          return !o || o.get() == object;
                                      }),
                       objects_.end());
    }

    void showReward(const std::string& placement, std::function<void(bool)> done) override {
        auto* ads = timed();
        // isLoad() also starts the service if need be, so a first request made without polling is
        // refused but gets the loading under way.
        if (!ads || !isLoad("reward") || pending_) {
            eng::log("adverts: no rewarded advert to show for \"" + placement + "\"");
            if (done) done(false);
            return;
        }
        pending_ = std::move(done);
        watched_ = false;
        ads->show(eng::AdKind::Rewarded, placement);
    }

private:
    // Null when there is no device or its advert service is not a timed one; callers then report
    // that nothing is loaded.
    static eng::TimedAdverts* timed() {
        eng::Device* device = R().device;
        if (!device && eng::Engine::exists()) device = &eng::Engine::current().device();
        return device ? dynamic_cast<eng::TimedAdverts*>(&device->adverts()) : nullptr;
    }
    bool starting_ = false;
    bool watched_ = false;
    std::function<void(bool)> pending_;
};

// Over the game's advert controller: its own registry of offers, its time-out and its pay-at-the-
// end rule. A rewarded advert closed before its end pays nothing and calls neither callback, so a
// sentinel offer in its registry (hidden at every close) answers the waiting caller with false.
class controllerOffers : public adsOffers, public std::enable_shared_from_this<controllerOffers> {
public:
    explicit controllerOffers(std::shared_ptr<adsapi> ads) : ads_(std::move(ads)) {}

    bool isLoad(const std::string& kind) override { return ads_->isLoad(kind); }
    void addAdsObject(const std::shared_ptr<adsObject>& object) override {
        ads_->addAdsObject(object);
    }
    void removeAdsObject(const adsObject* object) override { ads_->removeAdsObject(object); }

    void showReward(const std::string& placement, std::function<void(bool)> done) override {
        if (pending_) {
            eng::log("adverts: a rewarded advert for \"" + placement +
                     "\" was asked for while one is showing");
            if (done) done(false);
            return;
        }
        pending_ = std::move(done);
        auto sentinel = std::make_shared<closeSentinel>();
        std::weak_ptr<controllerOffers> weak = weak_from_this();
        sentinel->closed = [weak] {
            if (auto self = weak.lock()) self->answer(false);
        };
        // The controller's registry holds offers weakly, so this member is what keeps the sentinel
        // alive until the answer.
        sentinel_ = sentinel;
        // Registered before the show so that a close finds it. The controller hides the last
        // registered first, so the caller is normally answered before the real offers are hidden.
        ads_->addAdsObject(sentinel);
        ads_->show_ads(
            "reward", placement,
            [weak] {
                if (auto self = weak.lock()) self->answer(true);
            },
            [weak] {
                if (auto self = weak.lock()) self->answer(false);
            });
    }

private:
    struct closeSentinel : adsObject {
        std::function<void()> closed;
        void hide(std::optional<double>) override {
            // Taken out before the call because answer() lets go of the sentinel; a second hide
            // finds nothing to run.
            if (auto c = std::exchange(closed, {})) c();
        }
    };
    // The first outcome wins. After a full view the sentinel is gone before the close can report
    // false, and after a time-out a late success finds pending_ empty. Both members are cleared
    // before `done` runs, so a new show started from it keeps its own sentinel and callback.
    void answer(bool watched) {
        if (sentinel_) ads_->removeAdsObject(sentinel_.get());
        sentinel_.reset();
        if (auto done = std::exchange(pending_, {})) done(watched);
    }
    std::shared_ptr<adsapi> ads_;
    std::shared_ptr<closeSentinel> sentinel_;
    std::function<void(bool)> pending_;
};

}  // namespace

// The choice is made once, at this call: an object made before the controller exists stays with
// the device's service.
std::shared_ptr<adsOffers> deviceAdsOffers() {
    if (hasRegistry())
        if (auto ads = R().adsapi) return std::make_shared<controllerOffers>(std::move(ads));
    return std::make_shared<deviceOffers>();
}

}  // namespace ql
