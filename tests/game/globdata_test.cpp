/*
 * Exercises loading, mending and saving of the settings record with real files in fresh
 * directories. A load merges settings.json over the defaults, counts the start and saves at once,
 * so what it mended is on disk before play begins. Settings and inventory are saved together: a
 * save asked of either one writes both as one commit or leaves both alone. Some tests replace the
 * write hook or the writer thread's write function, which outlive a single test, and have to put
 * the normal one back.
 */
#include "game/globdata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/controlfiles.h"
#include "game/inventory.h"
#include "support/savefiles_fixture.h"

namespace {

using eng::Json;
using savestest::kSalt;
using savestest::read;
using savestest::write;

// Throws when the text is not JSON, so a damaged save fails the calling test.
Json fileJson(const std::filesystem::path& p) { return Json::parse(read(p)); }

// Loads a stored settings text (null: no file) and gives the record after the load.
Json loadFrom(const std::filesystem::path& docs, const char* stored) {
    // With null the directory is left as it is, so a second call on the same directory reads what
    // the first one saved.
    if (stored) savestest::write(docs / "settings.json", stored);
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.load();
    // Returns a copy, which outlives the two local objects.
    return gd.settings;
}

TEST(Globdata, FirstLaunchWritesDefaultsAndTheStartingInventory) {
    auto docs = savestest::freshDir();
    eng::Engine e;
    eng::ScopedLogCapture quiet;
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.load();

    // The load's own save: every default, a first start, no layout yet.
    Json atLoad = fileJson(docs / "settings.json");
    // The defaults depend on the day of the year, so the expected record takes it from the same
    // engine clock as the game.
    Json want = ql::globdata::defaults(e.clock().dayOfYear());
    want["start_count"] = 1;
    EXPECT_EQ(atLoad, want);
    // The layout is added in memory after the load has saved, so it reaches the file with the next
    // save.
    EXPECT_EQ(gd.settings["layer"], ql::globdata::defaultLayer());
    EXPECT_TRUE(inv.empty());
    // An empty inventory gets no file from the load. It first appears when the starting items are
    // given below.
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedid.json"));

    // Gives the items, plants the first three trees and saves, after which both files pass the
    // check of the save files.
    ASSERT_TRUE(ql::giveStartingInventory(inv, gd));
    Json afterFirstRun = fileJson(docs / "settings.json");
    EXPECT_EQ(afterFirstRun["layer"]["tree_count"], 3);
    EXPECT_EQ(afterFirstRun["layer"]["lasttree"].size(), 3u);
    EXPECT_EQ(afterFirstRun["layer"]["lasttree"][0]["second"], 120);
    EXPECT_EQ(*inv.getItemValue("egg_1a"), true);
    EXPECT_TRUE(ql::controlfiles(docs, kSalt).checkValid());

    // The next launch counts a second start and gives nothing again.
    savestest::Launch next(docs);
    // What marks a first run is gone after the save, so the items are not given twice and the
    // layout stays as it was stored.
    EXPECT_FALSE(next.firstRun);
    EXPECT_EQ(next.gd->settings["start_count"], 2);
    EXPECT_EQ(next.gd->settings["layer"], afterFirstRun["layer"]);
}

TEST(Globdata, TextThatIsNotAnObjectGivesTheDefaultsAndIsKeptAside) {
    // Covers text that does not parse as well as valid JSON of another kind: a list, a number, a
    // text and null. None of them can be merged as a record.
    const char* texts[] = {"", "not json", "[1,2,3]", "42", "\"text\"", "{\"score\":", "null"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto docs = savestest::freshDir();
        eng::ScopedLogCapture log;
        Json s = loadFrom(docs, text);
        // A count of 1 shows that the load began from the defaults and then counted this start.
        EXPECT_EQ(s["start_count"], 1);
        EXPECT_EQ(s["versus_game"], "3.4");
        EXPECT_TRUE(log.contains("not a JSON object"));
        // An empty text has nothing worth keeping, so no copy is set aside for it.
        if (*text) {
            EXPECT_EQ(savestest::keptText(docs, "settings", "bad"), text);
            EXPECT_TRUE(log.contains("the bad text was kept as settings.bad."));
        } else {
            EXPECT_TRUE(savestest::keptAside(docs, "settings", "bad").empty());
        }
    }
}

// A settings text one member of which nests past the parser's depth: only that member takes its
// default; the rest of the record is played on, and the whole text is kept aside.
TEST(Globdata, AMemberNestedTooDeepTakesItsDefaultAndTheRestIsKept) {
    auto docs = savestest::freshDir();
    eng::Engine e;
    eng::ScopedLogCapture log;
    // The 600 open brackets sit inside "achievement", next to a harmless "vip". The whole member
    // is given up, not just its deep part.
    const std::string text = R"({"score": 70, "start_count": 8, "musicOn": false, "achievement": )"
                             R"({"vip": {}, "game": )" +
                             std::string(600, '[') + std::string(600, ']') + "}}";
    Json s = loadFrom(docs, text.c_str());
    EXPECT_EQ(s["score"], 70);
    EXPECT_EQ(s["start_count"], 9);
    EXPECT_EQ(s["musicOn"], false);
    // The day passed here is arbitrary, since only the achievement part of the defaults is
    // compared.
    EXPECT_EQ(s["achievement"], ql::globdata::defaults("001")["achievement"]);
    EXPECT_TRUE(log.contains("\"achievement\" is nested too deep; it takes its default"));
    // The copy holds the full original text, including the members that were read without trouble.
    EXPECT_EQ(savestest::keptText(docs, "settings", "bad"), text);
}

// Each row stores a small record and looks at one place in the result. Lists are filled by
// position: [23] keeps its entry and takes 13, 17, 14 and 23 from the defaults, while a list of
// seven stays whole. The language comes out as "en" even when another text was stored.
TEST(Globdata, MergeFillsMissingFieldsAndKeepsStoredOnes) {
    struct Case {
        const char* stored;
        const char* pointer;  // where to look in the loaded record
        const char* want;     // JSON
    } cases[] = {
        {R"({"lang":"de"})", "/lang", R"("en")"},
        {R"({"lang":7})", "/lang", R"("en")"},
        {R"({"training":{"trainComplete":true,"numberTrain":4}})", "/training",
         R"({"trainComplete":true,"numberTrain":4,"zeroTree":[false,false,false]})"},
        {R"({"seedlings":{"current":"s7"}})", "/seedlings", R"({"current":"s7","count":5})"},
        {R"({"list_tpfones":[]})", "/list_tpfones", "[1]"},
        {R"({"list_tpfones":[1,8]})", "/list_tpfones", "[1,8]"},
        {R"({"next_fones":[23]})", "/next_fones", "[23,13,17,14,23]"},
        {R"({"next_fones":[8,13,17,14,23,2,3]})", "/next_fones", "[8,13,17,14,23,2,3]"},
        {R"({"musicOn":false,"hints":false})", "/musicOn", "false"},
        {R"({"training":{"zeroTree":[true,null]}})", "/training/zeroTree", "[true,false,false]"},
        {R"({"musicOn":null})", "/musicOn", "true"},
        {R"({"gdpr":"true","blocker":{"current_phase":3,"hp":[1,2]}})", "/blocker",
         R"({"current_phase":3,"hp":[1,2]})"},
        {R"({"gdpr":"true"})", "/gdpr", R"("true")"},
        {R"({"start_count":41})", "/start_count", "42"},
        // Texts and flags keep any plain value: the day of a claim replaces false.
        {R"({"dailyreward":{"lastday":"123"}})", "/dailyreward", R"({"day":0,"lastday":"123"})"},
        {R"({"candy_for_lack_of":250})", "/candy_for_lack_of", "250"},
        // Where a number belongs, a number written as text is that number; anything else is
        // the default.
        {R"({"score":"12"})", "/score", "12"},
        {R"({"score":"-1.5e2"})", "/score", "-150"},
        {R"({"maxEggs":"twelve"})", "/maxEggs", "10"},
        {R"({"score":true})", "/score", "0"},
        {R"({"score":"1e999"})", "/score", "0"},
        {R"({"score":" 12"})", "/score", "12"},
        {R"({"start_count":"41"})", "/start_count", "42"},
        // Empty records and empty lists stand for each other.
        {R"({"buddy_to_tree":[],"buddys":{}})", "/buddy_to_tree", "{}"},
        {R"({"buddy_to_tree":[],"buddys":{}})", "/buddys", "[]"},
        {R"({"map":{"tree_with_buddy":[{"type":"pok3"}]}})", "/map/tree_with_buddy",
         R"([{"type":"pok3"}])"},
    };
    // Number texts are converted before they are used, so a start count of "41" becomes 41 and
    // then 42. "1e999" is beyond the range of a double and gives the default, while a leading
    // space is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A directory for each row keeps saves and set-aside copies of earlier rows out of the
        // load.
        auto docs = savestest::freshDir();
        eng::ScopedLogCapture quiet;
        Json s = loadFrom(docs, c.stored);
        // Looking up with at throws on a missing path, where the plain index operator would
        // quietly add a null.
        EXPECT_EQ(s.at(Json::json_pointer(c.pointer)), Json::parse(c.want));
        // What was loaded is what was saved.
        Json saved = fileJson(docs / "settings.json");
        // The layout joins the record after the load's save, so it is copied over to let the rest
        // be compared as a whole.
        saved["layer"] = s["layer"];
        EXPECT_EQ(saved, s);
    }
}

