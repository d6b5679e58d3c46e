// The game catalogue: buddy types, eggs, foods, clothes, boosters, the text
// table, the fixed tables of the forest and the formulas over them.
//
// The rows are shared records: the HUD sets the callbacks of their `button`
// records and the shop rewrites one booster's reward, so they are plain
// mutable members. Ownership lives in the inventory and type levels in the
// settings record; the catalogue reads both from the registry.
// Positions of rows count from 1, as the callers number them.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct stripItem;      // one slot of a bottom-bar strip (the scroll strip)
struct animationData;  // loaded skeletal animation data (the animation set-up)

// Reading the settings record and inventory values without trusting their
// types: a value of the wrong type counts as absent.
namespace tolerant {
const nlohmann::json* member(const nlohmann::json* obj, std::string_view key);
nlohmann::json* member(nlohmann::json* obj, std::string_view key);
std::optional<double> number(const nlohmann::json* v);
double number(const nlohmann::json* v, double fallback);
std::optional<std::string> text(const nlohmann::json* v);
// A candy amount stored as a text, or as a number (the first run writes one);
// nothing for any other type. A negative or fractional number counts by its
// whole part, at least 0.
std::optional<std::string> amount(const nlohmann::json* v);
// Anything other than absent (null) or false, as the inventory marks ownership.
bool truthy(const nlohmann::json& v);
// The object under `key`, made (replacing a value of another type) when needed.
nlohmann::json& objectAt(nlohmann::json& obj, std::string_view key);
}  // namespace tolerant

using ItemCallback = std::function<void(stripItem&)>;

// The parameter record of a row's item in the HUD's bottom strips.
struct ItemButton {
    std::string type;                     // "eggs", "food" or "dress"
    std::optional<std::string> price;     // candies for one use (candyAmount)
    std::optional<std::string> pok_type;  // eggs: the type that hatches
    std::optional<int> food_value;        // foods: units in one pile
    bool hat = false;
    bool glasses = false;
    std::optional<std::string> icon;
    std::optional<int> position;
    bool notouch = false;
    std::optional<int> count;
    std::optional<std::string> ground;  // "circle": a round count badge (boosters)
    std::string name;                   // set by the strip
    ItemCallback dragEndCallback;
    ItemCallback tapCallback;
};

struct LevelRecord {
    int to_levelup = 0;
};

struct PokType {
    std::string egg;
    std::string color;
    int needfood = 0;
    std::string candy_to_min;  // candyAmount
    int appendEwithUp = 0;
    std::string path;
    // A candyAmount for the candy types, else a whole count written in decimal.
    std::string treereward;
    std::string type_reward;
    std::optional<int> sec_to_level;
    std::string type_tree;
    std::optional<int> sec_to_pasinc;
    std::optional<int> time_grow_tree;
    std::optional<int> level;        // stored on every row but pok1; unused
    std::optional<int> current_exp;  // likewise
    std::array<LevelRecord, 10> levels{};
    int max_xp_peck = 2;
};

struct EggRow {
    std::string name;
    std::string type;  // "open", "vip", "other", "real"
    std::optional<int> real;
    bool other = false;
    bool daily = false;
    std::optional<std::string> more;  // "m_weekly" or "daily"
    std::optional<int> ruby_price;
    std::optional<int> count_egg;
    ItemButton button;
};

struct FoodRow {
    std::string name;
    std::string unblock_price;  // candyAmount, or "vip"
    std::optional<int> rubyprice;
    int yOffset = 0;
    std::string bolddesc;
    ItemButton button;
};

struct ClothRow {
    std::string name;
    std::optional<std::string> unblock_price;  // candyAmount or "vip"; absent on free rows
    std::optional<int> rubyprice;
    ItemButton button;
};

struct BoosterDescript {
    std::string icon;
    int count = 0;
};

struct BoosterRow {
    std::string name;
    std::string type;  // "byPiece", "onTime", "atOnce"
    std::string icon_shop;
    std::optional<std::string> icon_game;
    int marketprice = 0;
    std::string product;
    std::optional<int> count;
    std::optional<int> hour;
    std::optional<std::string> reward;  // candies granted (candyAmount)
    std::optional<BoosterDescript> descript;
};

struct MenuBoostRow {
    std::string name;
    ItemButton button;
};

struct LevelMilestone {
    int lvl = 0;
    std::string type;  // "tree" or "time"
    std::optional<double> value;
};

struct RewardIcon {
    std::string ic;
};

struct Point {
    double x = 0;
    double y = 0;
};

// Screen metrics of the moment the catalogue loads (the tree rows depend on them).
struct ScreenMetrics {
    double visibleWidth = 768;
    double visibleHeight = 1136;
    double yOffset = 0;   // getYOffset
    double topInset = 0;  // top safe-area inset
};

struct MapRequest {
    std::optional<int> number;
    std::optional<std::string> buddy;
    std::optional<std::string> glasses;
    std::optional<std::string> hat;
};

