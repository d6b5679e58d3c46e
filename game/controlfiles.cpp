/*
 * Guards a pair of save files with a backup copy of each, a digest in front of the JSON and a mark
 * file that tells which backups belong together. At start, open() completes an interrupted commit,
 * and the constructor then reads both backups and compares them with the mark. restoreIfDamaged()
 * judges the saves against that result and brings back both files, or one alone when the backups
 * do not fit together. During play refresh() copies good saves over the backups, mark first. Call
 * restoreIfDamaged() before refresh(), because only it finds out that writing must stay blocked.
 */
#include "game/controlfiles.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/config.h"

namespace fs = std::filesystem;

namespace ql {

// Text that starts with a brace is taken as plain JSON without a digest. Otherwise everything
// before the first brace is the digest and must equal the MD5 of salt plus JSON exactly, so even a
// line break between the two makes it fail.
DigestedRead readDigestedJson(std::string_view text, std::string_view salt, std::string_view what) {
    DigestedRead out;
    std::string_view json = text;
    if (text.empty() || text.front() != '{') {
        const auto brace = text.find('{');
        if (brace == std::string_view::npos) {
            out.problem = "no JSON object in the text";
            return out;
        }
        const std::string_view stored = text.substr(0, brace);
        json = text.substr(brace);
        std::string salted;
        salted.reserve(salt.size() + json.size());
        salted.append(salt).append(json);
        if (stored != eng::md5Hex(salted)) {
            // Only this case sets the flag, which lets a caller tell altered text from text that
            // is no JSON at all.
            out.digestMismatch = true;
            out.problem = "the digest does not match";
            return out;
        }
    }
    auto value = eng::parseJson(json, what);
    if (!value) {
        out.problem = "the JSON does not decode";
        return out;
    }
    if (!value->is_object()) {
        out.problem = "the JSON is not an object";
        return out;
    }
    out.value = std::move(value);
    return out;
}

// The counterpart of readDigestedJson; the salt goes into the digest but not into the output. The
// JSON must begin with its brace, since a leading blank would be read back as part of the digest.
std::string withDigest(std::string_view json, std::string_view salt) {
    std::string salted;
    salted.reserve(salt.size() + json.size());
    salted.append(salt).append(json);
    std::string out = eng::md5Hex(salted);
    out.append(json);
    return out;
}

// Without an engine the current working directory is used. With one, the documents folder comes
// first and documentsDir() is the fallback.
fs::path saveFolder() {
    if (!eng::Engine::exists()) return fs::path(".");
    auto& paths = eng::Engine::current().paths();
    if (auto dir = paths.folder(eng::Folder::Documents)) return *dir;
    return paths.documentsDir();
}

namespace {

// What the player is told when a save file cannot be read.
constexpr const char* kAlertTitle = "Error";
constexpr const char* kRestoredText =
    "A saved game file could not be read. The game goes on from its backup copy; the file was "
    "kept aside.";
constexpr const char* kNotSavingText =
    "Your saved game could not be read. The game will not save this time, so the saved game "
    "stays as it is.";

std::string quoted(const fs::path& p) {
    return "\"" + eng::printable(p.filename().string()) + "\"";
}

// Eight digits, a hyphen and six digits in local time, so stamps sort as text in order of time.
// The format must stay within what isStamp accepts, or the files named with it are no longer
// pruned.
std::string stampNow() {
    if (eng::Engine::exists()) return eng::Engine::current().clock().format("%Y%m%d-%H%M%S");
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Digits and hyphens also cover the "-2" that keepAside adds to a name already taken. A file with
// letters after the prefix is not a kept-aside file and is left alone.
bool isStamp(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// Deletes all but the newest `kKeptAside` files "<prefix><stamp>.json" in `dir`. Newest by the
// time they were kept (set when moved), so a device clock set back cannot reorder them.
void pruneKeptAside(const fs::path& dir, const std::string& prefix) {
    struct Kept {
        fs::file_time_type when;
        fs::path path;
    };
    std::vector<Kept> kept;
    std::error_code ec;
    // The error code forms do not throw; a folder that cannot be listed further ends the walk with
    // the files found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        // Demands at least one character of stamp between prefix and ending, which also keeps the
        // length in the substr below from wrapping round. A prefix of 6 characters needs a name of
        // 12 or more.
        if (n.size() <= prefix.size() + 5 || n.compare(0, prefix.size(), prefix) != 0 ||
            n.compare(n.size() - 5, 5, ".json") != 0)
            continue;
        if (!isStamp(std::string_view(n).substr(prefix.size(), n.size() - prefix.size() - 5)))
            continue;
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;  // an unreadable folder kept aside stays
        // If the time cannot be read, the library returns the smallest time value, so such a file
        // sorts as the oldest.
        kept.push_back({it->last_write_time(e2), it->path()});
    }
    if (static_cast<int>(kept.size()) <= kKeptAside) return;
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        // Newest first; files with equal times fall back to the name, where the later stamp is the
        // greater.
        return a.when != b.when ? a.when > b.when : a.path.filename() > b.path.filename();
    });
    for (std::size_t i = kKeptAside; i < kept.size(); ++i) {
        if (eng::remove(kept[i].path))
            eng::log("controlfiles: deleted the old kept-aside " + quoted(kept[i].path));
    }
}

const char* describe(const controlfiles::Inspection& in) {
    switch (in.state) {
        case controlfiles::Inspection::Missing:
            return "missing";
        case controlfiles::Inspection::Unreadable:
            return "unreadable";
        case controlfiles::Inspection::TooLarge:
            return "too large";
        case controlfiles::Inspection::Bad:
            return "bad";
        case controlfiles::Inspection::Good:
            break;
    }
    return "good";
}

}  // namespace

