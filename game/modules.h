// The economy rules that several screens share: tree rewards and incomes by
// type level, upgrade prices in candies and rubies, the forest's income per
// minute, the time spent away and what it earned; the cloth purchase, the
// skip-time booster's target and the pacing of the booster offer; and three
// drawing helpers (the message plate, the first-plan row, the bonus icons).
//
// The module reaches the rest of the game through `ModulesLinks`, so every
// rule can run on its own; a link left empty is served by the registry's
// module (inventory, GD, constdata, controlmoney, watchdog, the image helper,
// the event hub and the analytics sinks) once that exists.
#pragma once

#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "game/links_listing.h"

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

struct ModulesLinks {
    std::function<nlohmann::json(const std::string&)> getItemValue;  // inventory; null when absent
    std::function<nlohmann::json&()> settings;
    std::function<constdata&()> catalogue;
    std::function<std::tm()> localTime;  // the same moment in local time

    // Cloth purchase.
    std::function<void()> hintActed;  // the hint controller learns the player acted
    // The front-most buddy under the point that may wear the cloth `name` in `slot`.
    std::function<std::shared_ptr<buddy>(double x, double y, const std::string& name,
                                         const std::string& slot)>
        getPipToDressCloth;
    std::function<bool(const std::string&)> isThereMoreCandy;
    std::function<void(const std::string&)> sub_bobs;
    std::function<void(const std::shared_ptr<buddy>&, const std::string& view,
                       const std::string& img)>
        dress;
    std::function<void(const std::string&, const nlohmann::json&)> pushEventPlayer;
    std::function<void(const nlohmann::json&)> logDesign;
    std::function<void(const std::string&, const nlohmann::json&)> logEvent;

    // Skip-time booster.
    std::function<std::optional<SkipTimeTree>()> tree;  // nullopt: no tree
    std::function<bool()> hasGrower;                    // a live buddy grows the tree
    std::function<std::vector<SkipTimeMiniBlock>()> miniblocks;

    // Booster offer.
    std::function<std::vector<std::string>()>
        runningBoosters;  // names of the timed boosters running
    std::function<void(const std::string& id, std::function<void()> open)> appendEnd;
    std::function<void(const std::string& boosterName)> showBoosterAds;

    // Drawing: the picture of a frame from a sheet list (the image helper's findInSheets).
    std::function<std::shared_ptr<eng::DisplayObject>(std::string_view, const sheetList&, double,
                                                      double, eng::Group*)>
        findInSheets;
    // A text in a font descriptor ("res/fonts/medium_25.fnt").
    std::function<std::shared_ptr<eng::DisplayObject>(const std::string& text,
                                                      const std::string& font, eng::Group*)>
        newText;
    // A rounded plate w x h drawn with the corner picture, tinted.
    std::function<std::shared_ptr<eng::DisplayObject>(double w, double h, const std::string& corner,
                                                      const sheetList&, eng::Color, eng::Group*)>
        drawRoundedRectangle;
};
QL_LINKS(ModulesLinks, getItemValue, settings, catalogue, localTime, hintActed, getPipToDressCloth,
         isThereMoreCandy, sub_bobs, dress, pushEventPlayer, logDesign, logEvent, tree, hasGrower,
         miniblocks, runningBoosters, appendEnd, showBoosterAds, findInSheets, newText,
         drawRoundedRectangle);
QL_LINKS_SERVED(ModulesLinks, getItemValue, settings, catalogue, localTime, logDesign, logEvent,
                appendEnd, findInSheets, drawRoundedRectangle, isThereMoreCandy, sub_bobs, newText);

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
    const ModulesLinks& links() const { return links_; }
    explicit modules(ModulesLinks links = {});
    void bind(ModulesLinks links);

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
    void show_window_ads_booster();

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
    nlohmann::json& settings() const;
    constdata& catalogue() const;
    nlohmann::json itemValue(const std::string& key) const;
    std::tm localNow() const;
    int randomInt(int lo, int hi) const;
    void report(const std::string& name, const nlohmann::json& params) const;
    std::shared_ptr<eng::DisplayObject> picture(std::string_view name, const sheetList& sheets,
                                                eng::Group* g) const;

    ModulesLinks links_;
};

}  // namespace ql
