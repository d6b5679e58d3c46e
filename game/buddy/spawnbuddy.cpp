/*
 * Turns saved records into live buddies and runs what each does by itself. createBuddy cleans the
 * record, arms the tick and makes the groups, skeleton and bubble; create() then draws a wish and
 * puts the buddy on the field. After that a random tick calls the action "ai", while the
 * skeleton's callbacks run peck() on the event "eat" and the after-animation hook at an
 * animation's end. Pecks add experience, which leads through update_exp and levelUp to a new
 * stage, wish and target. The action table decides what a buddy can do at the moment.
 */
#include "game/buddy/spawnbuddy.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/particles/emitter.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"

namespace ql {

namespace {

// The animations between which a change blends for 0.4 s; any other change cuts.
constexpr const char* kMixed[] = {"dance_1", "dance_2",  "idle_1",   "idle_3",   "idle_4",
                                  "idle_5",  "run_down", "run_left", "run_right"};

ImgHelper* imgHelper() { return hasRegistry() ? R().ih.get() : nullptr; }

// The number of "cloth_<n>", or nothing for an id of another form.
std::optional<int> clothNumber(const std::string& id) {
    static const std::string prefix = "cloth_";
    // At most six digits pass, so the value stays within 999999 and cannot overflow: "cloth_42"
    // gives 42, while "cloth_" and "cloth_4a" give nothing.
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size() || id.size() > prefix.size() + 6)
        return std::nullopt;
    int n = 0;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(id[i]))) return std::nullopt;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

void armTick(buddy& b, double ms);

// The timer carries a weak pointer, so it does not keep a buddy alive. Once the buddy is gone
// nothing arms the next tick and the chain ends.
void tickListener(const std::any& params) {
    const auto* weak = std::any_cast<std::weak_ptr<buddy>>(&params);
    if (!weak) return;
    if (auto b = weak->lock()) b->buddy_choice_action(ActionParams{b});
}

void armTick(buddy& b, double ms) {
    if (!b.timercontrol) return;
    b.timerAction = b.timercontrol->append(ms, tickListener);
    b.timerAction->params = std::weak_ptr<buddy>(b.self());
}

}  // namespace

// ---------------------------------------------------------------- the look

void BuddyLook::setAnimation(const std::string& name, bool loop) {
    if (!anim || !anim->state) return;
    // The name is stored beside the running state because animName() reads it from there.
    anim->params.animation = name;
    anim->state->setAnimationByName(0, name, loop);
}

std::string BuddyLook::animName() const { return anim ? anim->params.animation : std::string(); }

void BuddyLook::setPosition(double x, double y) {
    group->setPosition(x, y);
    group->fields["sortY"] = y;
}

void BuddyLook::afterAnimation() {
    if (!metafteranim) return;
    // The hook may replace itself: call a copy.
    auto fn = metafteranim;
    ActionParams params = metafteranim_params;
    // A look that is not a live buddy gives null here, so a hook set on one must not use
    // params.buddy.
    params.buddy = std::dynamic_pointer_cast<buddy>(shared_from_this());
    fn(params);
}

void BuddyLook::removeAnimation() {
    if (!anim) return;
    // The frame entry goes first, so that no further update runs on the skeleton being taken away.
    if (auto entry = anim->update_animations.lock()) enterframe_remove(entry);
    if (anim->skeleton && anim->skeleton->group) anim->skeleton->group->removeSelf();
    anim.reset();
}

// ---------------------------------------------------------------- the live buddy

void buddy::setPosition(double x, double y) {
    // After the first call the group moves by the difference from the last set point, which keeps
    // an offset added elsewhere. With the last point (100, 200) and the group at (100, 190),
    // setting (110, 200) moves it to (110, 190), while sortY stays at 200.
    if (!oldX || !oldY) {
        group->setPosition(x, y);
    } else {
        group->x += x - *oldX;
        group->y += y - *oldY;
    }
    oldX = x;
    oldY = y;
    group->fields["sortY"] = y;
    if (bubble && bubble->group)
        bubble->group->setPosition(x, y - 0.9 * (buddy_gp ? buddy_gp->height() : 0));
}

