#pragma once
// What the field's advert offers need of the rewarded-advert service: whether a rewarded advert
// is loaded, and the list of objects on the field that offer one (the gift box). When a rewarded
// advert closes, every registered object is hidden for 10 s; and the showing of a rewarded advert
// for an offer that is not a window (the free-ruby button). `deviceAdsOffers` stands on the
// game's advert controller (`adsapi`) where the registry has one, else on the device's service.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/adsapi.h"  // adsObject

namespace ql {

class adsOffers {
public:
    virtual ~adsOffers() = default;
    // "reward": a rewarded advert is loaded.
    virtual bool isLoad(const std::string& kind) = 0;
    virtual void addAdsObject(const std::shared_ptr<adsObject>& object) = 0;
    virtual void removeAdsObject(const adsObject* object) = 0;
    // Plays a rewarded advert; `done` hears whether it ran to its end (false: it failed, was
    // closed early or none was loaded).
    virtual void showReward(const std::string& placement,
                            std::function<void(bool watched)> done) = 0;
    // A rewarded advert closed: every registered object hides for 10 s.
    void rewardedClosed();

protected:
    std::vector<std::weak_ptr<adsObject>> objects_;
};

// Over the device's advert service (started here when nobody started it yet).
std::shared_ptr<adsOffers> deviceAdsOffers();

}  // namespace ql
