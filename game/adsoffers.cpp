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
        if (!ads->started() && !starting_) {
            starting_ = true;
            std::weak_ptr<deviceOffers> weak = weak_from_this();
            ads->start({.appKey = R().adsAppKey}, [weak](const eng::AdEvent& e) {
                auto self = weak.lock();
                if (!self) return;
                if (e.kind != eng::AdKind::Rewarded) return;
                if (e.type == eng::AdEvent::PlaybackEnded) self->watched_ = true;
                if (e.type != eng::AdEvent::Closed) return;
                if (auto done = std::exchange(self->pending_, {})) done(self->watched_);
                self->watched_ = false;
                self->rewardedClosed();
            });
        }
        return ads->loaded(eng::AdKind::Rewarded);
    }
    void addAdsObject(const std::shared_ptr<adsObject>& object) override {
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
    static eng::TimedAdverts* timed() {
        eng::Device* device = R().device;
        if (!device && eng::Engine::exists()) device = &eng::Engine::current().device();
        return device ? dynamic_cast<eng::TimedAdverts*>(&device->adverts()) : nullptr;
    }
    bool starting_ = false;
    bool watched_ = false;
    std::function<void(bool)> pending_;
};

}  // namespace

std::shared_ptr<adsOffers> deviceAdsOffers() { return std::make_shared<deviceOffers>(); }

}  // namespace ql
