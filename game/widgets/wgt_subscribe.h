#pragma once
// The daily VIP bonus: once a calendar day the player gets rubies, candies, skip-ads tickets and
// VIP eggs. Days missed since the last claim are paid in the same window (the candies once). The
// bonus is given when the window closes, by its button or by a touch on the dimmer once the
// pop-in has ended; there is no other way out.
//
// The last claim is kept in `subscribe` of the settings as the day of the year (`reward_day`) and,
// beside it, the full local date (`reward_date`, "YYYY-MM-DD"), so that days are counted on the
// real calendar across year ends and leap days, and a clock set back pays nothing.

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/widgets/controlwidget.h"

namespace ql {

// How many days the bonus covers today; 0 when nothing is due (claimed today, or a clock set back
// behind the last claim). `record` is `settings.subscribe` (any JSON; damaged fields are logged
// and read as absent). An absent record covers one day.
int vipBonusDays(const eng::Json& record, const std::tm& today);

// The bonus of `days` days.
struct vipBonus {
    int days = 0;
    long long rubies = 0;  // 180 a day
    int tickets = 0;       // 5 a day
    int eggsEach = 0;      // 3 a day of every VIP egg kind
    std::string candies;   // once, whatever the days
};
vipBonus vipBonusOf(int days);

class wgt_subscribe : public widgetModule {
public:
    // The local calendar date; the engine's device clock when empty.
    std::function<std::tm()> today;

    void open(const std::string& id, const eng::Json& args) override;
    // Shows the window, or deletes the entry "subscribe_reward" when nothing is due.
    std::shared_ptr<widgetWindow> vip_bonus();
    // The light-and-rays backdrop, centred on its own middle.
    std::shared_ptr<eng::Group> get_effect() const;
    // The claim button's release: sound "open", then the close that gives the bonus.
    void pressClaim();

    // The bonus shown by the open window.
    const std::optional<vipBonus>& bonus() const { return bonus_; }
    // The bonus plate's horizontal stretch (1, 1.2 or 1.4).
    double plateStretch() const { return plateStretch_; }
    eng::ObjectPtr claimButton() const { return claim_; }

protected:
    void closed() override;

private:
    std::tm todayNow() const;
    std::optional<vipBonus> bonus_;
    std::tm openedOn_{};
    double plateStretch_ = 1;
    double rubyTop_ = 0, candyTop_ = 0;  // screen heights of the strip's icons
    eng::ObjectPtr claim_;
};

}  // namespace ql
