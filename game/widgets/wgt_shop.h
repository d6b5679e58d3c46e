#pragma once
// The shop: one window, built once when the main scene starts and afterwards only shown and
// hidden, with four tabs (food, clothes, buddy eggs, boosters), the ruby and candy counters and a
// price refresh every second while open (every five while closed). The food and clothes tabs
// unlock items once and for good, in catalogue order; the eggs tab opens and levels up buddy kinds
// and sells packs of unique eggs; the boosters tab sells boosters for rubies. The shop also owns
// the grants through which every part of the game hands out buddy kinds and single-use eggs
// (wgt_shop_grants.h) and food and clothes (wgt_shop_items.h).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/particles/emitter.h"
#include "engine/widget/scrollview.h"
#include "game/currencyconvertor.h"
#include "game/imghelper_panels.h"
#include "game/interface.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop_grants.h"
#include "game/widgets/wgt_shop_items.h"

namespace ql {

class wgt_shop;
struct EggRow;
struct BoosterRow;

// One panel of the shop, shown or hidden as a whole.
class shopPanel : public eng::Group {
public:
    virtual void checkPrice() {}
    // Scrolls to the first row still to be unlocked; false when the panel has no such scroll.
    virtual bool setScroolPosition() { return false; }
    // Redraws the texts in the current language.
    virtual void reWrite() {}
    wgt_shop* shop = nullptr;
};

// A shop counter: an icon and a number.
class shopCounter : public eng::Group {
public:
    std::shared_ptr<eng::Image> icon;
    std::shared_ptr<FontText> count;
    void setValue(const std::string& value);
};

// ---- the eggs tab

class shopEggCell : public eng::Group {
public:
    enum class Kind { Closed, Upgrade, Unique };
    Kind kind = Kind::Closed;
    bool vip = false;
    std::string egg;      // the egg name
    std::string pipType;  // the buddy type that hatches from it
    double cellHeight = 140;
    std::shared_ptr<eng::Image> separator;
    // Upgrade and plain unique cells: the kind's picture and the round bubble it sits in.
    std::shared_ptr<eng::Image> bubble, picture;
    // Upgrade cells.
    std::shared_ptr<hudProgressBar> bar;
    std::shared_ptr<FontText> barText, badge;
    std::array<std::shared_ptr<FontText>, 3> now{}, next{};
    std::shared_ptr<btnWithIcon> candyBtn, rubyBtn;
    ccValue _candy;
    int _ruby = 0;
    bool candyOn = false;
    // Unique cells.
    std::shared_ptr<btnWithIcon> packBtn;
};

class shopEggsPanel : public shopPanel {
public:
    void build();
    void checkPrice() override;
    bool setScroolPosition() override;
    void reWrite() override;

    // Rebuilds the row of the egg `name` as its open cell (`view` is this panel).
    void openRowEgg(shopEggsPanel& view, const std::string& name);
    // Raises the level of a buddy type by `levels` without a price.
    void update(const std::string& pipType, int levels);
    // Stacks the rows from the top; the last row has no separator.
    void sortView();

    // The player's taps.
    bool upgradeForCandy(shopEggCell& cell);
    bool upgradeForRuby(shopEggCell& cell);
    bool buyPack(shopEggCell& cell);
    // After either upgrade is paid: the level, the row, the prices, the sound and the reports.
    void upgraded(shopEggCell& cell, int level, const std::string& currency);

    std::shared_ptr<shopEggCell> cellOf(const std::string& egg) const;

    std::shared_ptr<eng::ScrollView> scroll;
    std::vector<std::shared_ptr<shopEggCell>> list_view;  // catalogue order

private:
    std::shared_ptr<shopEggCell> makeCell(const EggRow& row);
    std::shared_ptr<shopEggCell> cellCloseBuddy(const EggRow& row);
    std::shared_ptr<shopEggCell> cellOpenBuddy(const EggRow& row);
    std::shared_ptr<shopEggCell> cellOpenBuddyUnique(const EggRow& row, bool vip);
    void caption(shopEggCell& cell, const EggRow& row, double y, double descY, bool open);
    void cellUpdate(shopEggCell& cell, bool effect);
    void setProgress(shopEggCell& cell, int level);
    void checkBtn(shopEggCell& cell);
};

// ---- the boosters tab

class shopBoosterRow : public eng::Group {
public:
    std::size_t index = 0;  // in the catalogue's booster table
    double top = 0, bottom = 0;
    std::shared_ptr<eng::DisplayObject> picture;
    std::shared_ptr<FontText> title, timeLine;
    std::shared_ptr<btnWithIcon> buy;
    std::string shownReward;
};

class shopBoostersPanel : public shopPanel {
public:
    void build();
    void checkPrice() override;
    void reWrite() override;

