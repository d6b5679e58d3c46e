/*
 * Checks how the two save files, settings.json and dovevedid.json, are validated, backed up and
 * restored when one is damaged, unreadable, too large or only half copied. A typical test lays out
 * files in a fresh folder, builds ql::controlfiles over it, and compares the resulting files,
 * return values and log lines. The order matters, because the object settles the state of the
 * backups when it is made. The tests with a Launch also check what the loaded settings and
 * inventory hold. The write hook that makes copies fail stays set until it is replaced, so the
 * code that installs it sets it back to null before asserting.
 */
#include "game/controlfiles.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/runtime/engine.h"
#include "support/savefiles_fixture.h"

namespace {

using savestest::kSalt;
using savestest::read;
using savestest::write;

// The reader takes what stands before the first "{" as the digest and compares it with the hash of
// salt plus JSON. An empty prefix passes as a file without a digest, while one that differs is a
// mismatch. A text with no "{" at all fails without counting as a mismatch.
TEST(DigestedJson, ReadsBothFormsAndRejectsTheRest) {
    const std::string obj = R"({"candys":{"value":"12"}})";
    struct Case {
        std::string text;
        bool good;
        // Separate from good, since a text can be rejected with a correct digest: the hash of the
        // broken {"candys": matches, and only the parse fails.
        bool mismatch;
    } cases[] = {
        {obj, true, false},                                  // no digest
        {ql::withDigest(obj, kSalt), true, false},           // digest of salt + JSON
        {ql::withDigest(obj, "another salt"), false, true},  // another salt
        {eng::md5Hex(obj) + obj, false, true},               // digest without the salt
        {[&] {                                               // upper-case hex digits
             // The digest is the first 32 characters, so the loop leaves the JSON alone. Digits
             // stay as they are and only the letters a to f change, which shows that the
             // comparison is case-sensitive.
             std::string d = ql::withDigest(obj, kSalt);
             for (std::size_t i = 0; i < 32; ++i) d[i] = static_cast<char>(std::toupper(d[i]));
             return d;
         }(),
         false, true},
        {ql::withDigest(obj, kSalt).substr(1), false, true},  // digest cut short
        {" " + obj, false, true},                             // anything before "{" is a digest
        {"[" + obj + "]", false, true},
        {"", false, false},
        {"no brace at all", false, false},
        {"[1,2]", false, false},
        {ql::withDigest(R"({"candys":)", kSalt), false, false},  // digest fine, JSON not
        {obj + " trailing", false, false},
        {"{}", true, false},
    };
    // Each text is its own trace label, so a failure names the row that caused it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        eng::ScopedLogCapture quiet;
        auto r = ql::readDigestedJson(c.text, kSalt);
        EXPECT_EQ(r.value.has_value(), c.good);
        EXPECT_EQ(r.digestMismatch, c.mismatch);
        // Each rejected text must come with a reason, whether the digest or the JSON was at fault.
        if (!c.good) {
            EXPECT_FALSE(r.problem.empty());
        }
    }
    // What follows the digest is the JSON exactly as hashed.
    EXPECT_EQ(ql::withDigest(obj, kSalt), eng::md5Hex(kSalt + obj) + obj);
}