// Mending works on the smallest part that is wrong: the neighbours of a bad member keep their
// stored values at each depth.
TEST(Globdata, WrongTypesAtAnyDepthTakeTheDefaultWithALogLine) {
    auto docs = savestest::freshDir();
    const char* stored = R"({
        "seedlings": 5,
        "maxEggs": {"a": 1},
        "list_tpfones": "1",
        "training": {"numberTrain": 6, "zeroTree": [{"x": 1}, true]},
        "missions": {"day_create_weekly_quest": "100", "weekly": [1, 2]},
        "params_reward_box": {"append_ruby": true},
        "facebook": {"list_friends": "nobody", "player_data": {"name": "Ann"}},
        "achievement": {"vip": 0, "game": {"grow_buddys": {"level": 2}}},
        "levels_egg": [1, 2],
        "start_count": {"n": 1}
    })";
    eng::ScopedLogCapture log;
    Json s = loadFrom(docs, stored);

    EXPECT_EQ(s["seedlings"], Json::parse(R"({"current":"s1","count":5})"));
    EXPECT_EQ(s["maxEggs"], 10);
    EXPECT_EQ(s["list_tpfones"], Json::parse("[1]"));
    // The record at position 0 becomes false, the stored true at position 1 stays, and position 2
    // is filled from the defaults. The number 6 beside the list is untouched.
    EXPECT_EQ(
        s["training"],
        Json::parse(R"({"trainComplete":false,"numberTrain":6,"zeroTree":[false,true,false]})"));
    EXPECT_EQ(s["missions"]["day_create_weekly_quest"], "100");
    EXPECT_EQ(s["missions"]["weekly"],
              Json::parse(R"({"id":"grow_buddys","current":0,"reward":"free_egg_1"})"));
    EXPECT_EQ(s["params_reward_box"]["append_ruby"], Json::parse(R"({"cur":2,"max":2})"));
    EXPECT_EQ(s["facebook"]["list_friends"], Json::array());
    EXPECT_EQ(s["facebook"]["player_data"]["name"], "Ann");
    EXPECT_EQ(s["achievement"]["vip"], Json::object());
    EXPECT_EQ(s["achievement"]["game"]["grow_buddys"]["level"], 2);
    EXPECT_EQ(s["levels_egg"], Json::parse(R"({"pok1":1})"));
    // The record cannot be a number, so the count falls back to its default and this start makes
    // it 1.
    EXPECT_EQ(s["start_count"], 1);

    // The fragments name the full path of the bad member, with dots between keys and the index in
    // brackets for a list entry.
    for (const char* field :
         {"seedlings holds a number where a record belongs",
          "maxEggs holds a record where a number belongs",
          "list_tpfones holds a text where a list belongs",
          "training.zeroTree[1] holds a record where a boolean belongs",
          "missions.weekly holds a list where a record belongs",
          "params_reward_box.append_ruby holds a boolean", "facebook.list_friends holds a text",
          "achievement.vip holds a number", "levels_egg holds a list",
          "start_count holds a record"}) {
        EXPECT_TRUE(log.contains(field)) << field;
    }

    // Mended once, the file loads without complaint.
    log.clear();
    // Reads the file that the first load saved, which already holds the mended values.
    loadFrom(docs, nullptr);
    EXPECT_FALSE(log.contains("belongs")) << log.lines().front();
}