double buddy::sortY() const {
    auto it = group->fields.find("sortY");
    if (it == group->fields.end()) return group->y;
    // The cast matches a stored double exactly; a value of another type, even an int, gives null
    // and the group's y is used.
    const double* v = std::any_cast<double>(&it->second);
    return v ? *v : group->y;
}

bool buddy::hasAction(std::string_view name) const {
    return actions && actions->find(name) != actions->end();
}

void buddy::useAction(std::string_view name, ActionParams params) {
    if (!actions) return;
    auto it = actions->find(name);
    if (it == actions->end() || !it->second) return;
    // Handlers may rely on params.buddy, since it is filled in when the caller leaves it empty.
    if (!params.buddy) params.buddy = self();
    // The handler may change the table: call a copy.
    ActionHandler handler = it->second;
    handler(params);
}

void buddy::removeActions(std::initializer_list<std::string_view> names) {
    if (!actions) return;
    for (auto n : names) {
        auto it = actions->find(n);
        if (it != actions->end()) actions->erase(it);
    }
}

void buddy::dropTouch() {
    if (!removeTouch) return;
    // The member is emptied before the call, so a remover that comes back here finds nothing left
    // to do.
    auto remove = std::move(removeTouch);
    removeTouch = nullptr;
    remove();
}

double buddy::getSpeed() const {
    const double divisor = anim ? anim->params.speed : 1;
    // A smaller divisor means a faster walk: 1 gives 3 − 2 = 1, and 0.5 gives 2. On the run home
    // the same divisors give 2 and 3.
    return (homeRun ? 4 : 3) - 2 * divisor;
}

int buddy::getToLevelup() const {
    if (params.level >= 10) return 0;
    const int need = p ? p->levelNeed(params.name, params.level) : 0;
    if (need <= 0) return 0;
    return need - params.current_exp;
}

int buddy::getCurrentAnimationPosition() const {
    return controlbuddy::getCurrentAnimationPosition(params.level);
}

void buddy::peck() {
    if (!item_target) {
        useAction("stay");
        return;
    }
    // This copy holds the pile through the call, because update_exp can reset item_target by way
    // of clearTarget.
    const FoodPilePtr pile = item_target;
    if (auto taken = pile->update_value(max_xp_peck)) {
        exp = *taken;
        // When nothing was taken, an empty pile hands over to boostUpPip; a pile that still has
        // value leaves the buddy as it is.
        update_exp();
    } else if (pile->current_value() <= 0 && p) {
        p->boostUpPip(self());
    }
}

void buddy::update_exp() {
    // A buddy at the top level has nothing to gain: its level-up counts are made once.
    if (params.level >= 10) return;
    params.current_exp += exp;
    if (params.current_exp < to_levelup) return;
    BuddyContext& ctx = p->context();
    // The stage is noted before levelUp changes it; the comparison below finds out whether the
    // look changes.
    const int stage = current_animation_position;
    // This must come before levelUp, which overwrites to_levelup. With a need of 40, current_exp
    // 35 and exp 10, the sum 45 leaves 5 for the next level. One call gains one level at most.
    params.current_exp -= to_levelup;
    levelUp();
    ctx.pushEventPlayer("pip: feedup " + params.color, {{"level", params.level}});
    if (current_animation_position > stage) {
        ctx.playSound("upPok");
        ctx.vibrate("light");
        ctx.appendEther("level_up");
        // The old table is put aside and replaced by one that holds just "update". Until a table
        // with "ai" is back, ticks do nothing and wantstoeat() is false.
        save_actions = actions;
        actions = std::make_shared<ActionTable>();
        (*actions)["update"] = actionsbuddy::actUpdateBuddy;
        useAction("update");
    }
    // newinterest() stands first in the condition so that each level-up draws a new wish, at level
    // 10 too.
    if (newinterest() || params.level == 10) {
        ctx.pushEventPlayer("pip: grown " + params.color, nullptr);
        clearTarget();
    }
}

