// The links of the main scene to the modules this build has. A module that joins the build sets
// its links here; until then its steps are skipped with one log line.
#include <memory>

#include "engine/core/log.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlminiblocker.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/effects.h"
#include "game/facebookapi.h"
#include "game/fielditems_wiring.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/freetimebox.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/pushcontrol.h"
#include "game/seedling.h"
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
#include "game/views/yasli.h"
#include "game/views/yasli_wiring.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_shop.h"
#include "game/wiring_audit.h"

namespace ql {

// Booking the use goes through controlslots' generic call with the product name and a count of
// one; without that module nothing is spent and the caller gets no answer. The mini blockers
// receive this function as their useSkipTime link.
void spendSkipTime() {
    if (R().controlslots)
        R().controlslots->call("use_booster", {{"product", "skip_time"}, {"count", 1}});
}

// The shop is queued in the watchdog rather than opened on the spot, so without a watchdog the
// request is dropped. The entry's body runs later and therefore looks the widgets up again instead
// of relying on what existed when it was queued.
void openSkipTimeShop() {
    if (!R().watchdog) return;
    R().watchdog->appendStart({"shop", [] {
                                   auto shop = R().controlwidget
                                                   ? R().controlwidget->get<wgt_shop>("store")
                                                   : nullptr;
                                   if (!shop) {
                                       // With no store widget there is nothing whose closing could
                                       // end this entry, so it takes itself out of the queue by
                                       // the name it was queued under; the two strings must stay
                                       // the same.
                                       if (R().watchdog) R().watchdog->delete_("shop");
                                       return;
                                   }
                                   // Rows count from 1 while the booster table counts from 0:
                                   // "skip_time" at index 2 gives row 3. Without the table or a
                                   // match the row stays 1, and because the loop does not stop at
                                   // a match, the last one would win among duplicates.
                                   int row = 1;
                                   if (R().constdata)
                                       for (size_t i = 0; i < R().constdata->booster.size(); ++i)
                                           if (R().constdata->booster[i].name == "skip_time")
                                               row = int(i) + 1;
                                   // The section is chosen first, then the shop is shown, and the
                                   // move to the booster's row comes last, when the list it moves
                                   // in has been asked for.
                                   shop->showWidget(4);
                                   shop->show(std::nullopt);
                                   shop->boosterAction("moveNumber", row);
                               }});
}

namespace {

// The big blocker's neighbours that this build has; the tree's finish and the goals join when
// their modules do.
BlockerLinks blockerLinks() {
    // The callbacks capture nothing and read the registry when they are called. A module that
    // joins, is replaced or goes away after the binding is thus seen as it is at that moment, and
    // a missing one turns the call into a no-op, a null or a false.
    BlockerLinks l;
    l.tutorialEvent = [](const eng::Json& e) { sendTutorialEvent(e); };
    // Only a wishes object that really is a wishbuddy can redraw bubbles; the cast gives null for
    // another type, as it does for an empty pointer, and the redraw is skipped.
    l.reDrawBubble = [] {
        auto& m = R().controlbuddy;
        if (auto w = m ? std::dynamic_pointer_cast<wishbuddy>(m->wishes) : nullptr)
            w->reDrawBubble();
    };
    // Null tells the blocker that no runner could be made, so its caller must be ready for an
    // empty pointer.
    l.createRunner = []() -> std::shared_ptr<decorBuddy> {
        return R().controlbuddy ? R().controlbuddy->createBlockerBuddy() : nullptr;
    };
    l.drumPlayed = [] { return R().controlshdrum && R().controlshdrum->play; };
    l.bushDrop = [](double y, const std::function<void(const eng::ObjectPtr&)>& rebuild) {
        if (R().bobsreward) R().bobsreward->fromBushBlocker(y, rebuild);
    };
    // The answer comes from the stored settings on each call. No settings, no "training" record or
    // no usable "trainComplete" value in it all count as a tutorial not yet finished.
    l.trainComplete = [] {
        const eng::Json* s = R().GD ? &R().GD->settings : nullptr;
        const eng::Json* t = s ? eng::getObject(*s, "training") : nullptr;
        return t && eng::getBool(*t, "trainComplete").value_or(false);
    };
    l.mission = [](const eng::Json& record) {
        if (R().missions) R().missions->checkActive(record);
    };
    l.achievement = [](const eng::Json& record) {
        if (R().achievement) R().achievement->checkActiveAchievement(record);
    };
    // A JSON null stands for "no report" here, while the controller expects an empty optional for
    // that; without the conversion it would be handed a present report that holds null.
    l.hint = [](const eng::Json& report) {
        if (auto& hints = R().smart_finger)
            hints->controller(report.is_null() ? std::nullopt : std::optional(report), 0);
    };
    l.queuePlay = [] {
        if (R().watchdog) R().watchdog->play();
    };
    l.appendEther = [](const std::string& action) {
        if (R().controlquest) R().controlquest->appendEther(action);
    };
    l.mapQueued = [] { return R().watchdog && R().watchdog->checkWgtToList("map"); };
    // The watchdog is tested when the window is queued and the widgets when the entry runs, since
    // the two moments can lie apart.
    l.queueRewardWindow = [] {
        if (!R().watchdog) return;
        R().watchdog->appendEnd(
            {"rewardquest", [] {
                 if (R().controlwidget)
                     R().controlwidget->open("rewardquest", {{"id", "rewardquest"}});
             }});
    };
    // The sun tree counts as grown once the blocker is cleared: no grower, no advert offer.
    l.finishSunTree = [] {
        // The standing tree must be of type "s0". With another type, or with no tree image,
        // nothing is finished and a log line is the sole trace of it.
        auto& tree = R().treebeets;
        if (tree && tree->treeImg && tree->treeImg->type() == "s0")
            tree->finishGrow(*tree->treeImg, false, nullptr);
        else
            eng::log("controlblocker: no sun tree stands, nothing is finished");
    };
    l.setOffEffect = [] {
        // The sun belongs to the tree module but acts on the tree image, so the module, its sun
        // and the image must all be present before the call dereferences them.
        auto& tree = R().treebeets;
        if (tree && tree->sun && tree->treeImg) tree->sun->setOffEffect(*tree->treeImg);
    };
    l.attribution = [](const std::string& name) {
        if (R().facebookapi) R().facebookapi->logEvent(name);
    };
    // A cleared zone badges the map button, inside the button as the goals' buttons are.
    l.showMapAlarm = [] {
        // The button serves both as the place of the badge and as its parent group. The group is a
        // plain pointer that owns nothing, while .p takes the button itself.
        if (auto& hud = R().interface; hud && hud->btn_map)
            hud->showAlarm({.p = hud->btn_map, .group = hud->btn_map.get()});
    };
    // This set is not complete: step 24 adds redrawBox and fellOutElement, the first of which
    // needs the scene's sort list, before it binds the links.
    return l;
}

// The forest's trees and houses pay their non-candy rewards through the tree's reward flights.
void forestReward(const RewardFromTypeParams& p) {
    // Both the forest strips of step 21 and the houses of step 36 pay through here. The rewards
    // object is made by the tree module, so a reward that arrives without it is logged with its
    // type and pip name instead of vanishing silently.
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

// The mini blockers, the artifact collection and the forest finds.
void wireCollections(yasliLinks& links) {
    // Modules are tested twice in this wiring: now, to decide whether a step is set at all, and
    // again inside the step, because the registry may have changed by the time it runs.
    auto& r = R();
    // Makes the add and remove callbacks for the scene's sort list. They hold it weakly, so a
    // module that outlives the scene does not keep the list alive, and a late call after the list
    // is gone does nothing. Removal erases every entry equal to the object, so an object added
    // twice leaves completely.
    auto sorter = [](yasli& s) {
        std::weak_ptr<sortList> sort = s.data_to_sort;
        return std::pair<std::function<void(const eng::ObjectPtr&)>,
                         std::function<void(const eng::ObjectPtr&)>>{
            [sort](const eng::ObjectPtr& o) {
                if (auto l = sort.lock()) l->push_back(o);
            },
            [sort](const eng::ObjectPtr& o) {
                if (auto l = sort.lock()) std::erase(*l, o);
            }};
    };
    if (r.controlminiblocker) {
        links.steps[23] = [sorter](yasli& s) {
            auto& mb = R().controlminiblocker;
            if (!mb) return;
            // The default links are taken first and four of them are then replaced; the order
            // matters, since assigning the defaults later would wipe the scene's own callbacks.
            MiniBlockerLinks l = defaultMiniBlockerLinks();
            l.fellOutElement = [](double x, double y) {
                if (R().artifacts) R().artifacts->fell_out_element(x, y);
            };
            // The list and the field are held weakly because the controller is reached through the
            // registry and can keep its links longer than the scene lives. The sheets are captured
            // as they are, so the links keep a share in them.
            std::weak_ptr<sortList> boxes = s.data_to_sort;
            auto sheets = s.sheets;
            std::weak_ptr<eng::Group> field = s.pok_group;
            l.giveBox = [boxes, sheets, field](double x, double y) {
                if (!R().freetimebox) return;
                // Both weak references are locked per call, so a box asked for after the scene is
                // gone gets a null group and a null list.
                R().freetimebox->getBox({.x = x,
                                         .y = y,
                                         .sheets = sheets,
                                         .group = field.lock(),
                                         .sortarray = boxes.lock()});
            };
            l.useSkipTime = spendSkipTime;
            l.openShopSkipTime = openSkipTimeShop;
            // The links are bound before init, so that whatever init calls through them already
            // finds the scene's versions. The big blocker's step keeps the same order.
            mb->bind(std::move(l));
            auto [add, remove] = sorter(s);
            mb->init({.group = s.pok_group,
                      .addSort = add,
                      .removeSort = remove,
                      .int8group = s.scrollInterface,
                      .sheets = s.sheets});
        };
    }
    if (r.forest_mining) {
        // The group is passed as a plain pointer: the scene keeps the ownership, so the forest
        // group has to outlive the module's use of it.
        links.steps[37] = [](yasli& s) {
            if (auto& f = R().forest_mining)
                f->init({.sheets = s.sheets, .group = s.forest_group.get()});
        };
        links.forestMiningCreate = [] {
            if (auto& f = R().forest_mining) f->create();
        };
    }
    // Unlike its neighbours this step is set without a test, because it creates the module itself;
    // each run replaces the one in the registry.
    links.steps[39] = [sorter](yasli& s) {
        auto a = std::make_shared<artifacts>(defaultArtifactsLinks());
        a->links().openIntro = [](NewArtifactRequest req) {
            if (R().watchdog) R().watchdog->appendStart(newArtifactEntry(std::move(req)));
        };
        // Registered before init, so code that looks the collection up while it initialises finds
        // the new object. The blockers' fellOutElement links read the registry per call and so
        // reach this object without being bound again.
        R().artifacts = a;
        auto [add, remove] = sorter(s);
        a->init({.sheets = s.sheets,
                 .group = s.pok_group,
                 .group_int = s.front_group,
                 .addSort = add,
                 .removeSort = remove});
    };
}

}  // namespace

// Builds the scene's table of steps and callbacks from the modules registered at this moment. The
// index is the scene's step number, not the order of the assignments below, so blocks can be moved
// here but an index must not change. Nearly all the lambdas go back to the registry when they run;
// the few objects that are not registered travel inside the captures.
yasliLinks wiredLinks() {
    yasliLinks links;
    auto& r = R();

    if (r.interface) {
        links.steps[9] = [](yasli& scene) {
            // The test is repeated because the outer one was made at wiring time. The achievement
            // hook goes in before init, and its body looks the module up once more when the HUD
            // uses it.
            if (!R().interface) return;
            if (R().achievement)
                R().interface->links().checkCompleteAchievement = [] {
                    if (R().achievement) R().achievement->checkCompleteAchievement();
                };
            R().interface->init({.sheets = scene.sheets, .group = scene.front_group});
        };

        // Nested in the HUD's block, so the goals are started only when both the HUD and the
        // missions module were present at wiring.
        if (r.missions)
            links.steps[43] = [](yasli&) {
                if (R().missions) R().missions->init();
            };
        // A strip touch while the forest is shown brings the field back to the current spot.
        r.interface->links().scroll_to_max_right = [] { scroll_to_max_right(); };
        // A second after each start or resume of play: the daily badge again while a day is due.
        links.showDailyButton = [] {
            if (auto& hud = R().interface; hud && hud->btn_daily) hud->btn_daily->show();
        };
    }

    // The forest accrual and the background strips belong to the scene, not to the registry: the
    // links hold them for the scene's life.
    auto fruits = std::make_shared<fruits_trees>();
    // Step 2 and timespec capture the same object, so the accrual that was initialised is the one
    // that receives the time away.
    links.steps[2] = [fruits](yasli&) { fruits->init(); };
    auditForestAccrual(fruits);
    // The session start passes in the seconds that modules->getSecond() returned, or 0 when there
    // is no modules object.
    links.timespec = [fruits](std::int64_t away) { fruits->timespec(away); };

    if (r.controlquest)
        links.steps[4] = [](yasli&) {
            if (R().controlquest) R().controlquest->init();
        };
    // The x2 booster doubles the candies of the big blocker's bush shower.
    if (r.bobsreward)
        r.bobsreward->boosterX2 = [] {
            // Asked per call, so a booster that begins or ends during play changes the answer at
            // once; it counts as running while its optional holds a value.
            auto& b = R().controlbooster;
            return b && b->booster_x2.has_value();
        };

    if (r.seedling) {
        links.steps[10] = [](yasli&) {
            if (R().seedling) R().seedling->init();
        };
        links.seedlingResume = [] {
            if (R().seedling) R().seedling->resume_game();
        };
    }

    // Two steps share this module: step 14 sizes the grid and step 26 builds the "standart" field
    // on it, so the size step must keep the lower number.
    if (r.stategrid) {
        links.steps[14] = [](yasli&) {
            if (R().stategrid) R().stategrid->init_size_grid();
        };
        links.steps[26] = [](yasli&) {
            if (R().stategrid) R().stategrid->createArrayField("standart");
        };
    }

    if (r.ih) {
        // One strip object is shared by step 21, the memory clearing and the tree's wiring. A
        // second instance in one of them would clear or draw strips that the others do not use.
        auto fone = std::make_shared<fonecontrol>();
        auditFieldStrips(fone);
        links.steps[21] = [fone](yasli& s) {
            ForestServices services;
            services.appendTouch = s.appendTouch;
            services.tutorialEvent = [](const eng::Json& e) { sendTutorialEvent(e); };
            services.rewardFromType = forestReward;
            services.updateNewHome = forestNewHome;
            // Stays default-made when there is no buddy controller, so the forest is still
            // attached, just without buddies.
            ForestBuddies buddies;
            if (R().controlbuddy) buddies = forestBuddies(R().controlbuddy);
            fonecontrol_forest::attach(*fone, services, wiredTreeLooks(), std::move(buddies));
            // Both blockers are read when the step runs, not at wiring, and may be null; they are
            // set ahead of init so the strips start with them.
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

    if (r.controlbuddy) {
        // A buddy fed across a look stage earns its ether.
        r.controlbuddy->context().services().appendEther = [](const std::string& action) {
            if (R().controlquest) R().controlquest->appendEther(action);
        };
        // The scene's parts are given by position, without names: the order has to match the
        // fields of the parameter type, and two swapped groups could still compile.
        links.steps[19] = [](yasli& s) {
            if (auto& m = R().controlbuddy)
                m->init({s.sheets, s.pok_group, s.data_to_sort, s.scrollInterface, s.front_group});
        };
        // Loading is a step of its own with a higher number than the init in step 19, since the
        // buddies need the groups and sheets handed over there.
        links.steps[28] = [](yasli&) {
            if (auto& m = R().controlbuddy) m->loadBuddy();
        };
        // Without the controller the result is an empty array, so the caller gets a list in either
        // case.
        links.getSaveListBuddy = [] {
            return R().controlbuddy ? R().controlbuddy->getSaveListBuddy() : eng::Json::array();
        };
        links.buddyClearMemory = [] {
            if (auto& m = R().controlbuddy) m->clearMemory();
        };
    }

    if (r.controlshdrum) {
        links.steps[27] = [](yasli& s) {
            // The drum shares its slot with the field scrolling's forest back button.
            if (!R().controlshdrum) return;
            // Remains an empty button when no field scrolling exists or it has no back button, and
            // the drum is initialised with that.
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
        // Showing the drummer is kept apart from its setup in step 27, which must have run first
        // to give it its group and links.
        links.steps[42] = [](yasli&) {
            if (R().controlshdrum) R().controlshdrum->show("drummer");
        };
        links.drumClean = [] {
            if (R().controlshdrum) R().controlshdrum->clean();
        };
    }

    if (r.controlblocker) {
        links.steps[24] = [](yasli& s) {
            auto& cb = R().controlblocker;
            if (!cb) return;
            // Starts from the common links and adds the two that are particular to this step; bind
            // then moves the whole set away, so nothing may be added to it afterwards.
            BlockerLinks l = blockerLinks();
            std::weak_ptr<sortList> boxes = s.data_to_sort;
            // A MainData is put together around the list just for this one call, which addresses
            // the entries by the id "box". The locked pointer keeps the list alive until the call
            // returns.
            l.redrawBox = [boxes] {
                if (auto list = boxes.lock())
                    MainData{.sortarray = list}.executeFunctionToID("box", "redraw");
            };
            l.fellOutElement = [](double x, double y) {
                if (R().artifacts) R().artifacts->fell_out_element(x, y);
            };
            cb->bind(std::move(l));
            FieldLayerLinks field;
            field.group = s.pok_group;
            std::weak_ptr<sortList> sort = s.data_to_sort;
            field.addSort = [sort](const eng::ObjectPtr& o) {
                if (auto l = sort.lock()) l->push_back(o);
            };
            field.removeSort = [sort](const eng::ObjectPtr& o) {
                if (auto l = sort.lock()) std::erase(*l, o);
            };
            // Three layers take part: the blocker's own group, the playing field with its sort
            // callbacks, and the front group for what must lie above both.
            cb->init(
                {.group = s.blocker_group, .field = std::move(field), .overlay = s.front_group});
        };
    }

    if (r.effects) {
        links.steps[34] = [](yasli& s) {
            if (R().effects)
                R().effects->init(
                    {.group = s.ukaz_gp, .sheets = s.sheets.get(), .effect_group = s.effect_group});
        };
    }

    if (r.statepanel) {
        links.steps[36] = [](yasli& s) {
            auto& houses = R().statepanel;
            if (!houses) return;
            // The services are filled in before init and again on each run of the step, so the
            // houses use the touch callback of the scene being built. Rewards and new homes go to
            // the same two functions as in step 21.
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
    wireCollections(links);
    // The gift box is the scene's: each build makes it afresh.
    auto giftBox = std::make_shared<std::shared_ptr<box>>();
    // The hint controller lives as long as the scene: made at its first step, started at its
    // end. The HUD's buttons report to it.
    links.steps[1] = [](yasli&) {
        // A run of this step replaces the controller. The HUD's callback reads the registry
        // instead of capturing the pointer, so it reports to the new one without being set again.
        R().smart_finger = std::make_shared<smart_finger>();
        if (auto& hud = R().interface)
            hud->links().hintController = [](const std::optional<eng::Json>& report) {
                if (auto& hints = R().smart_finger) hints->controller(report, 0);
            };
    };
    // This step gathers what earlier ones made: the controller of step 1, the gift box of step 38
    // and the artifacts of step 39. The pointers given to init are copies taken now, so a step
    // moved behind this one would leave its entry null or stale.
    links.steps[49] = [giftBox](yasli&) {
        auto& r = R();
        if (!r.smart_finger) return;
        HintSceneSources sources;
        // The holder is captured weakly, because the controller sits in the registry and would
        // otherwise keep the scene's gift box alive. Through the holder the source sees the box
        // that stands at the time of the call.
        std::weak_ptr<std::shared_ptr<box>> weakBox = giftBox;
        sources.giftBox = [weakBox]() -> std::optional<eng::Point> {
            auto holder = weakBox.lock();
            const std::shared_ptr<box> b = holder ? *holder : nullptr;
            // The box is offered as a hint target only if it exists and passes its own drag check,
            // asked here with no particular buddy.
            if (!b || !b->checkShowDrag(nullptr)) return std::nullopt;
            return eng::Point{b->x, b->y};
        };
        sources.miniBlockers = [] {
            std::vector<HintMiniBlocker> out;
            auto& m = R().controlminiblocker;
            if (!m) return out;
            // The result is a fresh snapshot per call. Entries that are null or have no group are
            // left out, since their position could not be read.
            for (const auto& mb : m->listminiblock) {
                if (!mb || !mb->group) continue;
                HintMiniBlocker h;
                h.state = mb->state;
                h.quest = mb->quest();
                // Wishes and their flags are walked side by side up to the shorter list. With a
                // quest of three and flags {true, false}, only the first wish counts as filled,
                // and the third, having no flag, counts as open.
                for (size_t i = 0; i < h.quest.size() && i < mb->thereis.size(); ++i)
                    if (mb->thereis[i]) h.filled.push_back(h.quest[i]);
                h.pos = {mb->group->x, mb->group->y};
                // The test may be called long after the snapshot, so the blocker is held weakly; a
                // blocker that is gone or a buddy without a reference gives false.
                std::weak_ptr<miniBlockerObject> weak = mb;
                h.takes = [weak](const HintBuddy& b) {
                    auto blocker = weak.lock();
                    return blocker && b.ref && blocker->checkShowDrag(b.ref.get());
                };
                out.push_back(std::move(h));
            }
            return out;
        };
        sources.droppedElements = [] {
            std::vector<eng::Point> out;
            if (auto& a = R().artifacts)
                for (const auto& e : a->dropped_elements)
                    if (e && !e->removed()) out.push_back({e->x, e->y});
            return out;
        };
        // The catalogue is set before init, so the controller has its hints from the start.
        r.smart_finger->catalogue =
            std::make_shared<hint_catalogue>(registryHintScene(std::move(sources)));
        r.smart_finger->init({.interface = r.interface,
                              .controlbuddy = r.controlbuddy,
                              .finger = r.helphand,
                              .controlmoney = r.controlmoney,
                              .controlegg = r.controlegg,
                              .artifacts = r.artifacts,
                              .controlblocker = r.controlblocker,
                              .controlminiblocker = r.controlminiblocker,
                              .treebeets = r.treebeets,
                              .controlfood = r.controlfood,
                              .box_field = *giftBox});
    };

    if (r.adsapi) {
        // A missing module answers "noinit", the same word the scene's resume compares the state
        // with before it starts the adverts.
        links.adsState = [] { return R().adsapi ? R().adsapi->state : std::string("noinit"); };
        links.adsInit = [] {
            if (R().adsapi) R().adsapi->init();
        };
        links.adsResumeAudio = [] {
            if (R().adsapi) R().adsapi->setVolume();
        };
        // False without the module, so code that waits for an advert to close does not wait for
        // ever.
        links.advertOnScreen = [] { return R().adsapi && R().adsapi->flag_show; };
    }

    if (r.pushcontrol)
        links.pushcontrolSettings = [] {
            if (R().pushcontrol) R().pushcontrol->settings();
        };
    if (r.controlbooster) {
        links.steps[31] = [](yasli& s) {
            // The HUD may be absent even though the boosters are there; the top menu group is then
            // null.
            auto& hud = R().interface;
            if (R().controlbooster)
                R().controlbooster->init(
                    {.sheets = s.sheets, .group = hud ? hud->topMenuGroup : nullptr});
        };
    }

    links.steps[38] = [giftBox](yasli& s) {
        BoxLinks boxLinks;
        boxLinks.buddies = registryGiftBoxBuddies();
        boxLinks.checkActive = [](const eng::Json& record) {
            if (auto& m = R().missions) m->checkActive(record);
        };
        *giftBox = box::init(s.main_data, std::move(boxLinks));
        // Audited after the holder is filled, because the audit is given the box itself and not
        // the holder.
        auditGiftBox(*giftBox);
    };
    // At this point the holder is still empty; the tutorial shares it, not the box, and so finds
    // the one that step 38 puts in later.
    wireTutorial(links, giftBox);
    wireFieldItems(links);

    links.inst_show = [] {
        if (auto& pacing = R().social) pacing->inst_show();
    };
    if (r.nw) {
        links.isReachable = [] { return R().nw && R().nw->isReachable(); };
        links.get_user_state = [] {
            if (R().nw) R().nw->get_user_state();
        };
    }
    // The captures carry the ownership out: the fruits, the strips and the gift box holder have no
    // other owner in this function, so they live on through the returned links.
    return links;
}

}  // namespace ql
