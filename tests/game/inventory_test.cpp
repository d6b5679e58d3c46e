/*
 * Exercises a key and value store that lives in memory and is written to dovevedid.json as a
 * 32-character digest followed by JSON. Values reach the disk through saveItems() and come back
 * through setup(), which first lets a data.json take the file's place and sets unusable text
 * aside. An empty store is then filled with the starting inventory. The tests work in fresh
 * directories, so no file carries over from one to the next.
 */
#include "game/inventory.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/savefiles_fixture.h"

namespace {

using savestest::kSalt;
using savestest::read;
using savestest::write;

TEST(Inventory, SavesWithDigestAndReadsBack) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    EXPECT_EQ(inv.getItemValue("candys"), nullptr);
    // Kept as text because 30 digits are more than a 64-bit integer or a double can hold exactly.
    inv.setItemValue("candys", "123456789012345678901234567890");
    inv.setItemValue("rubies", 7);
    inv.setItemValue("autopovar", {{"active", true}, {"sec", 1700000000}});
    inv.setItemValue("food_3", true);
    ASSERT_TRUE(inv.saveItems());

    const std::string text = read(docs / "dovevedid.json");
    const std::string json = text.substr(32);
    EXPECT_EQ(text, ql::withDigest(json, kSalt));
    // Every key maps to its {value = ...} record.
    EXPECT_EQ(eng::Json::parse(json)["rubies"], (eng::Json{{"value", 7}}));

    // A second store over the same directory knows nothing until setup() reads the file, so equal
    // items prove that the file alone carries them.
    ql::inventory again(docs, kSalt);
    again.setup();
    EXPECT_EQ(again.items(), inv.items());
    EXPECT_EQ(*again.getItemValue("candys"), "123456789012345678901234567890");
    EXPECT_EQ((*again.getItemValue("autopovar"))["sec"], 1700000000);
}

TEST(Inventory, AbsentKeysAndRemovals) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    inv.setItemValue("skipads", 0);
    ASSERT_NE(inv.getItemValue("skipads"), nullptr);
    EXPECT_EQ(*inv.getItemValue("skipads"), 0);  // zero is a value, not absent
    EXPECT_EQ(inv.getItemValue("boost_berry"), nullptr);
    // Storing null removes the key altogether, which is why the store counts as empty afterwards.
    inv.setItemValue("skipads", nullptr);
    EXPECT_EQ(inv.getItemValue("skipads"), nullptr);
    EXPECT_TRUE(inv.empty());

    // An empty store is its JSON text alone, never a good file.
    ASSERT_TRUE(inv.saveItems());
    EXPECT_EQ(read(docs / "dovevedid.json"), "{}");
    EXPECT_FALSE(ql::controlfiles(docs, kSalt)
                     .isGood(docs / "dovevedid.json", ql::controlfiles::filecheck[0]));
}

TEST(Inventory, OddEntriesReadAsAbsentButAreKept) {
    auto docs = savestest::freshDir();
    write(docs / "dovevedid.json",
          R"({"candys":{"value":"5"},"rubies":3,"skipads":{"count":1},"x":{"value":null}})");
    ql::inventory inv(docs, kSalt);
    inv.setup();
    EXPECT_EQ(*inv.getItemValue("candys"), "5");  // no digest needed before a "{"
    // Three shapes read as absent: an entry that is no object, an object without "value", and a
    // "value" of null.
    EXPECT_EQ(inv.getItemValue("rubies"), nullptr);
    EXPECT_EQ(inv.getItemValue("skipads"), nullptr);
    EXPECT_EQ(inv.getItemValue("x"), nullptr);
    // Saving writes such entries back as they were, so data the store cannot interpret is not lost
    // by a load and a save.
    ASSERT_TRUE(inv.saveItems());
    EXPECT_EQ(savestest::decode(read(docs / "dovevedid.json"))["rubies"], 3);
}

