/*
 * Answers what the buddies ask of other subsystems by forwarding each request to a registry module
 * or a free function of the game. Modules are looked up through reach on each request, so no
 * pointer to one is kept between calls. When the lookup gives null, a command does nothing and a
 * query returns a neutral or null value.
 */
#include "game/buddy/buddylinks.h"

#include <random>

#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlminiblocker.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/watchdog.h"

namespace ql {

// The leading :: is needed: inside the member, the bare name would find the member itself and
// recurse without end.
constdata& BuddyContext::catalogue() const { return ::ql::catalogue(); }

stategrid* BuddyContext::grid() const { return reach(R().stategrid); }

int BuddyContext::random(int lo, int hi) const {
    // Reversed bounds give lo, so random(1, 0) is 1 and randomBetween gets an ordered range.
    if (hi < lo) return lo;
    return randomBetween(lo, hi);
}

void BuddyContext::playSound(const std::string& id) const { ::ql::playSound(id); }

void BuddyContext::vibrate(const std::string& strength) const { haptic(strength); }

void BuddyContext::pushEventPlayer(const std::string& name, const eng::Json& params) const {
    ::ql::pushEventPlayer(name, params);
}

// The value is copied out, so callers hold no pointer into the inventory. A missing item and a
// missing inventory both read as JSON null.
eng::Json BuddyContext::getItemValue(const std::string& key) const {
    if (auto* inv = reach(R().inventory))
        if (const eng::Json* v = inv->getItemValue(key)) return *v;
    return nullptr;
}

void BuddyContext::tutorialEvent(const eng::Json& event) const { sendTutorialEvent(event); }

void BuddyContext::checkActive(const eng::Json& record) const {
    if (auto* m = reach(R().missions)) m->checkActive(record);
}

void BuddyContext::checkActiveAchievement(const eng::Json& record) const {
    if (auto* a = reach(R().achievement)) a->checkActiveAchievement(record);
}

void BuddyContext::appendEther(const std::string& action) const {
    if (auto* q = reach(R().controlquest)) q->appendEther(action);
}

void BuddyContext::checkAppendToTheLast(const std::string& strip, const std::string&) const {
    // A wish for an item not owned yet shows it at the end of the HUD's strip.
    if (auto* hud = reach(R().interface)) hud->checkAppendToTheLast(strip);
}

int BuddyContext::drumSpeed() const {
    if (auto* drum = reach(R().controlshdrum)) return drum->get_speed();
    // Speed 1 is the neutral one: controlbuddy::divisorFor turns it into (21 - 1) / 20 = 1.
    return 1;
}

void BuddyContext::addPok(const std::string& color) const {
    if (auto* houses = reach(R().statepanel)) houses->addPok(color);
}

std::shared_ptr<miniBlockerObject> BuddyContext::findMiniBlocker(int pos) const {
    auto* blockers = reach(R().controlminiblocker);
    return blockers ? blockers->find(pos) : nullptr;
}

void BuddyContext::showAdvert(const std::string& type, const std::string& placement,
                              const std::function<void()>& done) const {
    // No advert service: the advert fails at once. Either end walks the runner off.
    auto* ads = reach(R().adsapi);
    if (!ads) {
        // done runs before showAdvert returns here, so callers must have their state set up first.
        if (done) done();
        return;
    }
    ads->show_ads(type, placement, done, done);
}

void BuddyContext::resumeWindowQueue() const {
    if (auto* queue = reach(R().watchdog)) queue->play();
}

double BuddyContext::tutorialStep() const {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

int BuddyContext::treeCount() const {
    const eng::Json* layer = eng::getObject(gameSettings(), "layer");
    const double n = layer ? eng::getNumber(*layer, "tree_count").value_or(0) : 0;
    // The negated test also catches NaN, and the upper bound keeps the cast to int defined. 3.7
    // gives 3, while -1 and 2000000 both give 0.
    if (!(n >= 0) || n > 1.0e6) return 0;
    return static_cast<int>(n);
}

}  // namespace ql
