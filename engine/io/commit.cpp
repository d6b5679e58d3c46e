/*
 * Replaces a set of files as one unit and repairs a replacement that was cut off. In writeCommit
 * the bytes go from memory to staged texts, their digests go into the mark, and the staged texts
 * are then renamed over the files. At the next start recoverCommit reads that mark and compares
 * digests to decide what is left to do, so both need the same mark path. The kill points between
 * these steps share one plan, guarded by gKillMutex and taken from the environment on first use or
 * from a test. killPointFrame carries out the kills that wait for frames.
 */
#include "engine/io/commit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

std::string quoted(const fs::path& p) { return "\"" + printable(p.filename().string()) + "\""; }

// The rename itself must survive a power cut before the mark goes.
void syncFolder(const fs::path& dir) {
    // A mark given as a bare file name has an empty parent path, which open would reject, so the
    // current folder stands in for it.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        log("files: cannot sync the folder of a commit: " + std::string(std::strerror(errno)));
    ::close(fd);
}

bool renameOver(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    log("files: cannot rename " + quoted(from) + " over " + quoted(to) + ": " +
        std::strerror(errno));
    return false;
}

// ---------------------------------------------------------------- kill points

struct KillPlan {
    std::string after;  // a point that must be passed first (empty: none)
    std::string point;  // empty: none
    int occurrence = 1;
    int frames = 0;
    bool saveFirst = false;
};

std::mutex gKillMutex;
KillPlan gKill;
int gKillSeen = 0;
bool gKillAfterPassed = false;
// Atomic, so that killPointFrame can leave on its check in every frame without taking gKillMutex.
std::atomic<int> gKillFramesLeft{-1};  // >= 0 while a kill waits for frames
bool gKillLoaded = false;
std::function<void()> gKillSave;

// Cuts the spec down in a fixed order: the part up to ">", then the tail from the last "+", then
// the tail from the last "#". A count must therefore stand before a frame wait: "a>b#3+12s" gives
// after "a", point "b", occurrence 3, 12 frames and a save first. A count that is not a number
// reads as 0 and is raised to 1.
KillPlan parseKill(const std::string& spec) {
    KillPlan k;
    std::string s = spec;
    if (auto gt = s.find('>'); gt != std::string::npos) {
        k.after = s.substr(0, gt);
        s.erase(0, gt + 1);
    }
    if (auto plus = s.rfind('+'); plus != std::string::npos) {
        k.frames = std::max(0, std::atoi(s.c_str() + plus + 1));
        k.saveFirst = s.back() == 's';
        s.resize(plus);
    }
    if (auto hash = s.rfind('#'); hash != std::string::npos) {
        k.occurrence = std::max(1, std::atoi(s.c_str() + hash + 1));
        s.resize(hash);
    }
    k.point = s;
    return k;
}

// The caller holds gKillMutex. The flag is set even when the variable is absent, so the
// environment is looked at once at most.
void loadLocked() {
    if (gKillLoaded) return;
    gKillLoaded = true;
    if (const char* env = std::getenv("QL_KILL_AT"); env && *env) gKill = parseKill(env);
}

[[noreturn]] void die(std::string_view why) {
    log("kill point: " + std::string(why) + "; killed here");
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught, so no destructor or exit handler runs. The abort keeps the
    // noreturn promise should kill ever come back.
    std::abort();
}

}  // namespace

void setKillPointForTesting(const std::string& spec) {
    std::lock_guard lock(gKillMutex);
    gKill = parseKill(spec);
    gKillSeen = 0;
    gKillAfterPassed = false;
    gKillFramesLeft = -1;
    // Counts as loaded, so that the next killPoint does not replace this plan with the one from
    // the environment.
    gKillLoaded = true;
}

void setKillPointSave(std::function<void()> save) {
    std::lock_guard lock(gKillMutex);
    gKillSave = std::move(save);
}

void killPoint(std::string_view name) {
    bool now = false;
    {
        std::lock_guard lock(gKillMutex);
        loadLocked();
        if (gKill.point.empty()) return;
        // The pass that matches `after` only arms the plan; passes of the point itself before that
        // are not counted.
        if (!gKill.after.empty() && !gKillAfterPassed) {
            if (name == gKill.after) gKillAfterPassed = true;
            return;
        }
        // The counter rises only when the name matches, and the test is for equality: with
        // occurrence 3 the third pass acts and a fourth does nothing.
        if (gKill.point != name || ++gKillSeen != gKill.occurrence) return;
        if (gKill.frames <= 0 && !gKill.saveFirst) {
            now = true;
        } else {
            log("kill point: " + std::string(name) + " passed; killed " +
                std::to_string(gKill.frames) + " frames later" +
                (gKill.saveFirst ? ", right after a save" : ""));
            gKillFramesLeft = gKill.frames;
        }
    }
    if (now) die(name);
}

void killPointFrame() {
    if (gKillFramesLeft.load() < 0) return;
    // fetch_sub gives the value before the subtraction. A wait of 2 is seen as 2, 1 and 0 by
    // successive calls, and the third call goes on to the kill.
    if (gKillFramesLeft.fetch_sub(1) > 0) return;
    gKillFramesLeft = -1;  // the save below polls the writer, and so this, again
    // Copied under the lock but run after it is released: a save that goes through writeCommit
    // calls killPoint, which would block on the same mutex.
    std::function<void()> save;
    {
        std::lock_guard lock(gKillMutex);
        if (gKill.saveFirst) save = gKillSave;
    }
    if (save) save();
    die("the frames after a kill point ran");
}

