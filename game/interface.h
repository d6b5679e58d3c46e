#pragma once
// The HUD `interface`: the fixed layer of the main scene that lies over the meadow. The top panel
// with the seed, candy, ruby and level counters and the settings and daily buttons, the
// experience bar, the side buttons, badges, info and speech bubbles, the text plate, the hint
// board with the old man, and the bottom bar whose four strips hold the items the player drags
// onto the meadow. It is built anew by `init` at every entry into the main scene and lives until
// the scene ends; the registry keeps the module itself for the whole run.
//
// The HUD calls the modules around it through the registry: the window queue, the shop and the
// drum among them. Items taken out of the strips go to `hudItemTaker`s: the food, egg and booster
// controllers implement that interface and the wiring hands them over (`HudLinks`).
//
// interface.cpp: the frame, buttons, top panel and experience bar; interface_signs.cpp: badges,
// bubbles, the text plate, the hint board and the old man; interface_botmenu.cpp: the bottom bar
// and its strips; interface_side.cpp: the side buttons, the right column and the daily button.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/constdata.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/links_listing.h"
#include "game/watchdog.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class scrollStrip;
struct stripItem;
class interface;
class itemStrip;

using rgb255 = std::array<double, 3>;  // a colour as 0..255 channels

// ---------------------------------------------------------------- what the HUD hands over

// An item of a bottom strip handed over to be used: a copy dragged out of the strip and let go,
// or an item tapped to be bought at once.
struct hudItem {
    ItemButton params;  // the row's item parameters
    // Content coordinates: where the dragged copy was let go (the point under its foot), or the
    // point a tap chose near the screen's centre. Absent: the taker chooses the place.
    std::optional<eng::Point> at;
    // The dragged copy's content bounds at the release (boosters and clothes aim with its centre).
    std::optional<eng::Bounds> bounds;
    bool dragged = false;  // the item came out of the strip by a drag
};

// What takes the items of one strip: the food controller (food), the egg controller (eggs), the
// booster controller (boosters), the cloth purchase (clothes).
class hudItemTaker {
public:
    virtual ~hudItemTaker() = default;
    virtual void purjase(const hudItem& item) = 0;
};

// The shop's booster tab as the HUD moves it: "tellall" (to its top), "moveBot" (to the candy
// exchange at its bottom), "moveNumber" with a 1-based row of the catalogue's booster table. The
// shop implements it beside its window module.
class shopBoosterTab {
public:
    virtual ~shopBoosterTab() = default;
    virtual void boosterAction(const std::string& action, const eng::Json& param) = 0;
};

// The takers of the strips' items, handed over by the modules that take them (and by a test its
// recording takers). The cloth strip defaults to the cloth purchase of modules.
struct HudLinks {
    struct Takers {
        std::shared_ptr<hudItemTaker> food, cloth, eggs, booster;
    } takers;
};
QL_LINKS(HudLinks, takers);

// ---------------------------------------------------------------- buttons

// A HUD button: a group whose children are centred on its position, with the icon `btn` made a
// press button and an invisible hit rectangle behind it, a margin larger than the icon.
class hudButton : public eng::Group {
public:
    eng::ObjectPtr btn;                    // the icon; its press button holds the tap action
    std::shared_ptr<eng::Rect> rectangle;  // badges size and place themselves by it
    std::shared_ptr<itemStrip> active;     // the strip of a bottom-bar button, else null
    std::string icon;                      // the icon's frame name

    void on() { isVisible = true; }
    void off() { isVisible = false; }
    // The tap action, as a release of the button runs it; other modules call it (the store
    // button's is the usual one). Ignored within 400 ms of the previous release.
    void onRelease();
    // The icon's press button.
    std::shared_ptr<pressButton> press() const;
    // The centre of the icon on the screen.
    eng::Point getPosition() const;

private:
    friend class interface;
    std::optional<double> lastRelease_;  // engine ms of the last release that acted
};