    // Buys row `index` (0-based) when the rubies cover its price. False when they do not.
    bool buy(std::size_t index);
    void tellall();
    void moveNumber(int n);
    void moveBot();
    double contentHeight() const { return contentHeight_; }

    std::shared_ptr<eng::ScrollView> scroll;
    std::vector<std::shared_ptr<shopBoosterRow>> rows;

private:
    void writeTitle(shopBoosterRow& row);
    void popCount(shopBoosterRow& row, int count);
    double contentHeight_ = 0;
};

// ---- the food and clothes tabs

// A catalogue row as the food and clothes tabs read it.
struct standartItem {
    std::string name;
    std::string unblock_price;  // a candyAmount, or "vip"
    int rubyprice = 0;
    ItemButton* button = nullptr;  // the catalogue row's strip record
    bool vip() const { return unblock_price == "vip"; }
};

// A row's price button: candies (kind 1) or rubies (kind 2).
class shopPriceButton : public eng::Group {
public:
    int kind = 1;
    bool active = false;
    std::shared_ptr<eng::Image> border, body, icon;
    std::shared_ptr<FontText> value;
};

class shopStandartRow : public eng::Group {
public:
    std::size_t index = 0;  // 1-based, in catalogue order
    std::string name_object;
    bool vipRow = false;
    std::shared_ptr<eng::Group> img;  // the picture in its bubble
    std::shared_ptr<FontText> name;
    // While the row is still to be unlocked.
    ccValue candyprice;
    int rubyprice = 0;
    std::shared_ptr<shopPriceButton> btn_candy, btn_ruby;
    // Owned and VIP rows.
    std::shared_ptr<btnOk> icon_ok;
    std::shared_ptr<eng::Image> vip;  // the badge of a VIP row not owned
    std::shared_ptr<eng::ParticleEmitter> particles;
    std::shared_ptr<eng::Image> separator;
    ItemButton* button = nullptr;
};

// The particle files of a VIP cloth: {description, texture}, only for a VIP cloth of the
// catalogue, so no other text ever names a file.
std::optional<std::pair<std::string, std::string>> vipClothParticles(const std::string& name);

// One panel of the food or the clothes tab (`createStandartShop`).
class shopStandartPanel : public shopPanel {
public:
    struct Style {
        std::string type;  // "food" or "cloth"
        rgb255 border, body;
    };
    void build(std::vector<standartItem> items, Style style);
    void checkPrice() override;
    bool setScroolPosition() override;
    void reWrite() override;

    // Row i (1-based) may be unlocked: the nearest earlier row that is not VIP is owned.
    bool check_preview(std::size_t i) const;
    // The player's taps on row i's price buttons. False when the tap changes nothing.
    bool tapCandy(std::size_t i);
    bool tapRuby(std::size_t i);
    // Unlocks row i without a price and shows it owned.
    void purjase(std::size_t i);
    // Makes the VIP rows' items owned (clothes).
    void openVip();

    std::shared_ptr<shopStandartRow> row(std::size_t i) const;
    std::shared_ptr<shopStandartRow> rowOf(const std::string& name) const;
    bool owned(const shopStandartRow& row) const;
    // The first row neither owned nor VIP (1-based), or 0.
    std::size_t firstToUnlock() const;
    // The row shows its OK mark instead of its prices (once).
    void markOwned(shopStandartRow& row);

