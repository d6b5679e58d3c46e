#pragma once
// Three daily missions and one weekly mission. Each asks the player to repeat one kind of game
// action a number of times; game events come in as count records {id, count, name}, are counted,
// and tell the player about progress (a speech bubble at the HUD's missions button) and about a
// finished mission (an alarm badge on that button). A new set of daily missions is drawn each
// calendar day; the weekly mission is renewed once 7 days have passed since it was made and
// alternates between an egg reward and a ruby reward.
//
// The saved state is the `missions` record of the settings, changed in place. Beside the
// day-of-year fields that the windows' countdowns read ("%j", kept as they are) it holds the full
// dates of the last draw and of the weekly mission, so spans count on the real calendar: over
// any year end, leap years included, and never forward when the clock is set back.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/timers.h"
#include "engine/io/json.h"
#include "game/forestservices.h"
#include "game/object_reward.h"

namespace ql {

// One mission id of the static tables.
struct MissionRow {
    std::string id;
    int group = 0;  // daily: 1 to 9; a draw takes at most one id of a group
    double goal = 0;
    std::string icon;
};

// What the rest of the game asks of the missions (the registry's slot holds this, so a test can
// record the calls).
class missionsApi {
public:
    virtual ~missionsApi() = default;
    virtual void init() = 0;
    // A count record {id, count, name}.
    virtual void checkActive(const eng::Json& record) = 0;
    virtual void checkActualQuest() = 0;
    virtual std::string getDailyReward(const std::string& kind) const = 0;
    virtual void giveRewardDaily(const std::string& kind, std::optional<int> count) const = 0;
    void giveRewardDaily(const std::string& kind) const { giveRewardDaily(kind, std::nullopt); }
    // The saved record; null before init.
    virtual eng::Json* global() const = 0;
};

class missions : public missionsApi, public std::enable_shared_from_this<missions> {
public:
    static const std::vector<MissionRow>& dailyRows();
    static const std::vector<MissionRow>& weeklyRows();
    static const std::vector<std::string>& boosterRewards();

    // Binds the settings' record, checks at once and then every 60000 ms (a tracked timer, so a
    // scene change ends it). Counting starts here.
    void init() override;
    bool started() const { return ready_; }

    // A count record {id, count, name}. Nothing before init.
    void checkActive(const eng::Json& record) override;
    // The daily draw, the weekly renewal and the alarm check.
    void checkActualQuest() override;

    // The goal ("daily" or else weekly) of an id; 0 when it is not in the table.
    static double getConditionFromId(std::string_view kind, std::string_view id);
    // Its icon frame; "m_pass_zones" when it is not in the table.
    static std::string getIconFromId(std::string_view kind, std::string_view id);
    // The amount a daily reward kind shows.
    std::string getDailyReward(const std::string& kind) const override;
    // Pays a reward kind; rubies with a count fly count / 25 rubies worth 25 each.
    void giveRewardDaily(const std::string& kind, std::optional<int> count) const override;
    using missionsApi::giveRewardDaily;

    // The saved record (`global`); null before init.
    eng::Json* global() const override;

    // The progress bubble's step for a goal.
    static double bubbleStep(double goal);
    // The progress text of a record.
    static std::string progressText(std::string_view id, double current, double goal);

private:
    std::tm now() const;
    bool owned(const std::string& key) const;
    void raiseAlarm() const;
    void count(eng::Json& rec, double goal, const char* kind, double add);
    void bubbleTest(const eng::Json& rec, double goal, const char* kind) const;
    void drawDaily(eng::Json& m, const std::tm& today);
    void renewWeekly(eng::Json& m, const std::tm& today);
    // The buddy types of the owned eggs of kind "open" that are not real, in catalogue order.
    std::vector<std::string> ownedOpenTypes() const;
    std::vector<std::string> unownedOpenTypes() const;
    std::optional<std::string> firstClothToUnlock() const;
    std::optional<std::string> firstFoodToUnlock() const;

    bool ready_ = false;
    eng::TimerPtr timer_;
};

// The calendar: a local date as days since 1970-01-01, and the stored day of a record.
namespace questday {
// Days since 1970-01-01 of a civil date.
long long daysFromCivil(int year, int month, int day);
// Of the calendar fields of a local time.
long long dayNumber(const std::tm& t);
// "YYYY-MM-DD".
std::string isoDate(const std::tm& t);
std::string isoFromDay(long long days);
// "%j", three digits.
std::string dayOfYear(const std::tm& t);
// The day a pair of fields names: the full date when it is readable and agrees with the "%j"
// field, else the latest day on or before today whose day of the year is the "%j" field. Nothing
// when neither can be read.
std::optional<long long> storedDay(const eng::Json* julian, const eng::Json* iso,
                                   const std::tm& today);
}  // namespace questday

}  // namespace ql