struct HudButtonParams {
    std::string icon;      // frame name, required
    double rectangle = 4;  // hit margin on each axis
    double scale = 0.8;    // press shrink
    std::function<void(const eng::TouchEvent&)> callback;
    std::optional<double> x, y;
};

// ---------------------------------------------------------------- top panel and bars

// One counter of the top panel: a border, an icon and a caption.
class hudCounter : public eng::Group {
public:
    std::shared_ptr<eng::Image> border, icon;
    std::shared_ptr<FontText> text;
    std::string prefix;  // "lvl. " for the egg level
    enum class Look { BigIcon, IconAndText } look = Look::IconAndText;
    bool mirrored = false;  // the egg level's border
    // Writes the caption and lays it out again.
    void setValue(const std::string& value);
};

class topPanel : public eng::Group {
public:
    std::shared_ptr<eng::Rect> rect;  // the invisible 566 × 70 layout rectangle
    std::shared_ptr<hudButton> btn_settings;
    std::shared_ptr<eng::Group> content;
    std::shared_ptr<hudCounter> seedlings, candybobs, rubys, egg;

    void setSeedling(const std::string& value);
    void setCandy(const std::string& text);
    void setRuby(long long count);
    void updateLevel();
    void updateIconEgg();
    // The screen position of the top-left corner of that counter's icon.
    eng::Point getPositionSeedling() const;
    eng::Point getPositionCandy() const;
    eng::Point getPositionRuby() const;
    // Cancels the icon's animations, scales it to 1.4 in 150 ms and back to 1 in 75 ms. A plain
    // function: callers need no panel.
    static void bounce(const eng::ObjectPtr& icon);

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

// A two-layer bar: the full-length track and over it a clipped fill growing from the left.
class hudProgressBar : public eng::Group {
public:
    double size = 0;
    std::shared_ptr<eng::Group> bottom;      // the track
    std::shared_ptr<eng::Container> top;     // the clip of the fill
    std::shared_ptr<FontText> label, count;  // the experience bar's "EXP" and count text
    // The fill shows size × fraction units, all of it from 1 on.
    void setProgress(double fraction);
};

struct ProgressBarParams {
    double size = 0;
    rgb255 color_bot{255, 255, 255};
    rgb255 color_top{255, 255, 255};
    eng::Group* group = nullptr;
};

// ---------------------------------------------------------------- badges, bubbles, boards

class alarmBadge {
public:
    std::shared_ptr<eng::Group> group;    // its origin is the badge's centre
    std::shared_ptr<eng::Image> frame;    // "alarm", centre-anchored
    std::weak_ptr<eng::DisplayObject> p;  // the button it is shown on; empty when free
    void setSize(double width);
    bool isFree() const { return p.expired(); }
};

struct AlarmParams {
    std::shared_ptr<hudButton> p;        // required
    eng::Group* group = nullptr;         // default: the button's parent
    std::optional<eng::Point> position;  // default: top right on the button's rectangle
};

// What an info bubble shows: a display object, or an icon with "+count" under it.
struct infoSource {
    std::string ic;
    int count = 1;
    rgb255 color{255, 255, 255};
    std::string fnt = "bold_25";
};
using infoContent = std::variant<eng::ObjectPtr, infoSource>;

class infoBubble {
public:
    std::shared_ptr<eng::Group> group;   // its origin is the bubble's centre
    std::shared_ptr<eng::Image> circle;  // "circ_1"
    std::weak_ptr<eng::DisplayObject> p;
    bool state = false;
    eng::ObjectPtr content;
    void setContent(const infoContent& source, double width);
    bool isFree() const { return p.expired(); }

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

class speechBubble : public std::enable_shared_from_this<speechBubble> {
public:
    struct Style {
        rgb255 border, ground, text;
    };
    // "daily", "weekly", "achive".
    static const std::map<std::string, Style, std::less<>>& params();