// A save file is good when it parses and holds its probe key in the right shape: a numeric score
// in the settings, and in the inventory a candys record with a value inside. That value may be
// text or a number, as "5" and 0 both pass. A digest is optional in both files, but one that is
// present must match.
TEST(Controlfiles, ProbeKeysDecideWhatIsGood) {
    const std::string goodInv =
        ql::withDigest(R"({"candys":{"value":"5"},"rubies":{"value":1}})", kSalt);
    const std::string goodSet = R"({"score": 3})";
    struct Case {
        const char* what;
        // Empty stands for a file that does not exist, so this table cannot express a file of zero
        // length.
        std::string inventory;  // empty: no file
        std::string settings;
        bool valid;
    } cases[] = {
        {"both good", goodInv, goodSet, true},
        {"score is the text \"12\"", goodInv, R"({"score":"12"})", false},
        {"score missing", goodInv, R"({"lang":"en"})", false},
        {"inventory without candys", ql::withDigest(R"({"rubies":{"value":1}})", kSalt), goodSet,
         false},
        {"candys not wrapped in a record", ql::withDigest(R"({"candys":"5"})", kSalt), goodSet,
         false},
        {"empty inventory as written", "{}", goodSet, false},
        {"inventory without a digest", R"({"candys":{"value":0}})", goodSet, true},
        {"settings with a digest", goodInv, ql::withDigest(goodSet, kSalt), true},
        {"inventory with a wrong digest", ql::withDigest(R"({"candys":{"value":"5"}})", "x"),
         goodSet, false},
        {"settings missing", goodInv, "", false},
        {"inventory missing", "", goodSet, false},
        {"settings not JSON", goodInv, "{score: 3}", false},
    };
    // One bad or missing file is enough to make the pair invalid, so each bad row spoils one side
    // and keeps the other good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto docs = savestest::freshDir();
        if (!c.inventory.empty()) write(docs / "dovevedid.json", c.inventory);
        if (!c.settings.empty()) write(docs / "settings.json", c.settings);
        eng::ScopedLogCapture quiet;
        ql::controlfiles control(docs, kSalt);
        EXPECT_EQ(control.checkValid(), c.valid);
        // No row writes a backup, so this stays false however good the save files are.
        EXPECT_FALSE(control.backupfile);
    }
}

// When one file is damaged and both backups are good, both files go back, even the one that was
// fine. The inventory and the settings then come from the same moment, at the price of the newer
// settings, which are kept aside.
TEST(Controlfiles, RestoreOfBothKeepsAsideWhatItReplaces) {
    auto docs = savestest::freshDir();
    // The backups hold score 1 and candys "100", the save files score 2 and candys "200", so the
    // values tell which side a text came from.
    savestest::writeGoodPair(docs, "copy.json", 1, "100");
    savestest::writeGoodPair(docs, ".json", 2, "200");
    const std::string newerSettings = read(docs / "settings.json");
    // The JSON is well formed and has its probe key. Only the salt behind the digest differs, so
    // the digest alone makes this file damaged.
    const std::string damaged = ql::withDigest(R"({"candys":{"value":"999"}})", "edited");
    write(docs / "dovevedid.json", damaged);

    eng::ScopedLogCapture log;
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.backupfile);
    // The backups were written directly and not by refresh(), so no generation mark exists. Such a
    // pair is still accepted for restoring both files.
    EXPECT_EQ(control.backupPair(), ql::controlfiles::Pair::Unmarked);
    EXPECT_FALSE(control.checkValid());
    EXPECT_TRUE(control.restoreIfDamaged());
    // Both files go back to the one pair of backups...
    EXPECT_EQ(read(docs / "settings.json"), read(docs / "settingscopy.json"));
    EXPECT_EQ(read(docs / "dovevedid.json"), read(docs / "dovevedidcopy.json"));
    EXPECT_TRUE(control.checkValid());
    EXPECT_TRUE(log.contains("restoring both from the backups (they carry no generation mark)"));
    // ...and neither text they held is lost: the damaged one and the newer good one are aside.
    EXPECT_EQ(savestest::keptText(docs, "dovevedid", "bad"), damaged);
    // The reason in the name tells the two cases apart: "bad" for a text that failed the check,
    // "replaced" for a good one that had to give way to its partner's backup.
    EXPECT_EQ(savestest::keptText(docs, "settings", "replaced"), newerSettings);
    EXPECT_TRUE(
        log.contains("\"settings.json\" replaced by \"settingscopy.json\"; the text it "
                     "held was kept as \"settings.replaced."));
    EXPECT_TRUE(
        log.contains("\"dovevedid.json\" replaced by \"dovevedidcopy.json\"; the text it "
                     "held was kept as \"dovevedid.bad."));
    // Nothing to do once both are good.
    EXPECT_FALSE(control.restoreIfDamaged());
}

