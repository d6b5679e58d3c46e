// A catalogue over a fresh in-memory inventory, the registry's settings record and a real candy
// balance, installed in a registry of the test's own.
#pragma once

#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "support/testdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>

class Catalogue : public ::testing::Test {
protected:
    ql::RegistryScope reg;  // holds the scripted random draws
    std::shared_ptr<ql::inventory> store =
        std::make_shared<ql::inventory>(testsupport::testDir("catalogue"), "salt");
    nlohmann::json& settings = ql::gameSettings() = {
        {"lang", "en"}, {"levels_egg", {{"pok1", 1}}}, {"layer", {{"tree_count", 3}}}};
    std::shared_ptr<ql::controlmoney> money = std::make_shared<ql::controlmoney>();
    // The meadow's new eggs, unhatched: `wait` puts one of a type there.
    std::shared_ptr<ql::controlegg> eggs = std::make_shared<ql::controlegg>();
    std::deque<int> draws;  // scripted random numbers; empty gives the lowest
    ql::constdata cd;

    void SetUp() override {
        auto& r = reg.registry();
        r.inventory = store;
        r.controlmoney = money;
        r.controlegg = eggs;
        r.constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        r.randomDraw = [this](int lo, int) {
            if (draws.empty()) return lo;
            int v = draws.front();
            draws.pop_front();
            return v;
        };
        setBalance("0");
        cd.set_difficulty_level();
    }

    // Sets an inventory entry; null removes it.
    void stock(const std::string& key, nlohmann::json value) {
        store->setItemValue(key, std::move(value));
    }
    nlohmann::json stocked(const std::string& key) const {
        const nlohmann::json* v = store->getItemValue(key);
        return v ? *v : nlohmann::json();
    }
    void setBalance(const std::string& candies) {
        money->candybobs = ql::currencyconvertor::create(candies);
    }
    void wait(const std::string& type) {
        auto egg = std::make_shared<ql::EggObject>();
        egg->params["egg"] = type;
        eggs->listneweggs.push_back(egg);
    }

    void own(std::initializer_list<const char*> keys) {
        for (const char* k : keys) stock(k, true);
        cd.set_difficulty_level();
    }
};
