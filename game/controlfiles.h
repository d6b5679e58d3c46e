#pragma once
// The text format of both save files and their backup copies: what makes a
// save file good, the restore from the backups at start-up and the refresh of
// the backups after a good save. Nothing here writes over a file it could not
// read, and nothing is replaced without its old text kept aside first.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json.h"

namespace ql {

// digestedJson: the 32 lower-case hex digits of MD5(salt + json) directly
// followed by the JSON text, or the JSON text alone (it then begins with "{").
struct DigestedRead {
    std::optional<eng::Json> value;  // the decoded object; nothing when the text is bad
    bool digestMismatch = false;     // the text carried a digest that did not match
    std::string problem;             // why the text is bad, for the log
};

// `what` names the text in log lines (a file name).
DigestedRead readDigestedJson(std::string_view text, std::string_view salt,
                              std::string_view what = "save text");

// The text in the first form: digest, then `json` unchanged.
std::string withDigest(std::string_view json, std::string_view salt);

// The documents folder of the current engine, where both save files lie
// (created when needed; a failure is logged and later writes fail with it).
std::filesystem::path saveFolder();

// No game writes a save file this large (a late game's settings are a few hundred KB); a larger
// one is damage and is kept aside unread.
inline constexpr std::size_t kMostSaveBytes = 8u << 20;

// How many kept-aside texts of one file and one reason stay; older ones are deleted.
inline constexpr int kKeptAside = 5;

// Moves `file` aside under a time-stamped name beside it, "<name>.<reason>.<stamp>.json"
// ("settings.bad.20250101-120000.json"), and deletes all but the newest `kKeptAside` of that
// name and reason. The new path, or nothing (logged) when the move failed.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file,
                                               std::string_view reason);

// Tells the player that a save file could not be read (a native alert; nothing waits for it).
void alertSaveProblem(const std::string& message);

class controlfiles {
public:
    enum class ProbeType { Record, Number };
    struct Probe {
        const char* name;  // file name without ".json"
        const char* key;   // a good file holds a value of `type` under this key
        ProbeType type;
    };
    // In this order: the inventory, then the settings.
    static constexpr std::array<Probe, 2> filecheck{{
        {"dovevedid", "candys", ProbeType::Record},
        {"settings", "score", ProbeType::Number},
    }};

    // Beside the backups: which texts of the two backups were written as one pair, so a
    // restore can tell a pair of one generation from a refresh cut off half-way. The backups
    // themselves stay byte-for-byte copies of the save files.
    static constexpr const char* generationFilename = "backupgeneration.json";
    // The mark of a save under way: both save files are replaced as one commit under it
    // (engine/io/commit.h). Saves of older versions never wrote one.
    static constexpr const char* commitFilename = "savecommit.json";

    // A save that a kill cut off in the documents folder is finished or rolled back, so both
    // save files are of one save again. Before the backups are looked at; `open` runs it.
    static void finishCutOffSave(const std::filesystem::path& documents);

    // What a look at one file found.
    struct Inspection {
        enum State { Missing, Unreadable, TooLarge, Bad, Good } state = Missing;
        std::string problem;  // why it is not good, for the log
        std::string text;     // the text when it was read
    };

    // Whether the two backups were written by one refresh.
    enum class Pair {
        Matching,    // the mark names both texts as one generation
        Unmarked,    // no mark (saves of older versions): taken as one pair, as they always were
        Mismatched,  // the texts are of different generations (a refresh cut off half-way)
    };

    // Probes both backups at once, before anything reads a save file.
    controlfiles(std::filesystem::path documents, std::string salt);
    // In the current engine's documents folder, with the configured salt.
    static std::shared_ptr<controlfiles> open();

    // Both backups were good when this was made; fixed for the run.
    bool backupfile = false;
    // The generation state of the backups when this was made.
    Pair backupPair() const { return pair_; }

    // Both save files are good.
    bool checkValid() const;
    // Each existing backup copied byte for byte over its save file, the save file's text kept
    // aside first. False when a copy failed (logged); the save file is then as it was.
    bool rewriteOriginal() const;
    // Each existing save file copied byte for byte over its backup, the pair's generation
    // marked first.
    bool rewriteCopy() const;

    // Start-up, before any module reads a save file. A save file that exists but cannot be
    // read is moved aside when its backup is good (and restored from it), else left alone and
    // the run must not save (`writesBlocked`). A missing or bad save file: with both backups
    // good and of one generation, both backups go over both save files; otherwise a damaged
    // file whose own backup is good is restored alone (a mixed restore). Every replaced text is
    // kept aside and logged. True when a file was restored.
    bool restoreIfDamaged();

    // After a good save: when both save files are good, both go over their
    // backups. True when the backups were refreshed completely.
    bool refresh() const;

    // The file exists, its text reads, and its probe key has the probe type.
    bool isGood(const std::filesystem::path& file, const Probe& probe) const;
    Inspection inspect(const std::filesystem::path& file, const Probe& probe) const;

    // A save file could not be read and had no usable backup: nothing may be saved this run.
    bool writesBlocked() const { return writesBlocked_; }

    std::filesystem::path savePath(const Probe& p) const;
    std::filesystem::path backupPath(const Probe& p) const;

private:
    // Keeps the save file aside (when there is one) and copies its backup over it.
    bool replaceFromBackup(std::size_t i, const char* reason) const;
    // The mark on disk now (null when there is none or it does not read).
    eng::Json readMark() const;
    static Pair pairOf(const eng::Json& mark, const std::array<std::string, 2>& digests);

    std::filesystem::path documents_;
    std::string salt_;
    std::array<Inspection, 2> backups_;  // as found when made
    eng::Json mark_;                     // the generation mark as found when made (null: none)
    Pair pair_ = Pair::Unmarked;
    bool writesBlocked_ = false;
};

}  // namespace ql