    std::shared_ptr<eng::Group> group;     // in its parent, centred vertically
    std::shared_ptr<buttonGround> ground;  // the speech-bubble pill
    std::weak_ptr<eng::DisplayObject> p;   // its owner; empty when free
    bool state = false;

    void setText(const eng::ObjectPtr& content, const std::string& style, const std::string& side);
    void setSide(const std::string& side);
    void hide();
    bool isFree() const { return p.expired(); }

private:
    friend class interface;
    eng::TimerPtr hideTimer_;
};

struct TextPairParams {
    std::optional<std::string> fnt;
    std::optional<colorList> color;
    std::optional<double> otstup;
};

class textPlate {
public:
    eng::GroupPtr object;  // the plate shown, or null
    eng::TimerPtr timer;   // its close timer
    // True when no plate is shown.
    bool state() const { return !object; }
    void show(const std::string& text, double ms);

private:
    friend class interface;
    void close();
    std::weak_ptr<interface> hud_;
    std::weak_ptr<eng::Group> closing_;  // the plate shrinking away
};

struct BoardTextParams {
    std::optional<std::string> txt;
    eng::ObjectPtr content;
    std::string fnt = "medium_25";
    double padding = 34;
};
struct BoardShowParams {
    eng::Point anchors{0.5, 0.5};
    std::function<void()> callback;
};

class hintBoard : public eng::Group {
public:
    eng::ObjectPtr ground;   // the rounded plate
    eng::ObjectPtr content;  // the text or content shown
    bool state = false;
    std::function<void(const eng::TouchEvent&)> touchCallback;

    void setText(const BoardTextParams& params);
    void show(const BoardShowParams& params);
    void hide(const BoardShowParams& params);
};

class oldMan : public eng::Group {
public:
    std::shared_ptr<eng::Image> image;
    bool state = false;
    void show(const std::function<void()>& callback = {});
    void hide(const std::function<void()>& callback = {});
};

// ---------------------------------------------------------------- side buttons

class sideButton;

// The drop-down of side buttons behind one main button.
class dropDownMenu {
public:
    eng::Group* parent = nullptr;
    double margin = 16;
    std::vector<std::shared_ptr<sideButton>> list;  // joined, top to bottom
    std::shared_ptr<hudButton> main_btn;
    bool state = false;  // open
    eng::TimerPtr timer;