// ---------------------------------------------------------------- commit

fs::path stagedPath(const fs::path& file) {
    fs::path p = file;
    p += ".next";
    return p;
}

bool writeCommit(const std::vector<CommitFile>& files, const fs::path& mark, const StageFn& stage) {
    if (files.empty()) return true;
    Json names = Json::object();
    for (const auto& f : files) {
        const fs::path staged = stagedPath(f.path);
        // Each staged text is synchronised alone; the mark's own write syncs the folder, which
        // makes their names durable with it.
        if (!(stage ? stage(staged, f.bytes) : writeFileSynced(staged, f.bytes))) {
            log("files: the commit of " + quoted(f.path) + " and the rest is dropped");
            // Also covers files that were not staged yet, since removing a missing file counts as
            // success.
            for (const auto& g : files) eng::remove(stagedPath(g.path));
            return false;
        }
        // The key is the file name without its folder, as recoverCommit looks it up, so two files
        // of one commit must not share a name.
        names[f.path.filename().string()] = md5Hex(f.bytes);
    }
    killPoint("commit:before-mark");
    // From here on the new texts are the saved game.
    if (!writeFileAtomic(mark, dumpJson(Json{{"files", std::move(names)}}, -1))) {
        log("files: the commit mark cannot be written; the save files stay as they were");
        for (const auto& g : files) eng::remove(stagedPath(g.path));
        return false;
    }
    killPoint("commit:before-renames");
    bool ok = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) killPoint("commit:between-renames");
        // A failed rename does not stop the loop: the mark already names the new texts, so as many
        // as possible are put in place now.
        if (!renameOver(stagedPath(files[i].path), files[i].path)) ok = false;
    }
    syncFolder(mark.parent_path());
    killPoint("commit:after-renames");
    if (!ok) {
        // The mark stays: the next start finishes what the renames left.
        log("files: a commit was cut short; the next start finishes it");
        return false;
    }
    // This removal is not synced. If a power cut brings the mark back, recovery finds no staged
    // texts and files that match their digests, and removes it again.
    eng::remove(mark);
    return true;
}

// `files` must hold every file that may have been committed under this mark, because a name that
// stands only in the mark is not looked at.
CommitRecovery recoverCommit(const std::vector<fs::path>& files, const fs::path& mark) {
    for (const auto& f : files) removeStaleTemporaries(stagedPath(f));
    removeStaleTemporaries(mark);
    FileRead m = readFile(mark, 64 * 1024);
    const Json* listed = nullptr;
    // Owns the object that `listed` points into, so it has to live until the last lookup below.
    std::optional<Json> markJson;
    if (m.ok()) {
        markJson = parseJson(m.text, mark.filename().string());
        if (markJson && markJson->is_object()) listed = getObject(*markJson, "files");
        if (!listed)
            log("files: the commit mark " + quoted(mark) + " does not read; it is ignored");
    } else if (m.status != FileRead::Missing) {
        log("files: the commit mark " + quoted(mark) + " cannot be read: " + m.error);
    }

    if (!listed) {
        int dropped = 0;
        for (const auto& f : files) {
            // remove also succeeds on a missing file, so without this check `dropped` would count
            // texts that never existed.
            if (!eng::exists(stagedPath(f))) continue;
            if (eng::remove(stagedPath(f))) ++dropped;
        }
        if (m.ok()) eng::remove(mark);
        if (dropped == 0) return CommitRecovery::Nothing;
        log("files: a save was cut off before its commit mark; " + std::to_string(dropped) +
            " unfinished text(s) removed, the save files keep their previous texts");
        return CommitRecovery::RolledBack;
    }

    int renamed = 0;
    bool complete = true;
    for (const auto& f : files) {
        const auto want = getString(*listed, f.filename().string());
        const fs::path staged = stagedPath(f);
        if (!want) {
            // Not part of this commit: a staged text of it is left over from nothing.
            if (eng::exists(staged)) eng::remove(staged);
            continue;
        }
        FileRead s = readFile(staged);
        if (s.ok() && md5Hex(s.text) == *want) {
            if (renameOver(staged, f))
                ++renamed;
            else
                complete = false;
            continue;
        }
        if (s.status != FileRead::Missing) eng::remove(staged);
        // With no matching staged text, the rename may have happened before the kill. If A was
        // renamed and B was not, A passes here by its own digest while B is renamed above, and
        // `renamed` ends at 1.
        FileRead cur = readFile(f);
        if (!cur.ok() || md5Hex(cur.text) != *want) {
            complete = false;
            log("files: " + quoted(f) +
                " is not the text its commit mark names; it is left as "
                "it is");
        }
    }
    syncFolder(mark.parent_path());
    if (complete) eng::remove(mark);
    log("files: a save cut off during its commit was finished (" + std::to_string(renamed) +
        " file(s) renamed into place)");
    return CommitRecovery::Finished;
}

}  // namespace eng