// A damaged file whose own backup is good comes back alone when its partner's backup cannot go
// with it, and the log calls it a mixed restore; the partner's save file stays as it was.
TEST(Controlfiles, ADamagedFileComesBackFromItsOwnBackupWhenThePartnersIsUnusable) {
    // Each row leaves the damaged file a good backup of its own and spoils only the partner's
    // backup, so restoring both is impossible but restoring one is not.
    struct Case {
        const char* what;
        const char* damagedFile;    // "dovevedid" or "settings"
        const char* partnerBackup;  // null: missing
        const char* why;            // in the log
    } cases[] = {
        {"inventory damaged, settings backup missing", "dovevedid", nullptr,
         "\"settingscopy.json\" is missing"},
        {"inventory damaged, settings backup bad", "dovevedid", R"({"lang":"en"})",
         "\"settingscopy.json\" is bad"},
        {"settings damaged, inventory backup missing", "settings", nullptr,
         "\"dovevedidcopy.json\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto docs = savestest::freshDir();
        savestest::writeGoodPair(docs, "copy.json", 1, "100");
        savestest::writeGoodPair(docs, ".json", 2, "200");
        const bool inventoryDamaged = std::string(c.damagedFile) == "dovevedid";
        const std::string partner = inventoryDamaged ? "settings" : "dovevedid";
        // The good backup goes first in each row. The second row then writes a settings backup
        // without a score, which exists and parses but fails the probe.
        std::filesystem::remove(docs / (partner + "copy.json"));
        if (c.partnerBackup) write(docs / (partner + "copy.json"), c.partnerBackup);
        const std::string damaged = "garbage";
        write(docs / (std::string(c.damagedFile) + ".json"), damaged);
        const std::string partnerText = read(docs / (partner + ".json"));

        eng::ScopedLogCapture log;
        ql::controlfiles control(docs, kSalt);
        // The flag needs both backups to be good, so it is false here although the damaged file
        // can still be restored.
        EXPECT_FALSE(control.backupfile);
        EXPECT_TRUE(control.restoreIfDamaged());
        EXPECT_EQ(read(docs / (std::string(c.damagedFile) + ".json")),
                  read(docs / (std::string(c.damagedFile) + "copy.json")));
        // The partner keeps its score 2 or candys "200" while the restored file goes back to the
        // older state. That mix of two moments is what the log line reports.
        EXPECT_EQ(read(docs / (partner + ".json")), partnerText);
        EXPECT_EQ(savestest::keptText(docs, c.damagedFile, "bad"), damaged);
        EXPECT_TRUE(log.contains("mixed restore: \"" + std::string(c.damagedFile) + ".json\""));
        EXPECT_TRUE(log.contains(c.why));
        // Validity is judged file by file, so a mixed pair counts as valid.
        EXPECT_TRUE(control.checkValid());
    }
}

// A good backup of the partner is no help: the settings have one here, but the damaged inventory
// has none, so both save files stay untouched and the garbage is not even moved aside.
TEST(Controlfiles, NothingIsRestoredWithoutAGoodBackupOfTheDamagedFile) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, ".json", 2, "200");
    write(docs / "settingscopy.json", read(docs / "settings.json"));
    write(docs / "dovevedid.json", "garbage");
    eng::ScopedLogCapture log;
    ql::controlfiles control(docs, kSalt);
    EXPECT_FALSE(control.restoreIfDamaged());
    EXPECT_EQ(read(docs / "dovevedid.json"), "garbage");
    EXPECT_TRUE(log.contains("nothing to restore"));
}

// The object is made over an empty folder and the backups appear afterwards. It goes on reporting
// none and restores nothing, so code that changes the backups from outside has to build a new
// object to see them.
TEST(Controlfiles, BackupStateIsFixedWhenMade) {
    auto docs = savestest::freshDir();
    eng::ScopedLogCapture quiet;
    ql::controlfiles control(docs, kSalt);
    savestest::writeGoodPair(docs, "copy.json", 1, "1");
    EXPECT_FALSE(control.backupfile);
    EXPECT_FALSE(control.restoreIfDamaged());
    EXPECT_FALSE(std::filesystem::exists(docs / "settings.json"));
}

