/*
 * Runs the buddies of the meadow from the saved list to scene exit, together with the skeleton
 * sets their looks need. init must come before loadBuddy, because it fills the colour table that
 * saved records are checked against; append then loads a set, builds the buddy, places it and
 * lists it. A frame callback drives walking and a timer applies the drum's speed to the listed
 * buddies. listbuddys holds what is saved, while listOtherbuddys holds looks that are not saved
 * but still keep their colour's sets loaded. clearMemory ends the cycle and makes saving fall back
 * to the settings.
 */
#include "game/buddy/controlbuddy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/show_ads_buddy.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/reach.h"
#include "game/stategrid.h"

namespace ql {

namespace {

// Null without a registry, in which case callers skip loading.
ImgHelper* imgHelper() { return hasRegistry() ? R().ih.get() : nullptr; }

// The look stages whose set a level's code keeps loaded.
bool codeNeeds(int code, int set) {
    // A two-digit code names two sets: 12 needs sets 1 and 2, 23 needs sets 2 and 3. A level 4
    // buddy (code 12) therefore holds set 1, and a level 5 buddy (code 2) no longer does.
    switch (set) {
        case 1:
            return code == 1 || code == 12;
        case 2:
            return code == 12 || code == 2 || code == 23;
        case 3:
            return code == 3 || code == 23;
        default:
            return false;
    }
}

template <class List, class T>
void eraseOne(List& list, const T* item) {
    // Matches by address and erases at most one entry. The list's reference goes with it, so a
    // caller that uses the item afterwards must hold a shared pointer of its own, not a reference
    // into the list.
    auto it =
        std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

controlbuddy::controlbuddy() = default;

controlbuddy::~controlbuddy() {
    *alive_ = false;
    // Both callbacks capture this, so while a registry exists they have to be taken out before the
    // manager's memory goes.
    if (!hasRegistry()) return;
    if (walker_) enterframe_remove(walker_);
    if (speedTimer_) timer_remove(speedTimer_);
}

// ---------------------------------------------------------------- scene life

void controlbuddy::init(const BuddyInitParams& params) {
    // A null sheet list becomes an empty one, so everything that receives sheets later gets a
    // valid pointer.
    sheets = params.sheets ? params.sheets : std::make_shared<const sheetList>();
    buddys_gp = params.group;
    sortTable = params.data_to_sort;
    int8group = params.int8group;
    front_gp = params.front_group;
    if (bubblebuddy) bubblebuddy->init(sheets, int8group);
    speed = 1;
    speedpok = 1;
    // These lines only forget the previous contents. Taking old groups off the screen is the work
    // of clearMemory, which has to run first when a scene is left.
    listbuddys.clear();
    listOtherbuddys.clear();
    unusedRecords.clear();
    buddy_animations.clear();
    // When several rows share a colour, the first one met supplies the animation path. The sets
    // start unloaded and are read on demand by conLoadAnimeAdd.
    for (const auto& [key, row] : ctx_.catalogue().pok_types)
        if (!row.color.empty() && !buddy_animations.count(row.color))
            buddy_animations[row.color] = AnimationSet{row.path, {}};
}

void controlbuddy::loadBuddy() {
    eng::Json& s = gameSettings();
    auto it = s.find("buddys");
    if (it == s.end() || !it->is_array()) {
        // An absent or null list is an ordinary fresh start and is not logged; any other type is.
        if (it != s.end() && !it->is_null())
            eng::log("buddies: the saved buddy list is not a list; the meadow starts empty");
        s["buddys"] = eng::Json::array();
    }
    // A copy, so changes to the settings while buddies are being created cannot disturb the loop.
    const eng::Json records = s["buddys"];
    // From here on getSaveListBuddy builds its answer from the live lists instead of the settings.
    loaded_ = true;
    // The meadow holds one buddy a cell at most; the rest stay in the save as they are.
    const ParamsZone zone;
    // The cap comes from a default ParamsZone, so it applies even when no grid is available.
    const size_t most = size_t(zone.count_x) * size_t(zone.count_y);
    if (records.size() > most)
        eng::log("buddies: " + std::to_string(records.size()) + " saved buddies, more than the " +
                 std::to_string(most) + " cells of the meadow; the first " + std::to_string(most) +
                 " are placed, the others kept in the save as they are");
    for (size_t i = 0; i < records.size(); ++i) {
        const eng::Json& record = records[i];
        if (i >= most) {
            unusedRecords.push_back(record);
            continue;
        }
        std::string problem;
        auto data = BuddyParams::fromRecord(record, &problem);
        // Without an entry in the colour table there is no path to load a skeleton from, so the
        // record is treated like an unreadable one.
        if (data && !buddy_animations.count(data->color)) {
            problem = "colour \"" + eng::printable(data->color) + "\" of no buddy type";
            data.reset();
        }
        if (data) {
            // An exception while one buddy is built is logged like any other problem, and the loop
            // goes on to the next record.
            try {
                checkwork(append(std::move(*data)));
                continue;
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
        eng::log("buddies: saved buddy " + std::to_string(i + 1) + " cannot be used (" + problem +
                 "); it is kept as it is");
        // Kept records are written back by getSaveListBuddy, so a record this build cannot use is
        // not lost at the next save.
        unusedRecords.push_back(record);
    }
    // An earlier walker is removed first; with two registered, every buddy would be walked twice a
    // frame.
    if (walker_) enterframe_remove(walker_);
    std::weak_ptr<bool> alive = alive_;
    walker_ = enterframe_add(alive, [this](const eng::FrameEvent&) {
        // walks is read on each frame, so a companion set or cleared later takes effect without
        // registering again.
        if (walks) walks->walk(*this);
    });
    // Polls once right away, so the loaded buddies do not run at the wrong speed until the timer
    // first fires.
    speedPoll();
    armSpeedPoll();
}

void controlbuddy::armSpeedPoll() {
    if (speedTimer_) timer_remove(speedTimer_);
    std::weak_ptr<bool> alive = alive_;
    speedTimer_ = timer_add(
        alive, kSpeedPollMs, [this] { speedPoll(); }, 0);
}

void controlbuddy::checkwork(const buddyPtr& b) {
    if (!b) return;
    // The order matters: setFixPosBuddy strips everything but stay and dance, dance is then
    // started, and only after that are the last two taken away, leaving the buddy dancing on the
    // spot.
    auto pinDancing = [this, &b](double x, double y) {
        setFixPosBuddy(*b, x, y);
        b->useAction("dance");
        b->removeActions({"stay", "dance"});
    };
    // Growing a tree wins over mini blocker work: with both saved, only the tree's standing point
    // is used.
    if (b->params.growtree) {
        pinDancing(b->params.growtree->x, b->params.growtree->y);
        return;
    }
    if (b->params.parse_miniblock) {
        const MiniBlockWork& work = *b->params.parse_miniblock;
        // If the blocker is gone, the buddy stays an ordinary one at the point append gave it.
        if (auto blocker = ctx_.findMiniBlocker(work.id)) {
            pinDancing(work.x, work.y);
            b->m_blocker = std::move(blocker);
        }
    }
}

// Must run before the first useAction, since it supplies the action table. The touch companion is
// optional, and without it the buddy simply cannot be touched.
void controlbuddy::completeBuddy(const buddyPtr& b) {
    b->gen_candy = 0;
    setSdtActions(*b);
    if (touchbuddy) touchbuddy->append(b);
}

buddyPtr controlbuddy::append(BuddyParams data, std::optional<eng::Point> pos) {
    // Loaded before the buddy is built so its skeleton is ready, and before data is moved from.
    // The true flag keeps a newcomer from releasing sets of a lower stage.
    loadAnimationPok({clampLevel(data.level), data.color, true});
    buddyPtr b = spawnbuddy_.createBuddy(std::move(data));
    completeBuddy(b);
    if (pos) {
        b->useAction("create");
        b->setPosition(pos->x, pos->y);
    } else {
        b->useAction("stay");
        auto point = randomFreePoint();
        if (!point) {
            eng::log("buddies: no free cell on the meadow; the buddy stands in the grid's middle");
            const stategrid* grid = ctx_.grid();
            // Half the grid, but at least 1 because cells count from 1. Nine columns give column
            // 4; without a grid, 1 / 2 is 0 and is raised to 1.
            const int cx = grid ? grid->paramsZone.count_x : 1;
            const int cy = grid ? grid->paramsZone.count_y : 1;
            point = cellPoint(std::max(1, cx / 2), std::max(1, cy / 2));
        }
        b->setPosition(point->x, point->y);
    }
    listbuddys.push_back(b);
    b->create();
    return b;
}

// Returns null for an unknown type, so callers have to test the result.
buddyPtr controlbuddy::appendType(const std::string& pipType, std::optional<eng::Point> pos) {
    const PokType* row = ctx_.catalogue().findPokType(pipType);
    if (!row) {
        eng::log("buddies: no buddy type \"" + eng::printable(pipType) + "\" to hatch");
        return nullptr;
    }
    return append(BuddyParams::fromType(*row), pos);
}

eng::Json controlbuddy::getSaveListBuddy() const {
    // Before loading, the live lists are empty and would overwrite the player's buddies with
    // nothing, so the saved list is returned unchanged.
    if (!loaded_) {
        const eng::Json& s = gameSettings();
        auto it = s.find("buddys");
        return it != s.end() && it->is_array() ? *it : eng::Json::array();
    }
    eng::Json list = eng::Json::array();
    for (const auto& b : listbuddys)
        if (b && !b->death) list.push_back(b->params.toRecord());
    // Unused records go to the end as they were read. If the second of four saved buddies was
    // unusable, the new order is 1, 3, 4, 2.
    for (const auto& record : unusedRecords) list.push_back(record);
    return list;
}

void controlbuddy::dropBubble(buddy& b) {
    if (!b.bubble) return;
    // The bubble companion pools its groups, so it has to be the one to take the bubble back;
    // removing the group directly is only for when there is none.
    if (bubblebuddy)
        bubblebuddy->destroy(b.bubble);
    else if (b.bubble->group)
        b.bubble->group->removeSelf();
    b.bubble.reset();
}

void controlbuddy::destroy(const buddyPtr& b) {
    // Takes the buddy apart but leaves it in listbuddys, which is the caller's to update. While it
    // is still listed, its own level counts as a need, and controlDeletAnim releases nothing on
    // its behalf.
    if (!b) return;
    dropBubble(*b);
    b->removeGroup();
    if (b->timercontrol) b->timercontrol->dispose();
    b->move_to.reset();
    b->_normalMove.reset();
    b->iCosti.clear();
    controlDeletAnim(b->params.color, b->params.level);
    if (auto fx = std::move(b->fxlvlupanimpok)) {
        // The effect's frame entry is held weakly. If it has already ended, lock gives null and
        // there is nothing to unregister.
        if (auto entry = fx->update_animations.lock()) enterframe_remove(entry);
        if (fx->skeleton && fx->skeleton->group) fx->skeleton->group->removeSelf();
    }
    b->removeAnimation();
    b->dropTouch();
    for (const auto& o : {b->group, b->buddy_gp, b->specfx_gp})
        if (o) o->removeSelf();
    if (b->shad) b->shad->removeSelf();
    b->shad.reset();
    // An empty table rather than a null pointer, so a late look at the actions finds none instead
    // of dereferencing null.
    b->actions = std::make_shared<ActionTable>();
    b->save_actions.reset();
    b->timerAction.reset();
    b->cheerTimer.reset();
    b->metafteranim = nullptr;
    b->item_target.reset();
    ctx_.tutorialEvent({{"type", "destroyBuddy"}});
}

void controlbuddy::destroyFromControl(const buddyPtr& b) {
    // Hands the buddy over instead of destroying it: its group and skeleton stay, but it leaves
    // the save, and its entry in listOtherbuddys keeps the colour's sets loaded. The argument must
    // not be a reference into listbuddys, because the erase below shifts that list.
    if (!b) return;
    dropBubble(*b);
    if (b->timercontrol) b->timercontrol->dispose();
    eraseOne(listbuddys, b.get());
    if (auto fx = std::move(b->fxlvlupanimpok)) {
        if (auto entry = fx->update_animations.lock()) enterframe_remove(entry);
        if (fx->skeleton && fx->skeleton->group) fx->skeleton->group->removeSelf();
    }
    // speedPoll only touches listbuddys, so the drum's last divisor would otherwise stay on this
    // buddy for good.
    if (b->anim) b->anim->params.speed = 1;
    listOtherbuddys.push_back(b);
    ctx_.tutorialEvent({{"type", "destroyBuddy"}});
}

void controlbuddy::clearMemory() {
    // Counts down with the test before the decrement, so an empty list ends at once instead of
    // wrapping the unsigned index. The local copy keeps the buddy alive through its teardown.
    for (size_t i = listbuddys.size(); i-- > 0;) {
        const buddyPtr b = listbuddys[i];
        destroy(b);
        if (b && b->group) b->group->removeSelf();
    }
    if (bubblebuddy) bubblebuddy->clearMemory();
    if (buddy_ads) buddy_ads->remove();
    buddy_ads.reset();
    for (auto& [color, set] : buddy_animations)
        for (auto& data : set.sets) data.reset();
    buddy_animations.clear();
    listbuddys.clear();
    listOtherbuddys.clear();
    unusedRecords.clear();
    // Later saves return the settings' list, so live changes have to be stored there before this
    // call.
    loaded_ = false;
    if (walker_) enterframe_remove(walker_);
    walker_.reset();
    if (speedTimer_) timer_remove(speedTimer_);
    speedTimer_.reset();
}

// ---------------------------------------------------------------- action tables and pinning

void controlbuddy::setSdtActions(buddy& b) {
    // Each buddy gets its own copy, since removeActions edits the table; a shared one would take
    // actions from every buddy.
    b.actions = std::make_shared<ActionTable>(actionsbuddy::standard());
}

void controlbuddy::setFixPosBuddy(buddy& b, double x, double y) {
    // stay and dance are left in, because stay is used below and checkwork starts dance
    // afterwards.
    b.removeActions({"ai", "move", "dress", "eat", "cheer"});
    b.dropTouch();
    b.setPosition(x, y);
    b.useAction("stay");
}

void controlbuddy::setDeathBuddy(buddy& b) {
    b.removeActions({"ai", "move", "dress", "eat", "cheer", "stay", "dance"});
    b.dropTouch();
}

void controlbuddy::setLiveBuddy(const buddyPtr& b) {
    if (!b) return;
    // Pinning may have removed move, so the full table has to be back before that action is used.
    setSdtActions(*b);
    b->useAction("move");
    // Old touch handling is dropped first so that append does not add a second set.
    b->dropTouch();
    if (touchbuddy) touchbuddy->append(b);
}

// ---------------------------------------------------------------- decorative buddies

TreeBuddyParams treeBuddyParams(const nlohmann::json& record) {
    TreeBuddyParams p;
    if (!record.is_object()) return p;
    p.type = eng::getString(record, "type").value_or("");
    // A missing level means fully grown, level 10, unlike a saved buddy, which starts from 1.
    p.level = clampLevel(eng::getNumber(record, "level").value_or(10));
    if (const eng::Json* dress = eng::getObject(record, "dress")) {
        for (const char* slot : {"glasses", "hat_1", "hat_2"}) {
            auto v = eng::getString(*dress, slot);
            // The dereference holds because the loop uses just the three names that slot knows.
            if (v && !v->empty()) *p.dress.slot(slot) = *v;
        }
    }
    return p;
}

decorBuddyPtr controlbuddy::createTreeBuddy(const TreeBuddyParams& params) {
    const PokType* row = ctx_.catalogue().findPokType(params.type);
    if (!row) {
        eng::log("buddies: no buddy type \"" + eng::printable(params.type) + "\" for a decoration");
        return nullptr;
    }
    auto d = std::make_shared<decorBuddy>();
    d->params.dress = params.dress;
    d->params.name = params.type;
    d->params.color = row->color;
    d->params.level = clampLevel(params.level);
    d->group->name = "decoration " + row->color;
    loadAnimationPok({d->params.level, d->params.color, true});
    d->current_animation_position = getCurrentAnimationPosition(d->params.level);
    spawnbuddy_.createAnimationBuddy(
        {d, sheets, d->group.get(),
         getDataAnimation(d->params.color, d->current_animation_position), false});
    d->idleCounter = ctx_.random(8, 16);
    // The callback is stored inside the look itself, so a strong pointer would form a cycle and
    // keep it alive forever.
    std::weak_ptr<decorBuddy> weak = d;
    BuddyContext* ctx = &ctx_;
    std::weak_ptr<bool> alive = alive_;
    d->metafteranim = [weak, ctx, alive](const ActionParams&) {
        auto look = weak.lock();
        // ctx points into the manager, so it may be used only while the manager's alive_ token
        // still exists.
        if (!look || alive.expired()) return;
        look->setAnimation(
            actionsbuddy::nextIdle(*look, [ctx](int lo, int hi) { return ctx->random(lo, hi); }));
    };
    listOtherbuddys.push_back(d);
    d->group->fields["sortY"] = 0.0;
    return d;
}

decorBuddyPtr controlbuddy::createBlockerBuddy() {
    std::vector<std::string> colours;
    if (const eng::Json* homes = eng::getObject(gameSettings(), "buddy_to_tree")) {
        for (const auto& [color, rec] : homes->items()) {
            if (!rec.is_object() || !buddy_animations.count(color)) continue;
            const double n =
                eng::getNumber(rec, "used").value_or(0) + eng::getNumber(rec, "noused").value_or(0);
            // A colour qualifies from two buddies up, counting both fields: used 1 and noused 1
            // make 2 and pass, while 1 and 0 do not.
            if (n > 1) colours.push_back(color);
        }
    }
    const std::string color =
        colours.empty()
            ? "orange"
            : colours[static_cast<size_t>(ctx_.random(1, static_cast<int>(colours.size())) - 1)];
    auto d = std::make_shared<decorBuddy>();
    d->params.color = color;
    d->params.name = ctx_.catalogue().colorToName(color);
    d->params.level = 10;
    d->group->name = "runner " + color;
    // Clothes appear only past tutorial step 8. Glasses and hat are drawn separately, so the
    // runner may wear both, one or neither.
    if (ctx_.tutorialStep() > 8) {
        if (ctx_.random(1, 3) == 2)
            d->params.dress.glasses = spawnbuddy_.getClothWish(*d, "glasses", true);
        if (ctx_.random(1, 3) == 2)
            d->params.dress.hat_1 = spawnbuddy_.getClothWish(*d, "hat", true);
    }
    loadAnimationPok({10, color, true});
    d->current_animation_position = 3;
    spawnbuddy_.createAnimationBuddy({d, sheets, d->group.get(), getDataAnimation(color, 3), true});
    std::weak_ptr<decorBuddy> weak = d;
    std::weak_ptr<bool> alive = alive_;
    d->destroy = [this, weak, alive] {
        auto look = weak.lock();
        if (!look || alive.expired()) return;
        if (sortTable) std::erase(*sortTable, look->group);
        // Unlisted before controlLoadAnimeDel runs below; otherwise the runner's own entry would
        // keep set 3 loaded.
        eraseOne(listOtherbuddys, look.get());
        look->removeAnimation();
        if (look->bubble) {
            if (bubblebuddy)
                bubblebuddy->destroy(look->bubble);
            else if (look->bubble->group)
                look->bubble->group->removeSelf();
            look->bubble.reset();
        }
        controlLoadAnimeDel(look->params.color, 3);
        look->group->removeSelf();
        // Has to come last: clearing the function destroys the closure that is running, along with
        // its captured this. Callers must test destroy before calling it, as an empty function
        // throws.
        look->destroy = nullptr;
    };
    listOtherbuddys.push_back(d);
    return d;
}

void controlbuddy::removeOtherBuddy(const BuddyLookPtr& b) {
    if (!b) return;
    // Off the list first, so that controlDeletAnim does not count this look as a user of its
    // colour. The caller's pointer must not be a reference into the list.
    eraseOne(listOtherbuddys, b.get());
    b->removeAnimation();
    b->group->removeSelf();
    controlDeletAnim(b->params.color, b->params.level);
}

// ---------------------------------------------------------------- skeleton sets

int controlbuddy::getCurrentAnimationPosition(int level) {
    if (level <= 4) return 1;
    if (level <= 9) return 2;
    return 3;
}

int controlbuddy::getNeedNumberAnime(int level) {
    // Indexed by level minus 1. Levels 4 and 9 stand right before a change of stage and need both
    // neighbouring sets, hence 12 and 23.
    static constexpr int codes[] = {1, 1, 1, 12, 2, 2, 2, 2, 23, 3};
    return codes[clampLevel(level) - 1];
}

bool controlbuddy::isLoaded(const std::string& color, int stage) const {
    auto it = buddy_animations.find(color);
    // The stage is used as the index without subtracting 1, so the range test guards the array
    // access.
    return it != buddy_animations.end() && stage >= 1 && stage <= 3 &&
           it->second.sets[static_cast<size_t>(stage)];
}

void controlbuddy::conLoadAnimeAdd(const std::string& name, int number) {
    auto it = buddy_animations.find(name);
    if (it == buddy_animations.end() || number < 1 || number > 3) return;
    auto& slot = it->second.sets[static_cast<size_t>(number)];
    // A set already in place is kept, which makes repeated requests cheap.
    if (slot) return;
    ImgHelper* ih = imgHelper();
    if (!ih) return;
    auto data = ih->getAnimationDataBuddy(
        "res/animations/persons/" + it->second.path + "/" + std::to_string(number) + ".json",
        number);
    // A set that cannot be read stays unloaded; the next request tries again.
    if (data && data->is_loaded) slot = std::move(data);
}

void controlbuddy::controlLoadAnimeDel(const std::string& name, int number) {
    if (!isLoaded(name, number)) return;
    // A listed buddy holds a set only if its level's code needs it.
    for (const auto& b : listbuddys)
        if (b && b->params.color == name && codeNeeds(getNeedNumberAnime(b->params.level), number))
            return;
    // Here the level is not looked at: one decorative or handed-over look of the colour keeps all
    // its sets.
    for (const auto& d : listOtherbuddys)
        if (d && d->params.color == name) return;
    // isLoaded has found the colour, so the brackets cannot insert a new entry.
    buddy_animations[name].sets[static_cast<size_t>(number)].reset();
}

void controlbuddy::loadAnimationPok(const LoadAnimationParams& p) {
    const int level = clampLevel(p.level);
    if (level <= 4) {
        conLoadAnimeAdd(p.color, 1);
        // The next stage's set is loaded one level early, so it is ready when the buddy reaches
        // level 5; level 9 does the same for level 10.
        if (level == 4) conLoadAnimeAdd(p.color, 2);
    } else if (level <= 9) {
        conLoadAnimeAdd(p.color, 2);
        if (level == 9) conLoadAnimeAdd(p.color, 3);
        // The old set is given up on reaching the new stage, at level 5 here and at 10 below, and
        // controlLoadAnimeDel still refuses while another buddy needs it.
        if (level == 5 && !p.notDelete) controlLoadAnimeDel(p.color, 1);
    } else {
        conLoadAnimeAdd(p.color, 3);
        if (!p.notDelete) controlLoadAnimeDel(p.color, 2);
    }
}

void controlbuddy::controlDeletAnim(const std::string& color, int level) {
    // Releases exactly the sets that the level's code names, so a level 9 buddy offers up 2 and 3.
    const int code = getNeedNumberAnime(level);
    if (code == 12) {
        controlLoadAnimeDel(color, 1);
        controlLoadAnimeDel(color, 2);
    } else if (code == 23) {
        controlLoadAnimeDel(color, 2);
        controlLoadAnimeDel(color, 3);
    } else {
        controlLoadAnimeDel(color, code);
    }
}

AnimationDataPtr controlbuddy::getDataAnimation(const std::string& color, int stage) {
    conLoadAnimeAdd(color, stage);
    auto it = buddy_animations.find(color);
    if (it == buddy_animations.end() || stage < 1 || stage > 3) return nullptr;
    if (auto& data = it->second.sets[static_cast<size_t>(stage)]) return data;
    // Unreadable: the buddy gets an empty look rather than none.
    ImgHelper* ih = imgHelper();
    // Callers can get null here when there is no registry, or above for an unknown colour or
    // stage.
    if (!ih) return nullptr;
    return ih->getAnimationDataBuddy(
        "res/animations/persons/" + it->second.path + "/" + std::to_string(stage) + ".json", stage);
}

// ---------------------------------------------------------------- levels, trees, the forest

void controlbuddy::boostUpPip(const buddyPtr& b) {
    if (!b) return;
    // An empty removeTouch means the buddy has no touch handling at the moment, so it is given
    // some before the level changes.
    if (!b->removeTouch && touchbuddy) touchbuddy->append(b);
    // Sets level and experience directly, then leaves what follows from them to update_exp, which
    // must therefore come last.
    b->params.level = 9;
    b->exp = 100;
    b->update_exp();
}

int controlbuddy::getBuddyTick(const buddy& b) {
    constdata& cat = ctx_.catalogue();
    const PokType* row = cat.findPokType(b.params.name);
    const EggRow* egg = row ? cat.getDataFromNameEgg(row->egg) : nullptr;
    // The tree-based size applies only to a type whose egg row is of type open and not real; every
    // other case, including a missing row, gives 5.
    if (!egg || egg->type != "open" || egg->real) return 5;
    return cat.treeSizeFromBuddyLevel(cat.getLevelEgg(b.params.name));
}

void controlbuddy::runToForest(const std::string& color) { ctx_.addPok(color); }

int controlbuddy::levelNeed(const std::string& pipType, int level) const {
    const PokType* row = ctx_.catalogue().findPokType(pipType);
    if (!row || level < 1 || level > 10) return 0;
    // Level 1 is stored at index 0; the test above keeps the index within 0 to 9.
    return row->levels[static_cast<size_t>(level - 1)].to_levelup;
}

int controlbuddy::getNecessaryFood(const buddy& b) const {
    if (b.params.level >= 10) return 0;
    const int need = levelNeed(b.params.name, b.params.level);
    // Uses the current level's need for every level still to go. At level 7 with a need of 20 and
    // 5 already eaten, that is 3 * 20 - 5 = 55.
    return std::max(0, (10 - b.params.level) * need - b.params.current_exp);
}

int controlbuddy::getID(int x, int y) const {
    const stategrid* grid = ctx_.grid();
    const int rows = grid ? grid->paramsZone.count_y : 0;
    // Numbers cells down each column, with x and y from 1. With 10 rows, column 3 and row 4 give 2
    // * 10 + 4 = 24.
    return (x - 1) * rows + y;
}

eng::Point controlbuddy::cellPoint(int column, int row) const {
    const stategrid* grid = ctx_.grid();
    const ParamsZone z = grid ? grid->paramsZone : ParamsZone{};
    // Each tree pushes the field right by constWidthPix. With graph_px 50, left_margin 10, two
    // trees and constWidthPix 30, column 3 lies at 150 + 10 + 60 = 220.
    return {column * z.graph_px + z.left_margin + ctx_.treeCount() * z.constWidthPix,
            row * z.graph_py + z.top_margin};
}

std::optional<eng::Point> controlbuddy::randomFreePoint() {
    const stategrid* grid = ctx_.grid();
    // Without a built grid or any valid cell there is nothing to draw from, and append falls back
    // to the middle.
    if (!grid || !grid->built() || grid->valid_cell.empty()) return std::nullopt;
    const int n = static_cast<int>(grid->valid_cell.size());
    const GridNode* node = grid->node(grid->valid_cell[static_cast<size_t>(ctx_.random(1, n) - 1)]);
    if (!node) return std::nullopt;
    return cellPoint(node->x, node->y);
}

// ---------------------------------------------------------------- companions

void controlbuddy::generatePath(buddy& b, int target, const std::string& state) {
    if (walks) {
        walks->generatePath(b, target, state);
        return;
    }
    // Walks may be asked for again and again, so the flag limits the message to once per manager.
    if (!saidNoWalks_) {
        saidNoWalks_ = true;
        eng::log("buddies: no path finder in this build; buddies stand where they are");
    }
}

bool controlbuddy::findFood(buddy& b) { return wishes ? wishes->findFood(b) : false; }

// ---------------------------------------------------------------- the drum

double controlbuddy::divisorFor(int drumSpeed) {
    // 1.05 − 0.05 × speed, worked in twentieths so the steps are exact.
    return std::max(kMinSpeed, (21.0 - drumSpeed) / 20.0);
}

void controlbuddy::speedPoll() {
    const double divisor = divisorFor(ctx_.drumSpeed());
    // An exact comparison is enough, because the same drum speed always yields the same divisor.
    // Speed 5 gives (21 - 5) / 20 = 0.8, and high speeds stop at kMinSpeed.
    if (divisor == speed) return;
    speed = divisor;
    for (const auto& b : listbuddys)
        if (b && b->anim) b->anim->params.speed = divisor;
}

// ---------------------------------------------------------------- the advert runner

void controlbuddy::show_ads_buddy() {
    // The runner is kept between adverts and built anew only when it or its group is gone, for
    // instance after clearMemory.
    if (!buddy_ads || !buddy_ads->group || buddy_ads->group->removed())
        buddy_ads = create_ads_buddy(*this);
    buddy_ads->run(*this);
}

}  // namespace ql