// Moves the file, so afterwards its old path is free for a new one. "a.json" with the reason "bad"
// becomes "a.bad.<stamp>.json" in the same folder. On failure the result is empty and callers must
// not write over the original.
std::optional<fs::path> keepAside(const fs::path& file, std::string_view reason) {
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::string stem = file.filename().string();
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".json") == 0)
        stem.resize(stem.size() - 5);
    const std::string prefix = stem + "." + std::string(reason) + ".";
    const std::string stamp = stampNow();
    fs::path target;
    // Two files kept within one second would get the same name; the second gets "-2" after the
    // stamp.
    for (int n = 1; n <= 1000; ++n) {
        target = dir / (prefix + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".json");
        if (!eng::exists(target)) break;
    }
    if (!eng::moveFile(file, target)) {
        eng::log("controlfiles: cannot keep " + quoted(file) + " aside");
        return std::nullopt;
    }
    std::error_code ec;
    // A move keeps the old modification time, which may be long past. Pruning sorts by this time,
    // so without the new one the file just kept could be the first to be deleted.
    fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
    // The prefix holds the reason, so "bad", "replaced" and "unreadable" files each have their own
    // allowance and do not push one another out.
    pruneKeptAside(dir, prefix);
    return target;
}

void alertSaveProblem(const std::string& message) {
    if (!eng::Engine::exists()) return;
    // Nothing waits for the answer.
    eng::Engine::current().device().showAlert(kAlertTitle, message, {"Ok"}, nullptr);
}

// Must run before the saves are read, as they may be half replaced. The file list and the commit
// file name have to agree with those restoreIfDamaged gives to writeCommit.
void controlfiles::finishCutOffSave(const fs::path& documents) {
    std::vector<fs::path> files;
    for (const auto& p : filecheck) files.push_back(documents / (std::string(p.name) + ".json"));
    eng::recoverCommit(files, documents / commitFilename);
}

std::shared_ptr<controlfiles> controlfiles::open() {
    const fs::path folder = saveFolder();
    // The order matters: the constructor at the end already reads the backups and the mark, so
    // recovery and cleaning have to be done by then.
    finishCutOffSave(folder);
    // Writes killed half-way leave hidden temporaries beside the save files; nothing else is
    // writing yet at start-up (the documents folder is locked to one game), so they can go.
    for (const auto& p : filecheck) {
        eng::removeStaleTemporaries(folder / (std::string(p.name) + ".json"));
        eng::removeStaleTemporaries(folder / (std::string(p.name) + "copy.json"));
    }
    eng::removeStaleTemporaries(folder / generationFilename);
    return std::make_shared<controlfiles>(folder, config().digestSalt);
}

// Looks at the backups only; the saves are not judged until restoreIfDamaged. The texts read here
// stay in backups_ and are what a restore writes.
controlfiles::controlfiles(fs::path documents, std::string salt)
    : documents_(std::move(documents)), salt_(std::move(salt)) {
    backupfile = true;
    std::array<std::string, 2> digests;
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        backups_[i] = inspect(backupPath(filecheck[i]), filecheck[i]);
        if (backups_[i].state != Inspection::Good) backupfile = false;
        // The digest covers the whole file text and takes no salt, just as rewriteCopy computes it
        // for the mark. A backup without text keeps an empty digest, which pairOf never accepts.
        if (!backups_[i].text.empty()) digests[i] = eng::md5Hex(backups_[i].text);
    }
    mark_ = readMark();
    pair_ = pairOf(mark_, digests);
}

