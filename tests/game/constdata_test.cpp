/*
 * Pins the game's catalogue: the tables of buddy types, eggs, foods, clothes and texts, and the
 * lookups and formulas that work on them. Tests on the Catalogue fixture change the player's state
 * through settings, own(), stock(), wait() and setBalance(), then ask cd, whose answers follow
 * that state. The state builds up within a test, so the order of its steps matters. Many checks
 * compare one table with another, since rows refer to each other by name.
 */
#include "support/constdata_fixture.h"

#include "engine/core/log.h"
#include "engine/display/assets.h"

#include <algorithm>
#include <cmath>
#include <vector>

using nlohmann::json;
using cc = ql::currencyconvertor;

namespace {

// ---------------------------------------------------------------- buddy types

TEST_F(Catalogue, BuddyTypesAreKeyedUniquelyByColourAndEgg) {
    EXPECT_EQ(cd.pok_types.size(), 23u);
    // Sets drop duplicates, so a size of 23, equal to the number of rows, shows that no colour,
    // egg or tree is shared. The lookups in the loop depend on this, as they go from a colour or
    // an egg back to a single type.
    std::set<std::string> colours, eggs, trees;
    for (const auto& [key, row] : cd.pok_types) {
        colours.insert(row.color);
        eggs.insert(row.egg);
        trees.insert(row.type_tree);
        EXPECT_EQ(cd.colorToName(row.color), key);
        EXPECT_EQ(cd.getEggFromColor(row.color), row.egg);
        EXPECT_EQ(cd.eggToName(row.egg), key);
        ASSERT_TRUE(cd.getDataFromNameEgg(row.egg)) << row.egg;
        EXPECT_EQ(cd.getDataFromNameEgg(row.egg)->button.pok_type, key);
        EXPECT_EQ(row.max_xp_peck, 2);
        // Candy types have food wishes and no sec_to_level; the others have sec_to_level and no
        // wishes. Each comparison works in both directions, so a row with both or with neither
        // fails.
        EXPECT_EQ(row.type_reward == "candy", !row.sec_to_level) << key;
        EXPECT_EQ(row.type_reward == "candy", cd.foodAddictionToPok.count(key) == 1) << key;
    }
    EXPECT_EQ(colours.size(), 23u);
    EXPECT_EQ(eggs.size(), 23u);
    EXPECT_EQ(trees.size(), 23u);  // s1 to s23, none grows s0
    EXPECT_EQ(trees.count("s0"), 0u);

    EXPECT_EQ(cd.pok_types.at("pok1").levels[9].to_levelup, 2);
    EXPECT_EQ(cd.pok_types.at("pok12").levels[0].to_levelup, 5);
    EXPECT_EQ(cd.pok_types.at("pok3").levels[4].to_levelup, 3);
    EXPECT_FALSE(cd.pok_types.at("pok1").level);
    EXPECT_EQ(cd.pok_types.at("pok2").level, 1);
    // Tree rewards are decimal texts and are compared as such; this one is far beyond a 32-bit
    // integer.
    EXPECT_EQ(cd.pok_types.at("pok15").treereward, "5200977600000000");
    EXPECT_EQ(cd.pok_types.at("pokvip2").treereward, "200");
}

TEST_F(Catalogue, LookupsFromColourAndEggFallBack) {
    // An unknown colour falls back to pok1 and its egg, but an unknown egg gives no name, so
    // callers of eggToName must handle the empty case.
    EXPECT_EQ(cd.colorToName("chartreuse"), "pok1");
    EXPECT_EQ(cd.getEggFromColor("chartreuse"), "egg_1a");
    EXPECT_FALSE(cd.eggToName("egg_9z"));
    EXPECT_EQ(cd.colorToState("grblue"), true);     // VIP egg
    EXPECT_EQ(cd.colorToState("blueye"), true);     // real egg
    EXPECT_EQ(cd.colorToState("purple_2"), false);  // a free egg is "other"
    EXPECT_EQ(cd.colorToState("orange"), false);
    EXPECT_EQ(cd.typeBuddyToState("pokvip1"), true);
    EXPECT_FALSE(cd.typeBuddyToState("pok99"));
}

TEST_F(Catalogue, TypeLevelsAreCreatedAtOneAndRaised) {
    // Starts without levels_egg, so the first read has to create the entry: it returns 1 and also
    // stores it.
    settings = json::object();
    EXPECT_EQ(cd.getLevelEgg("pok7"), 1);
    EXPECT_EQ(settings["levels_egg"]["pok7"], 1);
    // Raising a type without an entry starts from 1: 1 + 1 = 2, and the 5 below makes 7.
    cd.appendLevelEgg("pok3");
    EXPECT_EQ(settings["levels_egg"]["pok3"], 2);
    cd.appendLevelEgg("pok3", 5);
    EXPECT_EQ(cd.getLevelEgg("pok3"), 7);

    // A damaged record: a wrong-typed level counts as absent.
    settings["levels_egg"]["pok4"] = "high";
    EXPECT_EQ(cd.getLevelEgg("pok4"), 1);
    // Now the whole table is a number. Reading a level still gives 1 and puts an object back in
    // its place.
    settings["levels_egg"] = 12;
    EXPECT_EQ(cd.getLevelEgg("pok1"), 1);
    EXPECT_TRUE(settings["levels_egg"].is_object());
}

TEST_F(Catalogue, FoodWishesFollowTheLevelStages) {
    // A type has one wish per stage: levels up to 4 use index 0, 5 to 7 index 1, and 8 upwards
    // index 2. The list of pok3 is 3, 3, 4, so level 5 still asks for food 3 and level 8 for food
    // 4.
    auto wish = [&](const char* type, int level) {
        const auto& f = cd.foodAddictionToPok.at(type);
        return f[level <= 4 ? 0 : level <= 7 ? 1 : 2];
    };
    EXPECT_EQ(wish("pok3", 4), 3);
    EXPECT_EQ(wish("pok3", 5), 3);
    EXPECT_EQ(wish("pok3", 8), 4);
    EXPECT_EQ(wish("pok15", 10), 38);
    // Wishes are bare numbers, so each must lead to an existing row once "food_" is put before it.
    for (const auto& [type, foods] : cd.foodAddictionToPok)
        for (int n : foods) ASSERT_TRUE(cd.find_food_to_name("food_" + std::to_string(n))) << n;
}

// ---------------------------------------------------------------- items

TEST_F(Catalogue, RowsKeepTheShapesTheReadersRelyOn) {
    ASSERT_EQ(cd.food.size(), 38u);
    for (std::size_t i = 0; i < cd.food.size(); ++i) {
        EXPECT_EQ(cd.food[i].name, "food_" + std::to_string(i + 1));  // food n stands at position n
        EXPECT_EQ(cd.food[i].button.type, "food");
        EXPECT_EQ(cd.food[i].bolddesc, "food_name");
        EXPECT_TRUE(cd.food[i].button.price && cd.food[i].button.food_value);
    }
    for (const auto* list : {&cd.clothes, &cd.freeclothes, &cd.payclothes})
        for (const auto& row : *list) {
            EXPECT_EQ(row.button.type, "dress");
            // The two marks must differ: a piece is a hat or glasses, not both and not neither.
            EXPECT_NE(row.button.hat, row.button.glasses) << row.name;
        }
    EXPECT_FALSE(cd.clothes.front().button.hat);  // the glasses list always starts with cloth_1
    for (const auto& row : cd.eggs) {
        EXPECT_EQ(row.button.type, "eggs");
        // Ordinary eggs are sold for candies; unique ones by the pack for rubies.
        EXPECT_EQ(row.type == "open", row.button.price.has_value()) << row.name;
        EXPECT_EQ(row.type != "open", row.ruby_price && row.count_egg) << row.name;
    }

    // Unlock order is display order: prices never fall along a list.
    auto rising = [](const std::vector<std::string>& prices) {
        for (std::size_t i = 1; i < prices.size(); ++i)
            if (!cc::isThereMore_str(prices[i], prices[i - 1])) return false;
        return true;
    };
    std::vector<std::string> p;
    for (const auto& r : cd.food) p.push_back(r.unblock_price);
    EXPECT_TRUE(rising(p));
    // p serves all three lists and must be emptied before each refill. Clothes priced "vip" are
    // left out below, since that is no number and has no place in the order.
    p.clear();
    for (const auto& r : cd.clothes)
        if (*r.unblock_price != "vip") p.push_back(*r.unblock_price);
    EXPECT_TRUE(rising(p));
    p.clear();
    for (const auto& r : cd.eggs)
        if (r.button.price) p.push_back(*r.button.price);
    EXPECT_TRUE(rising(p));

    // The rewards name these rows.
    EXPECT_EQ(cd.freeclothes[0].name, "cloth_free_1");
    EXPECT_EQ(cd.freeclothes[1].name, "cloth_free_2");
    EXPECT_TRUE(std::any_of(cd.freeclothes.begin(), cd.freeclothes.end(),
                            [](const auto& r) { return r.name == "cloth_rare_1"; }));
    EXPECT_TRUE(cd.getDataFromNameEgg("free_egg_2")->daily);
    EXPECT_EQ(cd.getDataFromNameEgg("free_egg_1")->more, "m_weekly");
    EXPECT_EQ(cd.getEggRealFromID(2)->name, "real_egg_2");
    for (const auto& [type, names] : cd.clothAddictionToPok)
        for (const auto& n : names) EXPECT_TRUE(cd.getTypeCloth(n)) << n;
}

TEST_F(Catalogue, InitPricesTheClothesAtEightPercent) {
    // The reader is passed in, so the test can supply its own JSON and record the paths asked for.
    // A single path is expected, which also rules out reading the file twice.
    json smokeFile = {{"maxParticles", 40}};
    std::vector<std::string> asked;
    cd.init({[&](const std::string& path) {
                 asked.push_back(path);
                 return smokeFile;
             },
             nullptr});
    EXPECT_EQ(asked, std::vector<std::string>{"res/particle/smoke.json"});
    ASSERT_TRUE(cd.particls.smoke);
    EXPECT_EQ((*cd.particls.smoke)["maxParticles"], 40);
    for (const auto& row : cd.clothes) {
        // A "vip" piece has no number to take eight percent of, so its button must stay without a
        // price.
        if (*row.unblock_price == "vip") {
            EXPECT_FALSE(row.button.price) << row.name;
        } else {
            EXPECT_EQ(row.button.price, cc::mult_str_to_num(*row.unblock_price, 0.08)) << row.name;
        }
    }
    EXPECT_EQ(cd.clothes[0].button.price, "216");  // 2700 x 0.08

    // The null JSON plays the part of a failed read. This second init must also clear the smoke
    // that the first one set, not just skip the assignment.
    cd.init({[](const std::string&) { return json(); }, nullptr});
    EXPECT_FALSE(cd.particls.smoke);  // a file that cannot be read leaves it absent
}

TEST_F(Catalogue, InitReadsTheSmokeFromTheResourceFolder) {
    auto& textures = eng::Textures::instance();
    // The resource folder belongs to the shared Textures instance, so it is saved here and put
    // back right after each init. Otherwise later tests in the same process would look for their
    // files in the wrong place.
    const std::string before = textures.resourceDir();
    textures.setResourceDir(QL_RES_DIR);
    cd.init();
    textures.setResourceDir(before);
    ASSERT_TRUE(cd.particls.smoke);
    EXPECT_TRUE(cd.particls.smoke->is_object());

    // The built-in reader reports a missing file in the log, and the smoke loaded just before must
    // be gone afterwards.
    eng::ScopedLogCapture log;
    textures.setResourceDir(std::string(QL_TEST_TMP) + "/no-such-folder");
    cd.init();
    textures.setResourceDir(before);
    EXPECT_FALSE(cd.particls.smoke);
    EXPECT_TRUE(log.contains("cannot open res/particle/smoke.json"));
}

TEST_F(Catalogue, TribeLevelAndEggProgression) {
    // With nothing owned the level and the last egg are 0, yet the random picks still return the
    // first egg and type, so callers have a name to use from the start.
    EXPECT_EQ(cd.getLevel(), 0);
    EXPECT_EQ(cd.getLastEgg(), 0);
    EXPECT_EQ(cd.getRandomOpenEgg(), "egg_1a");
    EXPECT_EQ(cd.getRandomOpenBuddy(), "pok1");
    own({"egg_1a"});
    EXPECT_EQ(cd.getLevel(), 1);
    // Eggs unlock in table order, which is not the order of their names: egg_1a, egg_1c, egg_1b,
    // egg_2a. So egg_1b has level 3 and egg_2a number 4.
    EXPECT_EQ(cd.getOpenEggName(), "egg_1c");
    EXPECT_EQ(cd.getNewEgg(), 2);
    wait("pok2");  // its egg already lies on the meadow
    EXPECT_EQ(cd.getNewEgg(), 3);
    EXPECT_EQ(cd.getLevelEggOpen("egg_1b"), 3);
    EXPECT_EQ(cd.getLevelEggOpen("vip_egg_1"), 1);
    EXPECT_EQ(cd.getNumeggFromName("egg_2a"), 4);
    EXPECT_FALSE(cd.getNumeggFromName("egg_0"));

    // The level follows owned eggs of type "open", while getLastEgg takes the position of other
    // kinds too. One free egg therefore moves the second and not the first.
    own({"free_egg_3"});
    EXPECT_EQ(cd.getLevel(), 1);  // not an "open" egg
    EXPECT_EQ(cd.getLastEgg(), *cd.getNumeggFromName("free_egg_3"));

    // Once all the open eggs are stocked nothing is left to unlock, and both lookups for the next
    // egg must come back empty instead of running past the table.
    for (const auto& row : cd.eggs)
        if (row.type == "open") stock(row.name, true);
    EXPECT_EQ(cd.getLevel(), 15);
    EXPECT_FALSE(cd.getOpenEggName());
    EXPECT_FALSE(cd.getNewEgg());
}

TEST_F(Catalogue, FriendEggIsTheFurthestAffordable) {
    // All three eggs are owned, so only the balance decides between them. An egg without a candy
    // price cannot fail that test, which is why vip_egg_2 wins below even with a balance of 0.
    own({"egg_1a", "egg_1c", "egg_1b"});
    setBalance("3000");  // covers egg_1c (2200), not egg_1b (4500)
    EXPECT_EQ(cd.get_friend_egg(), "egg_1c");
    setBalance("0");
    EXPECT_EQ(cd.get_friend_egg(), "egg_1a");  // none covered: the first egg
    own({"vip_egg_2"});                        // no candy price: covered, and furthest
    EXPECT_EQ(cd.get_friend_egg(), "vip_egg_2");
}

TEST_F(Catalogue, OwnedFoodsAndTheNextToUnlock) {
    EXPECT_EQ(cd.countOpenFood(), 0);
    EXPECT_EQ(cd.getLastFood(), 0);
    EXPECT_FALSE(cd.getLastCloseFood());  // no egg owned: nobody eats anything
    own({"egg_1a", "food_1"});
    EXPECT_FALSE(cd.getLastCloseFood());  // pok1 eats food_1 only
    // egg_1b brings pok3, which wishes for foods 3 and 4. With food_3 owned, food_4 is the next
    // one; food_2 is passed over because no owned type eats it.
    own({"egg_1b", "food_3"});
    EXPECT_EQ(cd.getLastCloseFood(), "food_4");
    // The furthest food comes first. Gaps are allowed: owning foods 1 and 3 gives a last food of 3
    // but a count of 2.
    EXPECT_EQ(cd.getOpenFood(), (std::vector<std::string>{"food_3", "food_1"}));
    EXPECT_EQ(cd.getLastFood(), 3);
    EXPECT_EQ(cd.countOpenFood(), 2);
}

TEST_F(Catalogue, OpenClothesIncludeTheNextToUnlock) {
    // cloth_1 is on offer even with nothing owned, so a random pick of glasses has a result, while
    // the pick of a hat must be able to return nothing.
    EXPECT_EQ(cd.getOpenGlass(), std::vector<std::string>{"cloth_1"});
    EXPECT_TRUE(cd.getOpenHat().empty());
    EXPECT_FALSE(cd.getRandomOpenHat());
    EXPECT_EQ(cd.getRandomOpenGlass(), "cloth_1");

    own({"cloth_1", "cloth_2", "cloth_3"});
    // cloth_4 (hat) follows an owned cloth_3; cloth_5 (glasses) follows cloth_4, not owned.
    EXPECT_EQ(cd.getOpenHat(), (std::vector<std::string>{"cloth_4", "cloth_2"}));
    EXPECT_EQ(cd.getOpenGlass(), (std::vector<std::string>{"cloth_1", "cloth_3"}));
    // A piece is open when it is owned or when the piece before it in the table is owned, even if
    // that one is of the other kind. In the glasses list cloth_1 leads and the rest runs back from
    // the furthest, so cloth_5 lands between cloth_1 and cloth_3.
    own({"cloth_4"});
    EXPECT_EQ(cd.getOpenGlass(), (std::vector<std::string>{"cloth_1", "cloth_5", "cloth_3"}));

    // The lookup reaches beyond the main list: free and rare names resolve too, and an unknown
    // name gives nothing.
    EXPECT_EQ(cd.getTypeCloth("cloth_2"), "hat");
    EXPECT_EQ(cd.getTypeCloth("cloth_free_1"), "glasses");
    EXPECT_EQ(cd.getTypeCloth("cloth_rare_3"), "hat");
    EXPECT_FALSE(cd.getTypeCloth("cloth_999"));

    EXPECT_FALSE(cd.getLastCloseCloth());  // no type owned
    own({"egg_1a"});
    EXPECT_FALSE(cd.getLastCloseCloth());  // pok1's clothes are all owned
    // egg_1c adds pok2 to the owned types. Its cloth_4 is owned already, so cloth_5 is the first
    // wish still closed.
    own({"egg_1c"});
    EXPECT_EQ(cd.getLastCloseCloth(), "cloth_5");  // pok2 asks for cloth_4 to cloth_6
}

// ---------------------------------------------------------------- texts

TEST_F(Catalogue, EveryTextIdTheGameReadsExists) {
    // Each entry is a path into cd.text without the language column: one key for a top-level text,
    // more for a text inside groups. A newly used id has to be added here by hand, or this test
    // cannot notice that its text is absent.
    const std::vector<std::vector<std::string>> ids = {
        {"at_next_level"},
        {"back"},
        {"bonus"},
        {"bonusX2"},
        {"bonus_on_grow_pips"},
        {"boost_10min"},
        {"buy_pip"},
        {"changeBadge"},
        {"claim"},
        {"congratuletion"},
        {"count"},
        {"craft"},
        {"day_short"},
        {"doubleCandy"},
        {"free_egg_2"},
        {"getBonus"},
        {"getBonusFree"},
        {"hour_short"},
        {"hurray"},
        {"increaseby"},
        {"locked"},
        {"main_menu"},
        {"map_unlocked"},
        {"maxBird"},
        {"min"},
        {"mystery_reward"},
        {"next_grow_time"},
        {"next_tree_size"},
        {"noGivebonus"},
        {"now"},
        {"openMore"},
        {"pip_revenue"},
        {"reward"},
        {"reward2"},
        {"selectchest"},
        {"settings"},
        {"shop_day"},
        {"shop_reward"},
        {"subscribe_on"},
        {"surprise_box"},
        {"tree_revenue"},
        {"tree_speed"},
        {"tribe_level"},
        {"unpacking"},
        {"up_tree_size"},
        {"up_tree_time"},
        {"upgrade_pip"},
        {"wantopenchest"},
        {"wantopenchestfree"},
        {"will_join_as"},
        {"will_join_at"},
        {"achievment", "caption"},
        {"achievment", "unlocked"},
        {"bold12", "min"},
        {"bold12", "hrs"},
        {"collections", "current_resourses"},
        {"collections", "h1"},
        {"collections", "now1"},
        {"inst", "regulations"},
        {"inst", "subscribe"},
        {"subs", "caption"},
        {"new_artifact", "description"},
        {"new_artifact", "h1"},
        {"new_artifact", "name"},
        {"missions", "headers", "quell_orns_pair_short"},
        {"missions", "congrat", "seeds"},
        {"missions", "congrat", "intention_caption"},
        {"missions", "congrat", "plan_caption"},
        {"properties", "cloth_free_1"},
        {"properties", "cloth_free_2"},
    };
    std::vector<std::vector<std::string>> all = ids;
    auto members = [&](const std::string& group, const std::vector<std::string>& keys) {
        for (auto& k : keys) all.push_back({group, k});
    };
    members("FB",
            {"account", "addFriend", "commit", "friendList", "ivatedDiscription", "login",
             "noConnect1", "noConnect2", "openNewBuddy", "rewardToPost", "share", "war", "you"});
    members("dailereward", {"beet_faster", "day1", "day2", "description", "header", "received",
                            "scorex2", "special"});
    members("missions", {"caption", "comelater", "completed_daily", "completed_weekly", "free_pips",
                         "next_daily", "next_weekly", "plan", "rare_egg"});
    members("rate", {"b1", "b2", "h1", "h2"});
    members("seeds_are_over", {"btn_ads", "btn_ruby", "caption", "descript"});
    members("buddy_say", {"more_zidur", "wow_was_here", "need_food", "land_await"});
    members("tutorial", {"0", "1", "2", "3", "4.1", "4.2", "5", "6", "7", "7.1", "7.2", "8.1",
                         "8.2", "8.3", "9.0", "9.01", "9.1", "9.2", "10"});
    for (const char* m :
         {"disable_mini_block", "disable_mini_block_two", "disable_mini_block_three", "grow_buddys",
          "grow_buddys_sicher", "quell_orns", "quell_orns_pair", "unlock_cloth", "unlock_food",
          "pass_zones", "feed_buddys", "open_giftbox", "give_resource", "give_ruby", "touch_drum",
          "distance"})
        all.push_back({"missions", "headers", m});
    for (const char* k : {"rubys", "candys"}) all.push_back({"missions", "congrat", k});
    for (const char* a : {"st_ancestor", "honey_factory", "flag_tribe", "candy_fountain",
                          "st_firs_beet", "rainbow_arch", "beet_lamp", "beet_rocket"}) {
        all.push_back({"collections", a});
        all.push_back({"collections", std::string(a) + "_descript"});
    }
    // From here the ids come from the catalogue's own rows, so a new type, egg, food or piece of
    // clothing is checked without a change to the test. An egg needs two texts, its name and its
    // "_description".
    for (const auto& [type, row] : cd.pok_types)
        all.push_back({"type_reward_shop", row.type_reward});
    for (const auto& row : cd.eggs) {
        all.push_back({row.name});
        all.push_back({row.name + "_description"});
    }
    for (const auto& r : cd.food) all.push_back({r.name});
    for (const auto* list : {&cd.clothes, &cd.freeclothes, &cd.payclothes})
        for (const auto& r : *list) all.push_back({r.name});

    // Walks the path one key at a time and gives nullptr at the first step that is absent or no
    // object. The contains() check must come first, because operator[] on a const json must not be
    // given a missing key. Only the English column is looked at, the one other languages fall back
    // to.
    auto textAt = [&](const std::vector<std::string>& path) -> const json* {
        const json* node = &cd.text;
        for (const auto& k : path) {
            if (!node->is_object() || !node->contains(k)) return nullptr;
            node = &(*node)[k];
        }
        return node->contains("en") ? &(*node)["en"] : nullptr;
    };
    for (const auto& path : all) {
        const json* t = textAt(path);
        ASSERT_TRUE(t && t->is_string()) << path.front() << "." << path.back();
        if (path.back() != "day2") {  // the text after the day number may be empty
            EXPECT_FALSE(t->get<std::string>().empty()) << path.front() << "." << path.back();
        }
    }

    // Each track needs exactly five titles, so adding one to a single track fails here.
    for (const char* track : {"grow_buddys", "distance", "touch_drum", "pass_zones", "open_buddy",
                              "open_food", "open_dress", "scavenge", "weekly", "daily"}) {
        EXPECT_EQ(cd.text["achievment"][track]["titles"]["en"].size(), 5u) << track;
        EXPECT_TRUE(cd.text["achievment"][track]["quest"]["en"].is_string()) << track;
    }
    EXPECT_TRUE(cd.text["achievment"]["touch_drum"]["style"]["en"].is_string());

    // A booster's text has named parts, chosen by the second argument of getText. An "onTime"
    // booster must also have a "time" part, and the others must not, since the comparison works
    // both ways.
    for (const auto& b : cd.booster) {
        EXPECT_FALSE(cd.getText({b.name}, "header").empty()) << b.name;
        EXPECT_FALSE(cd.getText({b.name}, "body").empty()) << b.name;
        EXPECT_EQ(b.type == "onTime", cd.text[b.name]["en"].contains("time")) << b.name;
    }
    for (const char* k : {"pok1", "pok2", "pok3"})
        EXPECT_TRUE(cd.buddytext["Descriptions"][k]["en"].is_string());
}

TEST_F(Catalogue, TextPlaceholdersStandWhereTheScreensPutValues) {
    // Searches for the marker as plain bytes, so the multi-byte № needs no special care: "№1 of
    // №1" counts as 2. The checks ask for exactly one, as a missing marker leaves no place for the
    // value.
    auto count = [](const std::string& s, const std::string& marker) {
        std::size_t n = 0;
        for (auto p = s.find(marker); p != std::string::npos; p = s.find(marker, p + 1)) ++n;
        return n;
    };
    for (const char* k : {"2", "3"}) EXPECT_EQ(count(cd.getText({"tutorial", k}), "№1"), 1u) << k;
    for (const char* k : {"4.2", "5", "7.2"})
        EXPECT_EQ(count(cd.getText({"tutorial", k}), "№2"), 1u) << k;
    for (const char* k : {"buy_pip", "up_tree_size", "up_tree_time"}) {
        EXPECT_EQ(count(cd.getText({k}), "№1"), 1u) << k;
        EXPECT_EQ(count(cd.getText({k}), "№2"), 1u) << k;
    }
    EXPECT_EQ(count(cd.getText({"tribe_level"}), "№1"), 1u);
    EXPECT_EQ(count(cd.getText({"bonus_on_grow_pips"}), "№1"), 1u);
    EXPECT_EQ(count(cd.getText({"missions", "headers", "grow_buddys_sicher"}), "№1"), 1u);
    EXPECT_EQ(count(cd.getText({"missions", "headers", "quell_orns_pair"}), "№2"), 1u);
    EXPECT_EQ(count(cd.getText({"inst", "regulations"}), "&"), 1u);
}

// The big blocker's stages: at the first the hand taps the drum, which sends buddies running into
// the blocker; at the second it taps a buddy stuck there. Each text asks for what its hand shows.
TEST_F(Catalogue, TheBigBlockersTextsAskForWhatTheHandShows) {
    const std::string drum = cd.getText({"tutorial", "9.1"}),
                      pull = cd.getText({"tutorial", "9.2"});
    // Only the words that tell the two stages apart are pinned, so the sentences may be reworded
    // around them.
    EXPECT_NE(drum.find("drum"), std::string::npos) << drum;
    EXPECT_EQ(drum.find("Drag"), std::string::npos) << drum;
    EXPECT_NE(pull.find("stuck"), std::string::npos) << pull;
    EXPECT_EQ(pull.find("drum"), std::string::npos) << pull;
}

TEST_F(Catalogue, MissingTextShowsItsId) {
    // A failed lookup returns the last key of the path, not the whole path: {"missions",
    // "nothing"} gives "nothing", although the group itself exists.
    EXPECT_EQ(cd.getText({"no_such_text"}), "no_such_text");
    EXPECT_EQ(cd.getText({"missions", "nothing"}), "nothing");
    EXPECT_EQ(cd.getText({"booster1"}, "header"), "Double candies");
    settings["lang"] = "xx";  // a language without a column falls back to English
    EXPECT_EQ(cd.getText({"claim"}), "Claim");
}

// ---------------------------------------------------------------- constants and formulas

TEST_F(Catalogue, TablesOfTheForest) {
    // Kind 99 falls back to group 1. Kind 2 also gives 1 although data_fones has no row for it, so
    // a group number is no proof that such a row exists.
    const std::pair<int, int> soils[] = {{1, 1},  {2, 1},  {6, 1},  {13, 2}, {15, 3},
                                         {21, 4}, {17, 5}, {24, 6}, {99, 1}};
    for (auto [kind, group] : soils) EXPECT_EQ(cd.getDirtFromFone(kind), group) << kind;
    EXPECT_FALSE(cd.data_fones.count(2));
    EXPECT_EQ(cd.data_fones.at(11), (std::vector<int>{13, 19, 15, 21}));
    EXPECT_EQ(cd.listCandyCount.size(), 24u);
    EXPECT_EQ(cd.iconFromTypeReward.at("free_pip").ic, "m_shop_freeegg");

    // The counts sit at the edges of the price bands: 9 still costs 20000 and 10 already 250000,
    // 54 costs 3500000 and 55 the top price. A count of 0 or below also gets the top price, not
    // the lowest.
    const std::pair<int, std::string> prices[] = {
        {1, "20000"},    {9, "20000"},      {10, "250000"},   {18, "250000"},    {46, "3500000"},
        {54, "3500000"}, {55, "100000000"}, {0, "100000000"}, {-3, "100000000"},
    };
    for (const auto& [trees, price] : prices) {
        settings["layer"]["tree_count"] = trees;
        EXPECT_EQ(cd.getPricePayTree(), price) << trees;
    }
    settings["layer"]["tree_count"] = 13;
    EXPECT_EQ(cd.getGridPosTree(), 1);  // pattern 2, 3, 2, 1, ... at index 13 mod 10
}

TEST_F(Catalogue, LevelMilestones) {
    // The pairs stand on both sides of each step: 9 and 10, 29 and 30, 49 and 50.
    const int sizes[][2] = {{1, 2}, {9, 2}, {10, 3}, {29, 3}, {30, 4}, {49, 4}, {50, 5}, {60, 5}};
    for (auto [level, size] : sizes) EXPECT_EQ(cd.treeSizeFromBuddyLevel(level), size) << level;

    // Milestones come every ten levels and take turns: 10, 30 and 50 enlarge the tree, 20, 40 and
    // 60 change the time. The answer is about the next milestone, so 9 gives "tree" for level 10,
    // while 10 itself already looks ahead to 20. At 60 none is left.
    EXPECT_EQ(cd.getTypeLevelUp(9), "tree");
    EXPECT_EQ(cd.getTypeLevelUp(10), "time");
    EXPECT_EQ(cd.getTypeLevelUp(25), "tree");
    EXPECT_EQ(cd.getTypeLevelUp(59), "time");
    EXPECT_FALSE(cd.getTypeLevelUp(60));
    EXPECT_EQ(cd.getLevelNextLevel(15), 20);
    EXPECT_FALSE(cd.getLevelNextLevel(75));
    // The share of the way between two milestones: 15 is halfway from 10 to 20, and 5 halfway from
    // 0 to 10. At 60 the result is empty, so callers must check it before dereferencing.
    EXPECT_DOUBLE_EQ(*cd.getProcentFromValue(15), 0.5);
    EXPECT_DOUBLE_EQ(*cd.getProcentFromValue(5), 0.5);
    EXPECT_FALSE(cd.getProcentFromValue(60));
    // The factor is 1 before level 20. At 45, with 20 and 40 passed, it is 0.5 x 0.5 = 0.25.
    EXPECT_DOUBLE_EQ(cd.getValueTimeFromLevel(19), 1);
    EXPECT_DOUBLE_EQ(cd.getValueTimeFromLevel(45), 0.25);
}

TEST_F(Catalogue, GrowthTimeWorkedValues) {
    // The tree count is fixed first because it enters the time as well: at the end of this test
    // pok15 at level 33 takes 40 with three trees and 60 with four.
    settings["layer"]["tree_count"] = 7;
    // Levels 1 to 19 fit 30 + 6 x (level - 1): level 5 gives 30 + 24 = 54 and level 19 gives 30 +
    // 108 = 138. At the milestone 20 the time drops to 84.
    const std::pair<int, double> pok2[] = {{1, 30},  {5, 54},   {19, 138},
                                           {20, 84}, {40, 144}, {60, 144}};
    for (auto [level, seconds] : pok2)
        EXPECT_NEAR(cd.getTimeToGrowTree("pok2", level), seconds, 1e-9) << level;
    EXPECT_NEAR(cd.getTimeToGrowTree("pokvip1", 1), 3600, 1e-9);
    EXPECT_NEAR(cd.getTimeToGrowTree("unknown", 1), 3600, 1e-9);  // no row: 3600
    for (int trees : {3, 4}) {
        settings["layer"]["tree_count"] = trees;
        EXPECT_EQ(cd.getTimeToGrowTree("pok15", 33), trees == 3 ? 40 : 60);
    }
}

TEST_F(Catalogue, PassiveCycleShortensPerTenBuddies) {
    // The full cycle is 48 hours. Used and unused buddies are added up, and each full ten takes
    // off 3600 seconds: 5 + 20 = 25 makes two steps, 172800 - 7200 = 165600, and 11 makes one
    // step, 169200. The remainder is dropped.
    EXPECT_EQ(cd.getSecondToLevel("pokvip2"), 172800);  // no house: p = 0
    settings["buddy_to_tree"]["grblue"] = {{"used", 5}, {"noused", 20}};
    EXPECT_EQ(cd.getSecondToLevel("pokvip2"), 165600);  // 25 buddies: 2 x 3600 less
    settings["buddy_to_tree"]["grblue"] = {{"used", 0}, {"noused", 11}};
    EXPECT_EQ(cd.getSecondToLevel("pokvip2"), 169200);
    EXPECT_EQ(cd.getSecondToLevel("nobody"), 0);
}

TEST_F(Catalogue, CandyAndHybridRewards) {
    EXPECT_EQ(cd.getReward(), "1000");  // no owned candy type
    EXPECT_FALSE(cd.getHybridReward());
    own({"vip_egg_1"});
    // Owning vip_egg_1 does not lift the reward above its floor of 1000.
    EXPECT_EQ(cd.getReward(), "1000");
    own({"egg_1a"});
    EXPECT_EQ(cd.getReward(), "4500");
    own({"egg_1c", "egg_1b"});
    settings["levels_egg"]["pok3"] = 3;
    EXPECT_EQ(cd.getReward(), "25200");

    EXPECT_EQ(cd.getHybridReward(), "7200");  // pok3 without its foods: 18000 x 0.4
    own({"food_3"});
    // 14400 is 18000 x 0.8. food_3 adds more than food_4 does, and it is the wish at two of pok3's
    // three stages.
    EXPECT_EQ(cd.getHybridReward(), "14400");
    own({"food_4"});
    EXPECT_EQ(cd.getHybridReward(), "18000");
    settings["levels_egg"]["pok3"] = 30;  // the type level does not enter
    EXPECT_EQ(cd.getHybridReward(), "18000");
}

TEST_F(Catalogue, DifficultyFollowsTheKeyEggs) {
    const std::pair<const char*, int> steps[] = {
        {"egg_1a", 1}, {"egg_1b", 2}, {"egg_2a", 3}, {"egg_2c", 4}, {"egg_3c", 5}, {"egg_5a", 6},
    };
    // The level is 1 before any egg and still 1 after egg_1a; the first rise comes with egg_1b.
    // The eggs pile up, and the value is read again after each.
    EXPECT_EQ(cd.difficulty_level_from_progress, 1);
    for (auto [egg, level] : steps) {
        own({egg});
        EXPECT_EQ(cd.difficulty_level_from_progress, level) << egg;
    }
}

TEST_F(Catalogue, WorldMapRecordIsMadeOnceThenUpdated) {
    cd.setDataMap({});  // without a number nothing happens
    EXPECT_FALSE(settings.contains("map"));

    own({"cloth_1", "cloth_2"});
    // The random numbers are scripted and used in this order, so a draw added to or removed from
    // setDataMap shifts all that follow. The 7 and the 3 come back below as level and tree level.
    draws = {5, 7, 3, 1, 1};  // dress r, level, tree level, then the glasses and hat picks
    cd.setDataMap({4, std::nullopt, std::nullopt, std::nullopt});
    // No type was passed and no egg is owned, so the record gets pok1. The second hat place is
    // stored as false and not left out.
    const json first = settings["map"]["tree_with_buddy"]["4"];
    EXPECT_EQ(first["type"], "pok1");
    EXPECT_EQ(first["level"], 7);
    EXPECT_EQ(first["tree_level"], 3);
    EXPECT_EQ(first["dress"]["glasses"], "cloth_1");
    EXPECT_EQ(first["dress"]["hat_1"], "cloth_2");  // the only open hat
    EXPECT_EQ(first["dress"]["hat_2"], false);

    // An update changes only what is passed: the type and hat_1 here. Level, tree level and
    // glasses must keep what the first call drew, not be drawn again.
    cd.setDataMap({4, std::string("pok5"), std::nullopt, std::string("cloth_4")});
    const json second = settings["map"]["tree_with_buddy"]["4"];
    EXPECT_EQ(second["level"], 7);
    EXPECT_EQ(second["tree_level"], 3);
    EXPECT_EQ(second["type"], "pok5");
    EXPECT_EQ(second["dress"]["hat_1"], "cloth_4");
    EXPECT_EQ(second["dress"]["glasses"], "cloth_1");

    // The type may change while the record still holds pok1, or when the new type is VIP. It now
    // holds pok5, so pok6 is refused and pokvip2 below is accepted.
    cd.setDataMap({4, std::string("pok6"), std::nullopt, std::nullopt});
    EXPECT_EQ(settings["map"]["tree_with_buddy"]["4"]["type"],
              "pok5");  // not pok1 and pok6 is not VIP
    cd.setDataMap({4, std::string("pokvip2"), std::nullopt, std::nullopt});
    EXPECT_EQ(settings["map"]["tree_with_buddy"]["4"]["type"], "pokvip2");
}

TEST_F(Catalogue, WorldMapKeepsRecordsStoredAsAList) {
    // The records are a JSON array here, whose first element stands for number 1. The call must
    // turn it into an object with text keys: index 0 becomes "1", and the new record joins it as
    // "2".
    settings["map"] = {{"tree_with_buddy", json::array({{{"type", "pok3"}, {"level", 2}}})}};
    cd.setDataMap({2, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(settings["map"]["tree_with_buddy"]["1"]["type"], "pok3");
    EXPECT_TRUE(settings["map"]["tree_with_buddy"].contains("2"));
}

TEST(CatalogueLayout, TreeRowsFollowTheScreen) {
    ql::constdata tall({768, 1136, 0, 0});
    EXPECT_EQ(tall.static_padding_y, (std::array<double, 3>{820, 670, 520}));
    // The reward point's y is 100 less than that of its row: 520 - 100 = 420.
    EXPECT_DOUBLE_EQ(tall.treePointReward[2].y, 420);
    EXPECT_DOUBLE_EQ(tall.treePointReward[0].x, 140);
    // The third number, here half of 1136 - 1000, is added to each row, and this short screen
    // takes off a further 100, 50 and 20: 820 + 68 - 100 = 788, 670 + 68 - 50 = 688, 520 + 68 - 20
    // = 568.
    ql::constdata shortScreen({768, 1000, 68, 0});
    EXPECT_EQ(shortScreen.static_padding_y, (std::array<double, 3>{788, 688, 568}));
    // On a screen taller than 1136 the third number is negative, and the fourth is added as well:
    // 820 - 42 + 30 = 808.
    ql::constdata narrow({560, 1220, -42, 30});
    EXPECT_EQ(narrow.static_padding_y, (std::array<double, 3>{808, 658, 508}));
}

TEST(CatalogueUnbound, NothingBreaksBeforeTheStoresAreLinked) {
    // Nothing is linked to this object, so each call has to manage without settings: the level is
    // 0, the tree price is the one for a count of 0, and the text comes in English.
    ql::constdata cd;
    EXPECT_EQ(cd.getLevel(), 0);
    EXPECT_EQ(cd.getReward(), "1000");
    EXPECT_EQ(cd.getLevelEgg("pok2"), 1);
    EXPECT_EQ(cd.getPricePayTree(), "100000000");
    EXPECT_EQ(cd.getText({"claim"}), "Claim");
}

}  // namespace

// An achievement's task names what its track counts: the "Seeker" track counts the mini blockers
// dismantled (the only report of "scavenge").
TEST_F(Catalogue, TheSeekerAchievementSaysItCountsDismantledMiniBlockers) {
    // The path stops at "quest" because getText chooses the language column itself. The first
    // search wants the thing that is counted; the second rules out a text that speaks of the
    // forest.
    const std::string quest = cd.getText({"achievment", "scavenge", "quest"});
    EXPECT_NE(quest.find("mini blockers"), std::string::npos) << quest;
    EXPECT_EQ(quest.find("forest"), std::string::npos) << quest;
}