void buddy::levelUp() {
    if (params.level < 10) {
        ++params.level;
        p->loadAnimationPok({params.level, params.color, false});
    }
    if (params.level != 10) {
        // The surplus of this level-up stays in current_exp; the mark is the level's full need.
        to_levelup = p->levelNeed(params.name, params.level);
    } else {
        // Level 10 drops the surplus experience. to_levelup keeps its old value, which update_exp
        // does not read at this level.
        BuddyContext& ctx = p->context();
        ctx.checkActive({{"id", "grow_buddys"}, {"count", 1}, {"name", params.name}});
        ctx.checkActiveAchievement({{"id", "grow_buddys"}, {"value", 1}});
        params.current_exp = 0;
    }
    // This reads the raised level, so it must follow the increment.
    current_animation_position = getCurrentAnimationPosition();
}

void buddy::clearTarget() {
    if (!item_target) return;
    item_target.reset();
    // A buddy on its way to food looks for another pile at once and stays where it is if there is
    // none.
    if (state == "moveeat") {
        if (!findFood()) {
            useAction("stay");
            if (bubble) bubble->setState("canshow");
        }
    } else if (params.level < 10 && state != "update") {
        // In other states the search waits for the end of the current animation. The hook captures
        // nothing and takes its buddy from the parameters that afterAnimation fills in, so it does
        // not hold its own owner.
        metafteranim = [](const ActionParams& ap) {
            buddy& b = *ap.buddy;
            if (b.findFood()) {
                b.useAction("eat");
                return;
            }
            b.useAction("stay");
            if (b.bubble) b.bubble->setState("canshow");
            if (b.p && b.p->bubblebuddy) b.p->bubblebuddy->show(b);
        };
        metafteranim_params = {};
    }
}

void buddy::specialeffects() {
    if (!fxlvlupanimpok) {
        ImgHelper* ih = imgHelper();
        if (!ih || !fxData || !specfx_gp) return;
        AnimParams fp = fxParams;
        fp.group = specfx_gp.get();
        // The buddy owns this effect, so a strong pointer in the callback would keep both alive
        // for good.
        std::weak_ptr<buddy> weak = self();
        fp.onComplete = [weak](int, int) {
            auto b = weak.lock();
            // Below level 10 the finished effect is kept for the next level-up; at level 10 it is
            // taken down when it ends.
            if (!b || b->params.level != 10 || !b->fxlvlupanimpok) return;
            auto fx = std::move(b->fxlvlupanimpok);
            if (auto entry = fx->update_animations.lock()) enterframe_remove(entry);
            if (fx->skeleton && fx->skeleton->group) fx->skeleton->group->removeSelf();
        };
        fxlvlupanimpok = ih->setAnimationFromData(fxData, std::move(fp));
    } else if (fxlvlupanimpok->state) {
        fxlvlupanimpok->state->setAnimationByName(0, "animation", false);
    }
    specfx_gp->toFront();
}

void buddy::buddy_choice_action(const ActionParams& params) {
    useAction("ai", params);
    // The tick is armed again even when the table has no "ai", so a buddy whose table was swapped
    // resumes by itself within one or two seconds of getting it back.
    if (p) armTick(*this, p->context().random(1000, 2000));
}

bool buddy::wantstoeat() const {
    return params.level != 10 && !item_target && state != "cheer" && state != "movezone" &&
           hasAction("ai");
}

bool buddy::newinterest() {
    if (!p) return false;
    // The wish is set before the bubble is generated, and awish is read after both have run.
    if (p->wishes) p->wishes->setAwishBuddy(*this);
    const bool changed = p->bubblebuddy ? p->bubblebuddy->generate(*this) : false;
    if ((awish == "eat" || awish == "dress") && bubble && bubble->feature &&
        !bubble->feature->img.empty()) {
        const std::string& item = bubble->feature->img;
        if (p->context().getItemValue(item).is_null())
            p->context().checkAppendToTheLast(awish == "eat" ? "food" : "cloth", item);
    }
    return changed;
}

void buddy::create() {
    // The wish comes first, so a bubble made for it is put on the interface layer in the same
    // call.
    newinterest();
    appendPokgroup();
}

void buddy::appendPokgroup() {
    if (!p) return;
    // The search keeps one entry per group in the sort list, even when a buddy comes back or is
    // appended twice.
    if (p->sortTable &&
        std::find(p->sortTable->begin(), p->sortTable->end(), group) == p->sortTable->end())
        p->sortTable->push_back(group);
    if (p->buddys_gp) p->buddys_gp->insert(group);
    if (bubble && bubble->group && p->int8group) p->int8group->insert(bubble->group);
}

