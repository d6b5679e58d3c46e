// The economy rules that several screens share: tree rewards and incomes by
// type level, upgrade prices in candies and rubies, the forest's income per
// minute, the time spent away and what it earned; the cloth purchase, the
// skip-time booster's target and the pacing of the booster offer; and three
// drawing helpers (the message plate, the first-plan row, the bonus icons).
//
// The module reads and calls the registry's modules itself (inventory, GD, constdata,
// controlmoney, the buddies, the tree, the mini blockers, the boosters, watchdog, the image helper,
// the event hub and the analytics sinks); an absent one leaves its part out.
#pragma once

#include "engine/display/geometry.h"
#include "engine/display/object.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class constdata;
class buddy;  // a live buddy on the meadow
struct ItemButton;
struct stripItem;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// The growing tree as the skip-time booster sees it.
struct SkipTimeTree {
    bool growing = false;  // its params hold `growtree`
    double tick = 0;       // growth segments left
    double time = 0;       // seconds per segment
    double curtime = 0;    // seconds into the current segment
    bool boosted = false;  // `growtree.boostime` is set
    eng::Bounds bounds;    // content bounds
    std::function<void(double)> setBoostime;
};

// A mini blocker as the skip-time booster sees it.
struct SkipTimeMiniBlock {
    std::string state;
    bool boosted = false;  // `params.boostime` is set
    double timeparse = 0;
    eng::Bounds bounds;  // content bounds of its animation group
    std::function<void(double)> setBoostime;
};

// The item dropped from the cloth strip: its params and the centre of its
// screen bounds.
struct ClothDrop {
    const ItemButton* params = nullptr;
    double x = 0;
    double y = 0;
};

struct FirstPlanDesign {
    int number = 0;
    int padding = 80;
};

struct OfflineBonus {
    double bonus_sun = 1;
    double bonus_xp = 1;
    std::string icoSun;
    std::string icoTree;
};

class modules {
public:
    modules();

    // ---- economy formulas (amounts are candyAmount texts)
    std::string getTreeReward(std::string_view v, int level) const;
    std::string getRewardToSec(std::string_view v, int level) const;
    std::string getTreeRewardFull(std::string_view v, int level) const;
    std::string getPriceUpdatePip(std::string_view pipType, int level) const;
    int getRubyPriceUpdate(std::string_view v) const;
    std::string getCandyToMin() const;
    void getSunGenerate();
    void time_off_game();
    std::int64_t getSecond() const { return sec_off; }

    // ---- game operations
    void purjaseCloth(const ClothDrop& item);
    // The drop operation of the cloth strip's items: the item's params at the
    // centre of its content bounds.
    void purjaseCloth(stripItem& item);
    bool getTimeDependentObject(double x, double y);
    // The same over what the booster sees: the growing tree (nullopt: none), whether a live buddy
    // grows it, and the mini blockers.
    bool getTimeDependentObject(double x, double y, const std::optional<SkipTimeTree>& tree,
                                bool hasGrower, const std::vector<SkipTimeMiniBlock>& miniblocks);
    void show_window_ads_booster();
    // The booster the offer draws among those not running (names of the timed boosters that run),
    // as its catalogue row's name; nullopt when every one runs or the catalogue has no row for it.
    std::optional<std::string> boosterToOffer(const std::vector<std::string>& running) const;

    // ---- drawing
    std::shared_ptr<eng::Group> textInPlashka(const std::string& text, const sheetList& sheets);
    // `startX`, when given, places the first piece of this call there instead of after the
    // group's last child (a row that starts part-way along the field).
    int generate_ffone(eng::Group& g, double w, const sheetList& sheets, int design, int variant,
                       std::optional<double> startX = std::nullopt);
    int add_ffone(eng::Group& g, double w, const sheetList& sheets, int design, int variant);
    std::shared_ptr<eng::Group> drawIcoBoster(const sheetList& sheets,
                                              const OfflineBonus& offlineData);

    std::vector<FirstPlanDesign> arrayPlan;
    std::vector<int> creativearray{2, 3, 1};
    std::int64_t sec_off = 0;

    // The inventory's "day" record of a moment: {day = year x 365 + day of the year, sec = the
    // second of the local day} as older saves hold it, and beside it `epoch`, the seconds since
    // the epoch, from which the time away is counted exactly.
    static nlohmann::json dayRecord(std::int64_t epoch, const std::tm& local);
    // The record of now, as the main scene stores it on suspend and on exit.
    nlohmann::json dayRecord() const;

    // The seconds between a stored suspension record {day, sec} and now, on the
    // real calendar; negative when the stored moment lies ahead of now.
    static std::int64_t secondsSince(std::int64_t storedDay, std::int64_t storedSec,
                                     const std::tm& now);

private:
    bool hasDayRecord(std::int64_t* day = nullptr, std::int64_t* sec = nullptr) const;
    std::optional<std::int64_t> storedEpoch() const;
    nlohmann::json itemValue(const std::string& key) const;
    std::shared_ptr<eng::DisplayObject> picture(std::string_view name, const sheetList& sheets,
                                                eng::Group* g) const;
};

}  // namespace ql