// A refresh overwrites the last good state, so it checks both save files first and copies neither
// if one fails. Otherwise a damaged file could replace the backup needed to repair it.
TEST(Controlfiles, RefreshCopiesOnlyWhenBothSaveFilesAreGood) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, "copy.json", 1, "100");
    savestest::writeGoodPair(docs, ".json", 2, "200");
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.refresh());
    EXPECT_EQ(read(docs / "settingscopy.json"), read(docs / "settings.json"));
    EXPECT_EQ(read(docs / "dovevedidcopy.json"), read(docs / "dovevedid.json"));

    // One bad file: the backups keep the last good state.
    const std::string invBackup = read(docs / "dovevedidcopy.json");
    const std::string setBackup = read(docs / "settingscopy.json");
    // The score turns into text, which is valid JSON but fails the probe for a number.
    write(docs / "settings.json", R"({"score":"12"})");
    eng::ScopedLogCapture log;
    EXPECT_FALSE(control.refresh());
    EXPECT_EQ(read(docs / "dovevedidcopy.json"), invBackup);
    EXPECT_EQ(read(docs / "settingscopy.json"), setBackup);
    EXPECT_TRUE(log.contains("backups are left"));
}

// The two rewrite calls copy bytes without checking them, in opposite directions:
// rewriteOriginal() from backup to save file, rewriteCopy() from save file to backup. A missing
// source is skipped and still counts as success.
TEST(Controlfiles, CopiesAreByteForByteAndSkipMissingSources) {
    auto docs = savestest::freshDir();
    // The text after the closing brace makes this invalid as JSON, so the copy succeeds only if
    // the content is neither parsed nor written out again.
    const std::string odd = "{\"score\":1}\n\n  \x01 tail";
    write(docs / "settingscopy.json", odd);
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.rewriteOriginal());  // no inventory backup: skipped
    EXPECT_EQ(read(docs / "settings.json"), odd);
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedid.json"));

    // With the backup gone, its return can only come from rewriteCopy().
    std::filesystem::remove(docs / "settingscopy.json");
    EXPECT_TRUE(control.rewriteCopy());
    EXPECT_EQ(read(docs / "settingscopy.json"), odd);
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedidcopy.json"));
}

TEST(Controlfiles, FailedCopyIsReportedAndLeavesTheTargetWhole) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, "copy.json", 1, "100");
    savestest::writeGoodPair(docs, ".json", 2, "200");
    const std::string backup = read(docs / "settingscopy.json");
    ql::controlfiles control(docs, kSalt);

    eng::ScopedLogCapture log;
    // A hook that returns false makes the write fail. The old backup must then still be there in
    // full, not emptied or half written.
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return false; });
    const bool ok = control.rewriteCopy();
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read(docs / "settingscopy.json"), backup);
    EXPECT_TRUE(log.contains("cannot write"));
}

}  // namespace

