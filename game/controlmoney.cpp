/*
 * Keeps the candy and ruby balances in memory and carries their changes through to the counters on
 * screen. Candy amounts arrive as JSON, become text in amountText and go to cc, which does the
 * arithmetic on candybobs; rubies are a plain integer. init has to run before the first change,
 * since it replaces both balances with the inventory's and clears what was in flight. The add and
 * sub methods end in a redraw, which passes over a shop or panel that does not exist yet.
 */
#include "game/controlmoney.h"

#include "game/constdata.h"
#include "game/facebookapi.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/src/missions.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"

#include "engine/core/log.h"

#include "game/inventory.h"

#include <cmath>

namespace ql {

using nlohmann::json;

// The result is empty only when tolerant::amount itself gives an empty text, since null becomes
// "nil" and a rejected value its JSON dump. add_bobs and sub_bobs rely on this for their early
// return.
std::string controlmoney::amountText(const json& amount) {
    if (amount.is_null()) return "nil";  // no digits: nothing is added, but it is not empty either
    if (auto text = tolerant::amount(&amount)) return *text;
    return amount.dump();
}

namespace {

json inventoryValue(const std::string& key) {
    if (R().inventory)
        if (const json* v = R().inventory->getItemValue(key)) return *v;
    return json();
}

// The HUD's top panel once the main scene has built it.
topPanel* hudPanel() {
    auto* hud = reach(R().interface);
    return hud ? hud->inter_menu.get() : nullptr;
}

// The shop's counters, while the window registry holds the shop.
std::shared_ptr<wgt_shop> shop() {
    auto* windows = reach(R().controlwidget);
    return windows ? windows->get<wgt_shop>("store") : nullptr;
}

}  // namespace

void controlmoney::init() {
    // What was in flight is in the stored balance now.
    rubiesInFlight = 0;
    candiesInFlight = "0";
    const json candys = inventoryValue("candys");
    std::string balance = "6200";
    if (!candys.is_null()) {
        if (auto text = tolerant::amount(&candys)) {
            // Its whole digits, without leading zeros, which would compare by their length.
            std::string digits;
            // The text is cut at the first "." and loses its leading zeros and non-digits: "007.5"
            // gives "7". "0.5" leaves nothing here although it holds digits, so the next test
            // turns it into "0" instead of letting the default of 6200 stand.
            for (char c : text->substr(0, text->find('.')))
                if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
            if (digits.empty() && text->find_first_of("0123456789") != std::string::npos)
                digits = "0";
            if (digits.empty())
                eng::log("controlmoney: \"candys\" holds no amount (" + candys.dump() +
                         "); the balance is 6200");
            else
                balance = digits;
            if (!digits.empty() && digits != *text)
                eng::log("controlmoney: \"candys\" " + candys.dump() + " is read as " + digits);
        } else {
            eng::log("controlmoney: \"candys\" is not an amount (" + candys.dump() +
                     "); the balance is 6200");
        }
    }
    candybobs = cc.create(balance);

    const json stored = inventoryValue("rubies");
    rubies = 0;
    if (!stored.is_null()) {
        // The value is floored and capped before the cast, because a double beyond the range of
        // long long has no defined conversion: 12.9 gives 12, and -3 gives 0.
        if (const auto n = tolerant::number(&stored))
            rubies = *n > 0 ? static_cast<long long>(std::min(std::floor(*n), 9.0e18)) : 0;
        else
            eng::log("controlmoney: \"rubies\" is not a number (" + stored.dump() +
                     "); the balance is 0");
    }
}

bool controlmoney::isThereMoreCandy(const json& price) const {
    const std::string text = amountText(price);
    return cc.isThereMore_data(candybobs.data, cc.createData(text.substr(0, text.find('.'))));
}

void controlmoney::add_bobs(const json& amount) {
    const std::string text = amountText(amount);
    if (text.empty()) return;
    cc.amount_cc_str(candybobs, text);
    redrawCandy();
}

void controlmoney::sub_bobs(const json& amount) {
    const std::string text = amountText(amount);
    if (text.empty()) return;
    cc.subtract_cc_str(candybobs, text);
    redrawCandy();
}

void controlmoney::add_rubies(long long count) {
    if (count <= 0) return;
    pushEventPlayer("ruby: received ", {{"count", count}});
    if (auto* panel = hudPanel(); panel && panel->rubys) topPanel::bounce(panel->rubys->icon);
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "give_ruby"}, {"count", count}});
    rubies += count;
    redrawRuby();
}

// The balance is not compared with the count here, so the caller has to test it first: with 5
// rubies, a count of 8 would leave -3.
void controlmoney::sub_rubies(long long count) {
    if (count <= 0) return;
    if (auto* social = reach(R().facebookapi)) social->logEvent("Donate");
    pushEventPlayer("ruby: spent ", {{"count", count}});
    rubies -= count;
    redrawRuby();
}

void controlmoney::redrawCandy() {
    if (auto s = shop()) s->writeCandy();
    if (auto* panel = hudPanel()) panel->setCandy(candybobs.short_);
}

void controlmoney::redrawRuby() {
    if (auto s = shop()) s->writeRuby();
    if (auto* panel = hudPanel()) panel->setRuby(rubies);
}

}  // namespace ql
