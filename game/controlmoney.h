// The two balances of the running main scene: candies (a ccValue, shown by
// its short form) and rubies (a whole number), and the door to the candy
// arithmetic (`cc`). Balances change in memory only; the main scene's save
// copies them into the inventory.
#pragma once

#include "game/currencyconvertor.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ql {

// Each change redraws the shop's counters, then the HUD's, when they exist.
class controlmoney {
public:
    currencyconvertor cc;
    ccValue candybobs;
    long long rubies = 0;
    // Rubies already claimed whose flight to the counter has not landed: the saves count them
    // with the balance, so a save or kill in between neither loses nor repeats them.
    long long rubiesInFlight = 0;
    // The same for candies (a `candyAmount`). The offline pool is not counted here: it stays in
    // the settings until each of its candies lands.
    std::string candiesInFlight = "0";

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
};

}  // namespace ql