void buddy::appendFrontgroup() {
    if (!p) return;
    // A group on the front layer must leave the sort list, which orders the objects of the field
    // layer; appendPokgroup() puts it back.
    if (p->sortTable) std::erase(*p->sortTable, group);
    if (p->front_gp) {
        p->front_gp->insert(group);
        if (bubble && bubble->group) p->front_gp->insert(bubble->group);
    }
}

void buddy::removeGroup() {
    if (!p) return;
    if (p->sortTable) std::erase(*p->sortTable, group);
    auto& list = p->listbuddys;
    // This may release the manager's last pointer to the buddy, so a caller that goes on using it
    // needs its own.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const buddyPtr& b) { return b.get() == this; }),
               list.end());
}

bool buddy::findFood() { return p ? p->findFood(*this) : false; }

void buddy::destroy() {
    if (p) p->destroy(self());
}

void buddy::onAnimationEvent(const std::string& name) {
    if (name == "eat") {
        peck();
        return;
    }
    // Growers alone answer voice events. "voice_2" has 7 characters with the digit at index 6 and
    // plays "clickEgg_2"; "voice_4" and "voice_12" are passed over.
    if (params.growtree && p && name.size() == 7 && name.rfind("voice_", 0) == 0) {
        const char n = name[6];
        if (n >= '1' && n <= '3') p->context().playSound(std::string("clickEgg_") + n);
    }
}

// ---------------------------------------------------------------- the module

buddyPtr spawnbuddy::createBuddy(BuddyParams record) {
    BuddyContext& ctx = p_.context();
    constdata& cat = ctx.catalogue();
    auto b = std::make_shared<buddy>();
    b->p = &p_;

    // The colour is the key: the name in the record is overwritten from it before the catalogue
    // and the level need are looked up by name.
    record.name = cat.colorToName(record.color);
    record.level = clampLevel(record.level);
    record.current_exp = std::max(0, record.current_exp);
    // Hats that left the game are taken off; the second hat slot is always empty.
    if (record.dress.hat_1 && record.dress.hat_1->rfind("leaflet_hat", 0) == 0 &&
        record.dress.hat_1->size() == 12 && record.dress.hat_1->back() >= '1' &&
        record.dress.hat_1->back() <= '3')
        record.dress.hat_1.reset();
    record.dress.hat_2.reset();
    b->params = std::move(record);
    // A saved quest is kept. A new one is drawn after params is set, because the choice of cloth
    // reads the buddy's name.
    if (!b->params.quest) b->params.quest = generateQuestBuddy(*b);

    if (const PokType* row = cat.findPokType(b->params.name)) b->max_xp_peck = row->max_xp_peck;
    b->chanceMove = 75;
    b->chanceBubble = 50;
    b->group->fields["type"] = std::string("pok");
    b->group->name = "buddy " + b->params.color;
    b->timercontrol = hasRegistry() && R().timercontrol ? R().timercontrol->create()
                                                        : std::make_shared<timerGroup>();

    // The random first delay spreads the actions of buddies made together. timercontrol must be
    // set by now, or armTick would return without arming.
    armTick(*b, ctx.random(500, 2000));

    b->current_animation_position = controlbuddy::getCurrentAnimationPosition(b->params.level);
    b->to_levelup = b->params.level < 10 ? p_.levelNeed(b->params.name, b->params.level) : 0;

    b->specfx_gp = eng::newGroup(b->group.get());
    b->specfx_gp->y = 10;
    {
        // The catalogue's loaded effect data is preferred; the file is asked for when the
        // catalogue has none.
        auto it = cat.animation.find("pok_up");
        if (it != cat.animation.end() && it->second) b->fxData = it->second;
        if (!b->fxData) {
            if (ImgHelper* ih = imgHelper())
                b->fxData = ih->getAnimationData("res/animations/fx/pok_up_fx.json");
        }
        // The group is left out here; specialeffects() fills it in on a copy when the effect is
        // first shown.
        AnimParams& fp = b->fxParams;
        fp.sheet_list = p_.sheets ? p_.sheets : std::make_shared<const sheetList>();
        fp.animation = "animation";
        fp.loop = false;
        fp.skin = "default";
        fp.offscreen = true;
    }

    b->buddy_gp = eng::newGroup(b->group.get());
    // The stage must be worked out before this call, as it selects the skeleton set. If that set
    // is null, anim stays null, which the look's methods test for.
    createAnimationBuddy({b, p_.sheets, b->buddy_gp.get(),
                          p_.getDataAnimation(b->params.color, b->current_animation_position),
                          true});

    if (p_.bubblebuddy) b->bubble = p_.bubblebuddy->create(b);
    // Without a bubble module an empty record is used, so the back pointer below has somewhere to
    // go.
    if (!b->bubble) b->bubble = std::make_shared<BubbleRecord>();
    b->bubble->buddy = b;
    return b;
}