fs::path controlfiles::savePath(const Probe& p) const {
    return documents_ / (std::string(p.name) + ".json");
}

fs::path controlfiles::backupPath(const Probe& p) const {
    return documents_ / (std::string(p.name) + "copy.json");
}

// Passes through reading, digest, JSON and probe, and stops at the first that fails, with the
// cause in problem. Unreadable is kept apart from Bad because such a file may still hold a good
// game, and restoreIfDamaged treats it with more care.
controlfiles::Inspection controlfiles::inspect(const fs::path& file, const Probe& probe) const {
    Inspection out;
    const std::string name = eng::printable(file.filename().string());
    eng::FileRead r = eng::readFile(file, kMostSaveBytes);
    switch (r.status) {
        case eng::FileRead::Missing:
            out.problem = "missing";
            return out;
        case eng::FileRead::Unreadable:
            out.state = Inspection::Unreadable;
            out.problem = r.error;
            eng::log("controlfiles: " + name + " cannot be read: " + r.error);
            return out;
        case eng::FileRead::TooLarge:
            out.state = Inspection::TooLarge;
            out.problem = "too large (" + r.error + ")";
            eng::log("controlfiles: " + name + " is bad: " + out.problem);
            return out;
        case eng::FileRead::Ok:
            break;
    }
    // Stored before it is judged, so a Bad result still carries its text; rewriteOriginal and the
    // constructor's digests depend on that.
    out.text = std::move(r.text);
    auto read = readDigestedJson(out.text, salt_, name);
    if (!read.value) {
        out.state = Inspection::Bad;
        out.problem = read.problem;
        eng::log("controlfiles: " + name + " is bad: " + read.problem);
        return out;
    }
    auto it = read.value->find(probe.key);
    // Correct JSON is not enough: a save with a matching digest but a string where the probe
    // expects a number is still Bad.
    const bool typed = it != read.value->end() &&
                       (probe.type == ProbeType::Record ? it->is_object() : it->is_number());
    if (!typed) {
        out.state = Inspection::Bad;
        out.problem = std::string("no ") + (probe.type == ProbeType::Record ? "record" : "number") +
                      " under \"" + probe.key + "\"";
        eng::log("controlfiles: " + name + " is bad: " + out.problem);
        return out;
    }
    out.state = Inspection::Good;
    return out;
}

bool controlfiles::isGood(const fs::path& file, const Probe& probe) const {
    return inspect(file, probe).state == Inspection::Good;
}

// Goes on after a bad file, so that the log names both when both are damaged.
bool controlfiles::checkValid() const {
    bool good = true;
    for (const auto& p : filecheck) {
        if (!isGood(savePath(p), p)) good = false;
    }
    return good;
}

// Null stands for no usable mark, whether the file is missing, unreadable or not an object. The
// missing file is not logged, as that is the normal state before the first refresh.
eng::Json controlfiles::readMark() const {
    eng::FileRead r = eng::readFile(documents_ / generationFilename, 64 * 1024);
    if (r.status == eng::FileRead::Missing) return nullptr;
    if (r.ok()) {
        if (auto v = eng::parseJson(r.text, generationFilename); v && v->is_object()) return *v;
    }
    eng::log(std::string("controlfiles: ") + generationFilename +
             " does not read; the backups count as unmarked");
    return nullptr;
}

// Compares the digests of both backups with one generation at a time. Suppose the mark names
// generation 5 with 4 as previous: a refresh stopped before copying leaves two backups of 4, which
// match previous. Stopped after one copy, it leaves one of each, and neither generation names
// both.
controlfiles::Pair controlfiles::pairOf(const eng::Json& mark,
                                        const std::array<std::string, 2>& digests) {
    if (!mark.is_object()) return Pair::Unmarked;
    auto names = [&](const eng::Json& m) {
        for (std::size_t i = 0; i < filecheck.size(); ++i) {
            // An empty digest means no text was read, and must not count as equal to a name absent
            // from the mark.
            if (digests[i].empty() || eng::getString(m, filecheck[i].name) != digests[i])
                return false;
        }
        return true;
    };
    if (names(mark)) return Pair::Matching;
    if (const eng::Json* previous = eng::getObject(mark, "previous"); previous && names(*previous))
        return Pair::Matching;
    return Pair::Mismatched;
}

