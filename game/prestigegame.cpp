/*
 * Shows a series of animated pictures over a full-screen cover until the play button is released,
 * then turns the current save into that of a new game with a larger bonus. The scene's creation
 * schedules setup, which builds one picture and is run again each time a picture completes, up to
 * the third. The button leads to play, which tears the picture down, resets settings and
 * inventory, and only then asks for the next scene. Timers and callbacks hold a weak reference to
 * the scene's alive flag, so one that fires late does nothing.
 */
#include "game/prestigegame.h"

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/inventory.h"
#include "game/reach.h"
#include "game/statepanel.h"
#include "game/transitionscreen.h"

namespace ql {

namespace {

// Starting candies, written both to the inventory as a number and to the money controller through
// text; sharing one constant keeps the two balances equal.
constexpr long long kCandies = 6200;

// The fallback lets a reset run where no engine has been created.
std::string today() {
    if (eng::Engine::exists()) return eng::Engine::current().clock().dayOfYear();
    return "001";
}

}  // namespace

// Builds the new settings from an empty object, so an old key survives only where it is copied
// here by name. Input that is not an object counts as empty.
eng::Json prestigeSettings(const eng::Json& old, const std::string& day) {
    using eng::Json;
    const Json& o = old.is_object() ? old : Json::object();
    // A key holding null is treated like a missing one and gets the fallback.
    auto keep = [&](const char* key, const Json& fallback) {
        return o.contains(key) && !o[key].is_null() ? o[key] : fallback;
    };
    Json s = Json::object();
    // The tutorial first: an old record without a version starts it again at step 1.
    if (o.contains("version") && o.contains("training"))
        s["training"] = o["training"];
    else
        s["training"] = {{"questComplete", false}, {"trainComplete", false}, {"numberTrain", 1}};
    for (const char* k : {"debug", "debug_memory_usage_console", "debug_perfomance", "debug_boxes"})
        s[k] = false;
    s["musicOn"] = keep("musicOn", true);
    s["soundOn"] = keep("soundOn", true);
    s["start_count"] = 2;
    s["pokafterquest"] = Json::array();
    s["maxEggs"] = 10;
    s["candy_for_lack_of"] = "0";
    s["layer"] = {{"tree_count", 0}, {"tree_cur", {{"level", 1}, {"xp", 0}, {"requiredXp", 40}}}};
    s["levels_egg"] = {{"pok1", 1}};
    s["alarm"] = {{"clothes", Json::array()}, {"foods", Json::array()}, {"eggs", Json::array()}};
    // The bonus accumulates over resets: an old 0.4 becomes 0.6, while a missing or non-numeric
    // value counts as 0 and gives 0.2.
    const double bonus =
        o.contains("gameBonus") && o["gameBonus"].is_number() ? o["gameBonus"].get<double>() : 0;
    s["gameBonus"] = bonus + 0.2;
    s["lastFone"] = 1;
    s["buddy_to_tree"] = Json::object();
    s["paramsfone"] = {{"type", 1}, {"number", 3}, {"current", 3}};
    for (const char* k : {"score", "lang", "dailyreward"})
        if (o.contains(k)) s[k] = o[k];
    // The fresh game's egg cell: the meadow holds nothing else yet, so it is free.
    s["eggs"] = Json::array({{{"egg", "pok1"}, {"x", 16}, {"y", 25}}});
    // With version and training both present, a later reset of these settings carries the tutorial
    // state over instead of restarting it.
    s["version"] = 2;
    mergeDefaults(s, globdata::defaults(day), "prestige");
    return s;
}

// Changes the live settings and inventory in place. A failed save is only logged, so the game goes
// on with the reset values in memory. Both cd and money may be null, and the steps that need them
// are then left out.
void prestigeReset(globdata& gd, inventory& inv, const constdata* cd, controlmoney* money) {
    gd.settings = prestigeSettings(gd.settings, today());
    gd.settings["start_count"] = 2;
    // An egg entry that already holds a value is left as it is.
    if (!inv.getItemValue("free_egg_3"))
        inv.setItemValue("free_egg_3", {{"typegg", 1}, {"preview", true}});
    if (!gd.save()) eng::log("prestigegame: the new settings could not be saved");
    inv.setItemValue("candys", kCandies);
    if (money) money->candybobs = currencyconvertor::create(std::to_string(kCandies));
    inv.setItemValue("bonus_sun", {{"active", false}});
    inv.setItemValue("level", {{"pack1", {{"level", "1"}, {"curQuest", 1}}}});
    gd.settings["alarm"]["eggs"].push_back("egg_1a");  // in memory, after the save
    if (cd) {
        for (const auto& c : cd->clothes) inv.setItemValue(c.name, false);
        // Starts at 1, so the first egg of the catalogue keeps its inventory value while the
        // others are cleared; an empty list runs no pass.
        for (std::size_t i = 1; i < cd->eggs.size(); ++i) inv.setItemValue(cd->eggs[i].name, false);
        for (const auto& f : cd->food) inv.setItemValue(f.name, false);
    } else {
        eng::log("prestigegame: no catalogue, the owned items stay");
    }
    // Comes last so that the candies, level and cleared items set above are all in the inventory
    // when it is written.
    if (!inv.saveItems()) eng::log("prestigegame: the inventory could not be saved");
}

void prestigegame::create(eng::SceneEvent&) {
    auto& e = eng::Engine::current();
    const auto& s = e.screen();
    const double cx = s.contentWidth / 2, cy = s.contentHeight / 2;
    // Reaches 100 units past the visible area on each side: a visible width of 320 gives a cover
    // 520 wide.
    cover_ = eng::newRect(&view(), cx - s.visibleWidth / 2 - 100, cy - s.visibleHeight / 2 - 100,
                          s.visibleWidth + 200, s.visibleHeight + 200);
    cover_->setFillColor(0, 9 / 255.0f, 46 / 255.0f);
    cover_->addTouchListener([](eng::TouchEvent&) { return true; });
    cover_->addTapListener([](eng::TapEvent&) { return true; });
    group_ = eng::newGroup(&view());
    group_->x = cx;
    group_->y = cy - 50;
    timer_add(std::weak_ptr<bool>(alive_), 200, [this] { setup(); });
}

// Replaces the current picture with the one numbered clip_. The sheets are loaded on the first
// call and reused for later pictures.
void prestigegame::setup() {
    auto* ih = reach(R().ih);
    if (!ih) return;
    if (!sheets_) {
        std::vector<SheetSource> list{"into"};
        sheets_ = std::make_shared<sheetList>(ih->collectSheets("res.into", list));
    }
    if (anim_) {
        // The frame listener goes before the skeleton's group, so no later frame updates a picture
        // that has been removed.
        if (auto f = anim_->update_animations.lock()) enterframe_remove(f);
        if (anim_->skeleton && anim_->skeleton->group) anim_->skeleton->group->removeSelf();
        anim_.reset();
    }
    auto data = ih->getAnimationData("res/animations/multic/outro.json");
    AnimParams p;
    p.group = group_.get();
    p.sheet_list = sheets_;
    p.animation = "pic_" + std::to_string(clip_);
    p.skin = "default";
    p.offscreen = true;  // full screen: no reach test on a skeleton not drawn yet
    auto sheets = sheets_;
    std::weak_ptr<bool> alive = alive_;
    // Called for the skeleton's attachments; only btn_play gets its own image, turned into a
    // working button, and the rest return null. The captured sheets pointer keeps the sheets alive
    // as long as the callback.
    p.create_image_callback = [this, sheets, alive](const eng::skel::RegionAttachment& att,
                                                    const eng::skel::Slot&) -> eng::ObjectPtr {
        if (att.name() != "btn_play") return nullptr;
        auto pic = R().ih->findInSheets("btn_play", *sheets, 0, 0);
        if (!pic) return nullptr;
        pic->anchorX = pic->anchorY = 0.5;
        newButtonFromElement({.btn = pic, .onRelease = [this, alive](const eng::TouchEvent&) {
                                  if (!alive.expired()) play();
                              }});
        return pic;
    };
    p.onComplete = [this, alive](int, int) {
        if (alive.expired()) return;
        // Deferred because setup destroys the animation whose completion is being reported. The
        // conditions are tested inside the timer, since play may have run in the meantime. From
        // clip 2 it moves on to pic_3; at 3 it stops.
        timer_add(alive, 0, [this] {
            if (done_ || !anim_ || clip_ >= 3) return;
            ++clip_;
            setup();  // each picture on a fresh skeleton
        });
    };
    try {
        anim_ = ih->setAnimationFromData(data, p);
    } catch (const std::exception& ex) {
        eng::log(std::string("prestigegame: ") + ex.what());
    }
}

// done_ is set before anything else, so a second release cannot reset the save twice and add the
// bonus again, and a pending picture change is dropped.
void prestigegame::play() {
    if (done_) return;
    done_ = true;
    if (anim_) {
        if (auto f = anim_->update_animations.lock()) enterframe_remove(f);
        if (anim_->skeleton && anim_->skeleton->group) anim_->skeleton->group->removeSelf();
        anim_.reset();
    }
    if (group_) group_->removeSelf();
    if (cover_) cover_->removeSelf();
    if (R().GD && R().inventory)
        prestigeReset(*R().GD, *R().inventory, R().constdata.get(), R().controlmoney.get());
    else
        eng::log("prestigegame: no save to reset");
    auto& scenes = eng::Engine::current().scenes();
    // Requested after the reset, so the scene that follows starts from the new settings; it goes
    // ahead even when there was no save to reset.
    scenes.gotoScene(transitionscreen::kName, {.params = {{"goto", "views.yasli"}}});
}

void prestigegame::show(eng::SceneEvent& e) {
    if (e.phase == eng::ScenePhase::Did) screenFadeOut();
}

// Acts only in the Will phase, so the clean-up runs once per departure rather than again at Did.
void prestigegame::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    if (eng::Engine::exists()) eng::Engine::current().transitions().cancelAll();
    clean_scene();
    // A fresh forest-house module for the next game.
    if (reach(R().statepanel)) R().statepanel = std::make_shared<statepanel>();
}

void registerPrestigeScene(eng::SceneManager& scenes) {
    scenes.registerScene(prestigegame::kName, [] { return std::make_unique<prestigegame>(); });
}

}  // namespace ql