struct CatalogueInit {
    // Reads a JSON file of the resource folder; null when it cannot be read.
    // Empty: the file is read from the resource folder.
    std::function<nlohmann::json(const std::string&)> readResourceJson;
    // Loads an effect animation; null when it cannot be loaded.
    std::function<std::shared_ptr<animationData>(const std::string&)> getAnimationData;
};

class constdata {
public:
    explicit constdata(const ScreenMetrics& screen = {});

    // Loads the effect animations and the smoke particles, prices the clothes.
    void init(const CatalogueInit& args = {});

    // ---- buddy types
    std::map<std::string, PokType, std::less<>> pok_types;
    std::map<std::string, std::vector<int>, std::less<>> foodAddictionToPok;
    const PokType* findPokType(std::string_view pipType) const;

    std::string colorToName(std::string_view color) const;
    std::string getEggFromColor(std::string_view color) const;
    std::optional<std::string> eggToName(std::string_view egg) const;  // nullopt: false
    std::optional<bool> colorToState(std::string_view color) const;
    std::optional<bool> typeBuddyToState(std::string_view pipType) const;
    int getLevelEgg(std::string_view pipType);
    void appendLevelEgg(std::string_view pipType, int count = 1);

    // ---- items, boosters, texts
    std::vector<EggRow> eggs;
    std::vector<FoodRow> food;
    std::vector<ClothRow> clothes;
    std::vector<ClothRow> freeclothes;
    std::vector<ClothRow> payclothes;
    std::map<std::string, std::vector<std::string>, std::less<>> clothAddictionToPok;
    std::vector<BoosterRow> booster;
    std::vector<MenuBoostRow> menuboost;
    nlohmann::json text;       // id -> language -> text (groups nest further)
    nlohmann::json buddytext;  // {"Descriptions": pipType -> language -> text}
    std::map<std::string, std::shared_ptr<animationData>> animation;  // pokupmenu, pok_up, mb_fx
    struct {
        std::optional<nlohmann::json> smoke;
    } particls;

    // The text under `path` in the settings' language; a record of parts takes
    // `part`. A missing text gives the last element of the path.
    std::string getText(std::initializer_list<std::string_view> path,
                        std::string_view part = {}) const;
    // The language record under `path` (its "en" and other columns); null when absent.
    const nlohmann::json* textEntry(std::initializer_list<std::string_view> path) const;

    std::optional<int> getNumeggFromName(std::string_view name) const;
    EggRow* getDataFromNameEgg(std::string_view name);
    std::optional<std::string> getOpenEggName() const;
    int getLevel() const;
    int getLevelEggOpen(std::string_view name) const;
    std::optional<int> getNewEgg() const;
    int getLastEgg() const;
    std::string getRandomOpenEgg() const;
    std::string getRandomOpenBuddy() const;
    std::string get_friend_egg() const;
    EggRow* getEggRealFromID(int id);
    FoodRow* find_food_to_name(std::string_view name);
    int countOpenFood() const;
    std::vector<std::string> getOpenFood() const;
    int getLastFood() const;
    std::optional<std::string> getLastCloseFood() const;  // nullopt stands for the catalogue's 0
    std::optional<std::string> getTypeCloth(std::string_view name) const;
    std::vector<std::string> getOpenHat() const;
    std::vector<std::string> getOpenGlass() const;
    std::optional<std::string> getRandomOpenHat() const;    // nullopt: false
    std::optional<std::string> getRandomOpenGlass() const;  // nullopt: false
    std::optional<std::string> getLastCloseCloth() const;   // nullopt stands for the catalogue's 0

    // ---- constants and formulas
    std::map<int, std::vector<int>> data_fones;
    std::vector<std::vector<int>> thesoil_params;
    std::vector<std::string> pricePayTrees;
    std::vector<int> listCandyCount;
    std::map<std::string, RewardIcon, std::less<>> iconFromTypeReward;
    std::vector<LevelMilestone> list_varibale_levels;
    struct {
        std::vector<int> time, tick, exp;
    } minecandy;
    std::array<double, 3> static_padding_y{};
    std::array<Point, 3> treePointReward{};
    std::array<int, 10> static_tree_grid{};
    int difficulty_level_from_progress = 1;

    int getDirtFromFone(int kind) const;
    std::string getPricePayTree() const;
    std::optional<std::string> getTypeLevelUp(int level) const;
    std::optional<int> getLevelNextLevel(int level) const;
    std::optional<double> getProcentFromValue(int level) const;
    int treeSizeFromBuddyLevel(int level) const;
    double getValueTimeFromLevel(int level) const;
    double getTimeToGrowTree(std::string_view pipType, int level) const;
    int getSecondToLevel(std::string_view pipType) const;
    std::string getReward();
    std::optional<std::string> getHybridReward() const;
    void set_difficulty_level();
    void setDataMap(const MapRequest& request);
    int getGridPosTree() const;

    // ---- reading the linked stores
    bool owned(const std::string& key) const;
    int treeCount() const;
    bool candyCovers(const std::string& price) const;

private:
    void loadRows();  // the authored rows, constdata_rows.cpp
    void loadTexts();
    void addTextColumns();  // the other languages, constdata_text_<code>.cpp
};

}  // namespace ql
