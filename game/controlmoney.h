// The two balances of the running main scene: candies (a ccValue, shown by
// its short form) and rubies (a whole number), and the door to the candy
// arithmetic (`cc`). Balances change in memory only; the main scene's save
// copies them into the inventory.
#pragma once

#include "game/currencyconvertor.h"
#include "game/links_listing.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace ql {

// What the balances tell and whom they redraw. The inventory and the event
// hub come from the registry when their links are left empty.
struct MoneyLinks {
    std::function<nlohmann::json(const std::string&)> getItemValue;  // inventory; null when absent
    std::function<void(const std::string&, const nlohmann::json&)> pushEventPlayer;
    std::function<void(const std::string&)> setCandy;  // the HUD's candy counter
    std::function<void(long long)> setRuby;            // the HUD's ruby counter
    std::function<void()> bounceRuby;                  // the HUD's ruby icon bounces
    std::function<void()> writeCandy;                  // the shop's candy counter
    std::function<void()> writeRuby;                   // the shop's ruby counter
};
QL_LINKS(MoneyLinks, getItemValue, pushEventPlayer, setCandy, setRuby, bounceRuby, writeCandy,
         writeRuby);
QL_LINKS_SERVED(MoneyLinks, getItemValue);

class controlmoney {
public:
    const MoneyLinks& links() const { return links_; }
    currencyconvertor cc;
    ccValue candybobs;
    long long rubies = 0;
    // Rubies already claimed whose flight to the counter has not landed: the saves count them
    // with the balance, so a save or kill in between neither loses nor repeats them.
    long long rubiesInFlight = 0;
    // The same for candies (a `candyAmount`). The offline pool is not counted here: it stays in
    // the settings until each of its candies lands.
    std::string candiesInFlight = "0";

    explicit controlmoney(MoneyLinks links = {});
    void bind(MoneyLinks links);

    // Loads the balances from the inventory: "candys" (6200 when absent) and
    // "rubies" (0 when absent, never below 0).
    void init();

    // The price (text, number or absent) against the candy balance; only its
    // part before the first "." counts, and an absent price is covered.
    bool isThereMoreCandy(const nlohmann::json& price) const;
    // Add to or take from the candy balance, then redraw both candy counters.
    // An empty text does nothing. Taking does not test the balance: callers
    // test first, and taking more than there is leaves the balance as it was.
    void add_bobs(const nlohmann::json& amount);
    void sub_bobs(const nlohmann::json& amount);
    // Counts of 0 or less are ignored.
    void add_rubies(long long count);
    void sub_rubies(long long count);

    // An amount written as text, as the balances read it.
    static std::string amountText(const nlohmann::json& amount);

private:
    void redrawCandy();
    void redrawRuby();
    MoneyLinks links_;
};

}  // namespace ql