TEST(Inventory, BadTextIsKeptAsideBeforeStartingAfresh) {
    const std::string goodJson =
        R"({"candys":{"value":"987654321"},"egg_1a":{"value":true},"egg_2a":{"value":true}})";
    // `alert` separates two kinds of failure. A digest that does not match the text after it is
    // reported to the player; text without a brace, or JSON that breaks off, is replaced without
    // an alert. The edit at position 40 falls in the JSON, since the digest takes up positions 0
    // to 31.
    struct Case {
        const char* what;
        std::string text;
        bool alert;
    } cases[] = {
        {"edited after the digest", ql::withDigest(goodJson, kSalt).replace(40, 3, "111"), true},
        {"digest of another salt", ql::withDigest(goodJson, "other"), true},
        {"no brace", "d41d8cd98f00b204e9800998ecf8427e", false},
        {"JSON cut off", std::string(R"({"candys":{"value")"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto docs = savestest::freshDir();
        write(docs / "dovevedid.json", c.text);
        // The engine and the log capture have to exist before Launch, because the alert and the
        // log line appear while it starts up.
        eng::Engine e;
        eng::ScopedLogCapture log;
        savestest::Launch launch(docs);

        EXPECT_EQ(savestest::keptText(docs, "dovevedid", "bad"), c.text);
        EXPECT_TRUE(log.contains("the bad text was kept as dovevedid.bad."));
        ASSERT_EQ(e.device().alerts().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            const auto& a = e.device().alerts().front();
            EXPECT_EQ(a.title, "Error");
            EXPECT_EQ(a.text, "File error.");
            EXPECT_EQ(a.buttons, std::vector<std::string>{"Ok"});
        }
        // The store started afresh with the starting inventory, written over the file.
        EXPECT_TRUE(launch.firstRun);
        // 0 instead of 987654321, and no egg_2a: nothing is salvaged from the bad text. egg_1a
        // would prove nothing, as the starting inventory contains it too.
        EXPECT_EQ(*launch.inv->getItemValue("candys"), 0);
        EXPECT_EQ(launch.inv->getItemValue("egg_2a"), nullptr);
        EXPECT_EQ(savestest::decode(read(docs / "dovevedid.json")), launch.inv->items());
    }
}

TEST(Inventory, LegacyFileReplacesTheStoreFile) {
    auto docs = savestest::freshDir();
    const std::string legacy =
        ql::withDigest(R"({"candys":{"value":"42"},"egg_1a":{"value":true}})", kSalt);
    write(docs / "data.json", legacy);
    write(docs / "dovevedid.json", ql::withDigest(R"({"candys":{"value":"1"}})", kSalt));
    ql::inventory inv(docs, kSalt);
    eng::ScopedLogCapture log;
    inv.setup();
    EXPECT_FALSE(std::filesystem::exists(docs / "data.json"));
    // The legacy text arrives byte for byte, digest included, and wins over the 1 in the newer
    // file; the two are not merged.
    EXPECT_EQ(read(docs / "dovevedid.json"), legacy);
    EXPECT_EQ(*inv.getItemValue("candys"), "42");
    // The file it replaced is kept aside.
    EXPECT_EQ(savestest::keptText(docs, "dovevedid", "replaced"),
              ql::withDigest(R"({"candys":{"value":"1"}})", kSalt));
    EXPECT_TRUE(log.contains("replaced by data.json"));
}

TEST(Inventory, LegacyFileStaysWhenItCannotBeMoved) {
    auto docs = savestest::freshDir();
    const std::string legacy = R"({"candys":{"value":"42"}})";
    write(docs / "data.json", legacy);
    ql::inventory inv(docs, kSalt);
    eng::ScopedLogCapture log;
    // Makes atomic writes fail. The hook is not tied to this store, so it is taken off right after
    // the call, or later writes would fail too.
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return false; });
    inv.setup();
    eng::setAtomicWriteHookForTesting(nullptr);
    // The source may go only after its copy has been written, so a failed write leaves the
    // player's data where it was.
    EXPECT_EQ(read(docs / "data.json"), legacy);
    EXPECT_TRUE(log.contains("left in place"));
}

TEST(Inventory, FailedSaveIsReportedAndKeepsTheOldFile) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    inv.setItemValue("candys", "1");
    ASSERT_TRUE(inv.saveItems());
    const std::string before = read(docs / "dovevedid.json");
    inv.setItemValue("candys", "2");
    eng::ScopedLogCapture log;
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return false; });
    // The result is kept in a variable so that the hook is already gone when the checks run.
    const bool ok = inv.saveItems();
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_FALSE(ok);
    // A failed write must not touch the previous file: the disk still says 1 while memory says 2,
    // and a later save can write the 2.
    EXPECT_EQ(read(docs / "dovevedid.json"), before);
    EXPECT_TRUE(log.contains("could not save dovevedid.json"));
    EXPECT_EQ(*inv.getItemValue("candys"), "2");  // still in memory
}

TEST(Inventory, StartingInventoryOnlyOnAFirstRun) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.load();
    ASSERT_TRUE(ql::giveStartingInventory(inv, gd));
    const eng::Json want = {
        {"candys", {{"value", 0}}},
        {"rubies", {{"value", 0}}},
        {"skipads", {{"value", 0}}},
        {"boost_berry", {{"value", 0}}},
        {"free_pip", {{"value", 0}}},
        {"skip_time", {{"value", 0}}},
        {"boost_hat", {{"value", 0}}},
        {"boost_seeker", {{"value", 0}}},
        {"bonus_sun", {{"value", {{"active", false}}}}},
        {"bottle_sun", {{"value", {{"level", 1}, {"sun", 0}}}}},
        {"egg_1a", {{"value", true}}},
    };
    // Compares the whole store, so a key added to the starting inventory has to be added here as
    // well. The next check shows that the call also saved it.
    EXPECT_EQ(inv.items(), want);
    EXPECT_EQ(savestest::decode(read(docs / "dovevedid.json")), want);

    inv.setItemValue("candys", "5000");
    // A second call returns false and must leave the 5000 alone; otherwise a later launch would
    // wipe what the player has earned.
    EXPECT_FALSE(ql::giveStartingInventory(inv, gd));
    EXPECT_EQ(*inv.getItemValue("candys"), "5000");
}

}  // namespace