// Writes the backup text read at construction, not the file as it is now. The caller has to check
// that this text is worth writing.
bool controlfiles::replaceFromBackup(std::size_t i, const char* reason) const {
    const Probe& p = filecheck[i];
    const fs::path save = savePath(p);
    std::string kept = " (it was missing)";
    if (eng::exists(save)) {
        auto aside = keepAside(save, reason);
        // The old save is still in place at this point, so giving up here loses nothing.
        if (!aside) {
            eng::log("controlfiles: " + quoted(save) +
                     " is not replaced, since its text could not be kept aside");
            return false;
        }
        kept = "; the text it held was kept as " + quoted(*aside);
    }
    if (!eng::writeFileAtomic(save, backups_[i].text)) {
        eng::log("controlfiles: " + quoted(save) + " could not be restored from " +
                 quoted(backupPath(p)));
        return false;
    }
    eng::log("controlfiles: " + quoted(save) + " replaced by " + quoted(backupPath(p)) + kept);
    return true;
}

// Puts back each backup that has text, Bad ones included, without looking at the state of the
// saves. One failure does not stop the other file.
bool controlfiles::rewriteOriginal() const {
    bool ok = true;
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        const auto st = backups_[i].state;
        if (st != Inspection::Good && st != Inspection::Bad) continue;  // no text to copy
        if (!replaceFromBackup(i, "replaced")) ok = false;
    }
    return ok;
}

// Reads everything it needs before writing anything, then writes the mark and after it the copies.
// It does not judge the saves itself; refresh does that first.
bool controlfiles::rewriteCopy() const {
    if (writesBlocked_) return false;
    std::array<std::optional<std::string>, 2> texts;
    std::array<std::string, 2> old;
    std::array<bool, 2> oldUnreadable{false, false};
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        eng::FileRead save = eng::readFile(savePath(filecheck[i]), kMostSaveBytes);
        // A save that cannot be read leaves its slot empty: its backup is not touched below and
        // the mark keeps naming the old digest.
        if (save.ok()) texts[i] = std::move(save.text);
        eng::FileRead backup = eng::readFile(backupPath(filecheck[i]), kMostSaveBytes);
        if (backup.ok()) old[i] = eng::md5Hex(backup.text);
        oldUnreadable[i] = backup.status == eng::FileRead::Unreadable;
    }
    // The mark goes first: a refresh cut off between the two copies then leaves one backup of
    // the new generation and one of the previous, and a restore can tell.
    const eng::Json mark = readMark();
    // Without a mark, or with no integer in it, counting starts at 0 and this refresh becomes
    // generation 1.
    const std::int64_t generation =
        (mark.is_object() ? eng::getInteger(mark, "generation") : std::nullopt).value_or(0);
    eng::Json next = {{"generation", generation + 1}};
    eng::Json previous = {{"generation", generation}};
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        next[filecheck[i].name] = texts[i] ? eng::md5Hex(*texts[i]) : old[i];
        previous[filecheck[i].name] = old[i];
    }
    // The present backups are recorded as a fallback only if they were not already mixed.
    // Otherwise a later restore would take two files of different generations for a matching pair.
    if (pairOf(mark, old) != Pair::Mismatched) next["previous"] = std::move(previous);
    // Nothing has been copied yet, so a failure here leaves the old backups and the old mark
    // agreeing with each other.
    if (!eng::writeFileAtomic(documents_ / generationFilename, eng::dumpJson(next))) {
        eng::log(
            "controlfiles: the backups are left as they were, since their generation "
            "cannot be marked");
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        if (!texts[i]) continue;
        const fs::path backup = backupPath(filecheck[i]);
        // A backup that cannot be read is not written over; it goes aside first.
        if (oldUnreadable[i] && !keepAside(backup, "unreadable")) {
            ok = false;
            continue;
        }
        if (!eng::writeFileAtomic(backup, *texts[i])) ok = false;
    }
    return ok;
}

// Both saves must be good before either is copied, so a damaged save does not replace a good
// backup and the two copies come from the same check.
bool controlfiles::refresh() const {
    if (!checkValid()) {
        eng::log("controlfiles: a save file is bad; the backups are left as they were");
        return false;
    }
    return rewriteCopy();
}

