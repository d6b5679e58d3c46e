#pragma once
// The ten lifelong achievement tracks. Game events add to a track's running total; when the
// total meets the goal of the track's current level the player is told (the level's title in a
// bubble the first time, an alarm badge on the HUD's achievements button) and may claim the
// level's reward in the achievements window, which moves the track on. Where each level was
// first reached (the number of the tree then growing) is kept for the world map.
//
// The progress is the `achievement` record of the settings, changed in place: it reaches
// "settings.json" with the next settings save; this module never saves.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"

namespace ql {

struct AchievementReward {
    enum class Type { Ruby, Style };
    Type type = Type::Ruby;
    int count = 0;  // rubies
    int level = 0;  // a drum style, 2 to 5
};

struct AchievementLevel {
    double value_n = 0;  // the goal: a running total
    std::vector<AchievementReward> reward;
};

// Where achievement levels were first reached in one zone of the world map.
struct AchievementZone {
    struct Entry {
        std::string id;
        int level = 0;
    };
    std::vector<Entry> list;
    int tree = 0;  // the map point of the zone's achievement mark
};

// What the rest of the game asks of the achievements (the registry's slot holds this, so a test
// can record the calls).
class achievementApi {
public:
    virtual ~achievementApi() = default;
    virtual void init() = 0;
    // Progress {id, value}, or the same as two arguments.
    virtual void checkActiveAchievement(const eng::Json& record) = 0;
    virtual void checkActiveAchievement(const std::string& id, double value) = 0;
    virtual void checkCompleteAchievement() = 0;
    virtual void complete(const std::string& id) = 0;
    virtual std::optional<AchievementZone> getDataFromNumberFone(int number) const = 0;
    virtual eng::Json* global() const = 0;
    virtual double value(std::string_view id) const = 0;
    virtual int level(std::string_view id) const = 0;
    virtual bool claimable(std::string_view id) const = 0;
};

class achievement : public achievementApi {
public:
    static constexpr int kLevels = 5;
    static constexpr int kDone = 6;  // every level claimed
    using Goals = std::map<std::string, std::array<AchievementLevel, kLevels>, std::less<>>;

    // The track ids in the order of the goal table.
    static const std::vector<std::string>& trackIds();
    // The goal table `static`.
    static const Goals& static_();
    // The level record (1 to 5) of a track, or null.
    static const AchievementLevel* levelRecord(std::string_view id, int level);

    // Takes the settings' `achievement` record as `global`, gives every track a progress record
    // and holds saved levels to 1..6. Once, when the module loads.
    void init() override;

    // Progress {id, value}: adds value to the track's total; the first time a level's goal is
    // met records where and shows the title; every time it is met raises the badge.
    void checkActiveAchievement(const eng::Json& record) override;
    void checkActiveAchievement(const std::string& id, double value) override;
    // Raises the badge when any track can be claimed (the HUD calls it once, after it built the
    // button).
    void checkCompleteAchievement() override;
    // The track's level + 1, after its window paid the reward; nothing for an unknown track or
    // one whose levels are all claimed.
    void complete(const std::string& id) override;
    // The achievement levels first reached in zone `number` (1-based) of the world map and the
    // point of their mark; nothing when there are none.
    std::optional<AchievementZone> getDataFromNumberFone(int number) const override;

    // The saved progress (`global`): one record {value, level, style} per track, `game` (the
    // first-reach records), `vip` and `store`. Null before init.
    eng::Json* global() const override;
    // A track's running total and level, as the window reads them (0 and 1 when unreadable).
    double value(std::string_view id) const override;
    int level(std::string_view id) const override;
    // The track's current level can be claimed.
    bool claimable(std::string_view id) const override;

private:
    std::string title(const std::string& id, int level) const;
    void raiseAlarm() const;
    bool ready_ = false;
};

}  // namespace ql