namespace {

// A folder under a save file's name: it exists but no read of it succeeds, as with a file the
// system refuses to read (permission denied, an I/O error).
void makeUnreadable(const std::filesystem::path& file) {
    // The plain file has to go first, as a folder cannot be created under a name that a file
    // holds.
    std::filesystem::remove(file);
    // The inner folder also serves as a marker: finding it under another name later shows that the
    // whole thing was moved.
    std::filesystem::create_directories(file / "inside");
}

// Unreadable differs from damaged: the content may be fine, so it must not be lost. A good backup
// allows the file to be moved aside and play to go on with saving. Without one, the run gives up
// saving altogether.
TEST(Controlfiles, AnUnreadableSaveFileIsNeverWrittenOver) {
    // With a good backup: moved aside whole and restored from the backup; the player is told.
    {
        auto docs = savestest::freshDir();
        savestest::writeGoodPair(docs, "copy.json", 1, "100");
        savestest::writeGoodPair(docs, ".json", 2, "200");
        makeUnreadable(docs / "settings.json");
        // The engine comes before the launch because its device records the alert that the launch
        // shows.
        eng::Engine e;
        eng::ScopedLogCapture log;
        savestest::Launch launch(docs);
        EXPECT_TRUE(launch.restored);
        EXPECT_FALSE(launch.control->writesBlocked());
        auto aside = savestest::keptAside(docs, "settings", "unreadable");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(aside[0] / "inside")) << "moved, not copied";
        EXPECT_EQ(launch.gd->settings["score"], 1);  // the backup's
        EXPECT_TRUE(log.contains("\"settings.json\" cannot be read"));
        ASSERT_EQ(e.device().alerts().size(), 1u);
        EXPECT_EQ(e.device().alerts()[0].title, "Error");
        EXPECT_NE(e.device().alerts()[0].text.find("backup"), std::string::npos);
        EXPECT_FALSE(launch.gd->blocked());
        EXPECT_TRUE(launch.gd->save());
    }
    // Without a usable backup: left where it is, and nothing at all is written this run.
    for (const char* file : {"settings.json", "dovevedid.json"}) {
        // Either file alone blocks the writes of both, so the readable one is not saved on without
        // its partner.
        SCOPED_TRACE(file);
        auto docs = savestest::freshDir();
        savestest::writeGoodPair(docs, ".json", 2, "200");
        makeUnreadable(docs / file);
        const std::string settings = read(docs / "settings.json");
        const std::string inventory = read(docs / "dovevedid.json");
        eng::Engine e;
        eng::ScopedLogCapture log;
        savestest::Launch launch(docs);
        EXPECT_FALSE(launch.restored);
        EXPECT_TRUE(launch.control->writesBlocked());
        EXPECT_TRUE(launch.gd->blocked());
        EXPECT_TRUE(launch.inv->blocked());
        EXPECT_TRUE(log.contains("runs without saving"));
        ASSERT_EQ(e.device().alerts().size(), 1u);
        EXPECT_NE(e.device().alerts()[0].text.find("will not save"), std::string::npos);
        // The first run's writes and every later save write nothing.
        EXPECT_FALSE(launch.gd->save());
        // The block reaches the inventory, the settings and the backups alike. A refresh let
        // through here would leave a settings backup, which is checked for below.
        EXPECT_FALSE(launch.inv->saveItems());
        EXPECT_TRUE(launch.gd->lastSaveFailed());
        EXPECT_FALSE(launch.control->refresh());
        // The inner folder proves that the unreadable entry was left in place, which comparing
        // texts could not show for a folder.
        EXPECT_TRUE(std::filesystem::exists(docs / file / "inside"));
        EXPECT_EQ(read(docs / "settings.json"), settings);
        EXPECT_EQ(read(docs / "dovevedid.json"), inventory);
        EXPECT_FALSE(std::filesystem::exists(docs / "settingscopy.json"));
        // An unreadable file must not be treated as a damaged one either, so nothing is set aside
        // as "bad".
        EXPECT_TRUE(savestest::keptAside(docs, "settings", "bad").empty());
        EXPECT_TRUE(savestest::keptAside(docs, "dovevedid", "bad").empty());
    }
}

TEST(Controlfiles, AnUnreadableBackupGoesAsideBeforeARefresh) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, ".json", 2, "200");
    // The folder occupies the name of the backup, so refresh() has to free that name before it can
    // write the new copy there.
    makeUnreadable(docs / "settingscopy.json");
    eng::ScopedLogCapture log;
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.refresh());
    EXPECT_EQ(read(docs / "settingscopy.json"), read(docs / "settings.json"));
    EXPECT_EQ(savestest::keptAside(docs, "settingscopy", "unreadable").size(), 1u);
}

// Fails the writes of these file names, as a kill before them would.
std::set<std::string> gFailWritesOf;
// Returning true lets a write go ahead. Only the file name of the target is compared, so the names
// in the set apply in whichever folder a test uses.
bool failNamed(const std::filesystem::path&, const std::filesystem::path& target) {
    return gFailWritesOf.count(target.filename().string()) == 0;
}

