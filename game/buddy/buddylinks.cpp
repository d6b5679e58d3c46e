#include "game/buddy/buddylinks.h"

#include <random>

#include "game/constdata.h"
#include "game/controlminiblocker.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/watchdog.h"

namespace ql {

eng::Json& BuddyContext::settings() const {
    if (s_.settings) return s_.settings();
    return gameSettings();
}

constdata& BuddyContext::catalogue() const {
    if (s_.catalogue) return s_.catalogue();
    return ::ql::catalogue();
}

stategrid* BuddyContext::grid() const {
    if (s_.grid) return s_.grid();
    return hasRegistry() ? R().stategrid.get() : nullptr;
}

int BuddyContext::random(int lo, int hi) const {
    if (hi < lo) return lo;
    return randomBetween(lo, hi);
}

void BuddyContext::playSound(const std::string& id) const {
    if (s_.playSound) {
        s_.playSound(id);
        return;
    }
    if (hasRegistry() && R().sfx) R().sfx->newQueue({{.snd = id}});
}

void BuddyContext::vibrate(const std::string& strength) const {
    if (s_.vibrate) {
        s_.vibrate(strength);
        return;
    }
    if (hasRegistry()) R().haptics.vibrate(strength);
}

void BuddyContext::pushEventPlayer(const std::string& name, const eng::Json& params) const {
    if (s_.pushEventPlayer) {
        s_.pushEventPlayer(name, params);
        return;
    }
    if (hasRegistry()) ::ql::pushEventPlayer(name, params);
}

eng::Json BuddyContext::getItemValue(const std::string& key) const {
    if (s_.getItemValue) return s_.getItemValue(key);
    if (hasRegistry() && R().inventory) {
        if (const eng::Json* v = R().inventory->getItemValue(key)) return *v;
    }
    return nullptr;
}

void BuddyContext::tutorialEvent(const eng::Json& event) const {
    if (s_.tutorialEvent) s_.tutorialEvent(event);
}

void BuddyContext::checkActive(const eng::Json& record) const {
    if (s_.checkActive) s_.checkActive(record);
}

void BuddyContext::checkActiveAchievement(const eng::Json& record) const {
    if (s_.checkActiveAchievement) s_.checkActiveAchievement(record);
}

void BuddyContext::appendEther(const std::string& action) const {
    if (s_.appendEther) s_.appendEther(action);
}

void BuddyContext::checkAppendToTheLast(const std::string& strip, const std::string&) const {
    // A wish for an item not owned yet shows it at the end of the HUD's strip.
    if (auto* hud = reach(R().interface)) hud->checkAppendToTheLast(strip);
}

int BuddyContext::drumSpeed() const {
    if (s_.drumSpeed) return s_.drumSpeed();
    if (hasRegistry() && R().controlshdrum) return R().controlshdrum->get_speed();
    return 1;
}

void BuddyContext::addPok(const std::string& color) const {
    if (s_.addPok) {
        s_.addPok(color);
        return;
    }
    if (hasRegistry() && R().statepanel) R().statepanel->addPok(color);
}

std::shared_ptr<miniBlockerObject> BuddyContext::findMiniBlocker(int pos) const {
    auto* blockers = reach(R().controlminiblocker);
    return blockers ? blockers->find(pos) : nullptr;
}

void BuddyContext::showAdvert(const std::string& type, const std::string& placement,
                              std::function<void()> done) const {
    if (s_.showAdvert) {
        s_.showAdvert(type, placement, std::move(done));
        return;
    }
    // No advert service: the advert fails at once.
    if (done) done();
}

void BuddyContext::resumeWindowQueue() const {
    if (s_.resumeWindowQueue) {
        s_.resumeWindowQueue();
        return;
    }
    if (hasRegistry() && R().watchdog) R().watchdog->play();
}

double BuddyContext::tutorialStep() const {
    const eng::Json* training = eng::getObject(settings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

int BuddyContext::treeCount() const {
    const eng::Json* layer = eng::getObject(settings(), "layer");
    const double n = layer ? eng::getNumber(*layer, "tree_count").value_or(0) : 0;
    if (!(n >= 0) || n > 1.0e6) return 0;
    return static_cast<int>(n);
}

}  // namespace ql
