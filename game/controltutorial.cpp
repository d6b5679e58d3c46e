/*
 * Runs the scripted tutorial as a chain of numbered steps whose current number is kept in the
 * settings' training record, so a restart resumes at the step reached. init makes the view, start
 * enters the saved step through checkState, and event then turns game reports into stages of that
 * step. Each step method narrows the HUD to what it teaches, points the hand or shows a text
 * through the view, and at its end moves the number on. Delayed work goes through later or the
 * single stage timer, and both hold the controller weakly. Module pointers come from reach and are
 * tested before use, so a missing module skips its part or takes a fallback.
 */
#include "game/controltutorial.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/smart_finger.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/treebeets.h"
#include "game/views/fieldscroll.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "game/widgets/wgt_tutorialbonus.h"

namespace ql {

namespace {

constexpr int kSlotWidth = 257;        // a grid slot of the field
constexpr double kTopUpHoldMs = 4000;  // longer than any candy flight takes to land
constexpr std::array<int, 3> kBonusColor{137, 8, 173};
constexpr double kEggSettleMs = 800;  // an egg thrown from the strip has landed by then

// Scatters the starting point of a candy flight a little, separately in x and y.
int jitter() { return randomBetween(-5, 5); }

// The texts one finished step sends to the three report channels, in the order that report takes
// them.
struct StepReport {
    const char* player;
    const char* analytics;
    const char* design;
};

// The index is the number of the step that has just ended, so a row's place matters: row 4 goes
// out as step 4 hands over to step 5. Steps 9 and 10 have no row; they call report with their own
// texts.
constexpr std::array<StepReport, 9> kReports{{
    {"TUTORIAL: 0 - Get Candy For Tree", "a_t_0_get_candy_for_tree", "Tutorial:step0"},
    {"TUTORIAL: 01 - hatched first pip", "a_t_01_break_an_egg", "Tutorial:step1"},
    {"TUTORIAL: 02 - unlock first food", "a_t_02_buy_food", "Tutorial:step2"},
    {"TUTORIAL: 03 - feeded and grown first pip", "a_t_03_feed_buddies", "Tutorial:step3"},
    {"TUTORIAL: 04 - grown first tree", "a_t_04_grow_tree", "Tutorial:step4"},
    {"TUTORIAL: 05 - get 3 pip", "a_t_05_buy_3_buddies", "Tutorial:step5"},
    {"TUTORIAL: 06 - grow 3 pip", "a_t_06_second_grow_tree", "Tutorial:step6"},
    {"TUTORIAL: 07 - disassemble first miniblocker", "a_t_07_dismantle_mini_blockage",
     "Tutorial:step7"},
    {"TUTORIAL: 08 - grow 2 tree", "a_t_08_open_new_buddy_and_load_ads", "Tutorial:step8"},
}};

// A step's three reports: the player event, the analytics event and the design event.
void report(const char* player, const char* analytics, const char* design) {
    pushEventPlayer(player);
    R().analyticsLog.logEvent(analytics, {{"content_type", ""}});
    R().designAnalytics.logDesign({{"eventId", design}});
}

// ---- the shop's tabs, narrowed to what a step teaches

std::shared_ptr<wgt_shop> shopWindow() {
    auto* windows = reach(R().controlwidget);
    return windows ? windows->get<wgt_shop>("store") : nullptr;
}

// The food tab alone, and the shop turned to it.
void onlyFoodTab() {
    auto s = shopWindow();
    if (!s) return;
    s->showWidget(1);
    s->hideAllTabs();
    s->showFoodTab();
}

// Where the open shop's unlock button of a food row stands once the window has settled: the
// window pops in from a smaller scale, so the button is measured at full scale.
std::optional<std::array<double, 2>> shopFoodButton(const std::string& item) {
    auto s = shopWindow();
    if (!s || !s->foodPanel || !s->group) return std::nullopt;
    auto row = s->foodPanel->rowOf(item);
    if (!row || !row->btn_candy) return std::nullopt;
    auto* g = s->group.get();
    // The scales are saved, set to 1 for the single measurement and put back before returning, so
    // the window's opening goes on from where it was. The bounds must be read between the two
    // writes, or the point would belong to the smaller window.
    const double sx = g->xScale, sy = g->yScale;
    g->xScale = g->yScale = 1;
    const eng::Bounds b = row->btn_candy->contentBounds();
    g->xScale = sx;
    g->yScale = sy;
    return std::array<double, 2>{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

void allTabsExceptCloth() {
    auto s = shopWindow();
    if (!s) return;
    s->showAllTabs();
    s->hideDressTab();
}

// ---- the HUD parts each step shows, hides and points at

// All five bottom buttons at once.
void showBottomButtons(bool on) {
    auto* hud = reach(R().interface);
    if (!hud) return;
    if (on)
        hud->enableButtons();
    else
        hud->disableButtons();
}

// One bottom button: "store", "food", "cloth", "eggs", "booster".
void setBottomButton(const std::string& name, bool on) {
    auto* hud = reach(R().interface);
    auto b = hud ? hud->btns.get(name) : nullptr;
    if (!b) return;
    if (on)
        b->on();
    else
        b->off();
}

// Empty when the HUD or the button is missing; the callers then leave the hint's coordinates at
// their defaults.
std::optional<std::array<double, 2>> bottomButtonCentre(const std::string& name) {
    auto* hud = reach(R().interface);
    auto b = hud ? hud->btns.get(name) : nullptr;
    if (!b) return std::nullopt;
    const auto p = b->getPosition();
    return std::array<double, 2>{p.x, p.y};
}

bool eggStripOpen() {
    auto* hud = reach(R().interface);
    auto s = hud ? hud->strip("eggs") : nullptr;
    return s && s->isOpen();
}

// Where an item stands in its strip; 0 without the strip.
double stripPosition(const std::string& kind, const std::string& item) {
    auto* hud = reach(R().interface);
    auto s = hud ? hud->strip(kind) : nullptr;
    return s ? s->get_position_object(item) : 0.0;
}

void closeStrips() {
    if (auto* hud = reach(R().interface)) hud->hideBotMenu();
}

// The missions, map and achievements buttons.
void showSideButtons() {
    auto* hud = reach(R().interface);
    if (!hud) return;
    for (auto* b : {&hud->missions, &hud->btn_map, &hud->ahievment})
        if (*b) (*b)->show();
}

// ---- the field as the steps see it

TutorialBuddy viewOf(const buddyPtr& b) {
    // A snapshot: level, colour and flags are as of this call and do not follow the buddy. Only
    // obj leads back to the live buddy, and it must be locked, since the buddy may be gone by the
    // time a timer uses it.
    TutorialBuddy t;
    t.level = b->params.level;
    t.color = b->params.color;
    t.dragged = b->state == "fly";
    t.growsTree = b->params.growtree.has_value();
    t.atMiniBlocker = b->m_blocker != nullptr;
    t.obj = b;
    return t;
}

// The tutorial's walk of a grown buddy to the tree spot.
void walkToTree(const TutorialBuddy& t) {
    auto b = t.obj.lock();
    auto* m = reach(R().controlbuddy);
    if (!b || !m) return;
    // The touch is taken away for the walk and given back by giveTouch on arrival. The state name
    // passed below matters as well: arrivedBuddy finds the walker by it.
    if (b->removeTouch) b->dropTouch();
    b->speed = m->speed * 1.6;
    b->useAction("move", {.target = m->getID(18, 6), .state = "tutorial"});
}

// The buddy stands where it is, its walk and its own choices dropped, for the drag hint.
void stopBuddy(const TutorialBuddy& t) {
    // Step 7 shows its drag hint 1600 ms after choosing a buddy, so the buddy must not wander off
    // in between. The targets and the "ai" action are therefore cleared before it is told to stay.
    auto b = t.obj.lock();
    if (!b) return;
    b->move_to.reset();
    b->_normalMove.reset();
    b->item_target.reset();
    if (b->actions) b->actions->erase("ai");
    b->useAction("stay");
}

// The buddy that ended the tutorial's walk takes touches again.
void giveTouch(const std::weak_ptr<buddy>& who) {
    // A set removeTouch means the buddy already takes touches, so it is not registered a second
    // time. An empty or expired pointer is ignored, which lets stage 2 of step 4 pass on whatever
    // arrivedBuddy returned.
    auto b = who.lock();
    auto* m = reach(R().controlbuddy);
    if (b && m && m->touchbuddy && !b->removeTouch) m->touchbuddy->append(b);
}

// The first buddy still in the walk's state with no move target left, which is what the end of
// walkToTree's walk looks like. With nobody there the result is an empty pointer.
std::weak_ptr<buddy> arrivedBuddy() {
    if (auto* m = reach(R().controlbuddy))
        for (const auto& b : m->listbuddys)
            if (b && b->state == "tutorial" && !b->move_to) return b;
    return {};
}

// Counts what is left in each pile rather than the number of piles, so that checkFood can compare
// it with what foodNeeded reports.
double foodOnField() {
    double sum = 0;
    if (auto* f = reach(R().controlfood))
        for (const auto& pile : f->listfoods)
            if (pile) sum += pile->params.current_value;
    return sum;
}

// What the buddies still eat before every one of them is at level 10.
double foodNeeded() {
    double sum = 0;
    if (auto* m = reach(R().controlbuddy))
        for (const auto& b : m->listbuddys)
            if (b) sum += m->getNecessaryFood(*b);
    return sum;
}

// The eggs on the field, with the colour of the buddy each hatches: the record names the buddy
// type, the blockers ask colours.
std::vector<TutorialEgg> fieldEggs() {
    std::vector<TutorialEgg> out;
    auto* eggs = reach(R().controlegg);
    if (!eggs) return out;
    const auto& types = catalogue().pok_types;
    for (const auto& egg : eggs->listeggs) {
        if (!egg || !egg->group) continue;
        // The colour starts empty and stays so when the record names no known buddy type. Such an
        // egg still counts and can be pointed at, but it matches no blocker that asks for
        // particular colours.
        TutorialEgg t{egg, egg->group->x, egg->group->y, {}};
        if (const auto kind = eng::getString(egg->params, "egg"))
            if (auto it = types.find(*kind); it != types.end()) t.color = it->second.color;
        out.push_back(t);
    }
    return out;
}

// The tree on the tree spot: where it stands, and whether it grows and was boosted.
std::optional<TutorialTree> fieldTree() {
    // Empty both without the tree module and while no tree image stands on the spot, so a result
    // means there is something to point at.
    auto* trees = reach(R().treebeets);
    if (!trees || !trees->treeImg) return std::nullopt;
    const auto v = trees->skipTimeView();
    const auto& t = trees->treeImg;
    return TutorialTree{t, t->x, t->y, v.growing, v.boosted};
}

// The first mini blocker of the list is the one step 7 teaches.
miniBlockerObject* firstMiniBlocker() {
    // The list keeps ownership. The raw pointer is good only within the current call, which is why
    // revealMiniBlocker, run from a timer, looks the blocker up again instead of receiving it.
    auto* minis = reach(R().controlminiblocker);
    if (!minis || minis->listminiblock.empty()) return nullptr;
    return minis->listminiblock.front().get();
}

std::optional<TutorialMiniBlocker> miniBlocker() {
    const miniBlockerObject* first = firstMiniBlocker();
    if (!first) return std::nullopt;
    TutorialMiniBlocker t{.destroying = first->state == "destroy",
                          .visible = first->additional_visible,
                          .group = first->group};
    // Leaves only the colours still to be brought. With a quest of red and blue and thereis
    // holding a single true, red is skipped and blue is kept because its index 1 lies past the end
    // of thereis. An empty result is read by step 7 as "any colour will do".
    const auto quest = first->quest();
    for (size_t i = 0; i < quest.size(); ++i)
        if (i >= first->thereis.size() || !first->thereis[i]) t.asked.push_back(quest[i]);
    const auto& drag = first->additional_list_drag;
    t.allAtTen = std::find(drag.begin(), drag.end(), "all_buddy_10") != drag.end();
    return t;
}

void revealMiniBlocker() {
    miniBlockerObject* first = firstMiniBlocker();
    if (!first) return;
    first->additional_visible = true;
    first->stateBubble();
}

// The gift box shows a second after the restart; before the scene builds it there is none.
void restartGiftBox() {
    if (auto b = currentGiftBox()) b->newCountdown(1.0);
}

}  // namespace

controltutorial::controltutorial(TutorialLinks links) : links_(std::move(links)) {}

// ---------------------------------------------------------------- state

eng::Json& controltutorial::training() {
    // The result is an object in every case, so callers may index it without a test. When the
    // settings are no object at all they get this scratch object, emptied on each call, and
    // whatever they write there is not kept.
    static eng::Json scratch;
    eng::Json& s = gameSettings();
    if (!s.is_object()) {
        scratch = eng::Json::object();
        return scratch;
    }
    auto& t = s["training"];
    // A record that is absent counts as damaged too, because indexing has just created it as null.
    // The defaults put the player back at step 0 with none of the three starter trees done.
    if (!t.is_object()) {
        eng::log("tutorial: the training record is damaged; it starts again from its defaults");
        t = {{"trainComplete", false}, {"numberTrain", 0}, {"zeroTree", {false, false, false}}};
    }
    return t;
}

// Reads the record directly instead of through training(), so that asking for the step never
// creates or repairs anything. Without a record the step is 0.
int controltutorial::numberTrain() const {
    const eng::Json* t = eng::getObject(gameSettings(), "training");
    return t ? savedInt(*t, "numberTrain", "settings.training.numberTrain", 0, kSavedCountMax, 0)
             : 0;
}

// Anything but a stored boolean true means not complete.
bool controltutorial::trainComplete() const {
    const eng::Json* t = eng::getObject(gameSettings(), "training");
    return t && eng::getBool(*t, "trainComplete").value_or(false);
}

// Only moves the number. Event routing follows it at once, but nothing new is shown until
// checkState or a report runs the new step, so the step endings arrange that themselves.
void controltutorial::setNumberTrain(int n) { training()["numberTrain"] = n; }

// The controller must be owned by a shared_ptr, or the weak pointer is empty and fn never runs.
// There is no handle to cancel by, and several calls may be pending together, so a callback that
// depends on the step has to test the number again when it fires.
void controltutorial::later(double ms, std::function<void()> fn) {
    std::weak_ptr<controltutorial> weak = weak_from_this();
    timer_add(ms, [weak, fn = std::move(fn)] {
        // The lock here only tests that the controller is alive and does not hold it through fn;
        // callbacks that use it lock a weak pointer of their own.
        if (weak.lock() && fn) fn();
    });
}

void controltutorial::cancelStageTimer() {
    if (timer) timer_remove(timer);
    timer.reset();
}

// There is one stage timer, and setting it drops the one before. That suits hints and rechecks
// that a newer stage makes stale; work that has to happen regardless belongs in later.
void controltutorial::stageTimer(double ms, std::function<void()> fn) {
    cancelStageTimer();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    timer = timer_add(ms, [weak, fn = std::move(fn)] {
        auto me = weak.lock();
        if (!me) return;
        // Cleared before fn runs, because fn may enter a stage that sets a new stage timer.
        // Clearing afterwards would lose the handle of the new one, and it could no longer be
        // cancelled.
        me->timer.reset();
        if (fn) fn();
    });
}

// Two frames are mixed on purpose: left, top, width and height describe the visible area, while cx
// and cy are the middle of the content area. A point near the right edge is therefore left + width
// minus a margin. Without an engine the defaults are returned.
TutorialScreen controltutorial::screen() const {
    TutorialScreen s;
    if (!eng::Engine::exists()) return s;
    const auto& sc = eng::Engine::current().screen();
    s.left = getXOffset();
    s.top = getYOffset();
    s.width = sc.visibleWidth;
    s.height = sc.visibleHeight;
    s.cx = sc.contentWidth / 2;
    s.cy = sc.contentHeight / 2;
    return s;
}

// The amount travels as decimal text, the form the candy counter compares. Without the money
// module the answer is false, so the player counts as short of candies.
bool controltutorial::candiesAtLeast(int n) {
    auto* money = reach(R().controlmoney);
    return money && money->isThereMoreCandy(std::to_string(n));
}

std::string controltutorial::candies() {
    auto* money = reach(R().controlmoney);
    return money ? money->candybobs.full : std::string("0");
}

// Accepts both forms an inventory value can have: boolean true, or a number other than zero. A
// count of 3 is owned; 0, false, text and a missing key are not.
bool controltutorial::owns(const std::string& key) {
    const eng::Json* v = R().inventory ? R().inventory->getItemValue(key) : nullptr;
    return v && ((v->is_boolean() && v->get<bool>()) || (v->is_number() && *v != 0));
}

int controltutorial::inventoryCount(const std::string& key) {
    const eng::Json* v = R().inventory ? R().inventory->getItemValue(key) : nullptr;
    return savedInt(v, "inventory." + key, 0, kSavedCountMax, 0);
}

// The "booster" slot runs before call returns, so the grant is done when this method returns. With
// no slot of that name registered the signal is dropped and nothing is granted.
void controltutorial::grant(const std::string& product, int count) {
    if (auto* slots = reach(R().controlslots))
        slots->call("booster", {{"product", product}, {"count", count}});
}

bool controltutorial::queued(const std::string& id) {
    auto* w = reach(R().watchdog);
    return w && w->checkWgtToList(id);
}

// With a queue, open runs when the window's turn comes, which may be much later, so it has to test
// again whatever it relies on. Without one it runs inside this call.
void controltutorial::appendEnd(const std::string& id, std::function<void()> open) {
    if (auto* w = reach(R().watchdog)) {
        w->appendEnd({.id = id, .void_ = std::move(open)});
        return;
    }
    eng::log("tutorial: no window queue; the " + id + " window opens at once");
    if (open) open();
}

// Takes the starter tree's number from 1 to 3 and goes through two tables: tree to row, then row
// to height. If tree 2 is listed in row 3, the result is static_padding_y[2]. A tree or row
// outside 1 to 3 gives 0 instead of reading past a table.
double controltutorial::starterTreeY(int i) {
    auto& cd = catalogue();
    if (i < 1 || i > 3) return 0.0;
    const int row = cd.static_tree_grid[static_cast<size_t>(i - 1)];
    return row >= 1 && row <= 3 ? cd.static_padding_y[static_cast<size_t>(row - 1)] : 0.0;
}

// Builds new snapshots on every call, so a stage takes the list once and works on that, and a
// later stage asks again. Empty slots of the manager's list are left out.
std::vector<TutorialBuddy> controltutorial::buddies() {
    std::vector<TutorialBuddy> out;
    if (auto* m = reach(R().controlbuddy))
        for (const auto& b : m->listbuddys)
            if (b) out.push_back(viewOf(b));
    return out;
}

void controltutorial::hideHand() {
    if (tutorial) tutorial->handHide();
}

void controltutorial::reports(int step) {
    if (step < 0 || step >= static_cast<int>(kReports.size())) return;
    const auto& r = kReports[static_cast<size_t>(step)];
    report(r.player, r.analytics, r.design);
}

// ---------------------------------------------------------------- entry points

void controltutorial::init() {
    state.reset();
    tutorial.reset();
    // A finished save gets no view, and that is what keeps the rest quiet: checkState and event
    // return at once without one, and start needs the state "init", set only after a view was
    // made.
    if (numberTrain() >= 16 || trainComplete()) return;
    tutorial = links_.makeView ? links_.makeView() : nullptr;
    if (!tutorial) {
        eng::log("tutorial: no presentation in this build; the tutorial stays off");
        return;
    }
    state = "init";
}

void controltutorial::start() {
    if (state == "init") checkState();
}

// Enters the saved step at its opening stage. It runs from start, from the delays between steps
// and from the claims of bonus windows, so it can meet a step already in progress; the opening
// stages read the field again rather than assume a fresh beginning. Numbers above 10 do nothing.
void controltutorial::checkState() {
    if (!tutorial) return;
    switch (numberTrain()) {
        case 0:
            getCandyForTree(1);
            break;
        case 1:
            callHelloyPlayer(1);
            break;
        case 2:
            shopfood(1);
            break;
        case 3:
            feedBuddy(1);
            break;
        case 4:
            toGrowTree(1);
            break;
        case 5:
            moreBuddy();
            break;
        case 6:
            growThreeBuddys(1);
            break;
        case 7:
            dismantleMiniBlockage(1);
            break;
        case 8:
            goToTheBlocker(1);
            break;
        case 9:
            dismantleBigBlockage(1);
            break;
        case 10:
            chestAtStart();
            break;
        default:
            break;
    }
}

// Returns true for just two reports, the shop purchase in step 2 and "fullBuddyCust" in step 9;
// everything else gives false, handled or not. A report that does not belong to the current step
// is ignored, so senders need not know where the tutorial stands.
bool controltutorial::event(const eng::Json& params) {
    if (!tutorial) return false;
    const int n = numberTrain();
    // Runs for every report whatever its type, so in steps 8 and 9 any activity can bring the gift
    // box. It calls into other modules, hence the second test of the view right after it.
    lowCandyCheck();
    if (!tutorial) return false;
    // A missing or non-text type becomes an empty string, which matches none of the names below.
    const std::string type =
        params.is_object() && params.contains("type") && params["type"].is_string()
            ? params["type"].get<std::string>()
            : std::string();
    auto is = [&](const char* t) { return type == t; };
    switch (n) {
        case 0:
            if (is("getCandy")) getCandyForTree(2);
            break;
        case 1:
            if (is("crackegg")) callHelloyPlayer(2);
            break;
        case 2:
            if (is("closeshop"))
                shopfood(1);
            else if (is("openshop"))
                shopfood(2);
            else if (is("purjase_in_shop")) {
                shopfood(std::nullopt);
                return true;
            }
            break;
        // The strip's closing, the food button and the thrown food lead to stages 1, 2 and 3. A
        // level-up passes no stage, which makes feedBuddy skip its level test and end the step.
        case 3:
            if (is("hidebotmenu"))
                feedBuddy(1);
            else if (is("butfoodpress"))
                feedBuddy(2);
            else if (is("out_food"))
                feedBuddy(3);
            else if (is("buddyup"))
                feedBuddy(std::nullopt);
            break;
        // The stages follow the buddy rather than a fixed order: putting it down sends it walking
        // again, arrival shows the drag hint, and picking it up moves the hint on. Only "treegrow"
        // ends the step.
        case 4:
            if (is("putbuddy"))
                toGrowTree(1);
            else if (is("buddyInCenter"))
                toGrowTree(2);
            else if (is("takebuddy"))
                toGrowTree(3);
            else if (is("treeraise"))
                toGrowTree(4);
            else if (is("treegrow"))
                toGrowTree(5);
            break;
        case 5:
            if (is("but_egg_press") || is("hidebotmenu") || is("out_egg") || is("crackegg"))
                moreBuddy();
            else if (is("openBoxMenu"))
                growThreeBuddys(3);
            else if (is("closeBoxMenu")) {
                // The box's candies fly to the counter first.
                hideHand();
                std::weak_ptr<controltutorial> weak = weak_from_this();
                // Being the stage timer, this wait is cancelled when the box is opened again,
                // since growThreeBuddys(3) drops it. moreBuddy does not cancel it, so the step may
                // end meanwhile, and the number is tested when it fires.
                stageTimer(3000, [weak] {
                    if (auto me = weak.lock(); me && me->numberTrain() == 5) me->moreBuddy();
                });
            }
            break;
        case 6:
            if (is("out_food"))
                growThreeBuddys(2);
            else if (is("openBoxMenu"))
                growThreeBuddys(3);
            else if (is("closeBoxMenu"))
                growThreeBuddys(4);
            else if (is("buddyup"))
                growThreeBuddys(5);
            break;
        case 7:
            // While the player is led to a buddy the blocker takes, the strips, the eggs and
            // the level-ups look again.
            if (is("putbuddy") || is("but_egg_press") || is("hidebotmenu") || is("out_egg") ||
                is("crackegg") || (lead_ != Lead::None && is("buddyup")))
                dismantleMiniBlockage(1);
            else if (lead_ == Lead::Feed && is("out_food")) {
                // The strip stays in use while the player feeds, so only the candies are looked at
                // here. Running stage 1 again for each thrown food would start the lead over.
                if (!(candiesAtLeast(1000))) giftBoxForCandies();
            } else if (lead_ != Lead::None && is("openBoxMenu"))
                growThreeBuddys(3);
            else if (lead_ != Lead::None && is("closeBoxMenu")) {
                hideHand();
                std::weak_ptr<controltutorial> weak = weak_from_this();
                // The same wait as in step 5 for the box's candies, after which stage 1 chooses
                // the lead anew. The number is tested because the step may have ended by then.
                stageTimer(3000, [weak] {
                    if (auto me = weak.lock(); me && me->numberTrain() == 7)
                        me->dismantleMiniBlockage(1);
                });
            } else if (is("startpars"))
                dismantleMiniBlockage(2);
            else if (is("takebuddy"))
                dismantleMiniBlockage(3);
            else if (is("finish_parse"))
                dismantleMiniBlockage(5);
            break;
        case 8:
            if (is("treeraise"))
                goToTheBlocker(1);
            else if (is("usebooster"))
                goToTheBlocker(2);
            else if (is("treegrow"))
                goToTheBlocker(3);
            break;
        // Both "fullBuddyCust" and "pulledall" show the second hint, but only the first answers
        // true. "close_post_fb" borrows stage 4 of the step 8 method, which changes the HUD and
        // hints and leaves the number at 9.
        case 9:
            if (is("create_blocker") || is("finish_first_step"))
                dismantleBigBlockage(1);
            else if (is("fullBuddyCust")) {
                dismantleBigBlockage(2);
                return true;
            } else if (is("pulledall"))
                dismantleBigBlockage(2);
            else if (is("clearblocker"))
                dismantleBigBlockage(4);
            else if (is("close_post_fb"))
                goToTheBlocker(4);
            break;
        case 10:
            if (is("getreward")) finishTutorial();
            break;
        default:
            break;
    }
    return false;
}

void controltutorial::reWrite() {
    if (tutorial) tutorial->reWrite();
}

// The order counts: all buttons are switched on first and the cloth button is then taken away. The
// other way round, the first call would bring it back. The shop's tabs are treated alike.
void controltutorial::showAllExceptCloth() {
    showBottomButtons(true);
    setBottomButton("cloth", false);
    allTabsExceptCloth();
}

// ---------------------------------------------------------------- rewards

void controltutorial::queueBonus(double delayMs, BonusOrder order) {
    // The order is kept by value until the delay ends. Whether the queue has room is decided only
    // then, in placeBonus, not at the time of this call.
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(delayMs, [weak, order = std::move(order)] {
        if (auto me = weak.lock()) me->placeBonus(order);
    });
}

void controltutorial::placeBonus(BonusOrder order) {
    std::weak_ptr<controltutorial> weak = weak_from_this();
    // The queue holds one bonus window at a time; a burst of reports grants once. A bonus that
    // carries the tutorial on waits for the place instead.
    if (queued("tutorialbonus")) {
        // A waiting order tries again every 500 ms until the place is free. One without
        // waitForPlace ends here: nothing is granted and its callback does not run.
        if (order.waitForPlace)
            later(500, [weak, order = std::move(order)] {
                if (auto me = weak.lock()) me->placeBonus(order);
            });
        return;
    }
    // Granted as the queue takes the window: a game that stops before it opens keeps the
    // grant, which later steps depend on.
    if (!order.product.empty()) grant(order.product, order.grantCount);
    TutorialBonusParams b;
    b.item = order.item;
    b.count = order.count;
    b.color_count = kBonusColor;
    // A row's texts are per language first, then per part ("skip_time" → "en" → "header").
    b.h = catalogue().getText({"hurray"});
    b.d = catalogue().getText({order.d}, "header");
    b.callback = order.callback;
    const bool restartBox = order.restartBox;
    // Runs when the queue reaches the window, with item, texts and callback fixed beforehand. The
    // gift box restarts only now, so its countdown does not run while the bonus is still waiting
    // behind other windows.
    auto open = [weak, b = std::move(b), restartBox] {
        auto me2 = weak.lock();
        if (!me2) return;
        if (restartBox) restartGiftBox();
        auto* windows = reach(R().controlwidget);
        auto win = windows ? windows->get<wgt_tutorialbonus>("tutorialbonus") : nullptr;
        if (!win) {
            eng::log("tutorial: no bonus window in this build; the tutorial goes on");
            // The entry leaves the queue before the callback runs. The callback may re-enter a
            // step that wants another bonus, and queued would still find this one and turn that
            // away.
            if (auto* queue = reach(R().watchdog)) queue->delete_("tutorialbonus");
            if (b.callback) b.callback();
            return;
        }
        win->show(b);
    };
    appendEnd("tutorialbonus", open);
}

// Covers steps 8 and 9 only. With 2500 candies in step 8 the gift box is called for; with 3500
// nothing happens. While the bonus that ends step 7 is unclaimed the check stays silent, so its
// window has no rival for the bonus place.
void controltutorial::lowCandyCheck() {
    const int n = numberTrain();
    if (n != 8 && n != 9) return;
    if (stepBonusPending_) return;
    if (candiesAtLeast(3000)) return;
    giftBoxForCandies();
}

// Does nothing while a box is already visible. With a "skipads" ticket in the inventory the box is
// restarted directly. Without one, a bonus first grants a ticket, restarts the box as its window
// opens, and re-enters the current step when it is claimed.
void controltutorial::giftBoxForCandies() {
    if (auto b = currentGiftBox(); b && b->isVisible) return;
    const int tickets = inventoryCount("skipads");
    if (tickets == 0) {
        // Saves queueing an order that would be dropped anyway. placeBonus tests again 600 ms
        // later, because another bonus may take the place in the meantime.
        if (queued("tutorialbonus")) return;
        std::weak_ptr<controltutorial> weak = weak_from_this();
        queueBonus(600, {.item = "ic_skipads_wgt",
                         .count = 1,
                         .d = "skipads",
                         .product = "skipads",
                         .grantCount = 1,
                         .restartBox = true,
                         .callback = [weak] {
                             if (auto me = weak.lock()) me->checkState();
                         }});
    } else {
        restartGiftBox();
    }
}

// ---------------------------------------------------------------- step 0

void controltutorial::getCandyForTree(int stage) {
    // Stage 1 shows the text after 800 ms and the hand after 1800 ms, stage 2 points at the next
    // unfinished starter tree, and stage 3 ends the step. The later timer tests the number, since
    // the player may have emptied the trees before it fires.
    if (stage == 1) {
        showBottomButtons(false);
        std::weak_ptr<controltutorial> weak = weak_from_this();
        later(800, [weak] {
            if (auto me = weak.lock(); me && me->tutorial) me->tutorial->hint("candy_for_tree", {});
        });
        later(1800, [weak] {
            if (auto me = weak.lock(); me && me->tutorial && me->numberTrain() == 0)
                me->getCandyForTree(2);
        });
        return;
    }
    if (stage == 2) {
        // The first tree whose flag is not true gets the hand; a missing or short array counts as
        // not done. The trees stand at x 140, 397 and 654, one slot width of 257 apart. When all
        // three flags are set the loop falls through to stage 3.
        const eng::Json& zero = training()["zeroTree"];
        for (int i = 1; i <= 3; ++i) {
            const size_t at = static_cast<size_t>(i - 1);
            const bool done = zero.is_array() && zero.size() > at && zero[at].is_boolean() &&
                              zero[at].get<bool>();
            if (done) continue;
            const double y = starterTreeY(i);
            if (tutorial) tutorial->handTap("game", 140 + (i - 1) * kSlotWidth, y - 70, true);
            return;
        }
        getCandyForTree(3);
        return;
    }
    scrollToEnd();
    // The number moves at once and the next step shows a second later, so a report that arrives in
    // the pause is already judged by step 1. The other delayed step endings work the same way.
    setNumberTrain(1);
    hideHand();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(1000, [weak] {
        if (auto me = weak.lock()) me->checkState();
    });
    reports(0);
}

// ---------------------------------------------------------------- step 1

void controltutorial::callHelloyPlayer(int stage) {
    // Points at the first egg on the field. With no egg there, no "crackegg" report could come to
    // end the step, so stage 2 runs immediately.
    if (stage == 1) {
        showBottomButtons(false);
        auto eggs = fieldEggs();
        if (!eggs.empty() && tutorial) {
            TutorialHint h;
            h.egg = eggs.front().obj;
            h.x = eggs.front().x;
            h.y = eggs.front().y;
            tutorial->hint("break_egg", h);
            return;
        }
        callHelloyPlayer(2);
        return;
    }
    setNumberTrain(2);
    hideHand();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(500, [weak] {
        if (auto me = weak.lock()) me->checkState();
    });
    reports(1);
}

// ---------------------------------------------------------------- step 2

void controltutorial::shopfood(std::optional<int> stage) {
    // A first food owned already (unlocked before a restart, or bought with rubies on a path
    // that reported nothing) would hold the step for good.
    if (stage == 1 && owns("food_1")) stage.reset();
    // Stage 1 points at the store button and stage 2 at the unlock button inside the open shop; no
    // stage means the food was bought. Closing the shop without buying returns to stage 1.
    if (stage == 1) {
        showBottomButtons(false);
        setBottomButton("store", true);
        onlyFoodTab();
        TutorialHint h;
        if (auto c = bottomButtonCentre("store")) {
            h.x = (*c)[0];
            h.y = (*c)[1];
        }
        if (tutorial) tutorial->hint("shop_purjase_food", h);
        return;
    }
    if (stage == 2) {
        const auto s = screen();
        TutorialHint h;
        h.step = 2;
        // A fallback aim above the screen centre, kept only when the shop or the food's row cannot
        // be measured.
        h.x = s.cx;
        h.y = s.cy - 105;
        // The first food's unlock button itself, where the shop lays it out.
        if (auto c = shopFoodButton("food_1")) {
            h.x = (*c)[0];
            h.y = (*c)[1];
        }
        if (tutorial) tutorial->hint("shop_purjase_food", h);
        return;
    }
    if (tutorial) tutorial->endAdvise();
    hideHand();
    setNumberTrain(3);
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(500, [weak] {
        if (auto me = weak.lock()) me->checkState();
    });
    reports(2);
}

// ---------------------------------------------------------------- step 3

bool controltutorial::checkFood() {
    // True while the buddies need more than lies on the field: with 120 needed and 80 lying there
    // it is true, with 120 lying there it is false. It also acts: when more food is needed and
    // candies are short, it starts a top-up to 1000 so the food can be bought.
    const double food = foodOnField();
    const double need = foodNeeded();
    if (need <= food) return false;
    if (!candiesAtLeast(1000)) topUpTo("1000");
    return true;
}

void controltutorial::topUpTo(const std::string& amount) {
    // One top-up at a time: a flight still on its way would otherwise be topped up again and
    // over-grant when both land.
    if (flightPending_) return;
    auto* flights = reach(R().bobsreward);
    if (!flights) return;
    if (currencyconvertor::isThereMore_str(candies(), amount)) return;  // enough already
    // Only the difference is sent: with 350 candies and a target of "1000" the flight carries
    // "650". The test above keeps the subtraction from going below zero. Amounts stay decimal text
    // throughout.
    const std::string value = currencyconvertor::subtract_str_str(amount, candies());
    const auto s = screen();
    flightPending_ = true;
    const double x = s.left - 20 + jitter();
    const double y = s.cy + 80 + jitter();
    flights->pushBobsRewards({.value = value, .type = "subscibe", .count = 10, .x = x, .y = y});
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(kTopUpHoldMs, [weak] {
        if (auto me = weak.lock()) me->flightPending_ = false;
    });
}

// An egg listed without a price can be taken freely. An egg the catalogue does not list counts as
// unaffordable, as does every egg while the money module is missing.
bool controltutorial::canBuyEgg(const std::string& egg) {
    auto* money = reach(R().controlmoney);
    if (!money) return false;
    for (const auto& row : catalogue().eggs)
        if (row.name == egg) return !row.button.price || money->isThereMoreCandy(*row.button.price);
    return false;
}

// Empty in two cases, an unknown egg and a listed egg without a price. moreBuddy then has no
// amount to top up to and turns to the gift box.
std::optional<std::string> controltutorial::eggPrice(const std::string& egg) const {
    for (const auto& row : catalogue().eggs)
        if (row.name == egg) return row.button.price;
    return std::nullopt;
}

// Only the first buddy of the list is measured. While it is below level 10 a stage shows its hint;
// with no buddies, with the first one grown, or with no stage given, the step ends.
void controltutorial::feedBuddy(std::optional<int> stage) {
    const auto list = buddies();
    const bool below = !list.empty() && list.front().level < 10;
    if (stage && below) {
        if (*stage == 1) {
            // Enough food already lies on the field, so no hint is needed and the buddies are left
            // to eat. Stage 3 tests the reverse: the strip and button stay while more food is
            // needed and are put away once there is enough.
            if (!checkFood()) return;
            showBottomButtons(false);
            setBottomButton("food", true);
            TutorialHint h;
            if (auto c = bottomButtonCentre("food")) {
                h.x = (*c)[0];
                h.y = (*c)[1];
            }
            if (tutorial) tutorial->hint("throwFoodOnTheField", h);
        } else if (*stage == 2) {
            if (!checkFood()) return;
            TutorialHint h;
            h.step = 2;
            h.x = stripPosition("food", "food_1");
            if (tutorial) tutorial->hint("throwFoodOnTheField", h);
        } else if (*stage == 3) {
            if (checkFood()) return;
            if (tutorial) tutorial->handStop();
            closeStrips();
            setBottomButton("food", false);
        }
        return;
    }
    if (auto* trees = reach(R().treebeets)) trees->newGrowTree();
    setNumberTrain(4);
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(500, [weak] {
        if (auto me = weak.lock()) me->checkState();
    });
    reports(3);
}

// ---------------------------------------------------------------- step 4

void controltutorial::toGrowTree(int stage) {
    // Stage 1 sends grown buddies to the tree, 2 explains the drag on arrival, 3 follows the
    // pick-up, and 4 points at the drum. Any other value, such as the 5 sent by "treegrow", ends
    // the step.
    switch (stage) {
        case 1: {
            showBottomButtons(false);
            onlyFoodTab();
            const auto t = fieldTree();
            // The tree may already be growing when the step is entered, for instance after a
            // restart. The walk would then be pointless, so the drum stage follows directly, with
            // the food button left available.
            if (t && t->grows) {
                setBottomButton("food", true);
                toGrowTree(4);
                return;
            }
            // Every grown buddy not held by the player walks, not just one. As "putbuddy" runs
            // this stage again, a buddy dropped elsewhere sets off for the tree once more.
            for (const auto& b : buddies())
                if (b.level >= 10 && !b.dragged) walkToTree(b);
            if (tutorial) tutorial->hint("buddyGrowTree", {});
            return;
        }
        case 2: {
            auto who = arrivedBuddy();
            giveTouch(who);
            TutorialHint h;
            h.step = 2;
            h.buddy = who;
            if (auto t = fieldTree()) h.tree = t->obj;
            if (tutorial) tutorial->hint("buddyGrowTree", h);
            return;
        }
        case 3: {
            TutorialHint h;
            h.step = 3;
            if (tutorial) tutorial->hint("buddyGrowTree", h);
            return;
        }
        case 4: {
            if (auto* drum = reach(R().controlshdrum)) drum->show("drummer");
            TutorialHint h;
            h.step = 4;
            const auto s = screen();
            // A point 130 in from the right and 250 up from the bottom of the visible area, which
            // keeps it in the corner on any screen shape. Stage 2 of step 7 aims at the same spot.
            h.x = s.left + s.width - 130;
            h.y = s.top + s.height - 250;
            if (tutorial) tutorial->hint("buddyGrowTree", h);
            return;
        }
        default:
            break;
    }
    setNumberTrain(5);
    hideHand();
    if (tutorial) tutorial->endAdvise();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    // The next step is entered by the claim of this window, not by a timer, so step 5 starts with
    // the three tickets already granted.
    queueBonus(600, {.item = "ic_skipads_wgt",
                     .count = 3,
                     .d = "skipads",
                     .product = "skipads",
                     .grantCount = 3,
                     .callback = [weak] {
                         if (auto me = weak.lock()) me->checkState();
                     }});
    reports(4);
}

// ---------------------------------------------------------------- step 5

void controltutorial::moreBuddy() {
    // Has no stages: every call counts the field again and picks the next hint. One buddy and one
    // egg make 2, so the strip is shown; one buddy and two eggs make 3, so an egg is to be
    // hatched; three buddies and no egg end the step.
    showBottomButtons(false);
    const auto eggs = fieldEggs();
    const size_t b = buddies().size(), e = eggs.size();
    const bool open = eggStripOpen();
    // Too few candies for the egg: a candy flight brings them up to its price, as step 3 tops
    // them up for food. The gift box would need a ticket and a free buddy, and the only buddy
    // may be at the mini blocker or gone with it.
    if (b + e < 3 && !canBuyEgg("egg_1a")) {
        const auto price = eggPrice("egg_1a");
        if (!price) {
            // Without the catalogue's price the gift box is the way to candies.
            giftBoxForCandies();
            if (open) closeStrips();
            hideHand();
            return;
        }
        topUpTo(*price);
        // Buying from the strip reports nothing while the egg is too dear: look again once the
        // flight has landed.
        if (!recheckPending_) {
            // Several reports can arrive during one flight, and the flag keeps them to a single
            // recheck. It comes 100 ms after flightPending_ is cleared, so a new top-up is
            // possible if the candies are still short. The hint below is shown without waiting for
            // it.
            recheckPending_ = true;
            std::weak_ptr<controltutorial> weak = weak_from_this();
            later(kTopUpHoldMs + 100, [weak] {
                auto me = weak.lock();
                if (!me) return;
                me->recheckPending_ = false;
                if (me->numberTrain() == 5) me->moreBuddy();
            });
        }
    }
    if (b + e < 3 && !open) {
        setBottomButton("eggs", true);
        TutorialHint h;
        if (auto c = bottomButtonCentre("eggs")) {
            h.x = (*c)[0];
            h.y = (*c)[1];
        }
        if (tutorial) tutorial->hint("throwEggsOnTheField", h);
        return;
    }
    if (b + e < 3) {
        setBottomButton("eggs", true);
        TutorialHint h;
        h.step = 2;
        h.x = stripPosition("eggs", "egg_1a");
        if (tutorial) tutorial->hint("throwEggsOnTheField", h);
        return;
    }
    if (e > 0) {
        TutorialHint h;
        h.step = 3;
        h.x = eggs.front().x;
        // Aims somewhat above the egg's own point, as step 7 does when it leads to an egg.
        h.y = eggs.front().y - 60;
        h.egg = eggs.front().obj;
        if (tutorial) tutorial->hint("throwEggsOnTheField", h);
        if (open) closeStrips();
        setBottomButton("eggs", false);
        return;
    }
    setNumberTrain(6);
    hideHand();
    if (tutorial) tutorial->endAdvise();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    later(2000, [weak] {
        if (auto me = weak.lock()) me->checkState();
    });
    reports(5);
}

// ---------------------------------------------------------------- step 6

void controltutorial::growThreeBuddys(int stage) {
    // Each call drops the pending stage timer, so a late hand or recheck cannot appear over a
    // newer stage. Stage 3 is also used by steps 5 and 7 to show the hand in the gift box menu; it
    // therefore must not test or change the step number.
    cancelStageTimer();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    const bool rich = candiesAtLeast(1000);
    switch (stage) {
        case 1:
            showBottomButtons(false);
            setBottomButton("food", true);
            onlyFoodTab();
            if (rich) {
                if (tutorial) tutorial->text("6", 7000);
                // The buddies may all be grown already, as after a restart, and then no further
                // "buddyup" would come. Going on to the level test ends the step in that case.
                growThreeBuddys(5);
            } else {
                growThreeBuddys(2);
            }
            return;
        case 2:
            if (!rich) giftBoxForCandies();
            return;
        case 3:
            stageTimer(200, [weak] {
                auto me = weak.lock();
                if (!me || !me->tutorial) return;
                const auto s = me->screen();
                me->tutorial->handTap("interface", s.cx, s.cy + 370);
            });
            return;
        case 4:
            hideHand();
            // Gives the box's candies time to reach the counter, so that stage 1 measures the new
            // amount and does not call for another box. Opening the box again cancels the wait.
            stageTimer(3000, [weak] {
                if (auto me = weak.lock(); me && me->numberTrain() == 6) me->growThreeBuddys(1);
            });
            return;
        default:
            break;
    }
    // A single buddy below level 10 keeps the step open: levels 10, 10 and 9 wait, 10, 10 and 10
    // go on. The number is set to 7 before checkState, which therefore enters step 7 without a
    // pause.
    for (const auto& b : buddies())
        if (b.level < 10) return;
    setNumberTrain(7);
    if (tutorial) tutorial->endAdvise();
    checkState();
    reports(6);
}

// ---------------------------------------------------------------- step 7

void controltutorial::dismantleMiniBlockage(int stage) {
    // Stage 1 chooses a buddy or a lead, 2 points at the drum, 3 clears the hand while a buddy is
    // held, and any other value ends the step. Dropping the stage timer first prevents a hint for
    // an earlier choice from showing after the field has changed.
    cancelStageTimer();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    switch (stage) {
        case 1: {
            showBottomButtons(false);
            onlyFoodTab();
            const auto mini = miniBlocker();
            if (!mini) {
                // Nothing left to dismantle: waiting at the drum would hold the tutorial here for
                // good, so the step ends as if the blocker were cleared.
                eng::log("tutorial: no mini blocker stands at step 7; the step ends");
                dismantleMiniBlockage(5);
                return;
            }
            // The dismantling is already under way, so there is no buddy left to choose and only
            // the drum has to be shown.
            if (mini->destroying) {
                dismantleMiniBlockage(2);
                return;
            }
            if (!mini->visible) {
                later(200, [weak] {
                    if (weak.lock()) revealMiniBlocker();
                });
            }
            const auto list = buddies();
            // Nothing is chosen while the player holds a buddy; putting it down sends "putbuddy",
            // which runs this stage again.
            for (const auto& b : list)
                if (b.dragged) return;
            const auto asked = [&mini](const TutorialBuddy& b) {
                return mini->asked.empty() || std::find(mini->asked.begin(), mini->asked.end(),
                                                        b.color) != mini->asked.end();
            };
            const bool allTen =
                std::all_of(list.begin(), list.end(), [](const auto& b) { return b.level >= 10; });
            // The buddy must be grown, of an asked colour, and free of both the tree and the
            // blocker. That is not enough when the blocker wants everyone grown: with levels 10,
            // 10 and 8 a candidate exists, yet the player is still led to feed the third.
            const auto chosen = std::find_if(list.begin(), list.end(), [&](const auto& b) {
                return !b.growsTree && !b.atMiniBlocker && b.level >= 10 && asked(b);
            });
            // The blocker takes none of them (none of the colour it asks is grown, or one still
            // grows while it wants every buddy grown): the player is led to the buddy it takes.
            if (chosen == list.end() || (mini->allAtTen && !allTen)) {
                // False means the wanted buddy is only busy, so no lead is active and the reports
                // tied to one are ignored until a later one runs this stage.
                if (!leadToAskedBuddy(*mini, list)) lead_ = Lead::None;
                return;
            }
            lead_ = Lead::None;
            stopBuddy(*chosen);
            const TutorialBuddy& who = *chosen;
            const auto group = mini->group;
            // The snapshot is captured by value because the list it comes from ends with this
            // call. Its link to the buddy is weak, so the timer does not keep a vanished buddy
            // alive.
            stageTimer(1600, [weak, who, group] {
                auto me = weak.lock();
                if (!me || !me->tutorial) return;
                TutorialHint h;
                h.buddy = who.obj;
                h.blocker = group;
                me->tutorial->hint("mini_blocker", h);
            });
            return;
        }
        case 2: {
            if (tutorial) tutorial->text("7.1", 6000);
            const auto s = screen();
            if (tutorial)
                tutorial->handTap("interface", s.left + s.width - 130, s.top + s.height - 250);
            return;
        }
        case 3:
            if (tutorial) tutorial->handStop();
            hideHand();
            return;
        default:
            break;
    }
    hideHand();
    // Granted here and not through the bonus order, which names no product for that reason:
    // placeBonus grants whatever product it finds, and the boosters would be given twice.
    grant("skip_time", 3);
    setNumberTrain(8);
    if (auto* m = reach(R().missions)) m->init();
    // The boosters were granted above; the window only announces them. Its claim opens the
    // rest of the HUD, so it must reach the queue: it waits for the bonus place, and the
    // low-candy check keeps quiet until it has been claimed.
    stepBonusPending_ = true;
    queueBonus(1000, {.item = "ic_skiptime_wgt",
                      .count = 3,
                      .d = "skip_time",
                      .waitForPlace = true,
                      .callback = [weak] {
                          auto me = weak.lock();
                          // The flag is cleared by the first claim, so a repeated callback changes
                          // nothing. Clearing it before checkState also lets the low-candy check
                          // work again from step 8 on.
                          if (!me || !me->stepBonusPending_) return;
                          me->stepBonusPending_ = false;
                          eng::log("tutorial: the missions, map and achievements buttons show");
                          showSideButtons();
                          me->showAllExceptCloth();
                          me->checkState();
                      }});
    reports(7);
}

// Tries the leads from nearest to furthest: feed a buddy that is there, hatch an egg that is
// there, then buy an egg. lead_ records which one is active, and event reads it to decide which
// reports matter. False means a buddy of the asked colour is grown but busy, and the caller then
// clears lead_.
bool controltutorial::leadToAskedBuddy(const TutorialMiniBlocker& mini,
                                       const std::vector<TutorialBuddy>& list) {
    const auto asked = [&mini](const std::string& color) {
        return mini.asked.empty() ||
               std::find(mini.asked.begin(), mini.asked.end(), color) != mini.asked.end();
    };
    const auto free = [](const TutorialBuddy& b) { return !b.growsTree && !b.atMiniBlocker; };
    const bool askedGrowing = std::any_of(list.begin(), list.end(), [&](const auto& b) {
        return free(b) && asked(b.color) && b.level < 10;
    });
    const bool growing =
        std::any_of(list.begin(), list.end(), [](const auto& b) { return b.level < 10; });
    // Food first: a buddy of the asked colour is on the field but not grown, or the blocker
    // waits for every buddy to be grown. The hint controller shows the feeding, as in step 6.
    if (askedGrowing || (mini.allAtTen && growing)) {
        // This stage runs again on many reports, so the log line is written only when the lead
        // changes, and the text below appears only while it is still new to the player.
        if (lead_ != Lead::Feed) eng::log("tutorial: step 7 waits for the buddies to grow");
        lead_ = Lead::Feed;
        setBottomButton("food", true);
        hideHand();
        if (tutorial && tutorial->isNewText("6")) tutorial->text("6", 7000);
        if (!(candiesAtLeast(1000))) giftBoxForCandies();
        return true;
    }
    // One of the asked colour is grown but busy at the tree or a blocker: its release runs
    // this stage again.
    if (std::any_of(list.begin(), list.end(), [&](const auto& b) { return asked(b.color); }))
        return false;
    // An egg of the asked colour on the field: hatch it.
    const auto eggs = fieldEggs();
    // The first egg that fits is enough. When the blocker asks for no particular colour every egg
    // fits, including one whose colour is unknown.
    for (const auto& e : eggs) {
        if (!asked(e.color)) continue;
        if (lead_ != Lead::Hatch) eng::log("tutorial: step 7 leads to the egg of the asked buddy");
        lead_ = Lead::Hatch;
        // Once an egg thrown from the strip has landed; above its foot, where the drum in
        // the corner does not cover it.
        std::weak_ptr<controltutorial> weak = weak_from_this();
        // The position is taken now and used after the delay. A further run of stage 1 cancels
        // this timer and measures again, so only the latest aim is shown.
        stageTimer(kEggSettleMs, [weak, x = e.x, y = e.y - 60] {
            auto me = weak.lock();
            if (!me || !me->tutorial) return;
            if (me->tutorial->isNewText("1")) me->tutorial->text("1", 8000);
            me->tutorial->handTap("game", x, y, true);
        });
        // The open strip would cover the field; its close looks again.
        if (eggStripOpen()) closeStrips();
        return true;
    }
    // None at all: one from the egg strip.
    const std::string color = mini.asked.empty() ? std::string() : mini.asked.front();
    std::string egg = color.empty() ? "" : catalogue().getEggFromColor(color);
    // Used when no colour is asked or the catalogue knows no egg for it, so there is always an egg
    // to look for in the strip.
    if (egg.empty()) egg = "egg_1a";
    if (lead_ != Lead::Buy) eng::log("tutorial: step 7 leads to the egg strip's " + egg);
    lead_ = Lead::Buy;
    setBottomButton("eggs", true);
    // Too few candies for it: the gift box brings them.
    if (!canBuyEgg(egg)) giftBoxForCandies();
    TutorialHint h;
    // An open strip gets the second hint, aimed at the egg itself; a closed one gets the first,
    // aimed at the button that opens it.
    if (eggStripOpen()) {
        h.step = 2;
        h.x = stripPosition("eggs", egg);
    } else if (auto c = bottomButtonCentre("eggs")) {
        h.x = (*c)[0];
        h.y = (*c)[1];
    }
    if (tutorial) tutorial->hint("throwEggsOnTheField", h);
    return true;
}

// ---------------------------------------------------------------- step 8

void controltutorial::goToTheBlocker(int stage) {
    // Every stage starts with the bottom buttons hidden; only stage 4 gives them back, all but
    // cloth. Stages 2 and 4 also hand over to the regular hint controller.
    showBottomButtons(false);
    switch (stage) {
        case 1: {
            const auto t = fieldTree();
            if (!t || !tutorial) return;
            // A tree that is not yet growing gets its text once. A growing tree without a boost
            // gets a text and the hand, repeated on each run. A growing and boosted tree needs
            // nothing more.
            if (!t->grows) {
                if (tutorial->isNewText("7.2")) tutorial->text("7.2", 6000);
            } else if (!t->boosted) {
                tutorial->text("9.0", 6000);
                tutorial->handTap("game", t->x, t->y + 20);
            }
            return;
        }
        case 2:
            hideHand();
            if (auto* hints = reach(R().smart_finger)) hints->controller();
            return;
        case 3:
            // No checkState follows: step 9 has nothing to show until the blocker exists, and
            // "create_blocker" is the report that opens it.
            setNumberTrain(9);
            reports(8);
            return;
        case 4: {
            TutorialHint h;
            if (tutorial) tutorial->hint("after_open_new_buddy", h);
            showAllExceptCloth();
            hideHand();
            if (auto* hints = reach(R().smart_finger)) hints->controller();
            return;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- step 9

void controltutorial::dismantleBigBlockage(int stage) {
    // The buttons are given back on every call, even when there is no blocker record and the
    // method stops right after.
    showAllExceptCloth();
    eng::Json& s = gameSettings();
    const eng::Json* record = eng::getObject(s, "blocker");
    if (!record) return;
    // The mark is kept in the settings, so the start of the blocker is reported once, not on every
    // stage or restart.
    if (!eng::getBool(s, "tutorialfirstblocker").value_or(false)) {
        s["tutorialfirstblocker"] = true;
        report("TUTORIAL: 09 - start bigblocker", "a_t_09_1_start_big_blocker", "Tutorial:step9_1");
    }
    // A missing phase counts as the first. In phase 1 every stage ends here with the same text, so
    // the hints and the ending below belong to later phases.
    if (eng::getNumber(*record, "current_phase").value_or(1) == 1) {
        if (tutorial) tutorial->text("9.01", 14000);
        return;
    }
    std::weak_ptr<controltutorial> weak = weak_from_this();
    switch (stage) {
        case 1: {
            later(1000, [weak] {
                if (!weak.lock()) return;
                if (auto* hints = reach(R().smart_finger)) hints->setTimeout(40);
            });
            TutorialHint h;
            if (tutorial) tutorial->hint("blocker", h);
            return;
        }
        case 2: {
            TutorialHint h;
            h.step = 2;
            if (tutorial) tutorial->hint("blocker", h);
            return;
        }
        case 4:
            // The chest is owed from here: the same save that holds step 10 holds it, so a start
            // before it was opened offers it again, and one after knows it was paid.
            s["showboxreward"] = true;
            s["tutorialchest"] = true;
            setNumberTrain(10);
            report("TUTORIAL: 10 - finish bigblocker", "a_t_09_2_end_big_blocker",
                   "Tutorial:step9");
            return;
        default:
            break;
    }
}

// ---------------------------------------------------------------- step 10

// A start at step 10. "tutorialchest" says the save knows the cleared blocker's chest: while
// "showboxreward" is set it waits unopened and the scene offers it again; once it is clear the
// chest was paid and only its close was missed. A save without the mark was made between the
// clearing and the chest's first opening: the chest is offered once from here.
void controltutorial::chestAtStart() {
    eng::Json& s = gameSettings();
    if (!s.is_object()) return;
    if (eng::getObject(s, "blocker")) return;  // its clearing brings the chest
    const bool pending = eng::getBool(s, "showboxreward").value_or(false);
    const bool known = eng::getBool(s, "tutorialchest").value_or(false);
    // The two flags give three outcomes: known and not pending ends the tutorial, pending waits
    // for the scene to offer the chest whatever the mark says, and neither offers the chest from
    // here.
    if (known && !pending) {
        eng::log("tutorial: the chest of the cleared blocker was opened; the tutorial ends");
        finishTutorial();
        return;
    }
    if (pending) {
        // An older save gets the mark now, so that once the chest is opened and "showboxreward" is
        // clear, the next start finds it paid and ends the tutorial.
        s["tutorialchest"] = true;
        return;
    }
    // checkState can bring control here more than once in a run, and the chest must be queued only
    // the first time.
    if (chestQueued_) return;
    chestQueued_ = true;
    eng::log("tutorial: the chest of the cleared blocker was never offered; it is offered now");
    std::weak_ptr<controltutorial> weak = weak_from_this();
    auto open = [weak] {
        auto me = weak.lock();
        if (!me) return;
        // Set as the window opens and not when it is queued. If the game stops while the chest is
        // still waiting in the queue, the mark is absent and the next start offers it again.
        if (eng::Json& st = gameSettings(); st.is_object()) st["tutorialchest"] = true;
        // The chest window of a cleared blocker.
        if (auto* windows = reach(R().controlwidget))
            windows->open("rewardquest", {{"id", "rewardquest"}});
    };
    appendEnd("rewardquest", open);
}

void controltutorial::finishTutorial() {
    report("TUTORIAL: finish", "a_t_10_end_tutorial", "Tutorial:step10");
    auto& t = training();
    // Number 11 matches no step, so reports arriving while the farewell text is still on screen do
    // nothing. trainComplete makes init refuse to build a view at later starts.
    t["numberTrain"] = 11;
    t["trainComplete"] = true;
    if (auto* grid = reach(R().stategrid)) {
        grid->init_size_grid();
        grid->createArrayField("standart");
    }
    if (tutorial) tutorial->hideHelpButton();
    if (auto* hud = reach(R().interface)) hud->showDailyButton();
    std::weak_ptr<controltutorial> weak = weak_from_this();
    if (tutorial) {
        // Weak: the view keeps this end action, so a strong capture would keep the view alive.
        std::weak_ptr<tutorialView> weakView = tutorial;
        // The view has to outlive this method to show its last text, so it is released only when
        // the text ends. The comparison protects a newer view: if init has replaced it meanwhile,
        // only the old one is closed. The local lock keeps the view alive while its own pointer is
        // reset.
        tutorial->text("10", 10000, [weak, weakView] {
            auto view = weakView.lock();
            if (!view) return;
            view->endAdvise();
            view->dropHelpButton();
            if (auto me = weak.lock(); me && me->tutorial == view) me->tutorial.reset();
        });
    }
    state.reset();
    if (auto* ads = reach(R().adsapi)) ads->init();
}

}  // namespace ql

namespace ql {
// Without a controller the report is dropped and answered with false, the same answer as for a
// report the tutorial has no use for.
bool sendTutorialEvent(const eng::Json& event) {
    auto t = R().controltutorial;  // a copy: the step may end the scene's tutorial
    return t ? t->event(event) : false;
}
}  // namespace ql
