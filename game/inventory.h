#pragma once
// What the player owns: currencies, counted boosters and tickets, running
// timed boosters, the moment of the last suspension and the unlocked eggs,
// foods and clothes. Kept in memory, written to "dovevedid.json" with a salted
// digest only when a caller asks.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/json.h"

namespace ql {

class globdata;

class inventory {
public:
    static constexpr const char* filename = "dovevedid.json";
    static constexpr const char* legacyFilename = "data.json";
    // Where a text that fails its check is kept before the store starts afresh.
    static constexpr const char* damagedFilename = "dovevedid.bad.json";

    // Empty until `setup` reads the file.
    inventory(std::filesystem::path documents, std::string salt);
    // In the current engine's documents folder, with the configured salt.
    static std::shared_ptr<inventory> open();

    // The value under `key`, or null when the key has no entry (a missing count
    // is not 0). The pointer stays valid until the key is set again.
    const eng::Json* getItemValue(std::string_view key) const;
    // Creates or replaces the entry, in memory only; a null value removes it.
    void setItemValue(const std::string& key, eng::Json value);
    // Writes the whole store over the file. False (logged) when it could not
    // be written; the store stays in memory either way.
    bool saveItems();

    // Moves a legacy "data.json" over the file, then reads the store from it.
    void setup();

    bool empty() const { return store_.empty(); }
    // Every entry as saved: key -> {"value": v}.
    const eng::Json& items() const { return store_; }

    // The text of the file for the current store.
    std::string encode() const;

    // After this `saveItems` writes nothing (the data-removal path).
    void disableSaving() { savingDisabled_ = true; }
    bool savingDisabled() const { return savingDisabled_; }
    // Where `saveItems` writes.
    std::filesystem::path file() const { return documents_ / filename; }

private:
    void moveLegacyFile();
    void keepDamaged(const std::string& text, const std::string& problem);

    std::filesystem::path documents_;
    std::string salt_;
    eng::Json store_ = eng::Json::object();
    bool savingDisabled_ = false;
};

// The first run's starting inventory: when the store has no "egg_1a", sets the
// starting currencies, boosters and the first egg, writes the inventory and the
// settings. Also covers a store read as empty after a failed check. True when
// it was a first run.
bool giveStartingInventory(inventory& inv, globdata& gd);

}  // namespace ql
