// The save files through the game's own start-up.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/constdata.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/ql.h"
#include "support/savefiles_fixture.h"

namespace {

using eng::Json;
using savestest::read;

// One launch of the game on a given documents folder. A test may start a second one on the same
// folder while the first still exists; ql::R() then refers to the newer launch, and what that
// launch knows of the earlier one comes from the files.
struct Started {
    std::filesystem::path docs;
    std::unique_ptr<eng::Engine> e;
    ql::RegistryScope reg;
    eng::ScopedLogCapture log;

    // Only stores the path, so a test can place or damage files in the folder before start() reads
    // them.
    explicit Started(std::filesystem::path d) : docs(std::move(d)) {}
    void start() {
        e = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        ql::start(*e);
    }
    std::string salt() const { return ql::config().digestSalt; }
};

TEST(SavesAtStartup, FirstLaunchWritesBothFilesAndTheNextCountsAStart) {
    Started s(savestest::freshDir());
    s.start();
    auto& r = ql::R();
    ASSERT_TRUE(r.control && r.inventory && r.GD);
    EXPECT_EQ(r.GD->settings["start_count"], 1);
    EXPECT_EQ(*r.inventory->getItemValue("egg_1a"), true);
    EXPECT_TRUE(r.control->checkValid());
    EXPECT_FALSE(r.control->backupfile);
    const Json settings = Json::parse(read(s.docs / "settings.json"));
    EXPECT_EQ(settings["layer"], ql::globdata::defaultLayer());
    const std::string inv = read(s.docs / "dovevedid.json");
    // The file is a 32-character digest followed by the JSON. Computing the digest again over the
    // text after it must reproduce the whole file.
    EXPECT_EQ(inv, ql::withDigest(inv.substr(32), s.salt()));

    Started again(s.docs);
    again.start();
    // The second launch reads the 1 from the file and adds its own start.
    EXPECT_EQ(ql::R().GD->settings["start_count"], 2);
}

TEST(SavesAtStartup, DamagedInventoryIsRestoredFromGoodBackups) {
    Started s(savestest::freshDir());
    s.start();
    ql::R().inventory->setItemValue("candys", "5000");
    ql::R().GD->settings["score"] = 40;
    ql::saveInMemory();
    // The backups have to be refreshed after the save, otherwise they would lack the 5000 candys
    // and the score checked below.
    ASSERT_TRUE(ql::R().control->refresh());

    // Overwrites four characters of the digest and keeps the length and the JSON, so the file
    // still parses and only the digest check can reject it.
    savestest::write(s.docs / "dovevedid.json", "0000" + read(s.docs / "dovevedid.json").substr(4));
    Started again(s.docs);
    again.start();
    // Only the inventory is damaged, yet the settings are restored too, so that both files come
    // from the same save.
    EXPECT_TRUE(again.log.contains("restoring both from the backups (one generation)"));
    EXPECT_EQ(*ql::R().inventory->getItemValue("candys"), "5000");
    EXPECT_EQ(ql::R().GD->settings["score"], 40);
    EXPECT_TRUE(again.e->device().alerts().empty());
    // The damaged file is not deleted: one copy stays beside the saves under a "bad" name.
    EXPECT_EQ(savestest::keptAside(s.docs, "dovevedid", "bad").size(), 1u);
    EXPECT_EQ(ql::saveStatus(), 0);
}

TEST(SavesAtStartup, AnUnreadableSaveFileRunsWithoutSavingAndEndsNonZero) {
    Started s(savestest::freshDir());
    // A folder in the file's place cannot be read as text, and its content keeps a plain rename or
    // remove from replacing it.
    std::filesystem::create_directories(s.docs / "settings.json" / "inside");
    s.start();
    EXPECT_TRUE(ql::R().GD->blocked());
    ASSERT_EQ(s.e->device().alerts().size(), 1u);
    EXPECT_EQ(ql::R().GD->settings["start_count"], 1);  // plays on from the defaults
    s.e->runFor(4000);  // through the loading scene, which would refresh the backups
    ql::saveInMemory();
    // Drops the earlier lines so that the messages checked next can only come from saveStatus.
    s.log.clear();
    EXPECT_EQ(ql::saveStatus(), 1);
    EXPECT_TRUE(s.log.contains("ERROR: a save file in"));
    EXPECT_TRUE(s.log.contains("ran without saving"));
    EXPECT_TRUE(std::filesystem::is_directory(s.docs / "settings.json" / "inside"));
    // One unreadable file stops saving for both: no inventory is created and no backup is made
    // either.
    EXPECT_FALSE(std::filesystem::exists(s.docs / "dovevedid.json"));
    EXPECT_FALSE(std::filesystem::exists(s.docs / "settingscopy.json"));
}

TEST(SavesAtStartup, SavesThatCannotBeWrittenEndNonZero) {
    Started s(savestest::freshDir() / "documents");
    // With a plain file at the folder's path, no save file can be created below it.
    savestest::write(s.docs, "a file where the documents folder belongs");
    s.start();
    ql::saveInMemory();
    s.log.clear();
    EXPECT_EQ(ql::saveStatus(), 1);
    EXPECT_TRUE(s.log.contains("ERROR: the game could not be saved in"));
    EXPECT_TRUE(s.log.contains("(it is a file, not a folder)"));
}

TEST(SavesAtStartup, AnAbsurdTreeCountInAnOldLayoutKeepsTheFileSmall) {
    Started s(savestest::freshDir());
    savestest::write(s.docs / "settings.json",
                     R"({"score":1,"versus_game":"3.0","layer":{"tree_count":1e300}})");
    s.start();
    ql::saveInMemory();
    EXPECT_EQ(ql::R().GD->settings["layer"]["tree_count"], 9000);
    // The cap of 9000 trees gives 1001 zones, and step "3.2" adds a map record for each, so the
    // limit allows roughly 400 bytes per zone.
    EXPECT_LT(std::filesystem::file_size(s.docs / "settings.json"), 400000u);
}

TEST(SavesAtStartup, OldLayoutIsMigratedWithTheLiveCatalogue) {
    Started s(savestest::freshDir());
    s.start();
    std::string notOpen;
    // Takes the first egg that is not "open" from the real catalogue, so the test does not depend
    // on a particular name.
    for (const auto& egg : ql::R().constdata->eggs) {
        if (egg.type != "open" && notOpen.empty()) notOpen = egg.name;
    }
    ASSERT_FALSE(notOpen.empty());
    ql::R().inventory->setItemValue(notOpen, true);
    // The first launch wrote the current layout; setting the version back to "3.0" makes the next
    // start run all the steps on it.
    ql::R().GD->settings["versus_game"] = "3.0";
    ql::R().GD->settings["layer"]["tree_count"] = 32;
    ql::saveInMemory();

    Started again(s.docs);
    again.start();
    auto& r = ql::R();
    EXPECT_EQ(r.GD->settings["versus_game"], "3.4");
    // 32 trees give 36/9 = 4 zones, filled from the start of the fixed list.
    EXPECT_EQ(r.GD->settings["list_tpfones"], Json::parse("[1,8,13,17]"));
    const auto queue = r.GD->settings["next_fones"].get<std::vector<int>>();
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0], 14);
    EXPECT_EQ(queue[1], 23);
    // 14 and 23 use up the fixed list, so from the third entry on each kind must be among the
    // links of the one before it in the live data.
    for (int i = 2; i < 4; ++i) {
        const auto& links = r.constdata->data_fones.at(queue[i - 1]);
        EXPECT_NE(std::find(links.begin(), links.end(), queue[i]), links.end()) << i;
    }
    // Step "3.2" put one map record per placed zone.
    EXPECT_EQ(r.GD->settings["map"]["tree_with_buddy"].size(), 4u);
    // A null pointer means the item is gone, not that its value is zero.
    EXPECT_EQ(r.inventory->getItemValue(notOpen), nullptr);
    EXPECT_EQ(*r.inventory->getItemValue("skipads"), 1);
}

}  // namespace
