#pragma once
// The daily reward calendar: one reward per calendar day over fifteen days in three rows of
// five. The daily button decides which day is due (game/dailyrule.h) and opens the window with
// it; the window shows that day's row and the two specials (day 10: the daily eggs; day 15: a
// day of the super finder booster), and pays the day on the claim. Each special is paid once
// ever: the day-10 one while the daily egg is not owned, the day-15 one while
// `daily_megaboost_time` is unset.

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class pressButton;
class buttonGround;

// One day of the calendar.
struct DailyDay {
    int day = 0;
    std::string type;  // "addbobs", "rub", "seed", "resources", "booster", "egg_xp", "addShmot"
    std::string icon;
    std::string count;   // a candy amount for "addbobs", else a whole number
    std::string name;    // the booster of a booster day
    std::string reward;  // "addbobs": the candies, set when its tile is drawn
};

class wgt_dailyreward : public widgetModule {
public:
    static constexpr const char* kMegaFlag = "daily_megaboost_time";
    static constexpr int kMegaHours = 24;  // the day-15 special: a day of the super finder

    // The fifteen days as the table writes them.
    static const std::vector<DailyDay>& table();

    void init(const widgetParams& params) override;
    // args {day, claimable}.
    void open(const std::string& id, const eng::Json& args) override;
    void show(int day, bool claimable);

    // The days of this run (after the free-cloth swaps).
    const std::vector<DailyDay>& days() const { return days_; }
    // The claim button's action; nothing before today's tile has played its animation.
    void claim();
    bool claimReady() const { return ready_; }
    // The close button's action (only a window that shows a claimed day has one).
    void close();
    bool hasCloseButton() const { return closeButton_; }

    // What one tile shows, while open: places 1..5 of the row, then the specials (10, 15).
    struct Tile {
        int day = 0;  // 10 or 15 for a special
        bool special = false;
        bool received = false;
        eng::GroupPtr group;
        eng::ObjectPtr red, green, border, tick, icon;
        std::shared_ptr<FontText> label, amount;
    };
    const std::vector<Tile>& tiles() const { return tiles_; }
    std::shared_ptr<buttonGround> claimButton() const { return claimBtn_; }

protected:
    bool dimmerCloses() const override { return !claimable_ && popped_; }
    void closed() override;

private:
    void buildTile(Tile& t, const DailyDay* d, int kind);
    std::string amountText(const DailyDay& d, bool big) const;
    void playReceived(Tile& t, const std::function<void()>& done);
    void grant(const DailyDay& d);
    void paySpecial(int day);
    // Every daily egg kind joins the shop with 3 eggs.
    static void giveDailyEggs();
    // Row `row` (1-based) of the free clothes, given as the shop gives a bought one.
    static void giveFreeCloth(int row);

    std::vector<DailyDay> days_;
    std::vector<Tile> tiles_;
    std::shared_ptr<buttonGround> claimBtn_;
    std::shared_ptr<pressButton> claimPress_;
    int day_ = 0;
    bool claimable_ = false, ready_ = false, popped_ = false, closeButton_ = false;
    bool claimed_ = false;
    std::optional<int> specialDue_;
};

}  // namespace ql
