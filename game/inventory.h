#pragma once
// What the player owns: currencies, counted boosters and tickets, running
// timed boosters, the moment of the last suspension and the unlocked eggs,
// foods and clothes. Kept in memory, written to "dovevedid.json" with a salted
// digest only when a caller asks.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/async_write.h"
#include "engine/io/json.h"

namespace ql {

class globdata;

class inventory {
public:
    static constexpr const char* filename = "dovevedid.json";
    static constexpr const char* legacyFilename = "data.json";

    // Empty until `setup` reads the file.
    inventory(std::filesystem::path documents, std::string salt);
    // In the current engine's documents folder, with the configured salt.
    static std::shared_ptr<inventory> open();

    // The value under `key`, or null when the key has no entry (a missing count
    // is not 0). The pointer stays valid until the key is set again.
    const eng::Json* getItemValue(std::string_view key) const;
    // Creates or replaces the entry, in memory only; a null value removes it.
    void setItemValue(const std::string& key, eng::Json value);
    // Writes the whole store over the file. Once the settings record is set up beside it, that
    // is the settings' save: both files go as one commit. False (logged) when it could not be
    // written; the store stays in memory either way.
    bool saveItems();
    // The settings record whose save carries this store, while `alive` lives (else the store is
    // saved alone).
    void partner(globdata* gd, std::weak_ptr<void> alive) {
        partner_ = gd;
        partnerAlive_ = std::move(alive);
    }

    // Moves a legacy "data.json" over the file, then reads the store from it. A text that
    // fails its check is kept aside (time-stamped) before the store starts afresh; a file that
    // cannot be read, or whose text cannot be kept aside, blocks every later save.
    void setup();

    // Nothing may be written this run: the file could not be read (or kept aside) and must stay
    // as it is. `why` is logged once.
    void block(const std::string& why);
    bool blocked() const { return blocked_; }
    // The last write attempt failed (or was blocked).
    bool lastSaveFailed() const { return lastSaveFailed_; }

    bool empty() const { return store_.empty(); }
    // Every entry as saved: key -> {"value": v}.
    const eng::Json& items() const { return store_; }

    // The text of the file for the current store.
    std::string encode() const;

    // After this `saveItems` writes nothing (the data-removal path).
    void disableSaving() { savingDisabled_ = true; }
    // What became of a save written behind the frame.
    void saveWritten(bool ok) { lastSaveFailed_ = !ok; }

private:
    void moveLegacyFile();
    void keepDamaged(const std::string& problem);

    std::filesystem::path documents_;
    std::string salt_;
    eng::Json store_ = eng::Json::object();
    bool savingDisabled_ = false;
    bool blocked_ = false;
    bool lastSaveFailed_ = false;
    globdata* partner_ = nullptr;
    std::weak_ptr<void> partnerAlive_;
};

// The first run's starting inventory: when the store has no "egg_1a", sets the
// starting currencies, boosters and the first egg, writes the inventory and the
// settings. Also covers a store read as empty after a failed check. True when
// it was a first run.
bool giveStartingInventory(inventory& inv, globdata& gd);

}  // namespace ql