// Handles unreadable saves first, then missing or bad ones. False covers both healthy saves and a
// blocked run, so it does not mean that saving works.
bool controlfiles::restoreIfDamaged() {
    std::array<Inspection, 2> saves;
    for (std::size_t i = 0; i < filecheck.size(); ++i)
        saves[i] = inspect(savePath(filecheck[i]), filecheck[i]);

    // A file that could not be read is never written over: it goes aside when its backup can
    // stand in for it, else it stays and nothing is saved this run.
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        if (saves[i].state != Inspection::Unreadable) continue;
        const fs::path save = savePath(filecheck[i]);
        if (backups_[i].state == Inspection::Good) {
            if (auto aside = keepAside(save, "unreadable")) {
                eng::log("controlfiles: " + quoted(save) + " cannot be read (" + saves[i].problem +
                         "); it was moved aside as " + quoted(*aside) +
                         " and comes back from its backup");
                alertSaveProblem(kRestoredText);
                // The file has been moved away, so its slot is reset and the checks below treat it
                // as damaged and restore it.
                saves[i] = Inspection{};
                continue;
            }
        }
        // The loop still goes on, so a second unreadable save is handled and reported too. The
        // flag then stops rewriteCopy for the life of this object.
        writesBlocked_ = true;
        eng::log("controlfiles: " + quoted(save) + " cannot be read (" + saves[i].problem +
                 ") and its backup is " + describe(backups_[i]) +
                 "; the file is left as it is and the game runs without saving");
        alertSaveProblem(kNotSavingText);
    }
    if (writesBlocked_) return false;

    std::array<bool, 2> damaged{};
    bool any = false;
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        damaged[i] = saves[i].state != Inspection::Good;
        any = any || damaged[i];
    }
    if (!any) return false;

    // One damaged file is enough to send both back, because the two saves should come from the
    // same moment. If the first is bad and the second good, the good one is kept aside as
    // "replaced". Backups without a mark are accepted, since nothing speaks against them.
    if (backupfile && pair_ != Pair::Mismatched) {
        eng::log(
            std::string("controlfiles: a save file is missing or bad; restoring both from "
                        "the backups") +
            (pair_ == Pair::Unmarked ? " (they carry no generation mark)" : " (one generation)"));
        // Each text kept aside first, then both backups go back as one commit: a kill half-way
        // leaves a save file missing, and the next start restores the pair again.
        bool ok = true;
        std::vector<eng::CommitFile> pair;
        std::array<std::string, 2> kept;
        for (std::size_t i = 0; i < filecheck.size() && ok; ++i) {
            const fs::path save = savePath(filecheck[i]);
            kept[i] = " (it was missing)";
            if (eng::exists(save)) {
                auto aside = keepAside(save, damaged[i] ? "bad" : "replaced");
                if (!aside) {
                    eng::log("controlfiles: " + quoted(save) +
                             " is not replaced, since its text could not be kept aside");
                    ok = false;
                    break;
                }
                kept[i] = "; the text it held was kept as " + quoted(*aside);
            }
            pair.push_back({save, backups_[i].text});
        }
        // If the second save could not be kept aside, the list holds only the first. That one is
        // still committed, because its old file may already have been moved away and its place
        // would stay empty.
        const bool committed = !pair.empty() && eng::writeCommit(pair, documents_ / commitFilename);
        if (committed) {
            // Entries were added in filecheck order without gaps, so the same index fits all three
            // lists.
            for (std::size_t i = 0; i < pair.size(); ++i)
                eng::log("controlfiles: " + quoted(savePath(filecheck[i])) + " replaced by " +
                         quoted(backupPath(filecheck[i])) + kept[i]);
        }
        if (!committed || !ok)
            eng::log("controlfiles: the restore from the backups was incomplete");
        return true;
    }

    // The pair cannot go back together: each damaged file whose own backup is good comes back
    // alone, and the log says so.
    bool restored = false;
    for (std::size_t i = 0; i < filecheck.size(); ++i) {
        if (!damaged[i]) continue;
        // The index of the other file, which works only while there are exactly two.
        const std::size_t j = 1 - i;
        const fs::path save = savePath(filecheck[i]);
        if (backups_[i].state != Inspection::Good) {
            // A save and a backup that are both missing are what a first start looks like, so that
            // case is not logged.
            if (saves[i].state != Inspection::Missing || backups_[i].state != Inspection::Missing)
                eng::log("controlfiles: " + quoted(save) + " is " + describe(saves[i]) +
                         " and its backup is " + describe(backups_[i]) + "; nothing to restore");
            continue;
        }
        // Names what ruled out the pair: either the other backup is not good, or both are good and
        // the mark shows different generations.
        const std::string why =
            backups_[j].state != Inspection::Good
                ? quoted(backupPath(filecheck[j])) + " is " + describe(backups_[j])
                : std::string("the two backups are of different generations");
        eng::log("controlfiles: mixed restore: " + quoted(save) + " comes back from " +
                 quoted(backupPath(filecheck[i])) + " alone; " + quoted(savePath(filecheck[j])) +
                 " stays as it is, since " + why);
        // Only the damaged file is replaced. The other keeps its present text, so the two may
        // afterwards come from different moments of play.
        if (replaceFromBackup(i, "bad")) restored = true;
    }
    return restored;
}

}  // namespace ql
