/*
 * Passes the forest's requests on to the registry's modules, looking each module up again at every
 * call. When a module is absent, the call ends in a fallback value, a direct credit, a log line or
 * nothing, so the caller needs no check of its own. Only the field tap comes from a link held in
 * `s_`.
 */
#include "game/forestservices.h"

#include "game/bobsreward.h"

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/src/forest_mining.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"

namespace ql {

std::string ForestContext::rewardToSec(std::string_view candyToMin, int level) const {
    if (auto* economy = reach(R().modules)) return economy->getRewardToSec(candyToMin, level);
    return "0";
}

void ForestContext::appendTouch(const std::shared_ptr<eng::DisplayObject>& object,
                                std::function<void()> onTap) const {
    if (s_.appendTouch) {
        s_.appendTouch(object, std::move(onTap));
    } else {
        eng::log("forest: no field tap helper; " + (object ? object->name : std::string()) +
                 " takes no taps");
    }
}

void ForestContext::pushBobsRewards(const BobsRewardParams& p) const {
    // Exactly one branch pays: the flights credit the candies as they arrive, so adding to the
    // balance here as well would pay twice.
    if (R().bobsreward) {
        R().bobsreward->pushBobsRewards(p);
    } else if (R().controlmoney) {
        // Without the flights nothing would credit the amount: it is added at once.
        R().controlmoney->add_bobs(p.value);
    } else {
        eng::log("forest: no candy flights and no balance; " + p.value + " candies not paid");
    }
}

void ForestContext::rewardFromType(const RewardFromTypeParams& p) const {
    auto* tree = reach(R().treebeets);
    if (tree && tree->rewards)
        tree->rewards->rewardFromType(p);
    else
        eng::log("forest: no tree rewards; a reward \"" + p.type + "\" of " + p.pip_name +
                 " is not paid");
}

void ForestContext::updateNewHome() const {
    if (auto* finds = reach(R().forest_mining)) finds->updateNewHome();
}

// Digits are counted up to the decimal point and other characters are skipped: "1250.75" has 4
// digits and reads `table[3]`. An amount without digits counts as one digit.
int ForestContext::candyCount(const std::string& amount) const {
    std::size_t digits = 0;
    for (char c : amount) {
        if (c == '.') break;
        if (c >= '0' && c <= '9') ++digits;
    }
    const auto& table = catalogue().listCandyCount;
    if (digits == 0) digits = 1;
    return digits <= table.size() ? table[digits - 1] : 14;
}

}  // namespace ql
