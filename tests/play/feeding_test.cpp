// A player's loop through the real game, driven by a script: past the tutorial, food is bought
// from the bottom bar, a buddy eats from the pile and levels up, and the save files hold it.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "play.h"

using namespace playtest;

namespace {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;
const std::string kSalt = "feed-test-salt-0123456789abcdef0123456789abcdef0123456789abcdef0";

// A documents folder with a player past the tutorial: one orange buddy of level 1 on the meadow,
// no egg, the first food owned and candies for it.
std::filesystem::path preparedDocs(const std::filesystem::path& dir) {
    auto docs = dir / "documents";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(eng::writeFileAtomic(docs / "config.json", Json{{"digestSalt", kSalt}}.dump()));
    const Json inventory = {{"candys", {{"value", "1000"}}},
                            {"rubies", {{"value", 7}}},
                            {"egg_1a", {{"value", true}}},
                            {"food_1", {{"value", true}}}};
    EXPECT_TRUE(
        eng::writeFileAtomic(docs / "dovevedid.json", ql::withDigest(inventory.dump(), kSalt)));
    const Json settings = {
        {"start_count", 5},
        {"training", {{"trainComplete", true}, {"numberTrain", 11}}},
        {"eggs", Json::array()},
        {"buddys", Json::array({{{"color", "orange"}, {"level", 1}, {"current_exp", 0}}})}};
    EXPECT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
    return docs;
}

Json decode(const std::filesystem::path& p) {
    auto r = ql::readDigestedJson(eng::readText(p).value_or(""), kSalt);
    return r.value ? *r.value : Json();
}

}  // namespace

// The food button opens its strip; a tap on the first food buys a pile (90 candies) that lands
// near the middle of the meadow. The orange buddy wishes for that food, walks there and eats:
// each bite of 2 is a level's need, so it climbs levels while the pile lasts. At the exit the
// settings hold the new level and the inventory the candies left.
TEST(Feeding, ABoughtPileFeedsTheBuddyAndTheSavesHoldItsLevelAndTheBalances) {
    const auto dir = freshDir();
    const auto docs = preparedDocs(dir);
    const auto script = dir / "feed.txt";
    // The food button of the bottom bar, then the first item of its strip.
    std::ofstream(script) << "6000 touch began 261 1040\n"
                             "6050 touch ended 261 1040\n"
                             "7000 touch began 409 930\n"
                             "7050 touch ended 409 930\n";
    Game game(docs, dir / "log.txt",
              {"--clock", std::to_string(kClock), "--seconds", "90", "--script", script.string()});
    ASSERT_TRUE(game.started());
    const int status = game.wait();
    const std::string log = game.log();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    const Json settings = decode(docs / "settings.json");
    const Json buddys = settings.value("buddys", Json());
    ASSERT_TRUE(buddys.is_array() && buddys.size() == 1) << settings.dump();
    const int level = buddys[0].value("level", 0);
    EXPECT_GT(level, 1) << "the buddy ate and levelled up\n" << log;
    EXPECT_LE(level, 6) << "a pile of 10 is five bites of 2, one level each";

    const Json inventory = decode(docs / "dovevedid.json");
    const Json* candys = eng::getObject(inventory, "candys");
    const Json* rubies = eng::getObject(inventory, "rubies");
    ASSERT_TRUE(candys && rubies) << inventory.dump();
    EXPECT_EQ(candys->value("value", Json()), Json("910")) << "one pile of food_1 paid";
    EXPECT_EQ(rubies->value("value", Json()), Json(7));
}
