#include "game/controlmoney.h"

#include "game/constdata.h"
#include "game/facebookapi.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/src/missions.h"

#include "engine/core/log.h"

#include "game/inventory.h"

#include <cmath>

namespace ql {

using nlohmann::json;

controlmoney::controlmoney(MoneyLinks links) : links_(std::move(links)) {}

void controlmoney::bind(MoneyLinks links) { links_ = std::move(links); }

std::string controlmoney::amountText(const json& amount) {
    if (amount.is_null()) return "nil";  // no digits: nothing is added, but it is not empty either
    if (auto text = tolerant::amount(&amount)) return *text;
    return amount.dump();
}

namespace {

json inventoryValue(const MoneyLinks& links, const std::string& key) {
    if (links.getItemValue) return links.getItemValue(key);
    if (R().inventory)
        if (const json* v = R().inventory->getItemValue(key)) return *v;
    return json();
}

void report(const MoneyLinks& links, const std::string& name, const json& params) {
    if (links.pushEventPlayer)
        links.pushEventPlayer(name, params);
    else
        pushEventPlayer(name, params);
}

}  // namespace

void controlmoney::init() {
    // What was in flight is in the stored balance now.
    rubiesInFlight = 0;
    candiesInFlight = "0";
    const json candys = inventoryValue(links_, "candys");
    std::string balance = "6200";
    if (!candys.is_null()) {
        if (auto text = tolerant::amount(&candys)) {
            // Its whole digits, without leading zeros, which would compare by their length.
            std::string digits;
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

    const json stored = inventoryValue(links_, "rubies");
    rubies = 0;
    if (!stored.is_null()) {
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
    report(links_, "ruby: received ", {{"count", count}});
    if (links_.bounceRuby) links_.bounceRuby();
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "give_ruby"}, {"count", count}});
    rubies += count;
    redrawRuby();
}

void controlmoney::sub_rubies(long long count) {
    if (count <= 0) return;
    if (auto* social = reach(R().facebookapi)) social->logEvent("Donate");
    report(links_, "ruby: spent ", {{"count", count}});
    rubies -= count;
    redrawRuby();
}

void controlmoney::redrawCandy() {
    if (links_.writeCandy) links_.writeCandy();
    if (links_.setCandy) links_.setCandy(candybobs.short_);
}

void controlmoney::redrawRuby() {
    if (links_.writeRuby) links_.writeRuby();
    if (links_.setRuby) links_.setRuby(rubies);
}

}  // namespace ql