std::shared_ptr<animInstance> spawnbuddy::createAnimation(const AnimationDataPtr& data,
                                                          AnimParams params) {
    ImgHelper* ih = imgHelper();
    if (!ih || !data) return nullptr;
    if (data->state_json) {
        const auto& sk = data->state_json->skeletonData();
        // A mix holds for one direction, so the loops visit both orders of each pair: up to 9 × 8
        // = 72 mixes. Names this skeleton lacks are skipped.
        for (const char* from : kMixed) {
            const auto* a = sk.findAnimation(from);
            if (!a) continue;
            for (const char* to : kMixed) {
                const auto* b = sk.findAnimation(to);
                if (b && a != b) data->state_json->setMix(a, b, 0.4f);
            }
        }
    }
    return ih->setAnimationFromData(data, std::move(params));
}

BoundSkeleton::ImageMaker undressedBuddyImages() {
    return [](const eng::skel::RegionAttachment&, const eng::skel::Slot& slot) -> eng::ObjectPtr {
        // A bare dress is used just to ask whether the slot takes cloth. The pointer into this
        // temporary is tested and not kept, as it dangles after the statement.
        return BuddyDress().slot(slot.data().name) ? eng::newGroup() : nullptr;
    };
}

void spawnbuddy::createAnimationBuddy(const AnimationBuddyParams& a) {
    if (!a.buddy || !a.group) return;
    BuddyLook& look = *a.buddy;
    // The look owns the animation and the animation owns these callbacks, so they hold the look
    // weakly to avoid a cycle.
    std::weak_ptr<BuddyLook> weak = a.buddy;
    AnimParams ap;
    ap.group = a.group;
    ap.sheet_list = a.sheets ? a.sheets : std::make_shared<const sheetList>();
    ap.animation = "idle_1";
    ap.loop = false;
    ap.x = 0;
    ap.y = 0;
    ap.speed = 1;
    ap.skin = "default";
    ap.offscreen = a.offscreen;
    std::shared_ptr<const sheetList> sheets = ap.sheet_list;
    std::weak_ptr<bool> alive = p_.aliveFlag();
    // This module is a member of the manager, so the manager's alive flag also tells whether the
    // raw pointer may be used.
    spawnbuddy* self = this;
    ap.create_image_callback = [self, alive, weak, sheets](
                                   const eng::skel::RegionAttachment& att,
                                   const eng::skel::Slot& slot) -> eng::ObjectPtr {
        auto b = weak.lock();
        if (!b || alive.expired()) return eng::newGroup();
        return self->slotImage(*b, sheets, att, slot);
    };
    ap.onComplete = [weak](int, int) {
        if (auto b = weak.lock()) b->afterAnimation();
    };
    ap.onEvent = [weak](int, const eng::skel::Event& e) {
        if (!e.data) return;
        if (auto b = weak.lock()) b->onAnimationEvent(e.name());
    };
    look.buddy_animparams = ap;
    look.anim = createAnimation(a.dataanim, std::move(ap));
}

