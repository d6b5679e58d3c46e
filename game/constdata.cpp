/*
 * Holds the tables of buddy types, eggs, foods, clothes, boosters and texts and answers questions
 * that mix them with the player's saved progress. The constructor fills the fixed tables, then
 * loads rows and texts and finishes the rows; init adds effect animations, smoke data and cloth
 * prices afterwards. Progress is read at the time of the call, from the inventory through owned()
 * and from the shared record behind gameSettings(), which a few methods also write. The order of
 * the row lists carries meaning: forward scans find what comes next to unlock, backward scans find
 * the furthest row owned.
 */
#include "game/constdata.h"
#include "game/constdata_texts.h"
#include "game/reach.h"

#include "game/controlegg.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/ql.h"

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

// The save-file modules, when they are part of the build.
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/saveread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ql {

using nlohmann::json;

// ---------------------------------------------------------------- tolerant reads

namespace tolerant {

// Null in gives null out, so lookups can be chained without a check at each step, as treeCount
// does with "layer" and "tree_count". The pointer looks into the caller's record and owns nothing.
const json* member(const json* obj, std::string_view key) {
    if (!obj || !obj->is_object()) return nullptr;
    auto it = obj->find(key);
    return it == obj->end() ? nullptr : &*it;
}

json* member(json* obj, std::string_view key) {
    if (!obj || !obj->is_object()) return nullptr;
    auto it = obj->find(key);
    return it == obj->end() ? nullptr : &*it;
}

// A number written as text or a boolean gives nothing, and so does an infinity or a NaN, so
// callers can calculate with the result straight away.
std::optional<double> number(const json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

double number(const json* v, double fallback) { return number(v).value_or(fallback); }

std::optional<std::string> text(const json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Turns a saved amount into decimal text. A text passes unchanged and unchecked, a negative number
// becomes "0", and fractions are dropped: 12.9 gives "12" and 0.5 gives "0".
std::optional<std::string> amount(const json* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    // Tested before is_number_integer, which is true for unsigned values as well; read as signed,
    // one above the int64 limit would come out wrong.
    if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
    if (v->is_number_integer())
        return std::to_string(std::max<std::int64_t>(0, v->get<std::int64_t>()));
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < 1) return std::string("0");
        // Large enough for the biggest double, which needs 309 digits in %.0f form; that format
        // writes no exponent.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", std::floor(d));
        return std::string(buf);
    }
    return std::nullopt;
}

// Null and false count as no; 0, an empty text and an empty list count as yes.
bool truthy(const json& v) { return !v.is_null() && !(v.is_boolean() && !v.get<bool>()); }

// Returns the record under the key, making it when it is missing. A value of another kind is
// replaced and its content lost, so data in an older shape must be converted before the call, as
// setDataMap does with its list.
json& objectAt(json& obj, std::string_view key) {
    if (!obj.is_object()) obj = json::object();
    json& v = obj[std::string(key)];
    if (!v.is_object()) {
        if (!v.is_null())
            eng::log("settings: field \"" + std::string(key) +
                     "\" is not a record; it starts afresh");
        v = json::object();
    }
    return v;
}

}  // namespace tolerant

namespace {

using cc = currencyconvertor;

// The number after the last "_" of a name ("food_12" gives 12); nothing when
// that part is not a whole number.
std::optional<int> numberOf(std::string_view name) {
    const auto p = name.rfind('_');
    if (p == std::string_view::npos || p + 1 >= name.size()) return std::nullopt;
    int n = 0;
    for (char c : name.substr(p + 1)) {
        // The limit is tested before the next digit is added, so n stays at or below 1000009 and
        // cannot overflow an int.
        if (c < '0' || c > '9' || n > 100000) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

PokType pok(std::string color, std::string egg, std::string path, int needfood,
            std::string candy_to_min, std::string treereward, std::string type_reward,
            std::string type_tree, int sec_to_pasinc, std::optional<int> sec_to_level,
            int time_grow_tree, int appendEwithUp) {
    PokType p;
    p.color = std::move(color);
    p.egg = std::move(egg);
    p.path = std::move(path);
    p.needfood = needfood;
    p.candy_to_min = std::move(candy_to_min);
    p.treereward = std::move(treereward);
    p.type_reward = std::move(type_reward);
    p.type_tree = std::move(type_tree);
    p.sec_to_pasinc = sec_to_pasinc;
    p.sec_to_level = sec_to_level;
    p.time_grow_tree = time_grow_tree;
    p.appendEwithUp = appendEwithUp;
    p.level = 1;
    p.current_exp = 0;
    return p;
}

// Fills the columns common to the boosters; count, descript, hour and reward differ by booster and
// are set through booster.back() right after the push.
BoosterRow boosterRow(std::string name, std::string type, std::string icon_shop,
                      std::optional<std::string> icon_game, int marketprice, std::string product) {
    BoosterRow b;
    b.name = std::move(name);
    b.type = std::move(type);
    b.icon_shop = std::move(icon_shop);
    b.icon_game = std::move(icon_game);
    b.marketprice = marketprice;
    b.product = std::move(product);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- construction

constdata::constdata(const ScreenMetrics& screen) {
    const std::optional<int> none;
    // Colours and eggs are also looked up in reverse by scanning this table, so neither may occur
    // in two rows.
    pok_types = {
        {"pok1",
         pok("orange", "egg_1a", "01_orange", 18, "500", "4500", "candy", "s1", 120, none, 10, 2)},
        {"pok2", pok("pink_girl", "egg_1c", "03_pink_girl", 18, "1000", "9000", "candy", "s2", 300,
                     none, 30, 5)},
        {"pok3",
         pok("green", "egg_1b", "02_green", 27, "2000", "18000", "candy", "s4", 600, none, 60, 10)},
        {"pok4", pok("purple", "egg_2a", "04_purple", 27, "4000", "60000", "candy", "s6", 1200,
                     none, 120, 16)},
        {"pok5",
         pok("blue", "egg_2b", "05_blue", 27, "8000", "180000", "candy", "s7", 120, none, 300, 50)},
        {"pok6", pok("red", "egg_2c", "06_red", 27, "16000", "1350000", "candy", "s9", 300, none,
                     480, 140)},
        {"pok7", pok("yellow", "egg_3a", "07_yellow", 36, "32000", "4725000", "candy", "s10", 600,
                     none, 600, 600)},
        {"pok8", pok("green2", "egg_3b", "08_green2", 36, "158000", "23625000", "candy", "s11",
                     7200, none, 720, 1400)},
        {"pok9", pok("pink_boy", "egg_3c", "09_pink_boy", 36, "1100000", "165375000", "candy",
                     "s12", 120, none, 900, 5000)},
        {"pok10", pok("blue_light", "egg_4a", "10_blue_light", 36, "10000000", "1488375000",
                      "candy", "s13", 1200, none, 1080, 12000)},
        {"pok11", pok("red2", "egg_4b", "11_red2", 36, "120000000", "17860500000", "candy", "s14",
                      3600, none, 1200, 30000)},
        {"pok12", pok("vior", "egg_4c", "20_vior", 45, "1900000000", "285768000000", "candy", "s18",
                      21600, none, 1800, 2)},
        {"pok13", pok("whpink", "egg_5a", "19_whpink", 45, "38000000000", "5715360000000", "candy",
                      "s19", 1200, none, 3600, 2)},
        {"pok14", pok("pinkpu", "egg_5b", "17_pinkpu", 45, "1000000000000", "148599360000000",
                      "candy", "s21", 7200, none, 7200, 2)},
        {"pok15", pok("pink_red", "egg_6a", "12_pink_red", 45, "35000000000000", "5200977600000000",
                      "candy", "s23", 43200, none, 10800, 2)},
        {"pokvip1", pok("free_pink", "vip_egg_1", "102_free_pink", 45, "1", "1", "boost_berry",
                        "s3", 172800, 3600, 3600, 1)},
        {"pokvip2", pok("grblue", "vip_egg_2", "15_grblue", 45, "5", "200", "exp", "s5", 172800,
                        3600, 3600, 2)},
        {"pokfree1", pok("free_green", "free_egg_1", "101_free_green", 45, "5", "1", "skip_time",
                         "s15", 172800, 3600, 3600, 1)},
        {"pokfree2", pok("purple_2", "free_egg_2", "13_purple_2", 45, "5", "1", "boost_seeker",
                         "s17", 172800, 3600, 3600, 2)},
        {"pokfree3", pok("free_purple", "free_egg_3", "103_free_purple", 45, "5", "1", "boost_hat",
                         "s16", 172800, 3600, 3600, 1)},
        {"realegg_1", pok("black", "real_egg_1", "14_black", 27, "5", "1", "free_pip", "s8", 172800,
                          3600, 3600, 2)},
        {"realegg_2", pok("blueye", "real_egg_2", "18_blueye", 45, "5", "2", "seed", "s20", 172800,
                          3600, 3600, 2)},
        {"realegg_3", pok("blackgr", "real_egg_3", "16_blackgr", 45, "5", "1", "res", "s22", 86400,
                          3600, 3600, 2)},
    };
    // Undoes what pok() has just set: pok1 is the one row here that starts without a level and
    // experience.
    pok_types["pok1"].level.reset();
    pok_types["pok1"].current_exp.reset();
    for (auto& [key, row] : pok_types) {
        // needfood is a multiple of 9 in each row above, so the division is exact: 18, 27, 36 and
        // 45 give 2, 3, 4 and 5.
        for (auto& l : row.levels) l.to_levelup = row.needfood / 9;
        row.max_xp_peck = 2;
    }

    // The numbers are the endings of food names, so 4 means food_4. Repeats matter:
    // getHybridReward works with the place of a food in its list and with the list's length. The
    // vip, free and real types have no row here, so the food lookups pass them over.
    foodAddictionToPok = {
        {"pok1", {1, 1, 1}},     {"pok2", {2, 2, 2}},     {"pok3", {3, 3, 4}},
        {"pok4", {5, 5, 6}},     {"pok5", {7, 8, 8}},     {"pok6", {9, 10, 11}},
        {"pok7", {12, 13, 14}},  {"pok8", {15, 16, 17}},  {"pok9", {18, 19, 20}},
        {"pok10", {21, 22, 23}}, {"pok11", {24, 25, 26}}, {"pok12", {27, 28, 29}},
        {"pok13", {30, 31, 32}}, {"pok14", {33, 34, 35}}, {"pok15", {36, 37, 38}},
    };

    // The lines after a push finish the row just added through back(), so a row inserted between a
    // push and its follow-up lines would take their values.
    booster.push_back(boosterRow("tree_0", "atOnce", "seedling_big", std::nullopt, 80, "seedling"));
    booster.back().count = 5;
    booster.back().descript = BoosterDescript{"seedling_mini", 5};
    booster.push_back(
        boosterRow("skip_time", "byPiece", "ic_skiptime", std::nullopt, 100, "skip_time"));
    booster.back().count = 10;
    booster.back().descript = BoosterDescript{"ic_skiptime_mini", 10};
    booster.push_back(
        boosterRow("boost_berry", "byPiece", "sugarberry", std::nullopt, 100, "boost_berry"));
    booster.back().count = 10;
    booster.back().descript = BoosterDescript{"sugarberry_icon", 10};
    booster.push_back(
        boosterRow("booster3", "onTime", "booster_5_icon", "booster_5_on", 100, "autopovar"));
    booster.back().hour = 2;
    booster.push_back(
        boosterRow("boost_seeker", "byPiece", "boost_seeker", std::nullopt, 100, "boost_seeker"));
    booster.back().count = 10;
    booster.back().descript = BoosterDescript{"boost_seeker_mini", 10};
    booster.push_back(
        boosterRow("boost_hat", "byPiece", "boost_hat", std::nullopt, 100, "boost_hat"));
    booster.back().count = 10;
    booster.back().descript = BoosterDescript{"boost_hat_mini", 10};
    booster.push_back(boosterRow("skipads", "byPiece", "ic_skipads", std::nullopt, 100, "skipads"));
    booster.back().count = 10;
    booster.back().descript = BoosterDescript{"ic_skipads_mini", 10};
    booster.push_back(
        boosterRow("booster4", "onTime", "booster_2_icon", "booster_2_on", 120, "superfinder"));
    booster.back().hour = 2;
    booster.push_back(
        boosterRow("booster1", "onTime", "booster_4_icon", "booster_4_on", 180, "booster_x2"));
    booster.back().hour = 6;
    booster.push_back(
        boosterRow("booster5", "atOnce", "booster_6_icon", std::nullopt, 100, "exchange"));
    booster.back().reward = "20";  // the shop rewrites it from the candy reward

    const std::pair<const char*, const char*> strip[] = {
        {"skip_time", "ic_skiptime"},  {"boost_seeker", "boost_seeker"},
        {"boost_berry", "sugarberry"}, {"boost_hat", "boost_hat"},
        {"skipads", "ic_skipads"},
    };
    for (int i = 0; i < 5; ++i) {
        MenuBoostRow m;
        m.name = strip[i].first;
        m.button.position = i + 1;
        m.button.icon = strip[i].second;
        m.button.notouch = m.name == "skipads";
        menuboost.push_back(std::move(m));
    }

    data_fones = {
        {1, {3, 4, 8, 17, 18}},    {3, {5, 7, 16, 19}},      {4, {5, 6, 7, 16, 24}},
        {5, {9, 11, 12, 17, 20}},  {6, {3, 8, 9, 11, 18}},   {7, {11, 17, 18, 23}},
        {8, {5, 7, 13, 16, 21}},   {9, {7, 10, 14, 16, 24}}, {10, {3, 11, 12, 18, 20}},
        {11, {13, 19, 15, 21}},    {12, {6, 7, 14, 19}},     {13, {4, 9, 17, 22, 23}},
        {14, {3, 8, 18, 23}},      {15, {9, 12, 20, 23}},    {16, {11, 12, 17, 22}},
        {17, {6, 10, 14, 21}},     {18, {5, 13, 15, 16}},    {19, {4, 8, 18, 22, 23}},
        {20, {7, 13, 14, 19, 24}}, {21, {3, 4, 18, 20, 22}}, {22, {7, 14, 15, 24}},
        {23, {6, 10, 21, 24}},     {24, {3, 8, 17, 18}},
    };
    // A kind belongs to the group it stands in, and getDirtFromFone answers with the group's place
    // counted from 1. The numbers 1 to 24 each occur once.
    thesoil_params = {{1, 2, 3, 4, 5, 6}, {10, 13, 22, 23}, {11, 12, 14, 15},
                      {19, 20, 21},       {16, 17, 18},     {7, 8, 9, 24}};
    pricePayTrees = {"20000", "250000", "700000", "1200000", "2000000", "3500000"};
    listCandyCount = {2,  2,  4,  4,  5,  5,  6,  8,  8,  9,  9,  9,
                      10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13};
    iconFromTypeReward = {
        {"candy", {"m_shop_candy"}},
        {"boost_berry", {"m_shop_sugarberry"}},
        {"exp", {"m_shop_exp"}},
        {"res", {"m_shop_allresource"}},
        {"seed", {"m_shop_seed"}},
        {"free_pip", {"m_shop_freeegg"}},
        {"skip_time", {"m_shop_freetime"}},
        {"boost_hat", {"m_shop_cloth"}},
        {"boost_seeker", {"m_shop_seeker"}},
    };
    // Must stay in ascending order of level, because the lookups stop at the first row above the
    // level asked for. Rows of type "time" carry a factor, "tree" rows carry none.
    list_varibale_levels = {
        {10, "tree", std::nullopt}, {20, "time", 0.5},          {30, "tree", std::nullopt},
        {40, "time", 0.25},         {50, "tree", std::nullopt}, {60, "time", 0.125},
    };
    minecandy.time = {150, 40, 15};
    minecandy.tick = {2, 3, 4};
    minecandy.exp = {1, 1, 1};
    static_tree_grid = {2, 3, 2, 1, 2, 3, 2, 1, 3, 1};

    // A short screen packs the three values closer together. On taller ones the top inset is added
    // for widths below 600 alone: with offset 0 and no inset the values are 820, 670 and 520.
    if (screen.visibleHeight < 1080) {
        static_padding_y = {screen.yOffset + 720, screen.yOffset + 620, screen.yOffset + 500};
    } else {
        const double t = screen.visibleWidth < 600 ? screen.topInset : 0;
        static_padding_y = {screen.yOffset + 820 + t, screen.yOffset + 670 + t,
                            screen.yOffset + 520 + t};
    }
    for (std::size_t k = 0; k < 3; ++k) treePointReward[k] = Point{140, static_padding_y[k] - 100};

    // The rows and the English texts come first: the translated columns are merged into the text
    // table, and the loops after them stamp rows that must already be loaded.
    loadRows();
    loadTexts();
    addTextColumns();
    // Load-time steps, in the order of the original file.
    for (auto* list : {&clothes, &freeclothes, &payclothes})
        for (auto& row : *list) row.button.type = "dress";
    for (auto& row : food) {
        row.button.type = "food";
        row.bolddesc = "food_name";
    }
    for (auto& row : eggs) row.button.type = "eggs";
}

// An effect or smoke file that fails to load does not stop the rest. A second call does not
// compound the prices, since they are computed afresh from unblock_price.
void constdata::init(const CatalogueInit& args) {
    // Without a loader of its own the catalogue asks the image helper of the registry.
    auto load = args.getAnimationData;
    if (!load && hasRegistry() && R().ih) {
        load = [ih = R().ih](const std::string& path) { return ih->getAnimationData(path); };
    }
    const std::pair<const char*, const char*> effects[] = {
        {"pokupmenu", "res/animations/fx/pok_up_menu.json"},
        {"pok_up", "res/animations/fx/pok_up_fx.json"},
        {"mb_fx", "res/animations/fx/mb_fx.json"}};
    std::string missing;
    for (const auto& [name, path] : effects) {
        auto data = load ? load(path) : nullptr;
        if (data)
            animation[name] = std::move(data);
        else
            missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) {
        eng::log(std::string("constdata: ") + (load ? "" : "no image helper; ") +
                 "effect animations not loaded: " + missing);
    }
    // Cleared first, so a failed read leaves no smoke at all instead of the data from an earlier
    // call.
    particls.smoke.reset();
    const std::string smokeFile = "res/particle/smoke.json";
    json smoke;
    if (args.readResourceJson) {
        smoke = args.readResourceJson(smokeFile);
    } else if (auto path = eng::joinPath(ImgHelper::resourceFolder(), smokeFile)) {
        if (auto text = eng::readText(*path)) {
            if (auto parsed = eng::parseJson(*text, smokeFile)) smoke = std::move(*parsed);
        } else {
            eng::log("constdata: cannot open " + smokeFile);
        }
    }
    if (!smoke.is_null()) particls.smoke = std::move(smoke);
    // A cloth's button costs 0.08 of its unblock price, so "1000" comes down to 80. The word "vip"
    // can stand in the same field and is no number, so it must be kept out of the multiplication.
    for (auto& row : clothes)
        if (row.unblock_price && *row.unblock_price != "vip")
            row.button.price = cc::mult_str_to_num(*row.unblock_price, 0.08);
}

// ---------------------------------------------------------------- linked stores

bool constdata::owned(const std::string& key) const {
    // Without an inventory, or without an entry for the key, nothing is owned. An entry counts by
    // its mere presence unless it is null or false, so a stored 0 still means owned.
    if (auto* inv = reach(R().inventory))
        if (const json* v = inv->getItemValue(key)) return tolerant::truthy(*v);
    return false;
}

bool constdata::candyCovers(const std::string& price) const {
    // With no money controller linked the answer is no, so get_friend_egg then passes over eggs
    // that have a price.
    auto* money = reach(R().controlmoney);
    return money && money->isThereMoreCandy(price);
}

int constdata::treeCount() const {
    const json& s = gameSettings();
    return savedInt(tolerant::member(tolerant::member(&s, "layer"), "tree_count"),
                    "settings.layer.tree_count", 0, kSavedCountMax, 0);
}

// ---------------------------------------------------------------- buddy types

const PokType* constdata::findPokType(std::string_view pipType) const {
    auto it = pok_types.find(pipType);
    return it == pok_types.end() ? nullptr : &it->second;
}

// An unknown colour gives "pok1", which a caller cannot tell from a real match; eggToName reports
// a miss as nothing instead.
std::string constdata::colorToName(std::string_view color) const {
    for (const auto& [key, row] : pok_types)
        if (row.color == color) return key;
    return "pok1";
}

std::string constdata::getEggFromColor(std::string_view color) const {
    for (const auto& [key, row] : pok_types)
        if (row.color == color) return row.egg;
    return "egg_1a";
}

std::optional<std::string> constdata::eggToName(std::string_view egg) const {
    for (const auto& [key, row] : pok_types)
        if (row.egg == egg) return key;
    return std::nullopt;
}

// Tells whether the colour's egg row is of type "vip" or "real". Since getEggFromColor falls back
// to egg_1a, an unknown colour gets that egg's answer, whereas typeBuddyToState gives nothing for
// an unknown type.
std::optional<bool> constdata::colorToState(std::string_view color) const {
    const std::string egg = getEggFromColor(color);
    for (const auto& row : eggs)
        if (row.name == egg) return row.type == "vip" || row.type == "real";
    return std::nullopt;
}

std::optional<bool> constdata::typeBuddyToState(std::string_view pipType) const {
    const PokType* t = findPokType(pipType);
    if (!t) return std::nullopt;
    for (const auto& row : eggs)
        if (row.name == t->egg) return row.type == "vip" || row.type == "real";
    return std::nullopt;
}

// Reading also writes: a type without a usable number is entered in the settings at level 1, so
// getReward, which calls this, may change the saved settings too.
int constdata::getLevelEgg(std::string_view pipType) {
    json& levels = tolerant::objectAt(gameSettings(), "levels_egg");
    json& entry = levels[std::string(pipType)];
    if (tolerant::number(&entry))
        return savedInt(entry, "settings.levels_egg." + std::string(pipType), -kSavedCountMax,
                        kSavedCountMax, 1);
    entry = 1;
    return 1;
}

void constdata::appendLevelEgg(std::string_view pipType, int count) {
    // Called first because it creates a missing entry: adding 2 to a type not seen before saves 3,
    // not 2.
    const int level = getLevelEgg(pipType);
    tolerant::objectAt(gameSettings(), "levels_egg")[std::string(pipType)] = level + count;
}

// ---------------------------------------------------------------- texts

const json* constdata::textEntry(std::initializer_list<std::string_view> path) const {
    const json* node = &text;
    for (std::string_view key : path) {
        node = tolerant::member(node, key);
        if (!node) return nullptr;
    }
    return node;
}

void constdata::addTextColumns() {
    // A column that does not parse is left out as a whole, while one with unfit ids is merged
    // without those ids, which are named in the log.
    for (const TextColumn& column : textColumns()) {
        const std::string code(column.code);
        auto parsed = eng::parseJson(column.json, "the " + code + " texts");
        if (!parsed) continue;  // the English text stands in for every id
        const auto skipped = addTextColumn(text, code, *parsed);
        if (skipped.empty()) continue;
        std::string ids;
        for (const auto& id : skipped) ids += (ids.empty() ? "\"" : ", \"") + id + "\"";
        eng::log("constdata: the " + code + " texts leave out what the English table lacks or " +
                 "shapes otherwise: " + ids);
    }
}

// Looks up the player's language, then English. When no text is found the id is logged and its
// last step returned, so the caller still gets a word: a miss on {"shop", "title"} gives "title".
std::string constdata::getText(std::initializer_list<std::string_view> path,
                               std::string_view part) const {
    const json* entry = textEntry(path);
    const std::string lang =
        tolerant::text(tolerant::member(&std::as_const(gameSettings()), "lang")).value_or("en");
    const json* value = tolerant::member(entry, lang);
    // English steps in when the entry lacks the language altogether. This is settled before `part`
    // is taken, so the part comes from whichever language was chosen here.
    if (!value) value = tolerant::member(entry, "en");
    if (!part.empty()) value = tolerant::member(value, part);
    if (auto s = tolerant::text(value)) return *s;
    std::string id;
    for (std::string_view key : path) {
        if (!id.empty()) id += '.';
        id += key;
    }
    if (!part.empty()) id += "." + std::string(part);
    eng::log("constdata: no text \"" + id + "\"");
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

// ---------------------------------------------------------------- eggs

std::optional<int> constdata::getNumeggFromName(std::string_view name) const {
    // Egg numbers are positions in the list counted from 1, as in getNewEgg and getLastEgg, so
    // reordering the rows changes them.
    for (std::size_t i = 0; i < eggs.size(); ++i)
        if (eggs[i].name == name) return int(i + 1);
    return std::nullopt;
}

EggRow* constdata::getDataFromNameEgg(std::string_view name) {
    for (auto& row : eggs)
        if (row.name == name) return &row;
    return nullptr;
}

std::optional<std::string> constdata::getOpenEggName() const {
    // "open" is a kind of egg row here, not a state: the first such egg the player does not own
    // yet is returned.
    for (const auto& row : eggs)
        if (row.type == "open" && !owned(row.name)) return row.name;
    return std::nullopt;
}

int constdata::getLevel() const {
    int n = 0;
    for (const auto& row : eggs)
        if (row.type == "open" && owned(row.name)) ++n;
    return n;
}

// Counts rows of kind "open" alone, so the result can differ from getNumeggFromName: in the order
// open, vip, open the last row gets 2, not 3. An unknown name or one of another kind gives 1.
int constdata::getLevelEggOpen(std::string_view name) const {
    int pos = 0;
    for (const auto& row : eggs) {
        if (row.type != "open") continue;
        ++pos;
        if (row.name == name) return pos;
    }
    return 1;
}

// The result is a place in the whole egg list, not among the "open" rows. Nothing is returned when
// such eggs are all owned or already waiting.
std::optional<int> constdata::getNewEgg() const {
    for (std::size_t i = 0; i < eggs.size(); ++i) {
        const auto& row = eggs[i];
        if (row.type != "open" || owned(row.name)) continue;
        const std::string type = row.button.pok_type.value_or("");
        // The next egg to unlock skips a kind whose new egg already waits on the meadow.
        if (auto* meadow = reach(R().controlegg); meadow && meadow->newEggWaits(type)) continue;
        return int(i + 1);
    }
    return std::nullopt;
}

// Takes eggs of whatever kind; 0 means none is owned. The index is lowered inside the loop
// condition, so the unsigned value is tested before it could pass below zero.
int constdata::getLastEgg() const {
    for (std::size_t i = eggs.size(); i-- > 0;)
        if (owned(eggs[i].name)) return int(i + 1);
    return 0;
}

// Here open means owned, whatever the row's kind, so a vip egg can be drawn as well. randomPick
// counts from 1, hence the shift to an index.
std::string constdata::getRandomOpenEgg() const {
    std::vector<const EggRow*> open;
    for (const auto& row : eggs)
        if (owned(row.name)) open.push_back(&row);
    if (open.empty()) return "egg_1a";
    return open[std::size_t(randomPick(1, int(open.size())) - 1)]->name;
}

std::string constdata::getRandomOpenBuddy() const {
    std::vector<const EggRow*> open;
    for (const auto& row : eggs)
        if (owned(row.name)) open.push_back(&row);
    if (open.empty()) return "pok1";
    return open[std::size_t(randomPick(1, int(open.size())) - 1)]->button.pok_type.value_or("pok1");
}

// The furthest owned egg that has no price or one the player's candy covers. If none fits, the
// first row is returned without asking whether it is owned, or an empty text when there are no
// rows.
std::string constdata::get_friend_egg() const {
    for (std::size_t i = eggs.size(); i-- > 0;) {
        const auto& row = eggs[i];
        if (!owned(row.name)) continue;
        const auto& price = row.button.price;
        if (!price || candyCovers(*price)) return row.name;
    }
    return eggs.empty() ? std::string() : eggs.front().name;
}

EggRow* constdata::getEggRealFromID(int id) {
    for (auto& row : eggs)
        if (row.real == id) return &row;
    return nullptr;
}

// ---------------------------------------------------------------- foods

FoodRow* constdata::find_food_to_name(std::string_view name) {
    for (auto& row : food)
        if (row.name == name) return &row;
    return nullptr;
}

int constdata::countOpenFood() const {
    int n = 0;
    for (const auto& row : food)
        if (owned(row.name)) ++n;
    return n;
}

std::vector<std::string> constdata::getOpenFood() const {
    std::vector<std::string> names;
    for (std::size_t i = food.size(); i-- > 0;)
        if (owned(food[i].name)) names.push_back(food[i].name);
    return names;
}

int constdata::getLastFood() const {
    for (std::size_t i = food.size(); i-- > 0;)
        if (owned(food[i].name)) return int(i + 1);
    return 0;
}

// Finds the first food still to be unlocked that the type of some owned egg lists. With egg_1a as
// the only egg, food_1 qualifies; once it is owned, nothing does until another egg is, because
// pok1 lists food_1 alone.
std::optional<std::string> constdata::getLastCloseFood() const {
    for (const auto& row : food) {
        if (owned(row.name) || row.unblock_price == "vip") continue;
        const auto number = numberOf(row.name);
        if (!number) continue;
        for (const auto& [type, foods] : foodAddictionToPok) {
            const PokType* t = findPokType(type);
            if (t && owned(t->egg) && std::find(foods.begin(), foods.end(), *number) != foods.end())
                return row.name;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- clothes

std::optional<std::string> constdata::getTypeCloth(std::string_view name) const {
    // A cloth without the hat flag counts as glasses. The free and paid lists are searched first,
    // so they win if a name occurs twice.
    for (const auto* list : {&freeclothes, &payclothes, &clothes})
        for (const auto& row : *list)
            if (row.name == name) return std::string(row.button.hat ? "hat" : "glasses");
    return std::nullopt;
}

namespace {

bool isVip(const ClothRow& row) { return row.unblock_price && *row.unblock_price == "vip"; }

// Owned, or next to unlock: the cloth numbered one below it is owned.
bool openOrNext(const constdata& cd, const ClothRow& row) {
    if (cd.owned(row.name)) return true;
    // cloth_7 counts as soon as cloth_6 is owned, by number and not by position in the list; a
    // name without a number counts when owned, no sooner.
    const auto n = numberOf(row.name);
    return n && cd.owned("cloth_" + std::to_string(*n - 1));
}

}  // namespace

std::vector<std::string> constdata::getOpenHat() const {
    std::vector<std::string> names;
    for (std::size_t i = clothes.size(); i-- > 0;) {
        const auto& row = clothes[i];
        if (row.button.hat && !isVip(row) && openOrNext(*this, row)) names.push_back(row.name);
    }
    return names;
}

// cloth_1 is offered whether owned or not, and the scan stops before row 0 so that, with cloth_1
// in that row, it is not listed twice. The list therefore has at least one name, unlike
// getOpenHat's.
std::vector<std::string> constdata::getOpenGlass() const {
    std::vector<std::string> names{"cloth_1"};
    for (std::size_t i = clothes.size(); i-- > 1;) {
        const auto& row = clothes[i];
        if (!row.button.hat && !isVip(row) && openOrNext(*this, row)) names.push_back(row.name);
    }
    return names;
}

std::optional<std::string> constdata::getRandomOpenHat() const {
    const auto list = getOpenHat();
    if (list.empty()) return std::nullopt;
    return list[std::size_t(randomPick(1, int(list.size())) - 1)];
}

std::optional<std::string> constdata::getRandomOpenGlass() const {
    const auto list = getOpenGlass();
    if (list.empty()) return std::nullopt;
    return list[std::size_t(randomPick(1, int(list.size())) - 1)];
}

// Works like getLastCloseFood, but matches whole cloth names and not the numbers in them.
std::optional<std::string> constdata::getLastCloseCloth() const {
    for (const auto& row : clothes) {
        if (owned(row.name) || isVip(row)) continue;
        for (const auto& [type, names] : clothAddictionToPok) {
            const PokType* t = findPokType(type);
            if (t && owned(t->egg) &&
                std::find(names.begin(), names.end(), row.name) != names.end())
                return row.name;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- constants and formulas

int constdata::getDirtFromFone(int kind) const {
    // Kind 14 stands in the third group and gives 3; a kind in none of the groups gives 1.
    for (std::size_t g = 0; g < thesoil_params.size(); ++g)
        if (std::find(thesoil_params[g].begin(), thesoil_params[g].end(), kind) !=
            thesoil_params[g].end())
            return int(g + 1);
    return 1;
}

std::string constdata::getPricePayTree() const {
    const int n = treeCount();
    // Trees 1 to 9 cost the first price and 10 to 18 the second: 9 gives 17 / 9 = 1, 10 gives 18 /
    // 9 = 2. No trees, or more than 54, fall through to the closing price.
    const int index = n > 0 ? (n + 8) / 9 : 0;  // ceil(n / 9)
    if (index >= 1 && index <= int(pricePayTrees.size()))
        return pricePayTrees[std::size_t(index - 1)];
    return "100000000";
}

// Looks strictly above the level, so level 10 already points to the "time" row at 20, and from 60
// on there is nothing. getLevelNextLevel picks the same row.
std::optional<std::string> constdata::getTypeLevelUp(int level) const {
    for (const auto& m : list_varibale_levels)
        if (m.lvl > level) return m.type;
    return std::nullopt;
}

std::optional<int> constdata::getLevelNextLevel(int level) const {
    for (const auto& m : list_varibale_levels)
        if (m.lvl > level) return m.lvl;
    return std::nullopt;
}

// The share of the way from the last milestone to the next: level 25 lies between 20 and 30 and
// gives 0.5, and level 30 starts again at 0.
std::optional<double> constdata::getProcentFromValue(int level) const {
    int previous = 0;
    for (const auto& m : list_varibale_levels) {
        if (m.lvl > level) return double(level - previous) / double(m.lvl - previous);
        previous = m.lvl;
    }
    return std::nullopt;
}

int constdata::treeSizeFromBuddyLevel(int level) const {
    if (level < 10) return 2;
    if (level < 30) return 3;
    if (level < 50) return 4;
    return 5;
}

// Later rows replace the factor and do not multiply it: level 45 gives 0.25, from the row at 40.
// Below 20 it stays 1.
double constdata::getValueTimeFromLevel(int level) const {
    double value = 1;
    for (const auto& m : list_varibale_levels)
        if (m.type == "time" && m.lvl <= level && m.value) value = *m.value;
    return value;
}

double constdata::getTimeToGrowTree(std::string_view pipType, int level) const {
    const int trees = treeCount();
    // With three or four trees these fixed times apply, whatever the buddy's type or level.
    if (trees == 3) return 40;
    if (trees == 4) return 60;
    const PokType* t = findPokType(pipType);
    const double b = (t && t->time_grow_tree) ? *t->time_grow_tree : 3600;
    // Each level after the first adds a fifth of the base, and the highest milestone reached takes
    // away two, four or eight bases. For pok4 with base 120, level 19 takes 552 and level 20 takes
    // 576 - 240 = 336.
    double time = b + (level - 1) * 0.2 * b;
    if (level >= 60)
        time -= 8 * b;
    else if (level >= 40)
        time -= 4 * b;
    else if (level >= 20)
        time -= 2 * b;
    return time;
}

int constdata::getSecondToLevel(std::string_view pipType) const {
    const PokType* t = findPokType(pipType);
    if (!t || !t->sec_to_pasinc) return 0;
    const json& s = gameSettings();
    const json* house = tolerant::member(tolerant::member(&s, "buddy_to_tree"), t->color);
    const double pips = tolerant::number(tolerant::member(house, "used"), 0) +
                        tolerant::number(tolerant::member(house, "noused"), 0);
    // Each full ten buddies beyond the first take off one sec_to_level: 21 of pokvip1 give 20 / 10
    // = 2, so 172800 - 7200 = 165600. Types without that column keep their full time.
    int p = int(pips) - 1;
    p = p < 0 ? 0 : p / 10;
    return *t->sec_to_pasinc - p * t->sec_to_level.value_or(0);
}

// Goes by the furthest owned egg whose buddy pays candy, plus a fifth for each egg level after the
// first: pok2 at level 3 multiplies 9000 by 1.4. With no such egg the answer is "1000".
std::string constdata::getReward() {
    for (std::size_t i = eggs.size(); i-- > 0;) {
        const auto& row = eggs[i];
        if (!owned(row.name) || !row.button.pok_type) continue;
        const PokType* t = findPokType(*row.button.pok_type);
        if (!t || t->type_reward != "candy") continue;
        const int level = getLevelEgg(*row.button.pok_type);
        return cc::mult_str_to_num(t->treereward, 1 + 0.2 * (level - 1));
    }
    return "1000";
}

// Pays a share of the tree reward of the furthest owned egg with a food list. The share follows
// the furthest owned food on that list: with three entries the step is 0.2, so place 1, 2 or 3
// gives 0.6, 0.8 or 1, and no food gives 0.4. For pok1, where food_1 fills the three places,
// owning it gives the full share at once.
std::optional<std::string> constdata::getHybridReward() const {
    for (std::size_t i = eggs.size(); i-- > 0;) {
        const auto& row = eggs[i];
        if (!owned(row.name) || !row.button.pok_type) continue;
        auto foods = foodAddictionToPok.find(*row.button.pok_type);
        const PokType* t = findPokType(*row.button.pok_type);
        if (foods == foodAddictionToPok.end() || !t || foods->second.empty()) continue;
        const auto& F = foods->second;
        for (std::size_t j = F.size(); j > 0; --j)
            if (owned("food_" + std::to_string(F[j - 1])))
                return cc::mult_str_to_num(
                    t->treereward, 0.4 + std::ceil(6.0 / double(F.size())) * 0.1 * double(j));
        return cc::mult_str_to_num(t->treereward, 0.4);
    }
    return std::nullopt;
}

// Tests the furthest egg first, so the highest step reached wins. The result is stored, so this
// has to run again after an egg is gained; it stays within 1 to 6, the range wishbuddy's roll
// table covers.
void constdata::set_difficulty_level() {
    if (owned("egg_5a"))
        difficulty_level_from_progress = 6;
    else if (owned("egg_3c"))
        difficulty_level_from_progress = 5;
    else if (owned("egg_2c"))
        difficulty_level_from_progress = 4;
    else if (owned("egg_2a"))
        difficulty_level_from_progress = 3;
    else if (owned("egg_1b"))
        difficulty_level_from_progress = 2;
    else
        difficulty_level_from_progress = 1;
}

// Makes the zone's record if there is none, then lays the requested buddy, glasses and hat over
// it. Without a zone number nothing is touched.
void constdata::setDataMap(const MapRequest& request) {
    if (!request.number) return;
    json& map = tolerant::objectAt(gameSettings(), "map");
    json& trees = map["tree_with_buddy"];
    // Must come before the objectAt call below, which would replace the list with an empty record
    // and lose the zones. Entry 0 moves to key "1"; null entries are dropped.
    if (trees.is_array()) {
        // Zone numbers count from 1; a list keeps its records under those keys.
        json byZone = json::object();
        for (std::size_t i = 0; i < trees.size(); ++i)
            if (!trees[i].is_null()) byZone[std::to_string(i + 1)] = trees[i];
        trees = std::move(byZone);
    }
    json& records = tolerant::objectAt(map, "tree_with_buddy");
    const std::string key = std::to_string(*request.number);
    json* record = tolerant::member(&records, key);
    if (!record || !record->is_object()) {
        // One roll decides the clothing: 1 gives glasses, 3 a hat, 5 both, 2 and 4 neither.
        const int r = randomPick(1, 5);
        json fresh = {{"type", "pok1"},
                      {"level", randomPick(1, 10)},
                      {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                      {"tree_level", randomPick(2, 4)}};
        if (r == 1 || r == 5)
            if (auto g = getRandomOpenGlass()) fresh["dress"]["glasses"] = *g;
        if (r == 3 || r == 5)
            if (auto h = getRandomOpenHat()) fresh["dress"]["hat_1"] = *h;
        records[key] = std::move(fresh);
        record = &records[key];
    }
    if (request.buddy) {
        const auto type = tolerant::text(tolerant::member(record, "type"));
        bool vip = false;
        if (const PokType* t = findPokType(*request.buddy))
            for (const auto& row : eggs)
                if (row.name == t->egg) vip = row.type == "vip";
        // pok1 is what a fresh record starts with, so it may be overwritten; another type stays
        // unless the newcomer's egg is of kind "vip".
        if (!type || *type == "pok1" || vip) (*record)["type"] = *request.buddy;
    }
    // Clothes replace what the record holds, without the test used for the buddy. The hat goes to
    // hat_1; hat_2 is not changed here.
    if (request.glasses) tolerant::objectAt(*record, "dress")["glasses"] = *request.glasses;
    if (request.hat) tolerant::objectAt(*record, "dress")["hat_1"] = *request.hat;
}

int constdata::getGridPosTree() const {
    const int n = treeCount();
    // Repeats the grid every ten trees: 13 trees give index 3 and the value 1. Adding 10 before
    // the second remainder keeps the index from going negative.
    return static_tree_grid[std::size_t(((n % 10) + 10) % 10)];
}

}  // namespace ql
