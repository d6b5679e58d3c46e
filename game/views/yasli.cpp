/*
 * Builds the play screen as a fixed series of numbered steps and, once it stands, re-sorts the
 * field objects each frame by the y of their foot. build() sends its work through step(), which
 * records what ran and what was skipped, so a later step can depend on an earlier one. Layers and
 * the shared sort list are made first, then handed to the modules and put into the view
 * afterwards. The sort list and the background strips are also reachable through weak slots, so
 * other modules find them only while an owner lives. hide() saves and takes everything down
 * through clearMemory(), which acts once per scene.
 */
#include "game/views/yasli.h"

#include <algorithm>
#include <any>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/drag_control.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/helper/helphand.h"
#include "game/imghelper.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/spinner.h"
#include "game/src/missions.h"
#include "game/timercontrol.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/wiring_audit.h"

namespace ql {

namespace {

// A missing "training" record or number reads as 0, so every "greater than" test on the result
// treats such settings as the very start of the tutorial.
double tutorialStep() {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

// A key stored with a JSON null counts as absent, the same as a key that was never written.
bool present(const eng::Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

}  // namespace

// ---------------------------------------------------------------- depth sort

std::optional<double> sortYOf(const eng::DisplayObject& object) {
    // std::any_cast matches the exact type held, so a sortY stored as, say, a long or a string
    // gives nothing here, and sortPoks() then overwrites it with 1.0.
    auto it = object.fields.find("sortY");
    if (it == object.fields.end()) return std::nullopt;
    const std::any& v = it->second;
    if (const auto* d = std::any_cast<double>(&v)) return *d;
    if (const auto* f = std::any_cast<float>(&v)) return *f;
    if (const auto* i = std::any_cast<int>(&v)) return *i;
    return std::nullopt;
}

std::optional<std::string> sortIdOf(const eng::DisplayObject& object) {
    auto it = object.fields.find("id");
    if (it == object.fields.end()) return std::nullopt;
    // The id must have been stored as a std::string; a string literal put into the field as a
    // const char* does not match and the object counts as having no id.
    if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
    return std::nullopt;
}

namespace {

// Whether bringing each listed object to the front of its parent, in the list's order, would
// leave every parent's children as they are: so when each parent's children already end with
// exactly its listed objects in the list's order. A list that names an object twice, or an
// object its parent does not hold, never passes, and is brought to the front as ever.
bool alreadyInFront(const sortList& list) {
    // One record per parent: count is how many listed objects it holds, found by the first pass;
    // seen is how many of them the second pass has matched so far.
    struct Tail {
        const eng::Group* parent;
        size_t count, seen;
    };
    // Kept between frames, so a frame allocates nothing; the objects share one or two parents.
    static thread_local std::vector<Tail> tails;
    tails.clear();
    // The pointer returned points into tails and lasts only until the next push_back, which is why
    // the first pass takes the address again after adding a record.
    const auto tailOf = [](const eng::Group* parent) -> Tail* {
        for (Tail& t : tails)
            if (t.parent == parent) return &t;
        return nullptr;
    };
    // Null, removed and parentless entries take no part in either pass. Both passes must use this
    // same test, or count and seen would disagree.
    const auto moved = [](const eng::ObjectPtr& o) { return o && !o->removed() && o->parent(); };
    for (const auto& o : list) {
        if (!moved(o)) continue;
        Tail* t = tailOf(o->parent());
        if (!t) {
            tails.push_back({o->parent(), 0, 0});
            t = &tails.back();
        }
        ++t->count;
    }
    // The counts have to be complete before this pass, because the place where a parent's tail
    // begins depends on them.
    for (const auto& o : list) {
        if (!moved(o)) continue;
        Tail& t = *tailOf(o->parent());
        const auto& kids = t.parent->children();
        // With 5 children and 3 listed objects the tail starts at index 2, so the listed ones must
        // stand at 2, 3 and 4 in list order. The size test comes first because the subtraction is
        // unsigned and would wrap when an object listed twice makes count exceed the number of
        // children.
        if (kids.size() < t.count || kids[kids.size() - t.count + t.seen].get() != o.get())
            return false;
        ++t.seen;
    }
    return true;
}

}  // namespace

// Keys are read once into an array parallel to the list, and the sort moves both together. Objects
// are restacked only if the resulting order differs from what their parents already show.
void sortPoks(sortList& list) {
    // The keys of this frame beside the list; the buffer is kept, so a frame allocates nothing.
    static thread_local std::vector<double> keys;
    const size_t n = list.size();
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) {
        eng::DisplayObject* o = list[i].get();
        // A null entry keeps its place in the list with key 1; it is sorted like the rest and
        // passed over when objects are brought to the front.
        if (!o) {
            keys[i] = 1;
            continue;
        }
        if (auto y = sortYOf(*o)) {
            keys[i] = *y;
            continue;
        }
        keys[i] = 1;
        // Writing the key into the object makes the next frame take the ordinary branch above. The
        // alpha set here is therefore not applied again, and it stays until something else changes
        // it.
        o->fields["sortY"] = 1.0;
        // The index is the object's place before this frame's sort, not the place it ends up in.
        o->alpha = i == 0 ? 0 : 0.1;
        // It has a key from now on, so this is said once.
        const auto id = sortIdOf(*o);
        eng::log("yasli: a field object" + (id ? " \"" + eng::printable(*id) + "\"" : "") +
                 (o->name.empty() ? "" : " (" + eng::printable(o->name) + ")") +
                 " has no sortY; it is sorted as 1 and drawn transparent");
    }
    // Insertion sort: stable, and one pass over a list that is nearly sorted from frame to frame.
    for (size_t i = 1; i < n; ++i) {
        // Keys 5, 3, 3 become 3, 5, 3 and then 3, 3, 5. The strict comparison stops the second 3
        // behind the first, which is what keeps equal keys in order. A NaN key compares false, so
        // it stays where it is.
        const double k = keys[i];
        if (!(keys[i - 1] > k)) continue;
        // Moving the pointer out leaves slot i empty; the loop shifts larger entries up into the
        // gap, and the moved one fills the slot left at j.
        eng::ObjectPtr moving = std::move(list[i]);
        size_t j = i;
        while (j > 0 && keys[j - 1] > k) {
            list[j] = std::move(list[j - 1]);
            keys[j] = keys[j - 1];
            --j;
        }
        list[j] = std::move(moving);
        keys[j] = k;
    }
    // Most frames nobody crossed anybody: the objects already stand in this order at the front.
    if (alreadyInFront(list)) return;
    // Each call puts its object above its siblings, so the last one in the list, with the largest
    // key, ends on top.
    for (const auto& o : list)
        if (o && !o->removed()) o->toFront();
}

eng::ObjectPtr MainData::getObjectToID(std::string_view id) const {
    if (!sortarray) return nullptr;
    // An object without an id gives an empty optional, which equals no string, so it is not found
    // even when the id asked for is empty.
    for (const auto& o : *sortarray)
        if (o && sortIdOf(*o) == id) return o;
    return nullptr;
}

std::optional<eng::Json> MainData::executeFunctionToID(std::string_view id, std::string_view method,
                                                       const eng::Json& args) const {
    if (!sortarray) return std::nullopt;
    // A copy: the operation may change the list.
    const sortList list = *sortarray;
    for (const auto& o : list) {
        if (!o || sortIdOf(*o) != id) continue;
        // An object with the right id but no such field, a field of another type or an empty
        // function does not end the search; a later object with the same id may still answer.
        auto it = o->fields.find(std::string(method));
        if (it == o->fields.end()) continue;
        const auto* op = std::any_cast<sortOperation>(&it->second);
        if (!op || !*op) continue;
        return (*op)(*o, args);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- the scene

yasli::yasli(yasliLinks links) : links_(std::move(links)) {}

// The listeners capture this, so they must not outlive the scene. After clearMemory()
// systemListener_ is 0 and is not removed twice. The engine may already be gone at this point,
// hence the test.
yasli::~yasli() {
    *alive_ = false;
    if (eng::Engine::exists()) {
        auto& e = eng::Engine::current();
        if (systemListener_) e.removeListener(systemListener_);
        if (writerPoller_) e.removeListener(writerPoller_);
    }
}

void yasli::create(eng::SceneEvent&) {
    build();
    // Every link the assembly left empty, once per run.
    logUnjoinedLinks(auditWiring(this));
}

void yasli::show(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Did) return;
    if (auto* loading = reach(R().loaderscreen)) loading->hide();
    screenFadeOut();
}

// clearMemory() goes first because it saves, and the save has to read the play state before
// transitions are cancelled and the scene is emptied.
void yasli::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    clearMemory();
    eng::Engine::current().transitions().cancelAll();
    clean_scene();
}

// Ends in one of three ways: an empty function is skipped with a log line, a stop request before
// the session start skips without one, and otherwise the function runs under the engine's guard.
void yasli::step(int n, const char* what, const char* module, const std::function<void()>& run) {
    if (!run) {
        stepsSkipped_.push_back(n);
        eng::log("yasli: step " + std::to_string(n) + " (" + what + "): " + module +
                 " is not in this build yet, skipped");
        return;
    }
    // A stop asked for before the session start ends the assembly: nothing of it is saved.
    if (eng::stopRequested() && !sessionStarted()) {
        stepsSkipped_.push_back(n);
        return;
    }
    // Recorded before the call, so built(n) tells that the step was started, not that it finished
    // without an error.
    stepsRun_.push_back(n);
    // One failing module must not keep the others from their steps.
    eng::Engine::current().guard(what, run);
}

bool yasli::built(int n) const {
    return std::find(stepsRun_.begin(), stepsRun_.end(), n) != stepsRun_.end();
}

void yasli::moduleStep(int n, const char* what, const char* module) {
    // An entry that holds an empty function is treated like a missing one. The function is copied,
    // so the step still has its callable if it changes links_.steps while running.
    auto it = links_.steps.find(n);
    if (it == links_.steps.end() || !it->second) {
        step(n, what, module, {});
        return;
    }
    auto fn = it->second;
    step(n, what, module, [this, fn] { fn(*this); });
}

// The groups exist from here on but hang in no view until attachLayers(), so the steps in between
// can already fill them.
void yasli::makeLayers() {
    for (auto* g :
         {&scrollGroup, &bg_1_plan, &effect_group, &scrollInterface, &blockwindow, &drummer_group,
          &front_group, &glade_group, &forest_group, &blocker_group, &pok_group, &ukaz_gp})
        *g = eng::newGroup();
    scrollGroup->name = "scrollGroup";
    bg_1_plan->name = "bg_1_plan";
    effect_group->name = "effect_group";
    scrollInterface->name = "scrollInterface";
    blockwindow->name = "blockwindow";
    drummer_group->name = "drummer_group";
    front_group->name = "front_group";
    glade_group->name = "glade_group";
    forest_group->name = "forest_group";
    blocker_group->name = "blocker_group";
    pok_group->name = "pok_group";
    ukaz_gp->name = "ukaz_gp";

    // The global slot keeps only a weak reference; data_to_sort and main_data.sortarray are the
    // owners that keep the list alive.
    data_to_sort = std::make_shared<sortList>();
    setCurrentSortList(data_to_sort);
    // Falls back to an empty list, so sheets is non-null after this step; the spinner step
    // dereferences it without a test.
    sheets = R().loadsheets ? std::shared_ptr<const sheetList>(R().loadsheets)
                            : std::make_shared<const sheetList>();
    // A tap on a field object runs its callback. Telling a tap from a drag of the field belongs
    // to the field scrolling, which replaces this when it is part of the build.
    appendTouch = [](const std::shared_ptr<eng::DisplayObject>& object,
                     const std::function<void()>& cb) {
        if (!object || !cb) return;
        object->addTapListener([cb](eng::TapEvent&) {
            cb();
            return true;
        });
    };
    // The record shares the pointers made above, so it has to be filled after them. Replacing a
    // layer or the list later would leave main_data on the old one.
    main_data.group = pok_group;
    main_data.sortarray = data_to_sort;
    main_data.int8group = scrollInterface;
    main_data.sheets = sheets;
}

// A later insert lies above an earlier one, so the order of both lists is the stacking order on
// the screen.
void yasli::attachLayers() {
    auto& v = view();
    for (const auto& g : {scrollGroup, bg_1_plan, effect_group, scrollInterface, blockwindow,
                          drummer_group, front_group})
        v.insert(g);
    const auto& s = eng::Engine::current().screen();
    window = s.contentWidth + 4;
    for (const auto& g : {glade_group, forest_group, blocker_group, pok_group, ukaz_gp})
        scrollGroup->insert(g);
    glade_group->y = getYOffset();
    // The first plan hangs from the bottom edge of the visible area and moves at twice the
    // field's speed.
    bg_1_plan->y = getYOffset() + s.visibleHeight + 4;
    // Sets the starting position only: with the field at x -100 the plan starts at -200.
    bg_1_plan->x = 2 * scrollGroup->x;
}

// Fades the sound in from silence, except when start_count is 1. The first raise comes after 500
// ms and the rest every 150 ms. Ten additions of 0.1 give slightly less than 1 in doubles, so an
// eleventh raise reaches the cap, nominally 2000 ms after the start.
void yasli::startVolumeRamp() {
    if (eng::getNumber(gameSettings(), "start_count") == 1.0) return;
    auto& audio = eng::Engine::current().audio();
    volume_ = 0;
    audio.setVolume(0, 0);
    std::weak_ptr<bool> alive = alive_;
    auto raise = [this] {
        // Ten steps of 0.1 drift below 1; the volume never goes above it.
        volume_ = std::min(1.0, volume_ + 0.1);
        eng::Engine::current().audio().setVolume(volume_, 0);
    };
    rampTimer_ = timer_add(alive, 500, [this, alive, raise] {
        raise();
        // The repeating timer takes over rampTimer_ from the one-shot timer, so the removal inside
        // its callback stops the repeating one.
        rampTimer_ = timer_add(
            alive, 150,
            [this, raise] {
                if (volume_ < 1) raise();
                // Tested after the raise, so the timer ends on the same tick that reaches full
                // volume.
                if (volume_ >= 1) {
                    timer_remove(rampTimer_);
                    rampTimer_.reset();
                }
            },
            0);
    });
}

// Three outcomes: a complete record is drawn again, an incomplete one is dropped for a new tree,
// and with no record a new tree starts only once the tutorial is past step 3. Without a "layer"
// record or the tree module nothing happens.
void yasli::restoreTree() {
    eng::Json& s = gameSettings();
    eng::Json* layer = eng::getObject(s, "layer");
    if (!layer) return;
    auto* t = reach(R().treebeets);
    if (!t) return;
    auto it = layer->find("tree_cur");
    const bool saved = it != layer->end() && !it->is_null();
    if (saved && it->is_object() && present(*it, "type") && present(*it, "xp") &&
        present(*it, "mainers")) {
        // Copied out of the settings, so both calls below work on the same record even if
        // "tree_cur" changes during loading.
        const eng::Json record = *it;
        t->loadGrowTree(record);
        // A tree saved in the middle of growing resumes its growth. The pay bubble is considered
        // only for one that is not growing, and only while the blocker's current_phase is 1.
        if (present(record, "growtree")) {
            if (t->treeImg) t->startGrow(*t->treeImg, record);
        } else if (const eng::Json* blocker = eng::getObject(s, "blocker");
                   blocker && eng::getNumber(*blocker, "current_phase") == 1.0) {
            if (t->sun && t->treeImg) t->sun->drawPayBubble(*t->treeImg);
        }
        return;
    }
    if (saved) {
        // A record without its type, experience or growers cannot be drawn; a new tree starts.
        layer->erase("tree_cur");
        t->newGrowTree();
        return;
    }
    // Before tutorial step 4 the tutorial plants the first tree itself.
    if (tutorialStep() > 3) t->newGrowTree();
}

// The watchdog is looked up when a timer fires, not when it is set, and a missing one simply drops
// the window. The reward window waits 400 ms, the subscription one 5000 ms.
void yasli::queueWindows() {
    std::weak_ptr<bool> alive = alive_;
    auto queue = [](const std::string& id, eng::Json args) {
        if (auto* w = reach(R().watchdog)) w->appendEnd(controlwidget::entry(id, std::move(args)));
    };
    if (eng::getBool(gameSettings(), "showboxreward").value_or(false))
        timer_add(alive, 400, [queue] { queue("rewardquest", {{"id", "rewardquest"}}); });
    timer_add(alive, 5000, [queue] { queue("subscribe_reward", eng::Json::object()); });
}

// Each module is tested when its step is reached, since r refers to the live registry. That lets
// an early step create what a later one uses, as with the tutorial made at step 35 and started at
// step 48. Moving a step can therefore turn it into a skipped one.
void yasli::build() {
    auto& e = eng::Engine::current();
    auto& r = R();
    const char* reg = "the module";

    moduleStep(BuildStep::hintsRegistry, "hint controller in the registry", "smart_finger");
    moduleStep(BuildStep::forestAccrual, "forest accrual", "src/fruits_trees");
    step(BuildStep::balances, "balances", "controlmoney",
         r.controlmoney ? std::function<void()>([] { R().controlmoney->init(); }) : nullptr);
    step(BuildStep::eggUnlock, "egg-unlock progress", "controlquest",
         r.controlquest ? std::function<void()>([] { R().controlquest->init(); }) : nullptr);
    step(BuildStep::music, "music", "sfx",
         r.sfx ? std::function<void()>([] {
             auto& sfx = *R().sfx;
             // A missing musicOn setting counts as on. A theme that already has a state is left
             // alone, so it is not started a second time.
             if (!eng::getBool(gameSettings(), "musicOn").value_or(true) ||
                 sfx.state(sfx.main_theme))
                 return;
             sfx.play(sfx.main_theme, {.channel = 20, .loops = -1});
             // The channel must be the one given to play() above, or the half volume would land on
             // other sound.
             eng::Engine::current().audio().setVolume(0.5, 20);
         })
               : nullptr);
    step(BuildStep::soundEffects, "sound effects", "sfx",
         r.sfx ? std::function<void()>([] { R().sfx->loadSounds(sfx::catalogue()); }) : nullptr);
    step(BuildStep::catalogue, "catalogue", "constdata",
         r.constdata ? std::function<void()>([] {
             CatalogueInit init;
             if (R().ih)
                 init.getAnimationData = [](const std::string& path) {
                     return R().ih->getAnimationData(path);
                 };
             R().constdata->init(init);
         })
                     : nullptr);
    // Steps below take sheets, scrollInterface or the sort list from this one, so it has to stay
    // ahead of them.
    step(BuildStep::layers, "layers and main_data", reg, [this] { makeLayers(); });
    moduleStep(BuildStep::hud, "HUD", "interface");
    moduleStep(BuildStep::seedStock, "seed stock", "seedling");
    step(BuildStep::windowRegistry, "window registry", "controlwidget",
         r.controlwidget ? std::function<void()>([this] {
             R().controlwidget->init({sheets, viewPtr()});
         })
                         : nullptr);
    step(BuildStep::spinner, "busy spinner", "spinner",
         r.spinner ? std::function<void()>([this] { R().spinner->init(&view(), *sheets); })
                   : nullptr);
    step(BuildStep::volumeRamp, "volume ramp", reg, [this] { startVolumeRamp(); });
    moduleStep(BuildStep::gridGeometry, "grid geometry", "stategrid");
    step(BuildStep::pointingHand, "pointing hand", "helphand",
         r.helphand ? std::function<void()>([this] {
             R().helphand->init({viewPtr(), scrollInterface, sheets});
         })
                    : nullptr);
    // Raw pointers carry no ownership here; the scene's own members are what hold the sheets and
    // the layer.
    step(BuildStep::dragController, "drag controller", "drag_control",
         r.dc ? std::function<void()>([this] {
             R().dc->init({sheets.get(), scrollInterface.get()});
         })
              : nullptr);
    step(BuildStep::audioChannels, "game audio channels", "adsapi",
         r.adsapi ? std::function<void()>([] { R().adsapi->setVolume(); }) : nullptr);
    step(BuildStep::attachLayers, "attach the layers", reg, [this] { attachLayers(); });
    moduleStep(BuildStep::buddyManager, "buddy manager", "controlbuddy");
    moduleStep(BuildStep::tree, "tree", "treebeets");
    moduleStep(BuildStep::backgroundStrips, "background strips", "fonecontrol");
    moduleStep(BuildStep::fieldScroll, "field scrolling", "the field scroll");
    moduleStep(BuildStep::miniBlockers, "mini blockers", "controlminiblocker");
    moduleStep(BuildStep::bigBlocker, "big blocker", "controlblocker");
    // built() is evaluated at this point, after step 20 had its chance, so the saved tree record
    // stays untouched when the tree module was not made.
    step(BuildStep::treeRestore, "tree restore", "treebeets",
         built(BuildStep::tree) ? std::function<void()>([this] { restoreTree(); }) : nullptr);
    moduleStep(BuildStep::walkableGrid, "walkable grid", "stategrid");
    moduleStep(BuildStep::drum, "drum", "controlshdrum");
    moduleStep(BuildStep::buddiesRestored, "buddies restored", "controlbuddy");
    moduleStep(BuildStep::eggs, "eggs", "controlegg");
    moduleStep(BuildStep::foodPiles, "food piles", "controlfood");
    moduleStep(BuildStep::boosters, "boosters", "controlbooster");
    moduleStep(BuildStep::flights, "ruby, seed and ether flights", "object_reward");
    moduleStep(BuildStep::candyFlights, "candy flights", "bobsreward");
    moduleStep(BuildStep::weather, "weather", "effects");
    moduleStep(BuildStep::tutorial, "tutorial", "controltutorial");
    moduleStep(BuildStep::forestHouses, "forest houses", "statepanel");
    moduleStep(BuildStep::forestFinds, "forest finds", "forest_mining");
    moduleStep(BuildStep::giftBox, "gift box", "box");
    moduleStep(BuildStep::artifacts, "artifacts", "artifacts");
    step(BuildStep::pendingWindows, "pending windows", reg, [this] { queueWindows(); });
    step(BuildStep::sessionStart, "session start", reg, [this] { method_to_session_start(); });
    moduleStep(BuildStep::drumShown, "drum shown", "controlshdrum");
    // Step 9 of the tutorial is the first to start the missions. At 8 or below the number goes
    // straight to the skipped list, without the log line that step() would write for an absent
    // module.
    if (tutorialStep() > 8) {
        // The missions' bubbles and badges go to the HUD: without it they stay out.
        step(BuildStep::missions, "missions", "src/missions",
             r.interface && r.missions ? std::function<void()>([] { R().missions->init(); })
                                       : nullptr);
    } else {
        stepsSkipped_.push_back(
            BuildStep::missions);  // the missions wait for the end of tutorial step 8
    }
    // Registered after the field modules were built. The listener tests the list each frame
    // because clearMemory() resets it.
    step(BuildStep::depthSort, "depth sort", reg, [this] {
        std::weak_ptr<bool> alive = alive_;
        sortListener_ = enterframe_add(alive, [this](const eng::FrameEvent&) {
            if (data_to_sort) sortPoks(*data_to_sort);
        });
    });
    step(BuildStep::autosave, "autosave", reg, [this] {
        startSaving();
        // The time away was just paid out: the "day" record on disk must say so at once, or a
        // kill before the first autosave would pay it a second time.
        savePoks(false);
    });
    // The listener's number is kept so that clearMemory() or the destructor can remove it.
    // Capturing e by reference is fine because step() runs this function before build() returns.
    step(BuildStep::systemEvents, "system events", reg, [this, &e] {
        std::weak_ptr<bool> alive = alive_;
        systemListener_ = e.addSystemListener([this, alive](const eng::SystemEvent& s) {
            if (ownerAlive(alive)) onSystemEvent(s);
        });
    });
    // The body does nothing, but 47 still appears among the steps that ran.
    step(BuildStep::cleanUp, "clean-up", reg, [] {});
    // The tutorial made at its own step starts once the scene stands.
    step(BuildStep::tutorialStart, "tutorial start", "controltutorial",
         r.controltutorial ? std::function<void()>([] { R().controltutorial->start(); }) : nullptr);
    moduleStep(BuildStep::hints, "hint controller", "smart_finger");
    step(BuildStep::gameStart, "game: start", reg, [] { pushEventPlayer("game: start"); });
}

// The flag makes a second call do nothing, so a scene already emptied is not saved over the good
// record.
void yasli::clearMemory() {
    if (cleared_) return;
    cleared_ = true;
    // Must come before the modules below are cleared, because the save copies what they hold into
    // the stores.
    savePoks(false);
    stopSaving();
    if (systemListener_ && eng::Engine::exists())
        eng::Engine::current().removeListener(systemListener_);
    systemListener_ = 0;
    if (auto& w = R().watchdog) {
        w->data.clear();
        w->flag = true;
    }
    if (auto* buddies = reach(R().controlbuddy)) buddies->clearMemory();
    if (auto* timers = reach(R().timercontrol)) timers->clearMemory();
    if (auto strips = currentFieldStrips()) strips->clearMemory();
    // The drum's loop stops with the scene.
    if (auto* drum = reach(R().controlshdrum)) drum->clean();
    if (sortListener_) enterframe_remove(sortListener_);
    // Emptied before it is released, so anyone still holding the shared list sees no objects. Once
    // the last owner lets go, currentSortList() gives null.
    if (data_to_sort) data_to_sort->clear();
    data_to_sort.reset();
    main_data.sortarray.reset();
}

namespace {
// A weak pointer, so this slot does not keep the strips alive past their owner, and lock() then
// returns null with no reset needed.
std::weak_ptr<fonecontrol>& strips() {
    static std::weak_ptr<fonecontrol> current;
    return current;
}
}  // namespace

std::shared_ptr<fonecontrol> currentFieldStrips() { return strips().lock(); }
void setCurrentFieldStrips(const std::shared_ptr<fonecontrol>& s) { strips() = s; }

namespace {
std::weak_ptr<sortList>& sortSlot() {
    static std::weak_ptr<sortList> current;
    return current;
}
}  // namespace

std::shared_ptr<sortList> currentSortList() { return sortSlot().lock(); }
void setCurrentSortList(const std::shared_ptr<sortList>& list) { sortSlot() = list; }

// Nothing checks for duplicates: an object added twice is listed twice, and sortPoks() then
// restacks the whole list every frame. The new entry goes to the end and finds its place at the
// next sort.
void addToSort(const eng::ObjectPtr& object) {
    if (auto list = currentSortList()) list->push_back(object);
}

void removeFromSort(const eng::ObjectPtr& object) {
    if (auto list = currentSortList()) find_and_remove(*list, object);
}

void registerMainScene(eng::SceneManager& scenes) {
    // The factory makes a new scene on each call, with links taken afresh from wiredLinks(), so
    // flags such as cleared_ start over.
    scenes.registerScene(yasli::kName, [] { return std::make_unique<yasli>(); });
}

}  // namespace ql