eng::ObjectPtr spawnbuddy::slotImage(BuddyLook& b, const std::shared_ptr<const sheetList>& sheets,
                                     const eng::skel::RegionAttachment& att,
                                     const eng::skel::Slot& slot) {
    ImgHelper* ih = imgHelper();
    const std::string& name = slot.data().name;
    if (!ih || !sheets) return eng::newGroup();
    // There are three cases: a null pointer means a slot of the body, drawn below from its
    // attachment; an empty value means a bare cloth slot, which gets an empty group; otherwise the
    // value is the cloth's id.
    if (const std::optional<std::string>* worn = b.params.dress.slot(name)) {
        if (!*worn) return eng::newGroup();
        const std::string& id = **worn;
        auto img = ih->findInSheets(id, *sheets);
        if (!img) return eng::newGroup();
        b.iCosti[name].push_back(img);
        if (id.find("vip") == std::string::npos) return img;
        // The sparkle's files are named after the cloth: only a cloth of the catalogue may name
        // them, whatever a save file holds.
        if (!p_.context().catalogue().getTypeCloth(id)) {
            eng::log("buddy: \"" + eng::printable(id) +
                     "\" is no cloth of the catalogue; drawn without its sparkle");
            return img;
        }
        // iCosti already has the picture itself, not this holder, so whoever reads it gets the
        // picture whether or not there is a sparkle.
        auto holder = eng::newGroup();
        img->anchorX = img->anchorY = 0.5;
        img->setPosition(0, 0);
        holder->insert(img);
        const std::string base = "res/particle/cloth_vip/" + id;
        // If the emitter cannot be made, the holder goes back with the cloth alone.
        if (auto emitter = eng::newEmitterFromPex(holder.get(), base + ".pex", base + ".png"))
            emitter->setPosition(0, 0);
        return holder;
    }
    auto img = ih->findInSheets(att.name(), *sheets);
    if (!img) return eng::newGroup();
    b.iCosti[name].push_back(img);
    if (name == "pok_shad") b.shad = img;
    return img;
}

std::optional<std::string> spawnbuddy::getClothWish(const BuddyLook& b, const std::string& kind,
                                                    bool free) {
    BuddyContext& ctx = p_.context();
    constdata& cat = ctx.catalogue();
    auto openOne = [&]() -> std::optional<std::string> {
        const auto list = kind == "hat" ? cat.getOpenHat() : cat.getOpenGlass();
        if (list.empty()) return std::nullopt;
        // The draw runs from 1 to the list's size, so 1 is taken off for the index; the empty list
        // was turned away above.
        return list[static_cast<size_t>(ctx.random(1, static_cast<int>(list.size())) - 1)];
    };
    // Draws 1 to 4 of 5 take any open cloth; a 5 goes on to the cloths tied to this type. With
    // `free` set no number is drawn here.
    if (free || ctx.random(1, 5) < 5) return openOne();
    auto row = cat.clothAddictionToPok.find(b.params.name);
    if (row == cat.clothAddictionToPok.end()) return openOne();
    std::vector<std::string> tied;
    for (const auto& id : row->second)
        if (cat.getTypeCloth(id) == kind) tied.push_back(id);
    if (tied.empty()) return openOne();
    // The tied cloths count once the one numbered before their first is owned. For cloth_7 and
    // cloth_8 that is cloth_6; with cloth_7 owned as well, the wish is cloth_8. When all are
    // owned, one of them is drawn.
    const auto first = clothNumber(tied.front());
    if (!first || !cat.owned("cloth_" + std::to_string(*first - 1))) return openOne();
    for (const auto& id : tied)
        if (!cat.owned(id)) return id;
    return tied[static_cast<size_t>(ctx.random(1, static_cast<int>(tied.size())) - 1)];
}

BuddyQuest spawnbuddy::generateQuestBuddy(const BuddyLook& b) {
    const int r = p_.context().random(1, 5);
    const auto glasses = getClothWish(b, "glasses", false);
    const auto hat = getClothWish(b, "hat", false);
    // Draws 1 and 2 give an empty quest, 3 the hat, 4 the glasses or, without any, the hat, and 5
    // both. Either part can be empty when no cloth of its kind is open.
    switch (r) {
        case 3:
            return {std::nullopt, hat};
        case 4:
            return glasses ? BuddyQuest{glasses, std::nullopt} : BuddyQuest{std::nullopt, hat};
        case 5:
            return {glasses, hat};
        default:
            return {};
    }
}

}  // namespace ql