// Runs one refresh in which the writes to the named files fail, and returns its result. A new
// controlfiles is made for each call, so it starts from what the previous interrupted refresh left
// on disk.
bool refreshFailing(const std::filesystem::path& docs, std::set<std::string> names) {
    gFailWritesOf = std::move(names);
    eng::setAtomicWriteHookForTesting(failNamed);
    const bool ok = ql::controlfiles(docs, kSalt).refresh();
    eng::setAtomicWriteHookForTesting(nullptr);
    return ok;
}

// A refresh writes the mark, then the inventory backup, then the settings backup. The test cuts it
// off at each gap and checks whether the mark still tells a whole pair from a half-replaced one.
TEST(Controlfiles, TheGenerationMarkTellsAPairCutOffHalfWay) {
    using Pair = ql::controlfiles::Pair;
    auto docs = savestest::freshDir();
    eng::ScopedLogCapture log;
    savestest::writeGoodPair(docs, ".json", 1, "100");
    ASSERT_TRUE(ql::controlfiles(docs, kSalt).refresh());
    EXPECT_EQ(ql::controlfiles(docs, kSalt).backupPair(), Pair::Matching);
    const auto mark = eng::parseJson(read(docs / ql::controlfiles::generationFilename));
    ASSERT_TRUE(mark);
    EXPECT_EQ((*mark)["generation"], 1);
    // The mark holds the hash of the backup's full text, so a backup can be matched to its
    // generation by content alone.
    EXPECT_EQ((*mark)["settings"], eng::md5Hex(read(docs / "settingscopy.json")));

    // Cut off after the mark, before either copy: still the previous pair, whole.
    savestest::writeGoodPair(docs, ".json", 2, "200");
    const std::string oldSettingsBackup = read(docs / "settingscopy.json");
    // The mark is not in the failing set, so it is already new while both backups are still from
    // generation 1. Reading them as Matching means that the mark must recognise the previous pair
    // too.
    EXPECT_FALSE(refreshFailing(docs, {"dovevedidcopy.json", "settingscopy.json"}));
    EXPECT_EQ(read(docs / "settingscopy.json"), oldSettingsBackup);
    EXPECT_EQ(ql::controlfiles(docs, kSalt).backupPair(), Pair::Matching);

    // Cut off between the two copies (the inventory goes first): one backup of each generation.
    EXPECT_FALSE(refreshFailing(docs, {"settingscopy.json"}));
    EXPECT_EQ(read(docs / "dovevedidcopy.json"), read(docs / "dovevedid.json"));
    ql::controlfiles cut(docs, kSalt);
    // Each backup is good by itself, with candys "200" beside score 1, so this flag alone does not
    // show that they belong together; backupPair() does.
    EXPECT_TRUE(cut.backupfile);
    EXPECT_EQ(cut.backupPair(), Pair::Mismatched);

    // A damaged inventory then comes back alone: the newer settings are not mixed with it.
    const std::string settings = read(docs / "settings.json");
    write(docs / "dovevedid.json", "garbage");
    // Clears the lines of the earlier refreshes, so the messages checked next come from the
    // launch.
    log.clear();
    savestest::Launch launch(docs);
    EXPECT_TRUE(log.contains("mixed restore: \"dovevedid.json\""));
    EXPECT_TRUE(log.contains("the two backups are of different generations"));
    EXPECT_EQ(*launch.inv->getItemValue("candys"), "200");
    // Restoring both would have paired candys "200" with score 1 from the older backup. The intact
    // settings keep score 2 instead, which belongs with the restored inventory.
    EXPECT_EQ(launch.gd->settings["score"], 2);
    EXPECT_TRUE(savestest::keptAside(docs, "settings", "replaced").empty());

    // The next whole refresh makes them one pair again.
    ASSERT_TRUE(launch.control->refresh());
    EXPECT_EQ(ql::controlfiles(docs, kSalt).backupPair(), Pair::Matching);
}

