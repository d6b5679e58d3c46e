#pragma once
// The text format of both save files and their backup copies: what makes a
// save file good, the restore from the backups at start-up and the refresh of
// the backups after a good save.

#include <array>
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

    // Probes both backups at once, before anything reads a save file.
    controlfiles(std::filesystem::path documents, std::string salt);
    // In the current engine's documents folder, with the configured salt.
    static std::shared_ptr<controlfiles> open();

    // Both backups were good when this was made; fixed for the run.
    bool backupfile = false;

    // Both save files are good.
    bool checkValid() const;
    // Each existing backup copied byte for byte over its save file. False when
    // a copy failed (logged); the save file is then as it was.
    bool rewriteOriginal() const;
    // Each existing save file copied byte for byte over its backup.
    bool rewriteCopy() const;

    // Start-up: with both backups good and a save file missing or bad, both
    // backups go over both save files. True when that happened.
    bool restoreIfDamaged() const;

    // After a good save: when both save files are good, both go over their
    // backups. True when the backups were refreshed completely.
    bool refresh() const;

    // The file exists, its text reads, and its probe key has the probe type.
    bool isGood(const std::filesystem::path& file, const Probe& probe) const;

    std::filesystem::path savePath(const Probe& p) const;
    std::filesystem::path backupPath(const Probe& p) const;

private:
    std::filesystem::path documents_;
    std::string salt_;
};

}  // namespace ql
