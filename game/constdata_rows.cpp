// The authored rows of the catalogue: eggs, foods and clothes with their
// prices, the clothes each buddy type asks for, and the text table.
// Prices follow the tree reward of the buddy type that eats or wears an
// item, so every item costs about the same number of tree growths.
#include "game/constdata.h"

namespace ql {

namespace {

// Builds one egg row from its literals. The candy price is an optional text because the table soon
// outgrows a 32-bit int: egg_4b already costs 4500000000, above 2147483647. The three C strings
// must not be null, since a std::string is built from each. Fields that just some rows need (real,
// more, daily, the ruby pack) stay at their defaults and are filled by unique() or by the steps
// after the table in loadRows().
EggRow egg(const char* name, const char* type, const char* pok, std::optional<std::string> price) {
    EggRow r;
    r.name = name;
    // Kept as plain text and compared by value later, so a misspelt type still compiles: a row
    // typed "othr" would simply end up with other == false after the loop in loadRows().
    r.type = type;
    // Ties the egg to the buddy type it hatches. The letters in egg names do not follow the type
    // numbers: pok2 belongs to egg_1c and pok3 to egg_1b. Code that needs the type must read this
    // field and not work it out from the name.
    r.button.pok_type = pok;
    // The parameter is taken by value, so moving it spares a copy of the text. A nullopt passes
    // through unchanged and leaves the row without a candy price, which is what unique() relies
    // on.
    r.button.price = std::move(price);
    return r;
}

// Builds an egg that has a ruby pack in place of a candy price. It goes through egg() so the
// common fields are filled in one place, then adds the two numbers of the pack. Both are plain
// ints side by side, so swapping them compiles without a warning: the pack price comes first, the
// number of eggs second.
EggRow unique(const char* name, const char* type, const char* pok, int ruby_price, int count_egg) {
    // The nullopt leaves button.price absent rather than "0". A reader of the price must therefore
    // tell "not sold for candies" apart from a free egg.
    EggRow r = egg(name, type, pok, std::nullopt);
    r.ruby_price = ruby_price;
    // The ruby price covers the whole pack, not one egg. vip_egg_1 with 150 and 3 comes to 50
    // rubies an egg, free_egg_1 with 60 and 3 to 20, and real_egg_3 with 300 and 2 to 150.
    r.count_egg = count_egg;
    return r;
}

// Builds one food row. Two of the arguments are candy amounts as text: first the one-time unlock
// price, later the price of a single pile. Mixing them up compiles, so check the order when adding
// a row. For example foodRow(3, "18000", 6, "360", 12, 0) gives food_3, unlocked for 18000 candies
// or priced at 6 rubies, with piles of 12 units at 360 candies each.
FoodRow foodRow(int n, const char* unblock, int ruby, const char* pile, int value, int yOffset) {
    FoodRow r;
    // std::to_string writes no leading zeros, so the names run food_1, food_2 up to food_38. These
    // are exactly the keys under which the text table holds the food titles, so a new number needs
    // a matching entry there. Sorting by name would put food_10 before food_2; the order of the
    // vector is the one to use.
    r.name = "food_" + std::to_string(n);
    // The header also allows "vip" here, but the 38 rows of the table all carry a number. The
    // amounts stay text because the last ones are too large for exact arithmetic in a double:
    // food_38 costs 10000000000000000, beyond 2^53, which is about 9007000000000000.
    r.unblock_price = unblock;
    r.rubyprice = ruby;
    r.yOffset = yOffset;
    // From food_2 on, a pile costs roughly a fiftieth of the food's own unlock price, with
    // rounding: 9000 / 180 is 50, and 10000000000000000 / 210000000000000 is about 48. food_1 is
    // the exception, with 500 against 90, so its unlock price is worth less than six piles.
    r.button.price = pile;
    // Units in one pile, which grow in steps along the table: 10 for foods 1 and 2, 12 up to
    // food_11, 14 up to food_26 and 16 from food_27. The candy price of a unit is therefore the
    // pile price divided by this value: 90 / 10 is 9 candies for food_1, and 1200 / 12 is 100 for
    // food_5.
    r.button.food_value = value;
    return r;
}

// Builds a row for any of the three clothes lists. Both prices are optional, and their combination
// tells the kinds apart: an amount with rubies for the numbered clothes, "vip" without rubies for
// the VIP ones, and neither for the free and rare ones. The button's own price stays absent here,
// as do its icon and position, so code that runs after loadRows() must not take them as filled by
// this helper.
ClothRow cloth(std::string name, std::optional<std::string> unblock, std::optional<int> ruby,
               bool hat) {
    ClothRow r;
    r.name = std::move(name);
    // Three states are possible: a decimal amount, the word "vip", or nothing. Code that wants a
    // number has to rule out the other two first, because "vip" is a present value and passes a
    // plain has_value() test.
    r.unblock_price = std::move(unblock);
    r.rubyprice = ruby;
    r.button.hat = hat;
    // Derived from the same flag, so a cloth is exactly one of the two kinds, never both and never
    // neither. Code that picks hats or glasses can test either field. Setting one by hand later
    // without the other would break that rule.
    r.button.glasses = !hat;
    return r;
}

}  // namespace

// Fills the catalogue lists with their starting values. Each list is replaced as a whole, so
// calling this again gives the same rows without duplicates, but drops whatever was changed on the
// old ones, such as button callbacks, and makes pointers to them unusable. The order inside
// matters for the eggs: the table comes first, then the steps that mark rows by type, by index and
// by name. Buddy types themselves are not filled here; the rows just refer to them by their text
// ids.
void constdata::loadRows() {
    // Unlock order: the fifteen candy types as the ether opens them, then the
    // unique kinds, which are held by count and sold in packs for rubies.
    eggs = {
        egg("egg_1a", "open", "pok1", "1100"),
        egg("egg_1c", "open", "pok2", "2200"),
        egg("egg_1b", "open", "pok3", "4500"),
        egg("egg_2a", "open", "pok4", "15000"),
        egg("egg_2b", "open", "pok5", "45000"),
        egg("egg_2c", "open", "pok6", "340000"),
        egg("egg_3a", "open", "pok7", "1200000"),
        egg("egg_3b", "open", "pok8", "5900000"),
        egg("egg_3c", "open", "pok9", "41000000"),
        egg("egg_4a", "open", "pok10", "370000000"),
        egg("egg_4b", "open", "pok11", "4500000000"),
        egg("egg_4c", "open", "pok12", "71000000000"),
        egg("egg_5a", "open", "pok13", "1400000000000"),
        egg("egg_5b", "open", "pok14", "37000000000000"),
        egg("egg_6a", "open", "pok15", "1300000000000000"),
        unique("vip_egg_1", "vip", "pokvip1", 150, 3),
        unique("vip_egg_2", "vip", "pokvip2", 200, 3),
        unique("free_egg_1", "other", "pokfree1", 60, 3),
        unique("free_egg_2", "other", "pokfree2", 60, 3),
        unique("free_egg_3", "other", "pokfree3", 80, 3),
        unique("real_egg_1", "real", "realegg_1", 250, 2),
        unique("real_egg_2", "real", "realegg_2", 250, 2),
        unique("real_egg_3", "real", "realegg_3", 300, 2),
    };
    // Computes the flag from the type so the two cannot disagree; in this table it becomes true
    // for the three free_egg rows. The reference in the loop is needed, since a copy would lose
    // the assignment. It has to run after the table is assigned, because the assignment builds new
    // rows with the flag false.
    for (auto& row : eggs) row.other = row.type == "other";
    // Numbers the real eggs by their place in the table: fifteen open rows, two vip and three
    // other make 20 rows before them, so indices 20, 21 and 22 get the ids 1, 2 and 3, matching
    // real_egg_1 to real_egg_3. An egg inserted or removed above them shifts these places, and the
    // ids would land on the wrong rows without an error; the 20 must be changed along with the
    // table.
    for (int i = 0; i < 3; ++i) eggs[std::size_t(20 + i)].real = i + 1;
    // The lookup returns a pointer into eggs, which is why the assignment changes the stored row.
    // The name must be one from the table, as the result is used directly. The pointer is not
    // kept, because it would stop being valid once the vector is filled again.
    getDataFromNameEgg("free_egg_1")->more = "m_weekly";
    // This row carries the same fact twice, as the text "daily" and, in the next step, as a flag,
    // so the two should be changed together. free_egg_1 gets just the text, and free_egg_3 gets
    // neither.
    getDataFromNameEgg("free_egg_2")->more = "daily";
    getDataFromNameEgg("free_egg_2")->daily = true;

    // Food n is eaten by the type of foodAddictionToPok that names it; it unlocks
    // for one to two of that type's tree rewards, a pile for a fiftieth of one.
    food = {
        foodRow(1, "500", 5, "90", 10, 0),
        foodRow(2, "9000", 6, "180", 10, 0),
        foodRow(3, "18000", 6, "360", 12, 0),
        foodRow(4, "27000", 7, "540", 12, 0),
        foodRow(5, "60000", 8, "1200", 12, 0),
        foodRow(6, "90000", 9, "1800", 12, 0),
        foodRow(7, "180000", 10, "3600", 12, 0),
        foodRow(8, "270000", 11, "5400", 12, 0),
        foodRow(9, "1400000", 12, "27000", 12, 0),
        foodRow(10, "2000000", 14, "40000", 12, 0),
        foodRow(11, "2700000", 16, "54000", 12, 0),
        foodRow(12, "4700000", 17, "94000", 14, 0),
        foodRow(13, "7100000", 19, "140000", 14, 0),
        foodRow(14, "9400000", 22, "190000", 14, 0),
        foodRow(15, "24000000", 24, "470000", 14, 0),
        foodRow(16, "35000000", 27, "710000", 14, 0),
        foodRow(17, "47000000", 31, "940000", 14, 0),
        foodRow(18, "170000000", 34, "3300000", 14, 0),
        foodRow(19, "250000000", 38, "5000000", 14, 0),
        foodRow(20, "330000000", 43, "6600000", 14, 0),
        foodRow(21, "1500000000", 48, "30000000", 14, 0),
        foodRow(22, "2200000000", 54, "45000000", 14, 0),
        foodRow(23, "3000000000", 61, "60000000", 14, 0),
        foodRow(24, "18000000000", 68, "360000000", 14, 0),
        foodRow(25, "27000000000", 76, "540000000", 14, 0),
        foodRow(26, "36000000000", 85, "710000000", 14, 0),
        foodRow(27, "290000000000", 95, "5700000000", 16, 0),
        foodRow(28, "430000000000", 107, "8600000000", 16, 0),
        foodRow(29, "570000000000", 119, "11000000000", 16, 0),
        foodRow(30, "5700000000000", 134, "110000000000", 16, 0),
        foodRow(31, "8600000000000", 150, "170000000000", 16, 0),
        foodRow(32, "11000000000000", 168, "230000000000", 16, 0),
        foodRow(33, "150000000000000", 188, "3000000000000", 16, 0),
        foodRow(34, "220000000000000", 210, "4500000000000", 16, 0),
        foodRow(35, "300000000000000", 236, "5900000000000", 16, 0),
        foodRow(36, "5200000000000000", 264, "100000000000000", 16, 0),
        foodRow(37, "7800000000000000", 296, "160000000000000", 16, -8),
        foodRow(38, "10000000000000000", 331, "210000000000000", 16, -4),
    };

    // Odd clothes are glasses, even ones hats; the three VIP clothes stand last.
    clothes.clear();
    // The rows follow two patterns that a new cloth should keep. The ruby price of cloth n is 10 +
    // 5 * (n - 1), so cloth_1 costs 10, cloth_16 costs 85 and cloth_44 costs 225. The candy prices
    // go in groups of three, one group per buddy type, in the ratio 3 : 4 : 5, here 2700, 3600 and
    // 4500.
    clothes.push_back(cloth("cloth_1", "2700", 10, false));
    clothes.push_back(cloth("cloth_2", "3600", 15, true));
    clothes.push_back(cloth("cloth_3", "4500", 20, false));
    // The second group, for pok2. As groups have three members while hats and glasses alternate,
    // even-numbered types get two hats and one pair of glasses, as here with cloth_4 to cloth_6,
    // and odd-numbered ones the reverse. A type thus has at least one of each kind to ask for.
    clothes.push_back(cloth("cloth_4", "5400", 25, true));
    clothes.push_back(cloth("cloth_5", "7200", 30, false));
    clothes.push_back(cloth("cloth_6", "9000", 35, true));
    // From here the ratio is blurred by rounding to two significant digits. With 18000 as the top
    // of the group, 3 : 4 : 5 gives 10800, 14400 and 18000, which are stored as 11000, 14000 and
    // 18000. A price should not be recomputed from its neighbours and expected to match exactly.
    clothes.push_back(cloth("cloth_7", "11000", 40, false));
    clothes.push_back(cloth("cloth_8", "14000", 45, true));
    clothes.push_back(cloth("cloth_9", "18000", 50, false));
    clothes.push_back(cloth("cloth_10", "36000", 55, true));
    clothes.push_back(cloth("cloth_11", "48000", 60, false));
    clothes.push_back(cloth("cloth_12", "60000", 65, true));
    clothes.push_back(cloth("cloth_13", "110000", 70, false));
    clothes.push_back(cloth("cloth_14", "140000", 75, true));
    clothes.push_back(cloth("cloth_15", "180000", 80, false));
    // The same rounding on a larger group: 810000, 1080000 and 1350000 become 810000, 1100000 and
    // 1400000.
    clothes.push_back(cloth("cloth_16", "810000", 85, true));
    clothes.push_back(cloth("cloth_17", "1100000", 90, false));
    clothes.push_back(cloth("cloth_18", "1400000", 95, true));
    clothes.push_back(cloth("cloth_19", "2800000", 100, false));
    clothes.push_back(cloth("cloth_20", "3800000", 105, true));
    clothes.push_back(cloth("cloth_21", "4700000", 110, false));
    clothes.push_back(cloth("cloth_22", "14000000", 115, true));
    clothes.push_back(cloth("cloth_23", "19000000", 120, false));
    clothes.push_back(cloth("cloth_24", "24000000", 125, true));
    clothes.push_back(cloth("cloth_25", "99000000", 130, false));
    clothes.push_back(cloth("cloth_26", "130000000", 135, true));
    clothes.push_back(cloth("cloth_27", "170000000", 140, false));
    clothes.push_back(cloth("cloth_28", "890000000", 145, true));
    clothes.push_back(cloth("cloth_29", "1200000000", 150, false));
    clothes.push_back(cloth("cloth_30", "1500000000", 155, true));
    // The first cloth whose price does not fit a 32-bit int: cloth_30 still does with 1500000000,
    // but 11000000000 does not. Comparing or subtracting prices from here on needs the candy
    // amount handling for texts, not an int conversion.
    clothes.push_back(cloth("cloth_31", "11000000000", 160, false));
    clothes.push_back(cloth("cloth_32", "14000000000", 165, true));
    clothes.push_back(cloth("cloth_33", "18000000000", 170, false));
    clothes.push_back(cloth("cloth_34", "170000000000", 175, true));
    clothes.push_back(cloth("cloth_35", "230000000000", 180, false));
    clothes.push_back(cloth("cloth_36", "290000000000", 185, true));
    clothes.push_back(cloth("cloth_37", "3400000000000", 190, false));
    clothes.push_back(cloth("cloth_38", "4600000000000", 195, true));
    clothes.push_back(cloth("cloth_39", "5700000000000", 200, false));
    clothes.push_back(cloth("cloth_40", "89000000000000", 205, true));
    clothes.push_back(cloth("cloth_41", "120000000000000", 210, false));
    clothes.push_back(cloth("cloth_42", "150000000000000", 215, true));
    // The last group has two members, not three, so pok15 gets one pair of glasses and one hat.
    // Code that walks the clothes of a type must use the size of its list and not assume three.
    clothes.push_back(cloth("cloth_43", "3100000000000000", 220, false));
    clothes.push_back(cloth("cloth_44", "4200000000000000", 225, true));
    // The VIP rows hold the word "vip" where the others hold an amount, and no ruby price, so
    // neither can be read as a number. They stand outside the odd and even rule: cloth_vip_1 is
    // glasses, while cloth_vip_2 and cloth_vip_3 are both hats, hence the flag written out on each
    // row. They take positions 45 to 47, and keeping them at the end leaves the position of a
    // numbered cloth equal to its number.
    clothes.push_back(cloth("cloth_vip_1", "vip", std::nullopt, false));
    clothes.push_back(cloth("cloth_vip_2", "vip", std::nullopt, true));
    clothes.push_back(cloth("cloth_vip_3", "vip", std::nullopt, true));

    // Given by rewards: the daily calendar (the first two) and the free box.
    freeclothes = {
        cloth("cloth_free_1", std::nullopt, std::nullopt, false),
        cloth("cloth_free_2", std::nullopt, std::nullopt, true),
        cloth("cloth_rare_1", std::nullopt, std::nullopt, true),
    };
    // Held apart from the numbered clothes and, like the free ones, without any price, so a search
    // through clothes alone does not find them. The name does not tell the list: cloth_rare_1
    // belongs to freeclothes, while cloth_rare_2 and cloth_rare_3 are here. Code that needs the
    // kind of an arbitrary cloth has to look through all three lists.
    payclothes = {
        cloth("cloth_rare_2", std::nullopt, std::nullopt, false),
        cloth("cloth_rare_3", std::nullopt, std::nullopt, true),
    };

    // Type pokN asks for clothes 3N - 2 to 3N: pok5 has 13, 14 and 15, and pok10 has 28, 29 and
    // 30. Nothing checks the names against the clothes list, so a renamed cloth must be changed in
    // both places. Only the fifteen candy types have an entry; for pokvip1 and the other unique
    // kinds use find() and test for end(), because operator[] would add an empty list. VIP, free
    // and rare clothes are not asked for by any type.
    clothAddictionToPok = {
        {"pok1", {"cloth_1", "cloth_2", "cloth_3"}},
        {"pok2", {"cloth_4", "cloth_5", "cloth_6"}},
        {"pok3", {"cloth_7", "cloth_8", "cloth_9"}},
        {"pok4", {"cloth_10", "cloth_11", "cloth_12"}},
        {"pok5", {"cloth_13", "cloth_14", "cloth_15"}},
        {"pok6", {"cloth_16", "cloth_17", "cloth_18"}},
        {"pok7", {"cloth_19", "cloth_20", "cloth_21"}},
        {"pok8", {"cloth_22", "cloth_23", "cloth_24"}},
        {"pok9", {"cloth_25", "cloth_26", "cloth_27"}},
        {"pok10", {"cloth_28", "cloth_29", "cloth_30"}},
        {"pok11", {"cloth_31", "cloth_32", "cloth_33"}},
        {"pok12", {"cloth_34", "cloth_35", "cloth_36"}},
        {"pok13", {"cloth_37", "cloth_38", "cloth_39"}},
        {"pok14", {"cloth_40", "cloth_41", "cloth_42"}},
        {"pok15", {"cloth_43", "cloth_44"}},
    };
}
// Parses the table from a literal and replaces text as a whole, so columns for other languages
// have to be added after this call or they are lost. The json delimiter of the raw string is
// needed: a booster text such as " (2 h)" contains a bracket followed by a quote, which would end
// a literal without a delimiter. Malformed JSON makes parse() throw. A language column may hold a
// text, an array (achievement titles) or a record with header and body, so readers must check its
// type. Tutorial keys such as "4.1" are single keys, not two levels.
void constdata::loadTexts() {
    // The texts in English, the column the game shows; a text with "№1" or
    // "№2" takes the values its screen puts in, in that order.
    text = nlohmann::json::parse(R"json({
 "at_next_level": {
  "en": "At next level"
 },
 "back": {
  "en": "Back"
 },
 "bonus": {
  "en": "Get a bonus"
 },
 "bonusX2": {
  "en": "Double it"
 },
 "bonus_on_grow_pips": {
  "en": "Every №1 buddies in the forest houses speed up the reward"
 },
 "boost_10min": {
  "en": "Try it free for 15 minutes:"
 },
 "buy_pip": {
  "en": "Buy №1 eggs of №2"
 },
 "changeBadge": {
  "en": "Use a ticket: "
 },
 "claim": {
  "en": "Claim"
 },
 "congratuletion": {
  "en": "Congratulations!"
 },
 "count": {
  "en": "Count"
 },
 "craft": {
  "en": "Craft"
 },
 "day_short": {
  "en": "d"
 },
 "doubleCandy": {
  "en": "Double the candies"
 },
 "getBonus": {
  "en": "Collect"
 },
 "getBonusFree": {
  "en": "Watch a video"
 },
 "hour_short": {
  "en": "h"
 },
 "hurray": {
  "en": "Hurray!"
 },
 "increaseby": {
  "en": "Income rises by"
 },
 "locked": {
  "en": "Locked"
 },
 "main_menu": {
  "en": "Menu"
 },
 "map_unlocked": {
  "en": "Unlocked here:"
 },
 "maxBird": {
  "en": "The meadow is full!\nGrow a tree with a buddy to make room"
 },
 "min": {
  "en": "min"
 },
 "mystery_reward": {
  "en": "What is inside?"
 },
 "next_grow_time": {
  "en": "Next growing time"
 },
 "next_tree_size": {
  "en": "Next tree size"
 },
 "noGivebonus": {
  "en": "No, thanks"
 },
 "now": {
  "en": "Now"
 },
 "openMore": {
  "en": "open another"
 },
 "pip_revenue": {
  "en": "Income"
 },
 "reward": {
  "en": "Reward"
 },
 "reward2": {
  "en": "Reward"
 },
 "selectchest": {
  "en": "Pick a chest"
 },
 "settings": {
  "en": "Settings"
 },
 "shop_day": {
  "en": "the daily gift, day"
 },
 "shop_reward": {
  "en": "the weekly mission"
 },
 "subscribe_on": {
  "en": "VIP membership"
 },
 "surprise_box": {
  "en": "Surprise box"
 },
 "tree_revenue": {
  "en": "Tree reward"
 },
 "tree_speed": {
  "en": "Growing time"
 },
 "tribe_level": {
  "en": "tribe level №1"
 },
 "unpacking": {
  "en": "Unpacking..."
 },
 "up_tree_size": {
  "en": "№1 trees grow bigger at level №2"
 },
 "up_tree_time": {
  "en": "№1 trees grow faster at level №2"
 },
 "upgrade_pip": {
  "en": "Upgrade"
 },
 "wantopenchest": {
  "en": "Open one more"
 },
 "wantopenchestfree": {
  "en": "Open one more for a video"
 },
 "will_join_as": {
  "en": "Joins the tribe as a reward"
 },
 "will_join_at": {
  "en": "Joins the tribe at"
 },
 "FB": {
  "account": {
   "en": "Log in to play with your friends and keep your progress safe."
  },
  "addFriend": {
   "en": "Invite friends"
  },
  "commit": {
   "en": "Play with friends!"
  },
  "friendList": {
   "en": "Friends"
  },
  "ivatedDiscription": {
   "en": "Invite your friends and get a reward for each one who joins!"
  },
  "login": {
   "en": "Log in"
  },
  "noConnect1": {
   "en": "No connection"
  },
  "noConnect2": {
   "en": "Could not reach the social network.\nPlease try again later."
  },
  "openNewBuddy": {
   "en": "A new buddy joined!"
  },
  "rewardToPost": {
   "en": "Share the news with your friends and get a reward"
  },
  "share": {
   "en": "Share"
  },
  "war": {
   "en": "Who grows the tallest forest?"
  },
  "you": {
   "en": "You"
  }
 },
 "achievment": {
  "caption": {
   "en": "Achievements"
  },
  "unlocked": {
   "en": "Achievement unlocked!"
  },
  "grow_buddys": {
   "quest": {
    "en": "Grow buddies to level 10"
   },
   "titles": {
    "en": [
     "Nanny",
     "Tutor",
     "Mentor",
     "Guardian",
     "Grand Elder"
    ]
   }
  },
  "distance": {
   "quest": {
    "en": "Grow the forest further"
   },
   "titles": {
    "en": [
     "Walker",
     "Hiker",
     "Pathfinder",
     "Explorer",
     "Voyager"
    ]
   }
  },
  "touch_drum": {
   "quest": {
    "en": "Beat the drum"
   },
   "titles": {
    "en": [
     "Tapper",
     "Drummer",
     "Rhythm Keeper",
     "Thunder Hands",
     "Drum Master"
    ]
   },
   "style": {
    "en": "a new drum"
   }
  },
  "pass_zones": {
   "quest": {
    "en": "Clear big blockers"
   },
   "titles": {
    "en": [
     "Clearer",
     "Breaker",
     "Pioneer",
     "Trailblazer",
     "Conqueror"
    ]
   }
  },
  "open_buddy": {
   "quest": {
    "en": "Welcome new buddy kinds"
   },
   "titles": {
    "en": [
     "Host",
     "Gatherer",
     "Chieftain",
     "Tribe Leader",
     "Tribe Legend"
    ]
   }
  },
  "open_food": {
   "quest": {
    "en": "Unlock new foods"
   },
   "titles": {
    "en": [
     "Cook",
     "Baker",
     "Chef",
     "Gourmet",
     "Feast Maker"
    ]
   }
  },
  "open_dress": {
   "quest": {
    "en": "Unlock new clothes"
   },
   "titles": {
    "en": [
     "Tailor",
     "Designer",
     "Stylist",
     "Trendsetter",
     "Fashion Icon"
    ]
   }
  },
  "scavenge": {
   "quest": {
    "en": "Dismantle mini blockers"
   },
   "titles": {
    "en": [
     "Seeker",
     "Forager",
     "Scout",
     "Treasure Hunter",
     "Finder of All"
    ]
   }
  },
  "weekly": {
   "quest": {
    "en": "Complete weekly missions"
   },
   "titles": {
    "en": [
     "Steady",
     "Reliable",
     "Devoted",
     "Tireless",
     "Unstoppable"
    ]
   }
  },
  "daily": {
   "quest": {
    "en": "Complete daily missions"
   },
   "titles": {
    "en": [
     "Busy Bee",
     "Hard Worker",
     "Achiever",
     "Champion",
     "Hero of the Day"
    ]
   }
  }
 },
 "bold12": {
  "min": {
   "en": "min"
  },
  "hrs": {
   "en": "hrs"
  }
 },
 "collections": {
  "current_resourses": {
   "en": "Your resources"
  },
  "h1": {
   "en": "Collections"
  },
  "now1": {
   "en": "Collected"
  },
  "st_ancestor": {
   "en": "Statue of the Ancestor"
  },
  "st_ancestor_descript": {
   "en": "The first buddy of the tribe, carved in candy stone."
  },
  "honey_factory": {
   "en": "Honey Factory"
  },
  "honey_factory_descript": {
   "en": "Where the sweetest honey of the forest is made."
  },
  "flag_tribe": {
   "en": "Flag of the Tribe"
  },
  "flag_tribe_descript": {
   "en": "It flies over the forest so every buddy finds the way home."
  },
  "candy_fountain": {
   "en": "Candy Fountain"
  },
  "candy_fountain_descript": {
   "en": "A fountain that never stops pouring candies."
  },
  "st_firs_beet": {
   "en": "Statue of the First Beet"
  },
  "st_firs_beet_descript": {
   "en": "In honour of the very first sugar beet."
  },
  "rainbow_arch": {
   "en": "Rainbow Arch"
  },
  "rainbow_arch_descript": {
   "en": "Buddies say it leads to a land of sweets."
  },
  "beet_lamp": {
   "en": "Beet Lamp"
  },
  "beet_lamp_descript": {
   "en": "It keeps the forest bright through the night."
  },
  "beet_rocket": {
   "en": "Beet Rocket"
  },
  "beet_rocket_descript": {
   "en": "One day it will carry a buddy to the moon."
  }
 },
 "dailereward": {
  "beet_faster": {
   "en": "Faster growing"
  },
  "day1": {
   "en": "Day "
  },
  "day2": {
   "en": ""
  },
  "description": {
   "en": "Come back every day for a bigger gift!"
  },
  "header": {
   "en": "Daily gift"
  },
  "received": {
   "en": "Received"
  },
  "scorex2": {
   "en": "Double score"
  },
  "special": {
   "en": "Special gift"
  }
 },
 "inst": {
  "regulations": {
   "en": "Follow us for news and gifts\nand tap & to say hello!"
  },
  "subscribe": {
   "en": "Follow"
  }
 },
 "missions": {
  "caption": {
   "en": "Missions"
  },
  "comelater": {
   "en": "Come back next week for a new mission"
  },
  "completed_daily": {
   "en": "All done for today!"
  },
  "completed_weekly": {
   "en": "Weekly mission complete!"
  },
  "free_pips": {
   "en": "Free buddy eggs"
  },
  "next_daily": {
   "en": "New daily missions in"
  },
  "next_weekly": {
   "en": "New weekly mission in"
  },
  "plan": {
   "en": "Weekly"
  },
  "rare_egg": {
   "en": "A rare egg"
  },
  "headers": {
   "disable_mini_block": {
    "en": "Clear mini blockers"
   },
   "disable_mini_block_two": {
    "en": "Clear mini blockers\nof two colours"
   },
   "disable_mini_block_three": {
    "en": "Clear mini blockers\nof three colours"
   },
   "grow_buddys": {
    "en": "Grow buddies to level 10"
   },
   "grow_buddys_sicher": {
    "en": "Grow №1 buddies to level 10"
   },
   "quell_orns": {
    "en": "Grow trees with buddies"
   },
   "quell_orns_pair": {
    "en": "Grow trees with №1\nand №2 buddies"
   },
   "quell_orns_pair_short": {
    "en": "Grow trees with buddies"
   },
   "unlock_cloth": {
    "en": "Unlock a new cloth"
   },
   "unlock_food": {
    "en": "Unlock a new food"
   },
   "pass_zones": {
    "en": "Clear big blockers"
   },
   "feed_buddys": {
    "en": "Feed buddies"
   },
   "open_giftbox": {
    "en": "Open gift boxes"
   },
   "give_resource": {
    "en": "Collect artifact elements"
   },
   "give_ruby": {
    "en": "Collect rubies"
   },
   "touch_drum": {
    "en": "Beat the drum"
   },
   "distance": {
    "en": "Grow the forest"
   }
  },
  "congrat": {
   "intention_caption": {
    "en": "Mission complete!"
   },
   "plan_caption": {
    "en": "Weekly mission complete!"
   },
   "rubys": {
    "en": "Rubies"
   },
   "candys": {
    "en": "Candies"
   },
   "seeds": {
    "en": "Get it"
   }
  }
 },
 "new_artifact": {
  "description": {
   "en": "Collect elements like this one to craft artifacts."
  },
  "h1": {
   "en": "New find!"
  },
  "name": {
   "en": "Artifact element"
  }
 },
 "rate": {
  "b1": {
   "en": "Later"
  },
  "b2": {
   "en": "Rate"
  },
  "h1": {
   "en": "Do you like the game?"
  },
  "h2": {
   "en": "Rate us"
  }
 },
 "seeds_are_over": {
  "btn_ads": {
   "en": "Seeds for a video"
  },
  "btn_ruby": {
   "en": "Buy seeds"
  },
  "caption": {
   "en": "Out of seeds"
  },
  "descript": {
   "en": "You need a seed to plant a new tree."
  }
 },
 "subs": {
  "caption": {
   "en": "VIP bonus"
  }
 },
 "buddy_say": {
  "more_zidur": {
   "en": "More zidur!"
  },
  "wow_was_here": {
   "en": "Wow, I was here!"
  },
  "need_food": {
   "en": "I'm hungry!"
  },
  "land_await": {
   "en": "New lands await!"
  }
 },
 "tutorial": {
  "0": {
   "en": "Tap the trees to collect candies!"
  },
  "1": {
   "en": "Tap the egg to hatch a buddy!"
  },
  "2": {
   "en": "Open the shop and unlock\nyour first food №1 for free"
  },
  "3": {
   "en": "Drag the food №1 onto the meadow\nto feed your buddy"
  },
  "4.1": {
   "en": "Your buddy reached level 10!\nDrag it onto the tree"
  },
  "4.2": {
   "en": "Tap the drum to make the tree grow faster\nand get more №2"
  },
  "5": {
   "en": "Buy eggs for №2\nuntil three buddies live here"
  },
  "6": {
   "en": "Feed every buddy\nup to level 10"
  },
  "7": {
   "en": "Drag a buddy of level 10\nonto the blocker to clear it"
  },
  "7.1": {
   "en": "Your buddy is clearing the way.\nTap the drum while you wait!"
  },
  "7.2": {
   "en": "Drag a buddy of level 10 onto the tree:\ngrown trees earn more №2"
  },
  "8.1": {
   "en": "A new kind of buddy has hatched!\nEach kind has its own egg"
  },
  "8.2": {
   "en": "Drum to clear it!"
  },
  "8.3": {
   "en": "Every kind wishes for its own food.\nFeed them all to level 10"
  },
  "9.0": {
   "en": "Tap the timer of the tree\nto skip the waiting time"
  },
  "9.01": {
   "en": "A big blocker closes the way.\nGrow the sun tree to lift its fog"
  },
  "9.1": {
   "en": "Tap the drum: buddies run from the forest\nand jump into the big blocker"
  },
  "9.2": {
   "en": "Tap the buddies stuck in the blocker\nto pull them out"
  },
  "10": {
   "en": "Well done! Now the forest is yours"
  }
 },
 "type_reward_shop": {
  "candy": {
   "en": "candies"
  },
  "exp": {
   "en": "ether"
  },
  "boost_seeker": {
   "en": "seekers"
  },
  "free_pip": {
   "en": "free eggs"
  },
  "skip_time": {
   "en": "time skips"
  },
  "boost_hat": {
   "en": "hat boosters"
  },
  "boost_berry": {
   "en": "sugarberries"
  },
  "seed": {
   "en": "seeds"
  },
  "res": {
   "en": "resources"
  }
 },
 "properties": {
  "cloth_free_1": {
   "en": "A free cloth"
  },
  "cloth_free_2": {
   "en": "A free hat"
  }
 },
 "egg_1a": {
  "en": "Sunny"
 },
 "egg_1a_description": {
  "en": "Sunny is the first buddy of the tribe and loves sugar beets."
 },
 "egg_1c": {
  "en": "Rosie"
 },
 "egg_1c_description": {
  "en": "Rosie sings to the trees so they grow sweeter."
 },
 "egg_1b": {
  "en": "Sprout"
 },
 "egg_1b_description": {
  "en": "Sprout is small, green and always hungry."
 },
 "egg_2a": {
  "en": "Plum"
 },
 "egg_2a_description": {
  "en": "Plum dreams of the tallest tree in the forest."
 },
 "egg_2b": {
  "en": "Bluebell"
 },
 "egg_2b_description": {
  "en": "Bluebell knows every path of the meadow."
 },
 "egg_2c": {
  "en": "Ember"
 },
 "egg_2c_description": {
  "en": "Ember never sits still for a second."
 },
 "egg_3a": {
  "en": "Goldie"
 },
 "egg_3a_description": {
  "en": "Goldie shines brighter than the sun."
 },
 "egg_3b": {
  "en": "Moss"
 },
 "egg_3b_description": {
  "en": "Moss hides in the grass and laughs at everyone."
 },
 "egg_3c": {
  "en": "Pip"
 },
 "egg_3c_description": {
  "en": "Pip is the bravest of the tribe."
 },
 "egg_4a": {
  "en": "Skye"
 },
 "egg_4a_description": {
  "en": "Skye loves clouds and cloud candy."
 },
 "egg_4b": {
  "en": "Ruby"
 },
 "egg_4b_description": {
  "en": "Ruby collects shiny stones."
 },
 "egg_4c": {
  "en": "Violet"
 },
 "egg_4c_description": {
  "en": "Violet paints the forest at night."
 },
 "egg_5a": {
  "en": "Blush"
 },
 "egg_5a_description": {
  "en": "Blush is shy but very generous."
 },
 "egg_5b": {
  "en": "Prune"
 },
 "egg_5b_description": {
  "en": "Prune knows the secret of the oldest trees."
 },
 "egg_6a": {
  "en": "Blaze"
 },
 "egg_6a_description": {
  "en": "Blaze grows the richest trees of all."
 },
 "vip_egg_1": {
  "en": "Berry"
 },
 "vip_egg_1_description": {
  "en": "A VIP buddy whose trees give sugarberries."
 },
 "vip_egg_2": {
  "en": "Azure"
 },
 "vip_egg_2_description": {
  "en": "A VIP buddy whose trees give ether."
 },
 "free_egg_1": {
  "en": "Clover"
 },
 "free_egg_1_description": {
  "en": "A lucky buddy whose trees give time skips."
 },
 "free_egg_2": {
  "en": "Lilac"
 },
 "free_egg_2_description": {
  "en": "Its trees give seekers."
 },
 "free_egg_3": {
  "en": "Orchid"
 },
 "free_egg_3_description": {
  "en": "Its trees give hat boosters."
 },
 "real_egg_1": {
  "en": "Shadow"
 },
 "real_egg_1_description": {
  "en": "A rare buddy whose trees give free eggs."
 },
 "real_egg_2": {
  "en": "Seer"
 },
 "real_egg_2_description": {
  "en": "A rare buddy whose trees give seeds."
 },
 "real_egg_3": {
  "en": "Jade"
 },
 "real_egg_3_description": {
  "en": "A rare buddy whose trees give artifact elements."
 },
 "food_1": {
  "en": "Sugar beet"
 },
 "food_2": {
  "en": "Honey drop"
 },
 "food_3": {
  "en": "Berry jam"
 },
 "food_4": {
  "en": "Sweet clover"
 },
 "food_5": {
  "en": "Caramel nut"
 },
 "food_6": {
  "en": "Plum tart"
 },
 "food_7": {
  "en": "Mint leaf"
 },
 "food_8": {
  "en": "Apple cake"
 },
 "food_9": {
  "en": "Cherry pie"
 },
 "food_10": {
  "en": "Sun melon"
 },
 "food_11": {
  "en": "Candy corn"
 },
 "food_12": {
  "en": "Lemon drop"
 },
 "food_13": {
  "en": "Fig roll"
 },
 "food_14": {
  "en": "Pear crumble"
 },
 "food_15": {
  "en": "Honeycomb"
 },
 "food_16": {
  "en": "Nut brittle"
 },
 "food_17": {
  "en": "Cream puff"
 },
 "food_18": {
  "en": "Maple toffee"
 },
 "food_19": {
  "en": "Rose jelly"
 },
 "food_20": {
  "en": "Vanilla bun"
 },
 "food_21": {
  "en": "Cocoa bean"
 },
 "food_22": {
  "en": "Ginger snap"
 },
 "food_23": {
  "en": "Rice cake"
 },
 "food_24": {
  "en": "Marshmallow"
 },
 "food_25": {
  "en": "Fruit salad"
 },
 "food_26": {
  "en": "Bramble pudding"
 },
 "food_27": {
  "en": "Star fruit"
 },
 "food_28": {
  "en": "Dew nectar"
 },
 "food_29": {
  "en": "Moon cheese"
 },
 "food_30": {
  "en": "Frost berry"
 },
 "food_31": {
  "en": "Cloud candy"
 },
 "food_32": {
  "en": "Glow pear"
 },
 "food_33": {
  "en": "Crystal sugar"
 },
 "food_34": {
  "en": "Rainbow roll"
 },
 "food_35": {
  "en": "Golden fig"
 },
 "food_36": {
  "en": "Zidur sprout"
 },
 "food_37": {
  "en": "Royal cake"
 },
 "food_38": {
  "en": "Zidur blossom"
 },
 "food_name": {
  "en": "Food"
 },
 "cloth_1": {
  "en": "Round glasses"
 },
 "cloth_2": {
  "en": "Straw hat"
 },
 "cloth_3": {
  "en": "Star glasses"
 },
 "cloth_4": {
  "en": "Flower crown"
 },
 "cloth_5": {
  "en": "Heart glasses"
 },
 "cloth_6": {
  "en": "Beanie"
 },
 "cloth_7": {
  "en": "Sunglasses"
 },
 "cloth_8": {
  "en": "Top hat"
 },
 "cloth_9": {
  "en": "Monocle"
 },
 "cloth_10": {
  "en": "Cowboy hat"
 },
 "cloth_11": {
  "en": "Swim goggles"
 },
 "cloth_12": {
  "en": "Party hat"
 },
 "cloth_13": {
  "en": "Aviator glasses"
 },
 "cloth_14": {
  "en": "Beret"
 },
 "cloth_15": {
  "en": "Pilot goggles"
 },
 "cloth_16": {
  "en": "Crown"
 },
 "cloth_17": {
  "en": "Square glasses"
 },
 "cloth_18": {
  "en": "Chef hat"
 },
 "cloth_19": {
  "en": "Cat-eye glasses"
 },
 "cloth_20": {
  "en": "Pirate hat"
 },
 "cloth_21": {
  "en": "Ski goggles"
 },
 "cloth_22": {
  "en": "Wizard hat"
 },
 "cloth_23": {
  "en": "Opera glasses"
 },
 "cloth_24": {
  "en": "Viking helmet"
 },
 "cloth_25": {
  "en": "Diamond glasses"
 },
 "cloth_26": {
  "en": "Sombrero"
 },
 "cloth_27": {
  "en": "Snow goggles"
 },
 "cloth_28": {
  "en": "Baseball cap"
 },
 "cloth_29": {
  "en": "Carnival mask"
 },
 "cloth_30": {
  "en": "Knight helmet"
 },
 "cloth_31": {
  "en": "Lab goggles"
 },
 "cloth_32": {
  "en": "Bunny ears"
 },
 "cloth_33": {
  "en": "Retro glasses"
 },
 "cloth_34": {
  "en": "Jester hat"
 },
 "cloth_35": {
  "en": "Gold glasses"
 },
 "cloth_36": {
  "en": "Feather cap"
 },
 "cloth_37": {
  "en": "Space visor"
 },
 "cloth_38": {
  "en": "Bow"
 },
 "cloth_39": {
  "en": "Star visor"
 },
 "cloth_40": {
  "en": "Antlers"
 },
 "cloth_41": {
  "en": "Prism glasses"
 },
 "cloth_42": {
  "en": "Halo"
 },
 "cloth_43": {
  "en": "Dragon eyes"
 },
 "cloth_44": {
  "en": "Royal crown"
 },
 "cloth_free_1": {
  "en": "Gift glasses"
 },
 "cloth_free_2": {
  "en": "Gift hat"
 },
 "cloth_rare_1": {
  "en": "Rare top hat"
 },
 "cloth_rare_2": {
  "en": "Rare goggles"
 },
 "cloth_rare_3": {
  "en": "Rare crown"
 },
 "cloth_vip_1": {
  "en": "VIP glasses"
 },
 "cloth_vip_2": {
  "en": "VIP hat"
 },
 "cloth_vip_3": {
  "en": "VIP crown"
 },
 "tree_0": {
  "en": {
   "header": "Seedlings",
   "body": "Five seeds to plant new trees"
  }
 },
 "skip_time": {
  "en": {
   "header": "Time skip",
   "body": "Drop it on a growing tree to finish it at once"
  }
 },
 "boost_berry": {
  "en": {
   "header": "Sugarberry",
   "body": "Feeds a buddy up to the next level"
  }
 },
 "booster3": {
  "en": {
   "header": "Auto cook",
   "time": " (2 h)",
   "body": "Buddies find food by themselves"
  }
 },
 "boost_seeker": {
  "en": {
   "header": "Seeker",
   "body": "Finds a hidden treasure in the forest"
  }
 },
 "boost_hat": {
  "en": {
   "header": "Hat booster",
   "body": "Dresses a buddy in a random hat"
  }
 },
 "skipads": {
  "en": {
   "header": "Skip-ads ticket",
   "body": "Get a reward without watching a video"
  }
 },
 "booster4": {
  "en": {
   "header": "Super finder",
   "time": " (2 h)",
   "body": "Three times more ether"
  }
 },
 "booster1": {
  "en": {
   "header": "Double candies",
   "time": " (6 h)",
   "body": "Every candy reward counts twice"
  }
 },
 "booster5": {
  "en": {
   "header": "Candy exchange",
   "body": "Rubies into candies"
  }
 }
})json");
    // Longer stories, kept in their own document and keyed by buddy type, while text uses egg
    // names: Rosie is pok2 here and egg_1c there. Just pok1 to pok3 have an entry, so a reader has
    // to cope with an absent one for the other types. This too replaces the whole document, and
    // further language columns belong after it.
    buddytext = nlohmann::json::parse(R"json({
 "Descriptions": {
  "pok1": {
   "en": "Sunny was the first to hatch on the meadow. She planted the first zidur tree and taught the tribe to share its candies."
  },
  "pok2": {
   "en": "Rosie sings to the young trees every morning. The trees she sings to grow sweeter than any other."
  },
  "pok3": {
   "en": "Sprout is the smallest of the tribe and the hungriest. He eats berry jam and sweet clover all day long."
  }
 }
})json");
}

}  // namespace ql
