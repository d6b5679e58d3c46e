#include "game/adsoffers.h"

#include <algorithm>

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
                if (e.type == eng::AdEvent::Closed && e.kind == eng::AdKind::Rewarded)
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

private:
    static eng::TimedAdverts* timed() {
        eng::Device* device = R().device;
        if (!device && eng::Engine::exists()) device = &eng::Engine::current().device();
        return device ? dynamic_cast<eng::TimedAdverts*>(&device->adverts()) : nullptr;
    }
    bool starting_ = false;
};

}  // namespace

std::shared_ptr<adsOffers> deviceAdsOffers() { return std::make_shared<deviceOffers>(); }

}  // namespace ql