    // Joins the button at the 1-based position when the list is that long, else at the end.
    void append(const std::shared_ptr<sideButton>& button, int position);
    void show();
    void hide();
    bool holds(const eng::DisplayObject* button) const;

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

class sideButton : public hudButton {
public:
    int slot = 1;  // its joining position
    double yBtn = 0;
    // Joins the drop-down.
    void show();
    // Missions: the pair {header, progress} in the style "daily" or "weekly".
    void bubbleShow(const std::pair<std::string, std::string>& texts, const std::string& style);
    // Achievements: the new level's title under the "unlocked" caption, style "achive".
    void bubbleShow(const std::string& text, const std::string& style);
    // Artifacts: "+count" under the icon over the drop-down's main button.
    void showItem(const std::string& ic, int count);

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

// The right column: buttons stacked 100 units apart.
class rightColumn {
public:
    std::vector<eng::ObjectPtr> list;
    std::shared_ptr<eng::Group> group;
    double padding = 100;
    void append(const eng::ObjectPtr& button, int position);
    void positioning();
    // The shrink (the callback runs at once), the grow, and the two with a change between them:
    // `reDraw` runs its callback 800 ms after it starts, then grows the column again.
    void hide(const std::function<void()>& callback = {});
    void show();
    void reDraw(std::function<void()> callback);
    // The column's x and its y + 50 + 100 × the visible buttons before the button.
    eng::Point getPostition(const eng::ObjectPtr& button) const;
};

class freeTimeBoxIcon : public eng::Group {
public:
    std::shared_ptr<eng::Image> icon;  // "mistery_icon"
    std::shared_ptr<FontText> caption;
    std::shared_ptr<eng::Group> bar;  // the ray behind the icon, shown when the box may be opened
    // The box has flown in / was claimed: the column closes, changes and opens again.
    void show();
    void hide();
    void setCaption(const std::string& text, std::optional<rgb255> color = std::nullopt,
                    bool centre = false);
    // The countdown under the icon while the box waits; at 0 the turning ray and the bounce.
    void setText();
    void animBox();
    // Seconds until the box may be opened (the free-time box controller), 0 without one.
    std::function<std::int64_t()> timeOpen;

private:
    void stopAnimations();
    eng::TimerPtr textTimer_, bounceTimer_;
    friend class interface;
    std::weak_ptr<interface> hud_;
};

class adsOffers;

// The free-ruby advert button of the right column's position 2: a rewarded advert ("Halyavnii
// cristall") for 3 rubies flown to the ruby counter, back 360 s after each use. Nothing in the
// game makes it (`createFreeRubyButton`).
class freeRubyButton : public eng::Group {
public:
    static constexpr double kBackMs = 360000;
    std::shared_ptr<adsOffers> adverts;
    // The 3 rubies fly from the button's screen point. Default: the registry's ruby flight.
    std::function<void(eng::Point from)> flyRubies;
    std::shared_ptr<eng::Rect> square;  // the 90 x 90 hit area
    void tap();

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
    eng::TimerPtr back_;
};

class helpButton : public hudButton {
public:
    std::function<void()> click_callback;  // set by the tutorial
};

class dailyButton : public hudButton {
public:
    // The streak rule: the calendar day claimable today, or nothing when today's is taken. Set by
    // the daily-reward rule's owner; unset, no day is due.
    std::function<std::optional<int>()> dayRule;
    std::optional<int> check_daily_state() const { return dayRule ? dayRule() : std::nullopt; }
    // Visible, with a badge while a day is due.
    void show();

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

// ---------------------------------------------------------------- bottom bar

// The strip of a bottom-bar button; its visibility is its open state.
class itemStrip : public eng::Group {
public:
    std::string kind;                     // "food", "cloth", "eggs", "booster"
    std::shared_ptr<eng::Image> btnbg;    // the active background over the button
    std::shared_ptr<eng::Image> icon;     // the button's pressed look
    std::shared_ptr<eng::Group> itemsbg;  // the panel; its origin is its bottom centre
    std::shared_ptr<scrollStrip> sm;
    eng::TimerPtr timerCheckP;

    bool isOpen() const { return isVisible; }
    // Re-checks which items are payable; without the flag again every 500 ms while open.
    void checkPrice(bool norepeat = false);
    // Adds a catalogue item when the strip's holding rule allows it; the record gets its name.
    void appendObject(const std::string& name, ItemButton& button);
    void scroll(const std::string& name);
    double get_position_object(const std::string& name);

private:
    friend class interface;
    std::weak_ptr<interface> hud_;
};

struct BotButtons {
    std::shared_ptr<hudButton> store, food, cloth, eggs, booster;
    // Left to right.
    std::array<std::shared_ptr<hudButton>, 5> all() const {
        return {store, food, cloth, eggs, booster};
    }
    std::shared_ptr<hudButton> get(std::string_view name) const;
};

// ---------------------------------------------------------------- the module

class interface : public std::enable_shared_from_this<interface> {
public:
    explicit interface(HudLinks links = {});
    virtual ~interface() = default;
    interface(const interface&) = delete;
    interface& operator=(const interface&) = delete;
    void bind(HudLinks links);
    HudLinks& links() { return links_; }

    struct InitParams {
        std::shared_ptr<const sheetList> sheets;  // required
        std::shared_ptr<eng::Group> group;        // the main scene's front layer, required
    };
    // Builds the whole HUD. The module must be owned by a shared_ptr.
    void init(const InitParams& params);

