#pragma once
// Several files of one folder replaced as one unit. Each new text is written and synchronised
// beside its file ("<name>.next"), then a small mark names every file with the digest of its new
// text, then the staged texts are renamed over the files and the mark goes. Until the mark is on
// disk nothing has changed; once it is, the new texts win. A kill at any instant therefore leaves
// either the old set or a set that `recoverCommit` finishes at the next start.
//
// Kill points, for the tests that kill the real game at exact instants: the environment variable
// QL_KILL_AT names one point ("commit:between-renames"), optionally a point to pass first
// ("claim:miniblock>"), the how-many-th time it is passed ("#3") and a number of frames to wait
// after it ("+12"; "+12s": a save of the game in that frame, then the kill), e.g.
// "claim:daily>commit:between-renames" or "claim:miniblock+30s". The process then kills itself
// (SIGKILL) there. Without the variable nothing happens. The points of the commit writer:
// "commit:before-mark", "commit:before-renames", "commit:between-renames", "commit:after-renames".

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct CommitFile {
    std::filesystem::path path;
    std::string bytes;
};

// The staged name of a file in a commit.
std::filesystem::path stagedPath(const std::filesystem::path& file);

// Writes every file as one commit, with `mark` as the commit mark (in the same folder). True when
// all were replaced; false (logged) when a staged text or the mark could not be written, and then
// every file is as it was.
// `stage` replaces the write of each staged text (tests); null: writeFileAtomic.
using StageFn = std::function<bool(const std::filesystem::path& staged, std::string_view bytes)>;
bool writeCommit(const std::vector<CommitFile>& files, const std::filesystem::path& mark,
                 const StageFn& stage = {});

enum class CommitRecovery {
    Nothing,     // no commit was under way
    Finished,    // a marked commit was cut off: its staged texts were renamed into place
    RolledBack,  // staged texts without a mark were removed: the files keep their old texts
};

// At start-up, before anything reads `files`: finishes or rolls back a commit a kill cut off, and
// removes what it left (staged texts, temporaries, the mark). Logs what it did.
CommitRecovery recoverCommit(const std::vector<std::filesystem::path>& files,
                             const std::filesystem::path& mark);

// Kills the process here when QL_KILL_AT names this point (see above).
void killPoint(std::string_view name);
// Counts one frame for a kill point that waits frames; called once a frame.
void killPointFrame();
// What "+Ns" runs before the kill: the game's save.
void setKillPointSave(std::function<void()> save);
// Tests: parse `spec` as QL_KILL_AT would be (empty: no point), and reset the counters.
void setKillPointForTesting(const std::string& spec);

}  // namespace eng
