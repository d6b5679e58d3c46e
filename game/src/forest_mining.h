#pragma once
// Forest finds `forest_mining`: small gifts in the bushes of the older forest, left of the forest
// houses, that pay rubies or candies when tapped. The whole set is rolled again at most every two
// hours (at scene start and on resume), a grown tree may add one at the forest's older edge, and
// the finds are kept in the settings so that they survive restarts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

class forest_mining : public std::enable_shared_from_this<forest_mining> {
public:
    static constexpr double W = 257;
    static constexpr std::int64_t kRegenerate = 7200;

    struct InitParams {
        std::shared_ptr<const sheetList> sheets;
        eng::Group* group = nullptr;  // the main scene's forest layer
    };
    void init(const InitParams& params);
    void create();
    void updateIsNewZone();
    void updateNewHome();
    std::shared_ptr<eng::Group> createIcon(const nlohmann::json& find);
    std::string getRandomElemnt();
    // The last eligible spot: tree_count - ceil(houses x 310 / W) - 10.
    static int lastSpot();
    // A spot gets a find when a roll 1..100 is below the difficulty's threshold.
    bool spotRoll();
    // A tap on a drawn find.
    void tap(const std::shared_ptr<eng::Group>& icon);

    // `forest_mining` of the settings.
    nlohmann::json& record();
    std::vector<std::shared_ptr<eng::Group>> list_icons;

private:
    nlohmann::json makeFind(int spot);
    std::int64_t now() const;
    std::shared_ptr<const sheetList> sheets_;
    std::shared_ptr<eng::Group> group_;
};

}  // namespace ql