    // ---- fields
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group;
    double topInset = 0;
    bool compact = false;  // the visible width is below 600 units
    std::shared_ptr<eng::Group> topMenuGroup;
    std::vector<std::shared_ptr<alarmBadge>> alarms;
    std::vector<std::shared_ptr<speechBubble>> bubbles;
    std::vector<std::shared_ptr<infoBubble>> infoBtn;
    std::vector<std::shared_ptr<itemStrip>> activebgs;  // food, cloth, eggs, booster
    BotButtons btns;
    std::shared_ptr<eng::Group> bot_menu;
    std::shared_ptr<dropDownMenu> other_btns;
    std::shared_ptr<topPanel> inter_menu;
    std::shared_ptr<hudProgressBar> progress;
    std::shared_ptr<textPlate> paneltext;
    std::shared_ptr<rightColumn> rightPanel;
    std::shared_ptr<sideButton> missions, ahievment, artifact, btn_map;
    std::shared_ptr<freeTimeBoxIcon> freetimebox;
    // Makes the free-ruby button and joins it to the right column at position 2.
    std::shared_ptr<freeRubyButton> createFreeRubyButton(std::shared_ptr<adsOffers> adverts);
    std::shared_ptr<helpButton> btn_tutorial;
    std::shared_ptr<hintBoard> boardtext;
    std::shared_ptr<oldMan> oldman;
    std::shared_ptr<dailyButton> btn_daily;
    // A second after each start or resume of play: the daily badge again while a day is due.
    void showDailyButton();
    // The button actions by name: settings, daily, artifact, store, food, cloth, eggs, booster.
    // They exist from the module's construction, before init.
    std::map<std::string, std::function<void(const eng::TouchEvent&)>, std::less<>> btncallback;

    // ---- frame, top panel, bars
    void setProgress(double fraction);
    std::shared_ptr<hudProgressBar> createProgressBar(const ProgressBarParams& params);
    std::shared_ptr<hudButton> createButton(const HudButtonParams& params);
    template <class T>
    std::shared_ptr<T> createButton(const HudButtonParams& params) {
        auto b = std::make_shared<T>();
        makeButton(*b, params);
        return b;
    }

    // ---- badges, bubbles, boards
    void showAlarm(const AlarmParams& params);
    void hideAlarm(const std::shared_ptr<hudButton>& button);
    void showInfoInButton(const eng::ObjectPtr& parent, eng::Group* group,
                          const infoContent& content, double x, double y);
    // A reward flight's arrival: the info badge with `icon` on the bottom-bar button nearest to
    // where it landed (boosters or eggs), and the side menu's badge of an artifact element.
    // Virtual so that the flights' tests count every badge, which the HUD keeps only while it
    // shows (1.3 s, one per button).
    virtual void showArrivalBadge(const std::string& icon, eng::Point at);
    virtual void showElementBadge(const std::string& element);
    // Shows the speech bubble, or asks again every 2000 ms while it is taken; waiting messages
    // show in the order they were asked.
    void showBubble(const eng::ObjectPtr& parent, eng::Group* group,
                    const std::pair<std::string, std::string>& texts, const std::string& view,
                    double x, double y, const std::string& side, const std::string& type);
    std::shared_ptr<eng::Group> pairText(const std::string& text1, const std::string& text2,
                                         const TextPairParams& params = {});
    std::shared_ptr<eng::Group> centerText(const std::string& text1, const std::string& text2,
                                           const TextPairParams& params = {});
    void showAnimEffect(eng::Group* group, double x, double y);
    // Messages waiting for the speech bubble.
    size_t bubblesWaiting() const { return bubbleQueue_.size(); }

