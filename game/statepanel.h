#pragma once
// The forest houses. When a grown tree leaves the field its buddy goes home: one pip of its
// colour is added to the house of that colour. One house per colour stands in a row in the old
// forest, left of the nine grown trees. A house grows a floor when its pip count reaches 40, 100
// and 180, shows its pip count and income on a plate, and carries an income bubble that fills
// over the colour's reward cycle; a tap collects the candies, or, for a colour whose reward is not
// candies, one reward per pip once the cycle is full. From egg level 20 a candy house empties
// itself whenever its cycle is full.
//
// Records: `settings.buddy_to_tree` (colour -> {used, noused, second}; the pips are used +
// noused, this module adds only to noused; `second` is counted by the forest accrual) and
// `settings.buddy_house` (the houses in the order they were built, {color, type}).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/forestservices.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class FontText;
class incomeBubble;
struct PokType;

// A floor count from a pip count.
struct FloorParams {
    int count = 0;
    int floor = 0;
};

// A live house: a group whose origin is the bottom centre of its tree picture.
class ForestHouse : public eng::Group {
public:
    std::string color;
    int count = 0;         // its pips
    std::string buddy_id;  // the pipType of its colour
    int type = 1;          // 1 or 2
    int floors = 1;        // 1 to 4
    std::shared_ptr<eng::Image> tree, kust;
    std::shared_ptr<eng::Group> housegroup;
    std::vector<std::shared_ptr<eng::Image>> floorPictures;  // floor 1 first
    // The plate: its picture, the pip count with the small pip picture, and the income row.
    std::shared_ptr<eng::Group> bubble;
    std::shared_ptr<eng::Image> plate;
    std::shared_ptr<FontText> countText;
    std::shared_ptr<eng::Image> pipIcon;
    std::shared_ptr<eng::Group> incomeRow;
    std::shared_ptr<FontText> plus, amount, suffix;
    std::shared_ptr<eng::Image> incomeIcon;
    std::shared_ptr<incomeBubble> bubbleFruits;
};

struct StatePanelParams {
    std::shared_ptr<const sheetList> sheets;
    eng::Group* group = nullptr;  // the field's forest layer
    eng::Group* scrollGroup = nullptr;
};

class statepanel : public std::enable_shared_from_this<statepanel> {
public:
    static constexpr std::array<FloorParams, 3> floors_params{{{40, 2}, {100, 3}, {180, 4}}};
    // The bottom centre of floor n (1 to 4) inside `housegroup`, by house type, y upwards.
    static constexpr double houseposition[2][4][2] = {
        {{0, 0}, {14, 84}, {-6, 188}, {0, 293}},
        {{0, 0}, {16, 90}, {14, 198}, {0, 302}},
    };
    static const std::map<std::string, std::string>& type_to_icon();
    static constexpr double kHouseStep = 330;
    static constexpr double kHouseY = 960;

    std::map<std::string, std::shared_ptr<ForestHouse>> homes;
    std::shared_ptr<eng::Group> group;  // the row
    std::shared_ptr<const sheetList> sheets;
    double topInset = 0;
    eng::TimerPtr updateTimer;

    explicit statepanel(ForestServices services = {});
    void bind(ForestServices services);
    ForestContext& context() { return ctx_; }

    // Makes the row in `group`, builds a house for every saved house in order, places the row and
    // starts the 500 ms update. The module must be owned by a shared_ptr for its timers.
    void init(const StatePanelParams& params);
    // One more pip of that colour goes home: the house grows, or is built.
    void addPok(const std::string& color);
    // The egg level of the colour's type was raised: the house's income text is refreshed.
    void addLevel(const std::string& color);
    // The colour's record {noused 0, used 0, second 0} when it has none.
    void initBuddy(const std::string& color);
    // used + noused of the colour (its record made first when there is none).
    int getPipsCount(const std::string& color);
    // Places the row for the current tree count; houses left of the field's end are hidden.
    void setPosition();
    // The egg name of the colour's type + "_menu".
    std::string getNameMiniPok(const std::string& color) const;
    // Every colour of the catalogue gets {used 0, noused 0} when it has none; negative counts
    // become 0.
    void checkDataSettings();

    // Steps of the operations above.
    std::shared_ptr<ForestHouse> createHouse(const std::string& color,
                                             std::optional<int> count = {});
    void addFloor(ForestHouse& house);
    void setCountBuddy(ForestHouse& house);
    void setCandy(ForestHouse& house);
    void updateDataToSecond(ForestHouse& house, std::int64_t second);
    // Collects the candies of the passed part of the cycle and flies them to the counter; the
    // amount paid.
    std::string getAccumulatCandy(ForestHouse& house);
    void update();
    void tap(ForestHouse& house);

    // The colour's record, made ({0, 0, 0}) when missing or damaged.
    nlohmann::json& record(const std::string& color);
    // The per-minute rate of one pip of the house's type.
    std::string rate(const ForestHouse& house) const;

private:
    const PokType* typeOf(const ForestHouse& house) const;
    std::shared_ptr<eng::Image> picture(const std::string& name, eng::Group* parent) const;
    void addFloorPicture(ForestHouse& house, int floorNumber);
    void placeFloors(ForestHouse& house);
    void placeHouseParts(ForestHouse& house);
    void placeIncomeBubble(ForestHouse& house);
    int houseTypeFor(const std::string& color);

    ForestContext ctx_;
};

}  // namespace ql