// keepAside() moves a file to a name built from its reason and the time, then drops the oldest of
// that file and reason beyond kKeptAside.
TEST(Controlfiles, KeptAsideTextsAreTimeStampedAndTheNewestFewStay) {
    auto docs = savestest::freshDir();
    // The start time is fixed and the engine is not run between the calls, so all the names fall
    // into the same second and need the counter.
    eng::Engine e(eng::EngineConfig{.unixStart = 1750000000});
    eng::ScopedLogCapture log;
    std::vector<std::string> names;
    for (int i = 0; i < ql::kKeptAside + 3; ++i) {
        write(docs / "settings.json", "damage " + std::to_string(i));
        auto aside = ql::keepAside(docs / "settings.json", "bad");
        ASSERT_TRUE(aside);
        names.push_back(aside->filename().string());
        EXPECT_FALSE(std::filesystem::exists(docs / "settings.json"));
    }
    // One second of the device clock: a counter tells them apart.
    EXPECT_EQ(names[0], "settings.bad." + e.clock().format("%Y%m%d-%H%M%S") + ".json");
    EXPECT_EQ(names[1], "settings.bad." + e.clock().format("%Y%m%d-%H%M%S") + "-2.json");
    const auto kept = savestest::keptAside(docs, "settings", "bad");
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(ql::kKeptAside));
    // Collected as a set, so the check does not depend on the order in which the files are listed.
    // With three more texts than the limit, "damage 0" to "damage 2" must be the ones gone.
    std::set<std::string> texts;
    for (const auto& k : kept) texts.insert(read(k));
    for (int i = 3; i < ql::kKeptAside + 3; ++i)
        EXPECT_TRUE(texts.count("damage " + std::to_string(i))) << i;
    // Other names and reasons are not touched.
    write(docs / "settings.replaced.x.json", "other");
    // The comma operator writes the file first and then yields its path, since the call needs
    // something to move. The limit for "bad" is already reached, so this call has to drop another
    // file, and it must not pick the "replaced" one.
    ASSERT_TRUE(
        ql::keepAside((write(docs / "settings.json", "again"), docs / "settings.json"), "bad"));
    EXPECT_TRUE(std::filesystem::exists(docs / "settings.replaced.x.json"));
}

// The size limit is a check of its own: the text is valid JSON with a numeric score, and the
// padding alone is kMostSaveBytes long, so the rest of the object takes it over the limit.
TEST(Controlfiles, ASaveFileLargerThanAnyGameIsDamage) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, "copy.json", 1, "100");
    savestest::writeGoodPair(docs, ".json", 2, "200");
    const std::string huge =
        R"({"score":3,"pad":")" + std::string(ql::kMostSaveBytes, 'x') + R"("})";
    write(docs / "settings.json", huge);
    eng::ScopedLogCapture log;
    ql::controlfiles control(docs, kSalt);
    // The second filecheck entry is the one for the settings.
    EXPECT_EQ(control.inspect(docs / "settings.json", ql::controlfiles::filecheck[1]).state,
              ql::controlfiles::Inspection::TooLarge);
    EXPECT_FALSE(control.refresh());  // never copied to a backup
    EXPECT_NE(read(docs / "settingscopy.json"), huge);
    EXPECT_TRUE(control.restoreIfDamaged());
    // The oversized text is kept whole and not cut to the limit; comparing sizes is enough to show
    // that.
    EXPECT_EQ(std::filesystem::file_size(savestest::keptAside(docs, "settings", "bad").at(0)),
              huge.size());
    EXPECT_TRUE(log.contains("too large"));

    // Without backups the settings load keeps it aside and starts from the defaults.
    auto alone = docs / "alone";
    std::filesystem::create_directories(alone);
    write(alone / "settings.json", huge);
    savestest::Launch launch(alone);
    EXPECT_EQ(launch.gd->settings["start_count"], 1);
    EXPECT_EQ(savestest::keptAside(alone, "settings", "bad").size(), 1u);
    // The launch has written a new, small settings file in place of the padded one.
    EXPECT_LT(read(alone / "settings.json").size(), 100000u);
}

}  // namespace