    Style style;
    std::shared_ptr<eng::ScrollView> scroll;
    std::shared_ptr<eng::Group> groupdata;
    std::vector<std::shared_ptr<shopStandartRow>> rows;
    std::vector<standartItem> items;
    // The last scroll asked for: the content's target offset and its time in ms.
    double scrollTarget = 0, scrollTime = 0;

private:
    std::shared_ptr<shopStandartRow> makeRow(std::size_t i, const standartItem& item);
    std::shared_ptr<shopPriceButton> makePriceButton(shopStandartRow& row, int kind,
                                                     const std::string& value, double x);
    void repaintBtn(shopPriceButton& btn, bool active) const;
    void placeName(shopStandartRow& row) const;
    void addOk(shopStandartRow& row);
    void afterTap(std::size_t i, const std::string& currency);
};

// ---- the window

class wgt_shop : public shopWidget,
                 public shopGrants,
                 public shopItemGrants,
                 public shopBoosterTab {
public:
    static constexpr std::array<const char*, 4> tab_list{"btn_eda", "btn_shmot", "btn_eggs",
                                                         "booster"};
    static constexpr std::array<std::array<double, 3>, 4> window_color{
        {{255, 41, 82}, {47, 165, 92}, {81, 75, 170}, {255, 149, 21}}};

    // ---- window protocol
    void init(const widgetParams& params) override;
    // The queue entry "shop" opens the shop on its current tab.
    void open(const std::string& id, const eng::Json& args) override;
    bool reWrite() override;
    void showWidget(int tab) override;
    void show(std::optional<shopBack> back) override;
    void hide() override;

    // ---- grants
    void open(const eggOpen& grant) override;
    void append(const eggAppend& grant) override;
    void purjase(const std::string& name, const std::string& type, ItemButton& method) override;
    void openVip() override;
    bool unlockRow(const std::string& type, const std::string& name) override;

    // ---- the booster tab as the HUD moves it
    void boosterAction(const std::string& action, const eng::Json& param) override;

    void writeCandy();
    void writeRuby();
    void bounceRuby();
    void bounceCandy();
    void checkPrice(bool notimer = false);
    void hideAllTabs();
    void showAllTabs();
    void showFoodTab();
    void showDressTab();
    void hideDressTab();

    struct BubbleParams {
        std::string icon;
        std::optional<double> scale;
        double paddingLeft = 0;
        eng::Group* group = nullptr;
    };
    struct Bubble {
        std::shared_ptr<eng::Group> group;
        std::shared_ptr<eng::Image> bg, icon;
    };
    Bubble createBubbleWithIcon(const BubbleParams& p) const;

    bool shown() const { return group && group->isVisible; }

    // ---- state
    std::shared_ptr<eng::Group> group;  // the window, anchored at its centre
    std::shared_ptr<eng::Group> body;   // the window's content, origin at its top-left corner
    std::shared_ptr<eng::Rect> dimmerRect;
    std::shared_ptr<RoundedPanel> window_bg;
    std::shared_ptr<eng::Image> btn_back;
    std::shared_ptr<shopCounter> ruby, candy;
    std::shared_ptr<eng::Group> tabRow;
    std::array<std::shared_ptr<eng::Group>, 4> tabs{};
    std::array<std::shared_ptr<shopPanel>, 4> grounds{};
    std::shared_ptr<shopStandartPanel> foodPanel, clothesPanel;
    std::shared_ptr<shopEggsPanel> eggsPanel;
    std::shared_ptr<shopBoostersPanel> boostersPanel;
    std::string current_open = "btn_eda";
    double timerDelay = 5000;
    eng::TimerPtr timerUpdate;
    const std::optional<shopBack>& save_widget() const { return back_; }

    // ---- neighbours (links or the registry)
    bool tutorialEvent(const eng::Json& e) const;
    void hintStop() const;
    void achievement(const std::string& track, double value) const;
    std::string boosterTime(const std::string& product) const;
    void sound(const std::string& id) const;
    void copyBalances() const;
    void hintReport(const eng::Json& report) const;
    void mission(const eng::Json& record) const;
    void appendEther(const std::string& action) const;
    void socialEvent(const std::string& name) const;
    const sheetList& sheets() const;
    std::shared_ptr<eng::Image> frame(std::string_view name, eng::Group* parent) const;
    // The localised text of `key`, placeholders "№1", "№2", ... replaced in turn.
    std::string text(std::string_view key, const std::vector<std::string>& values = {}) const;

private:
    std::shared_ptr<eng::Group> makeTab(int i);
    void buildItemPanels();
    void releaseTab(int i, bool byPlayer);
    void closeByPlayer();
    void placeCounters();
    void scheduleRefresh(double ms);

    int currentTab_ = 1;
};

// Replaces "№1", "№2", ... in `text` by the values in turn.
std::string fillPlaceholders(std::string text, const std::vector<std::string>& values);

}  // namespace ql
