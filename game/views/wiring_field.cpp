// The joins of the main scene's field: the tree, its rewards, the field scrolling, the background
// strips and the forest, the grid, the seedlings, the drum, the effects and the houses.
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/easing.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/walkbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/effects.h"
#include "game/facebookapi.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/freetimebox.h"
#include "game/gamecenterapi.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/object_reward.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/saveread.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/specifical/social.h"
#include "game/src/achievement.h"
#include "game/src/forest_mining.h"
#include "game/src/fruits_trees.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/fieldscroll.h"
#include "game/views/wiring.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_shop.h"
#include "game/wiring_audit.h"

namespace ql {

namespace {

// What the drum asks of the tree.
class DrumTree : public FieldTree {
public:
    bool isGrowing() const override { return R().treebeets && R().treebeets->isGrowing(); }
    bool GrowWithTutorial() const override {
        return R().treebeets && R().treebeets->GrowWithTutorial();
    }
};

eng::Point buttonPoint(const std::shared_ptr<hudButton>& b) {
    if (!b) return {0, 0};
    return b->localToContent(0, 0);
}

TreeLinks treeLinks(const std::shared_ptr<fonecontrol>& fone, const yasli& s) {
    TreeLinks l;
    l.tutorialEvent = [](const eng::Json& e) { sendTutorialEvent(e); };
    std::weak_ptr<fonecontrol> wf = fone;
    l.drumSpeed = [] { return R().controlshdrum ? R().controlshdrum->get_speed() : 1; };
    l.liveBuddies = [] {
        return R().controlbuddy ? R().controlbuddy->listbuddys : std::vector<buddyPtr>{};
    };
    l.getBuddyTick = [](const buddy& b) {
        return R().controlbuddy ? R().controlbuddy->getBuddyTick(b) : 5;
    };
    l.destroyFromControl = [](const buddyPtr& b) {
        if (R().controlbuddy) R().controlbuddy->destroyFromControl(b);
    };
    l.createArrayField = [](const std::string& kind) {
        if (R().stategrid) R().stategrid->createArrayField(kind);
    };
    l.appendImp = [](const std::shared_ptr<eng::DisplayObject>& o,
                     const std::array<eng::Point, 2>& corners) {
        if (R().stategrid) R().stategrid->appendImp(o, corners);
    };
    l.getFoneToNumber = [wf](int n) {
        auto f = wf.lock();
        return f ? f->getFoneToNumber(n) : 1;
    };
    l.appendStrip = [wf] {
        if (auto f = wf.lock()) f->append();
        if (R().statepanel) R().statepanel->setPosition();
    };
    l.createUkaz = [wf](int n) {
        if (auto f = wf.lock()) f->createUkaz(n, true);
    };
    l.move_static_tree = [wf](const eng::Json& rec, const buddyPtr& b) {
        if (auto f = wf.lock()) f->move_static_tree(rec, b);
    };
    l.initBuddy = [](const std::string& color, const eng::Json&) {
        if (R().statepanel) R().statepanel->initBuddy(color);
    };
    l.moveAllRight = [] {
        if (R().controlbuddy) walkbuddy::moveAllRight(*R().controlbuddy);
    };
    l.scroll_to_max_right = [] { scroll_to_max_right(); };
    l.scrollOffset = [] { return currentFieldScroll() ? std::abs(currentFieldScroll()->x()) : 0; };
    l.use_seedlings = []() -> std::optional<std::string> {
        return R().seedling ? R().seedling->use_seedlings() : std::nullopt;
    };
    l.seedCount = [] { return R().seedling ? R().seedling->count() : 0; };
    l.seedCounterPosition = [] {
        auto& hud = R().interface;
        return hud && hud->inter_menu ? hud->inter_menu->getPositionSeedling() : eng::Point{0, 0};
    };
    l.appendEnd = [](const std::string& id) {
        if (R().watchdog) R().watchdog->appendEnd(controlwidget::entry(id));
    };
    l.appendStart = [](const std::string& id) {
        if (R().watchdog) R().watchdog->appendStart(controlwidget::entry(id));
    };
    l.pushEventPlayer = [](const std::string& n, const eng::Json& p) { pushEventPlayer(n, p); };
    l.haptic = [](const std::string& s) { R().haptics.vibrate(s); };
    l.playSound = [](const std::string& id) {
        if (R().sfx) R().sfx->newQueue({{.snd = id}});
    };
    l.fromTreeSmall = [](const eng::Json& mainers, double, double) {
        if (R().bobsreward) R().bobsreward->fromTreeSmall(mainers);
    };
    l.fromTreeBig = [](const eng::Json& mainers, double, double) {
        if (R().bobsreward) R().bobsreward->fromTreeBig(mainers);
    };
    l.showClothButton = [] {
        auto& hud = R().interface;
        if (!hud || !hud->btns.cloth) return;
        auto cloth = hud->btns.cloth;
        cloth->on();
        cloth->xScale = cloth->yScale = 0.1;
        eng::TransitionParams t;
        t.time = 300;
        t.easing = eng::easing::outBack;
        t.props.xScale = t.props.yScale = 1;
        t.onComplete = [cloth](eng::DisplayObject*) {
            if (auto& h = R().interface) {
                // The badge goes into the button's parent: the corner in the parent's units.
                std::optional<eng::Point> corner;
                if (cloth->rectangle && cloth->parent()) {
                    const auto b = cloth->rectangle->contentBounds();
                    corner = cloth->parent()->contentToLocal(b.xMax - 15, b.yMin + 15);
                }
                h->showAlarm({.p = cloth, .position = corner});
            }
        };
        eng::Engine::current().transitions().to(cloth, t);
        // The clothes come back to the shop with their button.
        if (auto& w = R().controlwidget)
            if (auto shop = w->get<wgt_shop>("store")) shop->showDressTab();
    };
    l.random_element = [] { return R().artifacts ? R().artifacts->random_element() : ""; };
    l.useSkipTime = spendSkipTime;
    l.showSkipTimeShop = openSkipTimeShop;
    l.windowQueueEmpty = [] { return !R().watchdog || R().watchdog->data.empty(); };
    l.missions = [](const eng::Json& record) {
        if (R().missions) R().missions->checkActive(record);
    };
    l.achievements = [](const eng::Json& record) {
        if (R().achievement) R().achievement->checkActiveAchievement(record);
    };
    l.appendEther = [](const std::string& action) {
        if (R().controlquest) R().controlquest->appendEther(action);
    };
    // The next hint waits longer after a finish: the counter starts below zero.
    l.stopHints = [] {
        if (R().smart_finger) R().smart_finger->controller(std::nullopt, smart_finger::kAfterTree);
    };
    l.playerScore = [](int score) {
        if (R().nw) R().nw->player_score_to_bd(score);
    };
    l.submitScore = [](int score) {
        if (R().gamecenterapi) R().gamecenterapi->submitScore(score);
    };
    // The booster offer needs a rewarded advert ready and no interstitial on screen.
    l.afterFinishAds = [] {
        auto& ads = R().adsapi;
        if (!ads || ads->flag_show || !ads->isLoad("reward")) return;
        if (R().modules) R().modules->show_window_ads_booster();
    };
    std::weak_ptr<sortList> sort = s.data_to_sort;
    l.redrawBox = [sort] {
        if (auto list = sort.lock())
            MainData{.sortarray = list}.executeFunctionToID("box", "redraw");
    };
    // Eggs, food piles and dropped elements fade out of the old zone and come back on the new one.
    l.hideFieldItems = [] {
        if (R().controlegg) R().controlegg->hide_eggs();
        if (R().controlfood) R().controlfood->hide_foods();
    };
    l.showFieldItems = [] {
        if (R().controlegg) R().controlegg->blink_eggs();
        if (R().controlfood) R().controlfood->blink_foods();
    };
    l.updateIsNewZone = [] {
        if (R().forest_mining) R().forest_mining->updateIsNewZone();
        // Elements left in the old slot fade out, then come back on the new one.
        timer_add(2000, [] {
            if (R().artifacts) R().artifacts->hide_art();
        });
        timer_add(3000, [] {
            if (R().artifacts) R().artifacts->blink_art();
        });
    };
    return l;
}

// The sun tree's neighbours: its growth on the main tree, the shop, the gift box, the window queue
// and the big blocker.
SunTreeLinks sunLinks(const yasli& s) {
    SunTreeLinks l;
    l.startGrow = [](int fulltime) {
        auto& tree = R().treebeets;
        if (tree && tree->treeImg) tree->startGrow(*tree->treeImg, {{"fulltime", fulltime}});
    };
    l.showBooster = [] {
        if (R().interface) R().interface->showBooster("moveBot");
    };
    std::weak_ptr<sortList> sort = s.data_to_sort;
    auto giftBox = [sort]() -> std::shared_ptr<box> {
        auto list = sort.lock();
        return list ? std::dynamic_pointer_cast<box>(
                          MainData{.sortarray = list}.getObjectToID("box"))
                    : nullptr;
    };
    l.boxShown = [giftBox] {
        auto b = giftBox();
        return b && b->isVisible;
    };
    l.boxCountdown = [giftBox] {
        if (auto b = giftBox()) b->newCountdown(1);
    };
    l.queuePause = [] {
        if (R().watchdog) R().watchdog->pause();
    };
    l.deleteCloud = [] {
        if (R().controlblocker) R().controlblocker->deleteCloud();
    };
    l.removeGrowth = [] {
        auto& tree = R().treebeets;
        if (tree && tree->treeImg) tree->treeImg->params.erase("growtree");
    };
    l.timerToFront = [] {
        auto& tree = R().treebeets;
        if (tree && tree->treeImg && tree->treeImg->growtime) tree->treeImg->growtime->toFront();
    };
    l.overlay = s.front_group;
    return l;
}

TreeRewardLinks rewardLinks() {
    TreeRewardLinks l;
    l.boosterButton = [] {
        return R().interface ? buttonPoint(R().interface->btns.booster) : eng::Point{0, 0};
    };
    l.eggsButton = [] {
        return R().interface ? buttonPoint(R().interface->btns.eggs) : eng::Point{0, 0};
    };
    l.sideMenuButton = [] {
        auto& hud = R().interface;
        return hud && hud->other_btns ? buttonPoint(hud->other_btns->main_btn) : eng::Point{0, 0};
    };
    l.flyEther = [](double x, double y, double count) {
        if (R().object_reward)
            R().object_reward->fly_ether(
                {.x = x, .y = y, .count = 10, .value = count, .vip = true});
    };
    l.flySeeds = [](double x, double y) {
        if (R().object_reward) R().object_reward->fly_seed({.x = x, .y = y, .count = 3});
    };
    l.catalogue = []() -> constdata& { return *R().constdata; };
    l.random_element = [] { return R().artifacts ? R().artifacts->random_element() : ""; };
    l.appendElement = [](const std::string& element) {
        if (R().artifacts) R().artifacts->append(element, 1);
    };
    l.booster = [](const std::string& product, int count) {
        if (R().controlslots)
            R().controlslots->call("booster", {{"product", product}, {"count", count}});
    };
    l.addFreePip = [] {
        auto& inv = R().inventory;
        if (!inv) return;
        const eng::Json* had = inv->getItemValue("free_pip");
        inv->setItemValue("free_pip", (had && had->is_number() ? had->get<double>() : 0) + 1);
        inv->saveItems();
        if (auto& hud = R().interface)
            if (auto strip = hud->strip("eggs"); strip && strip->sm) strip->sm->onFree();
    };
    l.showItem = [](const std::string& element) {
        auto& hud = R().interface;
        if (!hud || !hud->artifact) return;
        for (const auto& e : artifacts::elements())
            if (e.id == element) hud->artifact->showItem(e.img_small, 1);
    };
    // The badge goes on the bottom-bar button the flight landed on.
    l.showInfoInButton = [](const std::string& icon, eng::Point at) {
        auto& hud = R().interface;
        if (!hud) return;
        std::shared_ptr<hudButton> best;
        double bestDistance = 0;
        for (const auto& b : {hud->btns.booster, hud->btns.eggs}) {
            if (!b || !b->parent()) continue;
            const eng::Point p = buttonPoint(b);
            const double d = std::hypot(p.x - at.x, p.y - at.y);
            if (!best || d < bestDistance) best = b, bestDistance = d;
        }
        if (!best) return;
        hud->showInfoInButton(best, best->parent(),
                              infoSource{.ic = icon, .count = 1, .color = {0, 186, 175}}, best->x,
                              best->y);
    };
    return l;
}

// The forest's trees and houses pay their non-candy rewards through the tree's reward flights.
void forestReward(const RewardFromTypeParams& p) {
    auto& tree = R().treebeets;
    if (tree && tree->rewards)
        tree->rewards->rewardFromType(p);
    else
        eng::log("forest: no tree rewards; a reward \"" + p.type + "\" of " + p.pip_name +
                 " is not paid");
}

// A new house shifts the forest finds one spot.
void forestNewHome() {
    if (auto& f = R().forest_mining) f->updateNewHome();
}

}  // namespace

static void wireTree(yasliLinks& links, const std::shared_ptr<fonecontrol>& fone) {
    auto& r = R();
    if (!r.treebeets) return;
    auto scroll = std::make_shared<fieldscroll>();
    auto drumTree = std::make_shared<DrumTree>();

    links.steps[BuildStep::tree] = [fone, scroll, drumTree](yasli& s) {
        auto& tree = R().treebeets;
        if (!tree) return;
        // Field objects tell a tap from a drag of the field from now on.
        std::weak_ptr<fieldscroll> ws = scroll;
        s.appendTouch = [ws](const std::shared_ptr<eng::DisplayObject>& o,
                             std::function<void()> onTap) {
            if (auto sc = ws.lock()) sc->appendTouch(o, std::move(onTap));
        };
        tree->links() = treeLinks(fone, s);
        tree->init({.sheets = s.sheets,
                    .group = s.pok_group,
                    .data_to_sort = s.data_to_sort,
                    .int8group = s.scrollInterface,
                    .front_group = s.front_group,
                    .scrollGroup = s.scrollGroup});
        if (tree->rewards) tree->rewards->links() = rewardLinks();
        tree->sun = std::make_shared<treebeets_sun>(sunLinks(s));
        if (R().seedling)
            R().seedling->links().newGrowTree = [] {
                if (R().treebeets) R().treebeets->newGrowTree();
            };
        if (R().controlshdrum) R().controlshdrum->links.tree = drumTree;
    };
    links.steps[BuildStep::fieldScroll] = [scroll](yasli& s) {
        FieldScrollLinks l;
        l.tutorialStep = [] {
            if (!R().GD) return 9;
            const eng::Json* t = eng::getObject(R().GD->settings, "training");
            return t ? savedInt(*t, "numberTrain", "settings.training.numberTrain", 0,
                                kSavedCountMax, 0)
                     : 0;
        };
        l.hideBotMenu = [] {
            if (R().interface) R().interface->hideBotMenu();
        };
        l.showSlot = [](const std::string& what) {
            if (R().controlshdrum) R().controlshdrum->show(what);
        };
        l.setFlagPointBtn = [](bool on) {
            if (R().controlshdrum) R().controlshdrum->flagpointbtn = on;
        };
        l.pushEventPlayer = [](const std::string& n) { pushEventPlayer(n); };
        scroll->links() = std::move(l);
        scroll->init({.scrollGroup = s.scrollGroup,
                      .scrollInterface = s.scrollInterface,
                      .bg_1_plan = s.bg_1_plan,
                      .glade_group = s.glade_group,
                      .front_group = s.front_group,
                      .blockwindow = s.blockwindow,
                      .sheets = s.sheets,
                      .window = s.window});
        setCurrentFieldScroll(scroll);
    };

    auto& t = links.tree;
    t.loadGrowTree = [](const eng::Json& record) {
        if (R().treebeets) R().treebeets->loadGrowTree(record);
    };
    t.startGrow = [](const eng::Json& record) {
        auto& tree = R().treebeets;
        if (tree && tree->treeImg) tree->startGrow(*tree->treeImg, record);
    };
    t.drawPayBubble = [] {
        auto& tree = R().treebeets;
        if (tree && tree->sun && tree->treeImg) tree->sun->drawPayBubble(*tree->treeImg);
    };
    t.newGrowTree = [] {
        if (R().treebeets) R().treebeets->newGrowTree();
    };
    t.saveRecord = []() -> std::optional<eng::Json> {
        return R().treebeets ? R().treebeets->saveRecord() : std::nullopt;
    };
    t.growing = []() -> std::optional<eng::Json> {
        auto& tree = R().treebeets;
        if (!tree || !tree->treeImg) return std::nullopt;
        return tree->treeImg->params;
    };
    t.upInTimePause = [](std::int64_t away) {
        auto& tree = R().treebeets;
        if (tree && tree->treeImg) tree->upInTimePause(*tree->treeImg, away);
    };
}

// Set by the forest pool: the tree's looks draw the forest's trees.
TreeLooks wiredTreeLooks() { return R().treebeets ? R().treebeets->looks() : TreeLooks{}; }

void wireField(yasliLinks& links) {
    auto& r = R();
    // The forest accrual and the background strips belong to the scene, not to the registry: the
    // links hold them for the scene's life.
    auto fruits = std::make_shared<fruits_trees>();
    links.steps[BuildStep::forestAccrual] = [fruits](yasli&) { fruits->init(); };
    auditForestAccrual(fruits);
    links.timespec = [fruits](std::int64_t away) { fruits->timespec(away); };

    if (r.seedling) {
        links.steps[BuildStep::seedStock] = [](yasli&) {
            if (R().seedling) R().seedling->init();
        };
        links.seedlingResume = [] {
            if (R().seedling) R().seedling->resume_game();
        };
    }

    if (r.stategrid) {
        links.steps[BuildStep::gridGeometry] = [](yasli&) {
            if (R().stategrid) R().stategrid->init_size_grid();
        };
        links.steps[BuildStep::walkableGrid] = [](yasli&) {
            if (R().stategrid) R().stategrid->createArrayField("standart");
        };
    }

    if (r.ih) {
        auto fone = std::make_shared<fonecontrol>();
        auditFieldStrips(fone);
        links.steps[BuildStep::backgroundStrips] = [fone](yasli& s) {
            ForestServices services;
            services.appendTouch = s.appendTouch;
            services.tutorialEvent = [](const eng::Json& e) { sendTutorialEvent(e); };
            services.rewardFromType = forestReward;
            services.updateNewHome = forestNewHome;
            ForestBuddies buddies;
            if (R().controlbuddy) buddies = forestBuddies(R().controlbuddy);
            fonecontrol_forest::attach(*fone, services, wiredTreeLooks(), std::move(buddies));
            fone->links.blocker = R().controlblocker;
            fone->links.miniblockers = R().controlminiblocker;
            fone->init({.group = s.glade_group,
                        .ukaz_gp = s.ukaz_gp,
                        .pok_group = s.pok_group,
                        .groupFP = s.bg_1_plan,
                        .scrollGroup = s.scrollGroup,
                        .data_to_sort = s.data_to_sort.get()});
        };
        links.foneClearMemory = [fone] { fone->clearMemory(); };
        wireTree(links, fone);
    }

    if (r.controlshdrum) {
        links.steps[BuildStep::drum] = [](yasli& s) {
            // The drum shares its slot with the field scrolling's forest back button.
            if (!R().controlshdrum) return;
            SlideButton back;
            if (auto scroll = currentFieldScroll(); scroll && scroll->backscroll)
                back = {scroll->backscroll, scroll->xStart, scroll->xEnd};
            R().controlshdrum->links.blocker = R().controlblocker;
            R().controlshdrum->links.smart_finger = R().smart_finger;
            // Level-10 buddies dance, drop candies and cheer to the drum.
            if (auto& m = R().controlbuddy)
                R().controlshdrum->links.buddies = std::dynamic_pointer_cast<wishbuddy>(m->wishes);
            R().controlshdrum->init(
                {.sheets = s.sheets.get(), .drummer_group = s.drummer_group, .btn = back});
        };
        links.steps[BuildStep::drumShown] = [](yasli&) {
            if (R().controlshdrum) R().controlshdrum->show("drummer");
        };
        links.drumClean = [] {
            if (R().controlshdrum) R().controlshdrum->clean();
        };
    }

    if (r.effects) {
        links.steps[BuildStep::weather] = [](yasli& s) {
            if (R().effects)
                R().effects->init(
                    {.group = s.ukaz_gp, .sheets = s.sheets.get(), .effect_group = s.effect_group});
        };
    }

    if (r.statepanel) {
        links.steps[BuildStep::forestHouses] = [](yasli& s) {
            auto& houses = R().statepanel;
            if (!houses) return;
            houses->context().services().appendTouch = s.appendTouch;
            houses->context().services().rewardFromType = forestReward;
            houses->context().services().updateNewHome = forestNewHome;
            houses->context().services().tutorialEvent = [](const eng::Json& e) {
                sendTutorialEvent(e);
            };
            houses->init({.sheets = s.sheets,
                          .group = s.forest_group.get(),
                          .scrollGroup = s.scrollGroup.get()});
        };
    }
}

}  // namespace ql