// The file check wants a number under "score"; an edited "12" used to fail it at every refresh,
// so the backups were never made again.
TEST(Globdata, OneEditedNumberNoLongerStopsTheBackups) {
    auto docs = savestest::freshDir();
    write(docs / "settings.json", R"({"score":"12","start_count":3})");
    // The inventory carries a valid digest, so the score alone makes the check below fail.
    write(docs / "dovevedid.json",
          ql::withDigest(R"({"candys":{"value":"5"},"egg_1a":{"value":true}})", kSalt));
    eng::ScopedLogCapture log;
    EXPECT_FALSE(ql::controlfiles(docs, kSalt).checkValid());
    savestest::Launch launch(docs);
    // Settings that can be mended are used as they are, without going to a backup.
    EXPECT_FALSE(launch.restored);
    EXPECT_EQ(launch.gd->settings["score"], 12);
    EXPECT_TRUE(log.contains("score holds the text \"12\" where a number belongs; read as 12"));
    // The refresh accepts the files only because the launch has already saved the score as a
    // number.
    ASSERT_TRUE(launch.control->refresh());
    EXPECT_EQ(savestest::decode(read(docs / "settingscopy.json"))["score"], 12);

    log.clear();
    // The file now holds the number 12 and not the text, so a second launch has nothing to report.
    savestest::Launch next(docs);
    EXPECT_FALSE(log.contains("belongs"));
}

