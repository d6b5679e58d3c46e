#pragma once
// The eggs on the meadow: restored from the settings, bought from the egg strip or the shop
// (a free-egg ticket, candies or an owned unique egg pays), dropped by the unlock of a new egg
// kind; one tap hatches an egg into a buddy of its type.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"
#include "game/fieldsmoke.h"

namespace ql {

struct EggObject {
    eng::GroupPtr group;
    std::shared_ptr<eng::DisplayObject> item, shad;    // the egg picture and its shadow
    nlohmann::json params = nlohmann::json::object();  // the record {x, y, egg}
    int crack = 1;
    double sortY = 0;
    std::shared_ptr<fieldSmoke> effect;  // the smoke at the shadow, stopped
};
using EggPtr = std::shared_ptr<EggObject>;

class controlegg : public std::enable_shared_from_this<controlegg> {
public:
    // Makes the eggs of `eggs` (the default egg when absent) and of `neweggs` of the game's
    // settings record. An egg hatches into a buddy of the buddy manager, which counts the
    // buddies against the meadow's cap.
    void init(std::weak_ptr<eng::Group> group);
    // An egg item {name, pok_type, price?}; `drop` is the dropped strip item's point, or none for
    // a tap (the next fixed cell). False when nothing was placed.
    bool purjase(const nlohmann::json& item, std::optional<eng::Point> drop = std::nullopt);
    // A new egg kind unlocked by ether: an egg of that kind near (x, y). False for an unknown id.
    bool fell_out_egg(const std::string& eggId, double x, double y);
    // The zone change: every egg fades out, then moves to a random free cell and fades back in.
    void hide_eggs();
    void blink_eggs();
    // One tap: the egg hatches.
    void crackEgg(const EggPtr& egg);
    // The records to save, in list order.
    nlohmann::json records() const;
    nlohmann::json newRecords() const;

    std::vector<EggPtr> listeggs, listneweggs;
    // A new egg of the buddy type waits unhatched on the meadow.
    bool newEggWaits(const std::string& type) const;
    static constexpr std::array<std::pair<int, int>, 8> arrayPosition{
        {{10, 4}, {24, 12}, {16, 12}, {10, 20}, {24, 0}, {18, 22}, {10, 32}, {24, 28}}};
    int current_pos = 1;

private:
    EggPtr createEgg(const nlohmann::json& record);
    // Makes the egg with its drop-in and adds it to `listeggs`.
    void append(const nlohmann::json& record);
    std::pair<int, int> nextPosition();

    std::weak_ptr<eng::Group> group_;
    // Saved eggs beyond what the meadow holds: not built, saved back as they were.
    std::vector<nlohmann::json> keptEggs_, keptNewEggs_;
};

}  // namespace ql