    // ---- bottom bar
    // Closes every open strip; with the flag, without the hint re-evaluation and tutorial event.
    void hideBotMenu(bool noFinger = false);
    void disableButtons();
    void enableButtons();
    void showBooster(const std::string& action, const eng::Json& param = nullptr);
    void showBoosterCurrent(const stripItem& item);
    void shopOpen(const std::string& type);
    void checkAppendToTheLast(const std::string& type);
    // The seventh grown tree: the cloth button pops in with its alarm badge, and the clothes come
    // back to the shop with it.
    void popInClothButton();
    // Sets the operation on the `button` record of every row of the catalogue list.
    template <class Row>
    static void appendCallback(std::vector<Row>& list, std::string_view which,
                               const ItemCallback& op) {
        for (auto& row : list) {
            if (which == "dragEndCallback") row.button.dragEndCallback = op;
            if (which == "tapCallback") row.button.tapCallback = op;
        }
    }
    // The strip of a kind ("food", "cloth", "eggs", "booster"), or null.
    std::shared_ptr<itemStrip> strip(std::string_view kind) const;

    // ---- reading the game (links or the registry)
    double tutorialStep() const;
    bool trainComplete() const;

private:
    friend class topPanel;
    friend class hudCounter;
    friend class textPlate;
    friend class itemStrip;
    friend class sideButton;
    friend class dropDownMenu;
    friend class dailyButton;
    friend class freeTimeBoxIcon;
    friend class infoBubble;

    void makeButton(hudButton& b, const HudButtonParams& params);
    void makeCallbacks();
    void makeSideCallbacks();
    std::shared_ptr<eng::Image> frame(std::string_view name, eng::Group* parent = nullptr) const;
    void buildTopPanel();
    void buildProgress();
    void buildSideMenu();
    void buildRightColumn();
    void buildSideButtons();
    void buildFreeTimeBox();
    void buildHelpAndBoards();
    void buildDailyButton();
    void buildBottomBar();
    std::shared_ptr<itemStrip> appendActiveBG(const std::shared_ptr<hudButton>& button,
                                              const std::string& kind);
    void fillStrip(itemStrip& s);
    void openStrip(const std::string& kind);
    void commonOpen(itemStrip& s);
    void pop(itemStrip& s);
    void setItemCallbacks();
    void dropItem(const std::string& kind, stripItem& copy);
    void tapItem(const std::string& kind, stripItem& item);
    bool payable(const stripItem& item, bool boosterFree) const;
    hudItemTaker* taker(const std::string& kind) const;
    void counterTouches();
    // Speech-bubble requests in the order they were asked; each retries on its own timer.
    struct BubbleRequest {
        std::weak_ptr<eng::DisplayObject> parent;
        eng::Group* group = nullptr;
        std::weak_ptr<eng::DisplayObject> groupAlive;
        std::pair<std::string, std::string> texts;
        std::string view, side, type;
        double x = 0, y = 0;
        eng::TimerPtr retry;
    };
    void armBubbleRetry(const std::shared_ptr<BubbleRequest>& request);
    void retryBubble(const std::shared_ptr<BubbleRequest>& request);
    void placeBubble(const eng::ObjectPtr& parent, eng::Group* group,
                     const std::pair<std::string, std::string>& texts, const std::string& view,
                     double x, double y, const std::string& side, const std::string& type);

    // ---- the modules around the HUD, through the registry
    void selectShopTab(int tab) const;
    void showShopWindow() const;
    void boosterTab(const std::string& action, const eng::Json& param) const;
    void sound(const std::string& id) const;
    void tutorialEvent(const eng::Json& e) const;
    void hint(const std::optional<eng::Json>& report) const;
    void report(const std::string& name) const;
    void drum(bool shown) const;
    std::string iconName() const;
    eng::Json itemValue(const std::string& key) const;
    bool candyCovers(const std::string& price) const;
    double freePip() const;
    eng::Point screenCentre() const;

    HudLinks links_;
    std::shared_ptr<hudItemTaker> clothTaker_;
    std::vector<std::shared_ptr<BubbleRequest>> bubbleQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    unsigned long build_ = 0;  // bumped by every init
};

}  // namespace ql