TEST(Globdata, LayerIsAddedOnlyWhenMissingOrNotARecord) {
    // This layout lacks members and has an empty tree list, yet it must come back unchanged: a
    // stored layout is not merged with the default one.
    const char* own = R"({"layer":{"tree_count":12,"lasttree":[],"tree_cur":{"xp":3}}})";
    auto docs = savestest::freshDir();
    EXPECT_EQ(loadFrom(docs, own)["layer"], Json::parse(own)["layer"]);
    eng::ScopedLogCapture log;
    EXPECT_EQ(loadFrom(savestest::freshDir(), R"({"layer":[1]})")["layer"],
              ql::globdata::defaultLayer());
    EXPECT_TRUE(log.contains("default layout"));
}

TEST(Globdata, SaveWritesIndentedJsonWithoutDigestAndReportsFailure) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.load();
    gd.settings["score"] = 77;
    ASSERT_TRUE(gd.save());
    const std::string text = read(docs / "settings.json");
    // An opening brace as the first character shows that no digest stands before the JSON.
    EXPECT_EQ(text.front(), '{');
    EXPECT_NE(text.find("\n  \"score\": 77"), std::string::npos);

    gd.settings["score"] = 78;
    eng::ScopedLogCapture log;
    // Makes each atomic write report failure until the hook is taken out again.
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return false; });
    const bool ok = gd.save();
    // Taken out before the checks, because the hook is global and would also fail the saves of
    // later tests.
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("could not save settings.json"));
    // The file keeps the last good save while the record in memory keeps the newer score, ready
    // for another attempt.
    EXPECT_EQ(fileJson(docs / "settings.json")["score"], 77);
    EXPECT_EQ(gd.settings["score"], 78);
}

