// A catalogue bound to an in-memory inventory and settings record.
#pragma once

#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/ql.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <set>
#include <string>

class Catalogue : public ::testing::Test {
protected:
    ql::RegistryScope reg;  // holds the scripted random draws
    nlohmann::json inventory = nlohmann::json::object();
    nlohmann::json settings = {
        {"lang", "en"}, {"levels_egg", {{"pok1", 1}}}, {"layer", {{"tree_count", 3}}}};
    std::set<std::string> waiting;  // types with an unhatched new egg on the meadow
    std::string balance = "0";
    std::deque<int> draws;  // scripted random numbers; empty gives the lowest
    ql::constdata cd;

    ql::CatalogueLinks links() {
        ql::CatalogueLinks l;
        l.getItemValue = [this](const std::string& k) {
            auto it = inventory.find(k);
            return it == inventory.end() ? nlohmann::json() : *it;
        };
        l.settings = [this]() -> nlohmann::json& { return settings; };
        l.isThereMoreCandy = [this](const std::string& price) {
            return ql::currencyconvertor::isThereMore_str(balance, price);
        };
        l.isNewEggWaiting = [this](const std::string& type) { return waiting.count(type) > 0; };
        return l;
    }

    void SetUp() override {
        reg.registry().randomDraw = [this](int lo, int) {
            if (draws.empty()) return lo;
            int v = draws.front();
            draws.pop_front();
            return v;
        };
        cd.bind(links());
    }

    void own(std::initializer_list<const char*> keys) {
        for (const char* k : keys) inventory[k] = true;
        cd.set_difficulty_level();
    }
};
