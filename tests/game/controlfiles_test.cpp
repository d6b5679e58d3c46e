#include "game/controlfiles.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "support/savefiles_fixture.h"

namespace {

using savestest::kSalt;
using savestest::read;
using savestest::write;

TEST(DigestedJson, ReadsBothFormsAndRejectsTheRest) {
    const std::string obj = R"({"candys":{"value":"12"}})";
    struct Case {
        std::string text;
        bool good;
        bool mismatch;
    } cases[] = {
        {obj, true, false},                                  // no digest
        {ql::withDigest(obj, kSalt), true, false},           // digest of salt + JSON
        {ql::withDigest(obj, "another salt"), false, true},  // another salt
        {eng::md5Hex(obj) + obj, false, true},               // digest without the salt
        {[&] {                                               // upper-case hex digits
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        eng::ScopedLogCapture quiet;
        auto r = ql::readDigestedJson(c.text, kSalt);
        EXPECT_EQ(r.value.has_value(), c.good);
        EXPECT_EQ(r.digestMismatch, c.mismatch);
        if (!c.good) {
            EXPECT_FALSE(r.problem.empty());
        }
    }
    // What follows the digest is the JSON exactly as hashed.
    EXPECT_EQ(ql::withDigest(obj, kSalt), eng::md5Hex(kSalt + obj) + obj);
}

TEST(Controlfiles, ProbeKeysDecideWhatIsGood) {
    const std::string goodInv =
        ql::withDigest(R"({"candys":{"value":"5"},"rubies":{"value":1}})", kSalt);
    const std::string goodSet = R"({"score": 3})";
    struct Case {
        const char* what;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto docs = savestest::freshDir();
        if (!c.inventory.empty()) write(docs / "dovevedid.json", c.inventory);
        if (!c.settings.empty()) write(docs / "settings.json", c.settings);
        eng::ScopedLogCapture quiet;
        ql::controlfiles control(docs, kSalt);
        EXPECT_EQ(control.checkValid(), c.valid);
        EXPECT_FALSE(control.backupfile);
    }
}

TEST(Controlfiles, RestoreCopiesBothBackupsOverBothSaveFiles) {
    auto docs = savestest::freshDir();
    savestest::writeGoodPair(docs, "copy.json", 1, "100");
    savestest::writeGoodPair(docs, ".json", 2, "200");
    write(docs / "dovevedid.json", ql::withDigest(R"({"candys":{"value":"999"}})", "edited"));

    eng::ScopedLogCapture log;
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.backupfile);
    EXPECT_FALSE(control.checkValid());
    EXPECT_TRUE(control.restoreIfDamaged());
    // The good settings file falls back to its backup as well.
    EXPECT_EQ(read(docs / "settings.json"), read(docs / "settingscopy.json"));
    EXPECT_EQ(read(docs / "dovevedid.json"), read(docs / "dovevedidcopy.json"));
    EXPECT_TRUE(control.checkValid());
    EXPECT_TRUE(log.contains("restoring"));
    // Nothing to do once both are good.
    EXPECT_FALSE(control.restoreIfDamaged());
}

TEST(Controlfiles, NothingIsRestoredUnlessBothBackupsAreGood) {
    struct Case {
        const char* what;
        const char* settingsBackup;  // null: missing
    } cases[] = {{"settings backup missing", nullptr}, {"settings backup bad", R"({"score":"1"})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto docs = savestest::freshDir();
        savestest::writeGoodPair(docs, "copy.json", 1, "100");
        std::filesystem::remove(docs / "settingscopy.json");
        if (c.settingsBackup) write(docs / "settingscopy.json", c.settingsBackup);
        savestest::writeGoodPair(docs, ".json", 2, "200");
        const std::string badInventory = "garbage";
        write(docs / "dovevedid.json", badInventory);
        const std::string settings = read(docs / "settings.json");

        eng::ScopedLogCapture quiet;
        ql::controlfiles control(docs, kSalt);
        EXPECT_FALSE(control.backupfile);
        EXPECT_FALSE(control.restoreIfDamaged());
        EXPECT_EQ(read(docs / "dovevedid.json"), badInventory);
        EXPECT_EQ(read(docs / "settings.json"), settings);
    }
}

TEST(Controlfiles, BackupStateIsFixedWhenMade) {
    auto docs = savestest::freshDir();
    eng::ScopedLogCapture quiet;
    ql::controlfiles control(docs, kSalt);
    savestest::writeGoodPair(docs, "copy.json", 1, "1");
    EXPECT_FALSE(control.backupfile);
    EXPECT_FALSE(control.restoreIfDamaged());
    EXPECT_FALSE(std::filesystem::exists(docs / "settings.json"));
}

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
    write(docs / "settings.json", R"({"score":"12"})");
    eng::ScopedLogCapture log;
    EXPECT_FALSE(control.refresh());
    EXPECT_EQ(read(docs / "dovevedidcopy.json"), invBackup);
    EXPECT_EQ(read(docs / "settingscopy.json"), setBackup);
    EXPECT_TRUE(log.contains("backups are left"));
}

TEST(Controlfiles, CopiesAreByteForByteAndSkipMissingSources) {
    auto docs = savestest::freshDir();
    const std::string odd = "{\"score\":1}\n\n  \x01 tail";
    write(docs / "settingscopy.json", odd);
    ql::controlfiles control(docs, kSalt);
    EXPECT_TRUE(control.rewriteOriginal());  // no inventory backup: skipped
    EXPECT_EQ(read(docs / "settings.json"), odd);
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedid.json"));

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
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return false; });
    const bool ok = control.rewriteCopy();
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read(docs / "settingscopy.json"), backup);
    EXPECT_TRUE(log.contains("cannot write"));
}

}  // namespace
