#pragma once
// The settings record: the one persistent record of game state and options
// that every module reads and changes in place, kept in "settings.json" as
// plain indented JSON. Loading fills every missing field from the defaults,
// forces English, counts the start, sets up the inventory and saves.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/async_write.h"
#include "engine/io/json.h"

namespace ql {

class inventory;

// Fills `stored` from `defaults` at every depth: a missing (or null) field
// takes its default, stored values stay, lists merge position by position,
// fields the defaults do not name stay. A stored value whose type cannot hold
// the default (a text where a record belongs, a record where a number belongs)
// counts as missing: it takes the default and is logged. Where a number belongs,
// a number written as text ("12") is taken as that number and any other value
// counts as missing, so one edited value cannot keep the file check failing;
// texts and flags keep any plain value (older saves store days and amounts
// there). `stored` must be of the same kind as `defaults` (object or array).
// `where` prefixes log lines.
void mergeDefaults(eng::Json& stored, const eng::Json& defaults, std::string_view where);

class globdata {
public:
    std::string filename = "settings.json";

    eng::Json settings = eng::Json::object();
    std::vector<std::string> list_lang{"en"};
    // Set by the social client once it handled the run's first login; not saved.
    bool firstLogInFB = false;

    // `inv` is set up during `load` and must outlive this.
    globdata(std::filesystem::path documents, inventory& inv);
    globdata(const globdata&) = delete;
    globdata& operator=(const globdata&) = delete;
    // Made in the current engine's documents folder and loaded.
    static std::shared_ptr<globdata> open(inventory& inv);

    // Reads the file and runs `setDefault`; once, at start-up. A text that is not a JSON
    // object (or is too large) is kept aside, time-stamped, before the defaults replace it; a
    // file that cannot be read blocks every later save of both stores.
    void load();
    // Merge, language, start count, inventory set-up, save, field layout.
    void setDefault();
    // The saved game now: the play fills its records in (`beforeSave`), then the record and the
    // inventory are written as one commit ("settings.json" and "dovevedid.json" together, never
    // one alone). False (logged) when they could not be written, or when either text would be
    // larger than the game reads back (`kMostSaveBytes`): then nothing is replaced and the files
    // on disk stay as they were. Both stay in memory.
    bool save();
    // Set by the main scene while it runs: copies what play holds only in its modules (the
    // balances, the buddies, the eggs, the tree, the day record) into both stores.
    std::function<void()> beforeSave;
    // `lang` is one of `list_lang`.
    bool check_lang() const;
    // Nothing may be written this run (a save file could not be read and must stay as it
    // is); blocks the inventory too. `why` is logged once.
    void block(const std::string& why);
    bool blocked() const { return blocked_; }
    // The last write attempt failed (or was blocked, or refused as too large).
    bool lastSaveFailed() const { return lastSaveFailed_; }
    // The save files this run has written, in the order first written ("settings.json",
    // "dovevedid.json"); empty when nothing reached the disk.
    const std::vector<std::string>& writtenThisRun() const { return written_; }

    // Stops every later save, deletes both save files and their backups and
    // asks the engine to end the app.
    void remove_files();

    // The defaults table, built afresh; `today` is the day of the year ("%j").
    static eng::Json defaults(const std::string& today);
    // The field layout added when the record has none.
    static eng::Json defaultLayer();

    // The text `save` writes: indented, or without indents when only that stays within what the
    // game reads back (a record of that size is one edited from outside, kept whole).
    std::string encode() const;
    // A save written behind the frame (the main scene's): both files and their texts now, the
    // inventory first (left out while it is empty), or nothing when they may not be written or a
    // text is too large (then the save counts as failed, as `save` would). Write them as one
    // commit under `commitMark()`.
    std::optional<std::vector<eng::AsyncWriter::File>> saveJobs();
    std::filesystem::path commitMark() const;
    // What became of such a save (of both files).
    void saveWritten(bool ok);

private:
    std::filesystem::path documents_;
    inventory& inventory_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool savingDisabled_ = false;
    bool blocked_ = false;
    bool lastSaveFailed_ = false;
    bool tooLarge_ = false;             // the last save was refused for its size (logged once)
    mutable bool unindented_ = false;   // the record was last written without indents (logged once)
    std::vector<std::string> pending_;  // the files of the save on its way
    std::vector<std::string> written_;
};

}  // namespace ql