// Any module's "save now" (the settings' or the inventory's) saves the game: what play holds in
// its modules is filled in first, and both files go as one commit. A commit that fails leaves
// both files as they were.
TEST(Globdata, EverySaveWritesBothFilesAsOneCommit) {
    auto docs = savestest::freshDir();
    eng::ScopedLogCapture quiet;
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.load();
    int fills = 0;
    // Both values come from the same counter, so the pair on disk tells which save it belongs to:
    // the first gives 10 and 1, the second 20 and 2.
    gd.beforeSave = [&] {
        ++fills;
        inv.setItemValue("rubies", 10 * fills);
        gd.settings["score"] = fills;
    };
    // An inventory whose digest does not match gives null instead of a count, which then fails the
    // comparison.
    auto onDisk = [&] {
        auto items = ql::readDigestedJson(read(docs / "dovevedid.json"), kSalt);
        return std::pair{items.value ? items.value->value("rubies", Json()) : Json(),
                         fileJson(docs / "settings.json")["score"]};
    };
    // Asked of the inventory, yet the settings must be filled in and written as well.
    ASSERT_TRUE(inv.saveItems());
    EXPECT_EQ(onDisk(), std::pair(Json{{"value", 10}}, Json(1)));
    ASSERT_TRUE(gd.save());
    EXPECT_EQ(onDisk(), std::pair(Json{{"value", 20}}, Json(2)));
    // The commit file exists only while the two files are being replaced, so a finished save
    // leaves none.
    EXPECT_FALSE(std::filesystem::exists(docs / ql::controlfiles::commitFilename));

    // The settings' staged text cannot be written: neither file changes.
    static int writes;
    // A static keeps its value when the test is repeated in the same process, so the count has to
    // start again here.
    writes = 0;
    // Lets the first write through and refuses the second, which stops the commit while it is
    // still being staged.
    eng::setAtomicWriteHookForTesting([](const auto&, const auto&) { return ++writes != 2; });
    EXPECT_FALSE(inv.saveItems());
    eng::setAtomicWriteHookForTesting(nullptr);
    // The third fill put 30 and 3 into memory, but the disk still shows the pair of the second
    // save.
    EXPECT_EQ(onDisk(), std::pair(Json{{"value", 20}}, Json(2)));
    EXPECT_TRUE(gd.lastSaveFailed());
    EXPECT_TRUE(inv.lastSaveFailed());
    // A staged text left behind would show up here by its different extension.
    for (const auto& e : std::filesystem::directory_iterator(docs))
        EXPECT_EQ(e.path().extension(), ".json") << e.path();
}

// The game's own save still on its way to disk when a save of the settings starts (the one at
// exit, a module's "save now"): the later save waits and lands last, so the disk ends with it.
TEST(Globdata, ASaveStartedWhileAnotherIsBeingWrittenLandsLast) {
    auto docs = savestest::freshDir();
    eng::ScopedLogCapture quiet;
    savestest::Launch launch(docs);
    ql::globdata& gd = *launch.gd;
    ql::inventory& inv = *launch.inv;
    auto onDisk = [&] {
        auto items = ql::readDigestedJson(read(docs / "dovevedid.json"), kSalt);
        return std::pair{items.value ? items.value->value("rubies", Json()) : Json(),
                         fileJson(docs / "settings.json")["score"]};
    };

    // The earlier save, held in its first write on the writer thread.
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        // Set on different threads, entered by the writer and open by the test, and both are read
        // and written under m.
        bool entered = false, open = false;
        void let() {
            {
                std::lock_guard l(m);
                open = true;
            }
            cv.notify_all();
        }
        ~Hold() { let(); }  // never leaves the writer stuck, whatever fails
    } hold;
    auto& writer = eng::AsyncWriter::shared();
    // Reports that the write has begun and then blocks. Once open is set it stays set, so a later
    // call of this function would pass straight through.
    writer.setWriteFunctionForTesting([&hold](const std::filesystem::path& p, std::string_view b) {
        {
            std::unique_lock l(hold.m);
            hold.entered = true;
            hold.cv.notify_all();
            hold.cv.wait(l, [&] { return hold.open; });
        }
        return eng::writeFileAtomic(p, b);
    });
    inv.setItemValue("rubies", 10);
    gd.settings["score"] = 1;
    // Collects the writes of both files without doing them, so that they can be handed to the
    // writer thread below.
    auto earlier = gd.saveJobs();
    ASSERT_TRUE(earlier);
    writer.submit(std::move(*earlier), {}, {}, gd.commitMark());
    {
        // Without this wait the later save might start before the writer has begun, and the test
        // would prove nothing about their order.
        std::unique_lock l(hold.m);
        hold.cv.wait(l, [&] { return hold.entered; });
    }
    writer.setWriteFunctionForTesting(nullptr);

    inv.setItemValue("rubies", 20);
    gd.settings["score"] = 2;
    // Runs on its own thread because the save is expected to block, and this thread has to release
    // the writer.
    auto later = std::async(std::launch::async, [&gd] { return gd.save(); });
    // A timeout is the wanted outcome: after 200 ms the later save must still be waiting for the
    // held one.
    EXPECT_EQ(later.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the later save went ahead of the one being written";
    hold.let();
    EXPECT_TRUE(later.get());
    writer.waitIdle();
    // If the earlier save had landed last, the disk would hold 10 and 1.
    EXPECT_EQ(onDisk(), std::pair(Json{{"value", 20}}, Json(2)));
    EXPECT_FALSE(std::filesystem::exists(docs / ql::controlfiles::commitFilename));
}

