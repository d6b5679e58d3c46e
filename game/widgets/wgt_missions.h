#pragma once
// The missions window: the weekly mission and the three daily missions with their progress and
// rewards. An unfinished daily mission can be sped up by a rewarded advert; a finished one is
// handed to the mission-complete window for its reward. Two lines count down to the next daily
// draw and the next weekly mission, refreshed every second.
//
// Each row shows the record it was built from. A row is bound to its record by the draw it came
// from (the day of the daily draw, or the weekly mission's creation day) and its slot, so after a
// new draw at midnight a row never reaches a newer record that happens to have the same id.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/widgets/controlwidget.h"

namespace ql {

class adsOffers;
class buttonGround;
class pressButton;
class missionsApi;

// The HUD icon of a mission reward kind ("rubys" → "int_ruby"); null for a kind without one.
const char* missionRewardIcon(std::string_view reward);

// Which record a row shows: the weekly one (slot 0) or daily entry 1 to 3, of one draw.
struct MissionBinding {
    int slot = 0;
    std::string draw;
    std::string id;

    eng::Json toJson() const;
    static MissionBinding fromJson(const eng::Json& j);
    // The draw the saved missions are at now, for a slot.
    static std::string drawOf(const eng::Json& saved, int slot);
    // The saved record this binding names, or null when a newer draw replaced it.
    eng::Json* find(eng::Json& saved) const;
};

class wgt_missions : public widgetModule {
public:
    static constexpr double kWidth = 550, kHeight = 855, kRowHeight = 145;

    // The rewarded adverts the skip buttons play; the device's until set.
    void setAdverts(std::shared_ptr<adsOffers> adverts) { adverts_ = std::move(adverts); }
    void open(const std::string& id, const eng::Json& args) override;
    void show();
    // The refresh: progress rows that reached their goal become claim rows; texts are redrawn.
    void global_update();

    // The advert's step of a daily goal.
    static double skipAmount(double goal);
    // Seconds to the next local midnight.
    static double toMidnight(const std::tm& now);
    // The weekly countdown: hours on the sixth day, else days.
    long long weeklyDaysPassed() const;
    std::string weeklyCountdown() const;
    std::string dailyCountdown() const;

    // A row while the window is open (for the buttons and for tests).
    // The check flags the implicit members of this record-holding row; none of them throws.
    struct Row {           // NOLINT(bugprone-exception-escape)
        std::string kind;  // "weekly" or "daily"
        std::string look;  // "progress", "claim", "done"
        MissionBinding binding;
        eng::Json record;  // as it was when the row was built
        double y = 0;
        std::shared_ptr<eng::Group> group;
        std::shared_ptr<FontText> progress;
        std::shared_ptr<buttonGround> skip, claim;
        std::shared_ptr<pressButton> skipPress, claimPress;
        std::shared_ptr<eng::Image> skipIcon;
        std::shared_ptr<FontText> skipText;
    };
    const std::vector<Row>& rows() const { return rows_; }
    // The skip button of daily row `slot` (1..3), as its release does; false when disabled.
    bool skip(int slot);
    // The claim button of a row (0 weekly, 1..3 daily), as its release does.
    bool claim(int slot);
    int claimButtonsMade() const { return claimCount_; }

protected:
    void closed() override;

private:
    missionsApi* src() const;
    eng::Json* saved() const;
    std::tm now() const;
    std::string text(std::initializer_list<std::string_view> path) const;
    void event(const std::string& name, const eng::Json& params) const;
    bool advertReady() const;

    void buildRow(Row& row);
    void weeklyProgress(Row& row);
    void weeklyClaim(Row& row);
    void weeklyDone(Row& row);
    void dailyProgress(Row& row);
    void dailyClaim(Row& row);
    void dailyDone(Row& row);
    void weeklyReward(Row& row, eng::Group& at, double x, double y, bool inBackdrop);
    std::shared_ptr<buttonGround> claimButton(Row& row, double width, double y);
    void setSkipState(Row& row);
    void setProgress(Row& row);
    void skipDone(const MissionBinding& binding, double amount);
    std::string header(const eng::Json& record) const;

    std::shared_ptr<adsOffers> adverts_;
    std::vector<Row> rows_;
    std::shared_ptr<FontText> weeklyLine_, dailyLine_;
    int claimCount_ = 0;
    bool weeklyHours_ = false;
};

}  // namespace ql
