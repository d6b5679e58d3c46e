#pragma once
// Brings a settings record of an older layout up to the present one, one
// version step after the other. The steps change the record and the inventory
// in memory only; both reach their files with the next save.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.h"

namespace ql {

class inventory;

class update_game {
public:
    // What the steps read of the game catalogue and the world map.
    struct Catalogue {
        // The background kinds that may follow `kind` (`data_fones`).
        std::function<std::vector<int>(int kind)> fonesAfter;
        // A buddy type of an unlocked egg kind.
        std::function<std::optional<std::string>()> getRandomOpenBuddy;
        // `setDataMap` with {number, buddy}.
        std::function<void(int number, std::optional<std::string> buddy)> setDataMap;
        // The colour of a buddy type.
        std::function<std::optional<std::string>(const std::string& pipType)> colorOf;
        // The egg catalogue in order: name and type ("open", "vip", ...).
        std::function<std::vector<std::pair<std::string, std::string>>()> eggs;
        // A whole number from 1 to n, from the game's random generator.
        std::function<int(int n)> random;
    };

    static inline const std::vector<std::string> versions{"3.0", "3.1", "3.2", "3.3", "3.4"};

    update_game(eng::Json& settings, inventory& inv, Catalogue catalogue);

    // Runs every step after `stored`, in order, and returns the present
    // version. An unknown or absent version runs nothing.
    std::string checkVersions(const std::optional<std::string>& stored);

    // One step each; `update` of the version named.
    void update_3_1();
    void update_3_2();
    void update_3_3();
    void update_3_4() {}

private:
    void runStep(const std::string& version);
    int randomPick(int n) const;

    eng::Json& settings_;
    inventory& inventory_;
    Catalogue catalogue_;
};

}  // namespace ql