// Counts lines, not occurrences: a line that holds the fragment twice still counts once.
int linesWith(const eng::ScopedLogCapture& log, std::string_view fragment) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// The reader's limit bounds the writer: a save whose settings or inventory text would pass it
// replaces neither file (logged once while it lasts), and the next save that fits goes as usual.
TEST(Globdata, ASaveTheGameCouldNotReadBackReplacesNothing) {
    auto docs = savestest::freshDir();
    eng::Engine e;
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    {
        eng::ScopedLogCapture quiet;
        gd.load();
        ASSERT_TRUE(ql::giveStartingInventory(inv, gd));
    }
    // Kept as text, so the comparisons below notice a single changed byte.
    const std::string settingsBefore = read(docs / "settings.json");
    const std::string inventoryBefore = read(docs / "dovevedid.json");
    // As long as the limit by itself, so the quotes and the rest of the record push the text past
    // it.
    const std::string tooLong(ql::kMostSaveBytes, 'x');

    // Each case makes one of the two files too large and then takes the excess out again, so that
    // a refusal and the recovery from it are both seen.
    struct Case {
        const char* name;
        std::function<void()> grow, shrink;
        const char* refused;
    } cases[] = {
        {"the settings", [&] { gd.settings["facebook"]["player_data"]["name"] = tooLong; },
         [&] { gd.settings["facebook"]["player_data"].erase("name"); }, "settings.json would be"},
        {"the inventory", [&] { inv.setItemValue("boost_note", tooLong); },
         [&] { inv.setItemValue("boost_note", nullptr); }, "dovevedid.json would be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::ScopedLogCapture log;
        c.grow();
        // Changes the inventory in both cases. When only the settings are too large, the inventory
        // would fit but must still be held back.
        inv.setItemValue("rubies", 42);
        EXPECT_FALSE(gd.save());
        EXPECT_FALSE(inv.saveItems());
        EXPECT_FALSE(gd.saveJobs()) << "the save behind the frame is refused too";
        EXPECT_TRUE(gd.lastSaveFailed());
        EXPECT_TRUE(inv.lastSaveFailed());
        EXPECT_EQ(read(docs / "settings.json"), settingsBefore);
        EXPECT_EQ(read(docs / "dovevedid.json"), inventoryBefore);
        // Three attempts were refused above, and together they may log one line.
        EXPECT_EQ(linesWith(log, "the save is refused"), 1);
        EXPECT_EQ(linesWith(log, c.refused), 1);
        EXPECT_FALSE(std::filesystem::exists(docs / ql::controlfiles::commitFilename));

        c.shrink();
        EXPECT_TRUE(gd.save());
        EXPECT_TRUE(log.contains("the save fits again"));
        EXPECT_FALSE(gd.lastSaveFailed());
        // The 42 was set while saves were refused. It was kept in memory and goes out with the
        // first save that fits.
        EXPECT_EQ(savestest::decode(read(docs / "dovevedid.json"))["rubies"]["value"], 42);
        // Back to the starting amount, because the second case compares the files with the same
        // texts read before the first.
        inv.setItemValue("rubies", 0);
        ASSERT_TRUE(gd.save());
    }
}

// A record edited from outside that reads within the limit but would pass it indented (buddies
// beyond the meadow's cap stay in the save) is written without indents, whole, and the next
// start reads it back instead of starting a new game.
TEST(Globdata, ARecordTooLargeIndentedIsWrittenWithoutIndentsAndReadsBack) {
    auto docs = savestest::freshDir();
    eng::Engine e;
    Json stored = {{"score", 5}, {"start_count", 4}, {"buddys", Json::array()}};
    stored["training"] = {{"trainComplete", true}, {"numberTrain", 20}};
    // Each entry takes 26 bytes with its comma, about 6.5 million in all; line breaks and indents
    // roughly double that.
    for (int i = 0; i < 250'000; ++i) stored["buddys"].push_back({{"color", "red"}, {"level", 1}});
    const std::string text = stored.dump();
    // These two checks hold the input in the range that matters: within the limit when compact and
    // beyond it when indented. A change of the limit would stop the test here.
    ASSERT_LT(text.size(), ql::kMostSaveBytes);
    ASSERT_GT(eng::dumpJson(stored, 2).size(), ql::kMostSaveBytes);
    write(docs / "settings.json", text);

    eng::ScopedLogCapture log;
    Json first = loadFrom(docs, nullptr);  // the load saves the record at once
    EXPECT_EQ(first["start_count"], 5);
    const std::string written = read(docs / "settings.json");
    EXPECT_LE(written.size(), ql::kMostSaveBytes);
    EXPECT_EQ(linesWith(log, "it is written without indents"), 1);
    EXPECT_FALSE(log.contains("the save is refused"));

    // Reads what the first load wrote. A count of 6 follows from 4 stored and two starts, where a
    // new game would show 1.
    Json second = loadFrom(docs, nullptr);
    EXPECT_EQ(second["start_count"], 6) << "not a new game";
    EXPECT_EQ(second["training"]["trainComplete"], true);
    EXPECT_EQ(second["buddys"].size(), 250'000u);
    EXPECT_FALSE(log.contains("too large"));
}

TEST(Globdata, CheckLang) {
    auto docs = savestest::freshDir();
    ql::inventory inv(docs, kSalt);
    ql::globdata gd(docs, inv);
    gd.settings["lang"] = "en";
    EXPECT_TRUE(gd.check_lang());
    // Another language, a number, a record and null all fail the check, so a value of the wrong
    // type gives false and does not throw.
    for (const Json& other : {Json("de"), Json(1), Json::object(), Json()}) {
        gd.settings["lang"] = other;
        EXPECT_FALSE(gd.check_lang()) << other;
    }
}

TEST(Globdata, RemoveFilesDeletesEverySaveAndStopsSaving) {
    auto docs = savestest::freshDir();
    eng::Engine e;
    savestest::Launch launch(docs);
    // Creates the backup copies, so that all four save files exist before they are removed.
    ASSERT_TRUE(ql::controlfiles(docs, kSalt).refresh());
    // A file that is not a save, to show that the removal goes by name and does not empty the
    // directory.
    write(docs / "keep.json", "{}");

    launch.gd->remove_files();
    for (const char* name :
         {"settings.json", "settingscopy.json", "dovevedid.json", "dovevedidcopy.json"}) {
        EXPECT_FALSE(std::filesystem::exists(docs / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(docs / "keep.json"));
    EXPECT_TRUE(e.exitRequested());
    // Saving stays off after the removal, for the inventory as well. Otherwise a save on the way
    // out would bring the deleted game back from memory.
    EXPECT_FALSE(launch.gd->save());
    EXPECT_FALSE(launch.inv->saveItems());
    EXPECT_FALSE(std::filesystem::exists(docs / "settings.json"));
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedid.json"));
}

}  // namespace
