/*
 * Runs the mini blockers: each is built from a JSON record, waits for buddies of the colours it
 * asks for, is dismantled over time, pays and goes. A drop leads through dropObject(),
 * checkCompleteCondit() and parsings() to frame(), which counts down until parse() pays; the end
 * of the last animation then calls remove(). The record in `params` holds what is saved, and a
 * change to it reaches the settings when sync() rewrites the list. `state` and `finished` guard
 * the phases: "stay" takes buddies, "destroy" is being dismantled, and `finished` bars a second
 * end. The manager holds the blockers in listminiblock, while they and their callbacks refer back
 * through weak pointers.
 */
#include "game/controlminiblocker.h"

#include "game/controltutorial.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/io/commit.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/fonecontrol.h"
#include "game/freetimebox.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_time.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/views/wiring.h"

namespace ql {

using nlohmann::json;

namespace {

const json* training() { return eng::getObject(gameSettings(), "training"); }

// The skip-time boosters held.
int skipTimeHeld() {
    const json* v = R().inventory ? R().inventory->getItemValue("skip_time") : nullptr;
    return savedInt(v, "inventory.skip_time", 0, kSavedCountMax, 0);
}

// With no object or no engine, `done` runs at once, before this returns null, so state changes
// placed in it still happen. Otherwise it runs when the transition completes.
eng::TransitionPtr tween(const eng::ObjectPtr& obj, double ms, const eng::TweenProps& props,
                         std::function<void()> done = {}, double delay = 0) {
    if (!obj || !eng::Engine::exists()) {
        if (done) done();
        return nullptr;
    }
    eng::TransitionParams p;
    p.time = ms;
    p.delay = delay;
    p.props = props;
    if (done) p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    return eng::Engine::current().transitions().to(obj, std::move(p));
}

// The lower bound is negative, so a position read here may be zero or below; placement() copes
// with that.
int asInt(const json& v, int dflt) {
    return savedFloor(v, "settings.miniblock", -kSavedCountMax, kSavedCountMax, dflt);
}

// The obstacle of the walkable grid around the placement point.
constexpr std::array<eng::Point, 2> kObstacle{eng::Point{-140, -80}, eng::Point{140, 10}};

}  // namespace

// ---------------------------------------------------------------- catalogue

std::vector<int> controlminiblocker::looksOfKind(int kind) {
    // Background kinds of each look.
    static const std::map<int, std::set<int>> listlinks = [] {
        // Both ends are included: range(s, 9, 15) adds seven kinds.
        auto range = [](std::set<int>& s, int a, int b) {
            for (int k = a; k <= b; ++k) s.insert(k);
        };
        std::map<int, std::set<int>> m;
        range(m[1], 9, 15), m[1].insert({18, 22, 23});
        range(m[2], 1, 13), range(m[2], 16, 18), range(m[2], 22, 24);
        range(m[3], 3, 18);
        range(m[4], 18, 21);
        range(m[5], 9, 13), m[5].insert({22, 23});
        return m;
    }();
    // The map is ordered, so the looks come out ascending. Kind 9 gives 1, 2, 3 and 5, kind 19
    // gives 4 alone, and kind 25 gives an empty list.
    std::vector<int> out;
    for (const auto& [look, kinds] : listlinks)
        if (kinds.count(kind)) out.push_back(look);
    return out;
}

// Picks one of the looks that suit the background kind. A kind that no look lists falls back to
// look 1, so the result is a look from 1 to 5, the range create() accepts.
int controlminiblocker::getBlockerFromFone(int kind) {
    const std::vector<int> looks = looksOfKind(kind);
    if (looks.empty()) return 1;
    return looks[size_t(randomPick(1, int(looks.size())) - 1)];
}

// Makes the list of colours a new blocker asks for. The row of weights for the difficulty level
// decides between one, two and three entries, then a colour is drawn for each.
json controlminiblocker::createquest() {
    static const std::array<std::array<int, 3>, 6> weights{
        {{1, 0, 0}, {3, 2, 1}, {3, 3, 2}, {2, 3, 3}, {1, 2, 3}, {1, 2, 3}}};
    const int d = std::clamp(catalogue().difficulty_level_from_progress, 1, 6);
    const auto& w = weights[size_t(d - 1)];
    // The draw falls into one of three bands as wide as the weights. Level 3 has {3, 3, 2}, so 1
    // to 3 give one entry, 4 to 6 give two, 7 and 8 give three. At level 1 the total is 1, so
    // there is just one entry.
    const int r = randomPick(1, w[0] + w[1] + w[2]);
    const int count = r <= w[0] ? 1 : r <= w[0] + w[1] ? 2 : 3;
    std::vector<std::string> pool;
    if (trainComplete()) pool = colourPool();
    if (pool.empty()) {
        // Before the tutorial is complete only the first type; its colour from the catalogue.
        const PokType* first = R().constdata ? R().constdata->findPokType("pok1") : nullptr;
        pool.push_back(first ? first->color : std::string("green"));
    }
    json quest = json::array();
    // The draws are independent, so one colour can come up twice; the blocker then needs two
    // buddies of it, one for each entry.
    for (int i = 0; i < count; ++i)
        quest.push_back({{"color", pool[size_t(randomPick(1, int(pool.size())) - 1)]}});
    return quest;
}

// Turns a position into the field point. The row pattern repeats every ten positions, and the
// added 10 keeps the index in 0 to 9 even for positions below 1: position 23 uses index 2,
// position 0 uses index 9.
eng::Point controlminiblocker::placement(int pos) {
    const int row = static_tree_grid[size_t((pos - 1) % 10 + 10) % 10];
    // These rows stand in while there is no registry or no constdata. The grid's values count rows
    // from 1, hence the `row - 1` below.
    std::array<double, 3> rows{getYOffset() + 720, getYOffset() + 620, getYOffset() + 500};
    if (hasRegistry() && R().constdata) rows = R().constdata->static_padding_y;
    return {pos * constWidthPix - 160, rows[size_t(row - 1)] - 40};
}

// Collects the colours of the owned eggs that are open, not `real` and have a known pok type.
// Nothing removes duplicates, so a colour carried by two such eggs has two chances in the draw.
// The result may be empty, which createquest() handles.
std::vector<std::string> controlminiblocker::colourPool() {
    std::vector<std::string> pool;
    const constdata& cd = catalogue();
    for (const EggRow& egg : cd.eggs) {
        if (egg.type != "open" || egg.real || !egg.button.pok_type) continue;
        if (!cd.owned(egg.name)) continue;
        if (const PokType* t = cd.findPokType(*egg.button.pok_type)) pool.push_back(t->color);
    }
    return pool;
}

// Missing training settings read as step 0, which the `> 8` tests elsewhere take as still in the
// tutorial.
int controlminiblocker::tutorialStep() const {
    const json* t = training();
    return t ? savedInt(*t, "numberTrain", "settings.training.numberTrain", 0, kSavedCountMax, 0)
             : 0;
}

bool controlminiblocker::trainComplete() const {
    const json* t = training();
    return t && eng::getBool(*t, "trainComplete").value_or(false);
}

// Tells which phase a condition key holds back. An unknown key gives an empty string, and
// setAdditional() then files it nowhere.
std::string controlminiblocker::kindOf(const std::string& key) {
    if (key == "no_bubble") return "bubble";
    if (key == "all_buddy_10") return "drag";
    if (key == "not_reward") return "reward";
    return {};
}

// True when no key in the list blocks, so an empty list lets the phase go ahead.
bool controlminiblocker::checkAdditionalBlocker(const std::vector<std::string>& tests,
                                                const miniBlockerObject& blocker) const {
    for (const auto& k : tests)
        if (blocks(k, blocker)) return false;
    return true;
}

// Evaluates one key against the present state, so an answer can change between calls.
// "all_buddy_10" blocks while a living buddy is below level 10, "not_reward" blocks
// unconditionally, and an unknown key blocks nothing.
bool controlminiblocker::blocks(const std::string& key, const miniBlockerObject& blocker) const {
    if (key == "no_bubble") return !blocker.additional_visible;
    if (key == "all_buddy_10") {
        auto* buddies = reach(R().controlbuddy);
        if (!buddies) return false;
        for (const auto& b : buddies->listbuddys)
            if (b && !b->death && b->params.level < 10) return true;
        return false;
    }
    return key == "not_reward";
}

// ---------------------------------------------------------------- records

json& controlminiblocker::records() {
    // The reference points into the settings themselves. A missing or non-array value is replaced
    // by an empty array first, so callers can iterate and assign without a check.
    json& s = gameSettings();
    json& list = s["miniblock"];
    if (!list.is_array()) list = json::array();
    return list;
}

// Rebuilds the saved list whole from the live objects. Anything that changes a blocker's params or
// `finished`, or the contents of listminiblock, must call this afterwards, or the settings keep
// the old record.
void controlminiblocker::sync() {
    json list = json::array();
    // A finished blocker has paid (or went without pay): its record goes at once, while its
    // last animation still plays, so no save can bring it back to pay again.
    for (const auto& b : listminiblock)
        if (!b->finished) list.push_back(b->params);
    // The kept records follow the live ones. As blockers go, kept records move up in the saved
    // list, and a later init() builds those that have come within the limit.
    for (const auto& r : keptRecords_) list.push_back(r);
    records() = std::move(list);
}

miniBlockerPtr controlminiblocker::find(int pos) const {
    for (const auto& b : listminiblock)
        if (b->pos() == pos) return b;
    return nullptr;
}

// Finds the buddies through their own `m_blocker` pointer, so a buddy counts only after that
// pointer is set. The result is a separate list, which lets callers clear `m_blocker` while
// walking it.
std::vector<buddyPtr> controlminiblocker::workers(const miniBlockerObject& blocker) const {
    std::vector<buddyPtr> out;
    auto* buddies = reach(R().controlbuddy);
    if (!buddies) return out;
    for (const auto& b : buddies->listbuddys)
        if (b && !b->death && b->m_blocker.get() == &blocker) out.push_back(b);
    return out;
}

// ---------------------------------------------------------------- life

void controlminiblocker::init(const InitParams& params) {
    group = params.group;
    int8group = params.int8group;
    sheets = params.sheets;
    sortarray_ = params.sortarray;
    for (const auto& b : listminiblock) b->destroy();
    listminiblock.clear();
    auto* gd = reach(R().GD);
    if (!gd) return;
    // A copy, because the closing sync() replaces the list in the settings.
    json saved = records();
    const int count = stategrid::tree_count();
    // The records beyond the limit are in the saved list too, since sync() writes them there;
    // without this clear a second init() would double them.
    keptRecords_.clear();
    // Mini blockers stand on the drawn strips; records beyond those stay in the save unbuilt.
    const std::size_t most = fonecontrol::kMaxStrips;
    if (saved.size() > most)
        eng::log("controlminiblocker: " + std::to_string(saved.size()) +
                 " saved mini blockers, more than the " + std::to_string(most) +
                 " strips drawn; the first " + std::to_string(most) +
                 " are considered, the others kept in the save as they are");
    for (std::size_t i = 0; i < saved.size(); ++i) {
        json& record = saved[i];
        if (i >= most) {
            keptRecords_.push_back(record);
            continue;
        }
        if (!record.is_object()) {
            eng::log("controlminiblocker: a record that is not an object is dropped: " +
                     eng::dumpJson(record, -1));
            continue;
        }
        // A waiting blocker must stand at least two positions past the tree count: with a count of
        // 4, position 5 is dropped and position 6 is built. checkShowDrag() and clearInExcess()
        // use the same limit.
        const int pos = asInt(record.value("pos", json()), 0);
        // One being dismantled always finishes, wherever the tree has grown to meanwhile.
        if (pos > count + 1 || record.contains("timeparse")) {
            create(record);
        } else {
            // Waiting behind the tree: it can never be reached again.
            eng::log("controlminiblocker: a waiting record behind the tree is dropped (pos " +
                     std::to_string(pos) + ")");
        }
    }
    // Writes the list back without the dropped records and with the fields create() has
    // normalised.
    sync();
}

// Starts a new blocker at the requested position. The record gets the same fields a saved one has,
// so create() serves both ways in.
void controlminiblocker::new_(const MiniBlockerRequest& request) {
    json record = {{"quest", createquest()},
                   {"number", getBlockerFromFone(request.fone)},
                   {"pos", request.position}};
    if (!request.additional.empty()) record["additional"] = request.additional;
    create(record);
    sync();
}

// Builds a blocker from its own copy of the record and registers it with the depth sort, the
// walkable grid and, while it waits, the drop targets. It does not save: the callers run sync()
// once they are done.
miniBlockerPtr controlminiblocker::create(json& record) {
    auto b = std::make_shared<miniBlockerObject>();
    b->owner = weak_from_this();
    b->params = record;
    if (!b->params["quest"].is_array()) b->params["quest"] = json::array();
    // One slot for each quest entry, at the same index. Code that changes the number of entries
    // must resize this with it, as dropObject() does.
    b->thereis.assign(b->params["quest"].size(), std::nullopt);
    const int number = std::clamp(asInt(b->params.value("number", json()), 1), 1, 5);
    b->params["number"] = number;
    b->setAdditional(b->params.value("additional", json()));
    const eng::Point at = placement(b->pos());
    b->x = at.x;
    b->y = at.y;

    b->group = eng::newGroup(group.get());
    // The key for the depth sort is set to the placement point's y, before the group joins the
    // sort list.
    b->group->fields["sortY"] = at.y;
    b->animation.group = eng::newGroup(b->group.get());
    if (auto* ih = reach(R().ih)) {
        auto data =
            ih->getAnimationData("res/animations/blockers/mb_" + std::to_string(number) + ".json");
        if (data && data->state_json) data->state_json->setMix("00_idle", "01_hit", 0.4f);
        AnimParams p;
        p.group = b->animation.group.get();
        p.sheet_list = sheets ? sheets : R().loadsheets;
        p.skin = "default";
        p.animation = "00_idle";
        p.offscreen = true;
        // A weak pointer, because the blocker owns the animation that holds this callback; a
        // shared one would keep both alive for good. The callback forwards to `metafteranim`, so
        // replacing that function changes what happens at the end of an animation.
        std::weak_ptr<miniBlockerObject> weak = b;
        p.onComplete = [weak](int, int) {
            if (auto me = weak.lock(); me && me->animation.metafteranim)
                me->animation.metafteranim();
        };
        b->animation.anim = ih->setAnimationFromData(data, p);
        b->animation.animname = "00_idle";
    }
    {
        std::weak_ptr<miniBlockerObject> weak = b;
        // The idle animation is started without looping and restarted here at each end.
        // parsings(), parse() and removeWithoutReward() replace this function to move the blocker
        // on.
        b->animation.metafteranim = [weak] {
            auto me = weak.lock();
            if (me && me->animation.anim && me->animation.anim->state) {
                me->animation.anim->state->setAnimationByName(0, "00_idle", false);
                me->animation.animname = "00_idle";
            }
        };
    }

    // A remaining time in the record means the buddies had already been gathered, so this branch
    // resumes dismantling and builds no bubble, drag hint or drop target.
    if (auto left = b->timeparse()) {
        // Dismantling when saved: the time away counts.
        auto* mods = reach(R().modules);
        const double away = mods ? double(mods->getSecond()) : 0;
        double t = *left - away;
        // With 100 s left and 30 s away, 70 s remain; with 40 s left and 100 s away, the result is
        // -60 and becomes 1. The last second lets frame() reach parse() in the usual way, after
        // the blocker has entered listminiblock.
        if (t <= 0) t = 1;
        b->params["timeparse"] = t;
        b->set_time_parse(t);
        b->parsings();
    } else {
        buildBubble(*b);
        if (auto* ih = reach(R().ih)) b->fxdrag_ = ih->getFxDrag(sheets, int8group.get());
        if (b->fxdrag_ && b->fxdrag_->group) {
            b->fxdrag_->group->x = at.x;
            b->fxdrag_->group->y = at.y - 28;
        }
        std::weak_ptr<miniBlockerObject> weak = b;
        // Kept in `timers` so that destroy() can cancel it if the blocker goes first.
        b->timers.push_back(timer_add(weak, 100, [weak] {
            if (auto me = weak.lock()) me->stateBubble();
        }));
        if (auto* drags = reach(R().dc)) drags->append_drag_obj(b);
    }
    b->group->x = at.x;
    b->group->y = at.y;
    if (auto sort = sortarray_.lock()) sort->push_back(b->group);
    listminiblock.push_back(b);
    // The grid now holds this group as an obstacle until destroy() takes it out again.
    if (auto* grid = reach(R().stategrid)) grid->appendImp(b->group, kObstacle);
    return b;
}

// The bubble starts hidden with state "hide", the pair stateBubble() needs to pop it up. An empty
// quest leaves it without contents, as such a blocker takes a buddy of whatever colour comes
// first.
void controlminiblocker::buildBubble(miniBlockerObject& blocker) {
    blocker.bubble = miniBlockerObject::Bubble{eng::newGroup(blocker.group.get()), "hide"};
    blocker.bubble->group->isVisible = false;
    const std::vector<std::string> q = blocker.quest();
    if (!q.empty()) set_content_bubble(blocker, q);
}

// Clears the bubble and lays it out again for the given colours: the full quest at first, later
// those still missing.
void controlminiblocker::set_content_bubble(miniBlockerObject& blocker,
                                            const std::vector<std::string>& colours) {
    if (!blocker.bubble) return;
    eng::Group& g = *blocker.bubble->group;
    // Each removal shifts the remaining children down, so the first one is taken until none is
    // left.
    while (g.numChildren() > 0) {
        const eng::ObjectPtr first = g.child(0);  // kept alive through its removal
        first->removeSelf();
    }
    if (!R().ih || !sheets) return;
    const int n = std::clamp(int(colours.size()), 1, 3);
    auto bg = R().ih->findInSheets("mb_bubble_" + std::to_string(n), *sheets, 0, 0, &g);
    const double bw = bg ? bg->width() : 0;
    std::vector<eng::ObjectPtr> icons;
    double total = 0;
    for (const auto& c : colours) {
        const std::string egg = catalogue().getEggFromColor(c);
        auto icon = R().ih->findInSheets(egg + "_menu", *sheets, 0, 0, &g);
        if (!icon) continue;
        icon->xScale = icon->yScale = 0.5;
        total += icon->width() * 0.5;
        icons.push_back(icon);
    }
    // Counts the icons found, not the colours asked for, so a missing image leaves no hole in the
    // row.
    const int count = int(icons.size());
    double gap = 3;
    const double free = bw - total - 20;
    // The gap grows from 3 to at most 12 when there is room beyond a margin of 20. For three icons
    // of total width 120 in a bubble of 200, `free` is 60, half of it is 30, and the cap makes it
    // 12; the row is then 144 wide and starts at 28.
    if (count > 1 && 3.0 * (count - 1) < free) gap = std::min(12.0, std::round(free / (count - 1)));
    double x = (bw - (gap * std::max(0, count - 1) + total)) / 2;
    for (const auto& icon : icons) {
        const double w = icon->width() * 0.5;
        // Anchored at its bottom centre, 72 units down.
        icon->x = x;
        icon->y = 72 - icon->height() * 0.5;
        x += w + gap;
    }
    // The bubble's origin is its bottom centre, so it stands over the point it is placed at.
    const double bh = bg ? bg->height() : 0;
    for (int i = 0; i < g.numChildren(); ++i) {
        g.child(i)->x -= bw / 2;
        g.child(i)->y -= bh;
    }
}

// Takes the blocker out of the list and the drop targets, destroys it and saves. Pass a pointer
// held outside listminiblock: a reference to the list's own element would change under the erase.
void controlminiblocker::remove(const miniBlockerPtr& blocker) {
    if (!blocker) return;
    std::erase(listminiblock, blocker);
    if (auto* drags = reach(R().dc)) {
        auto& l = drags->list_drag_obj;
        // Entries whose target has already gone are swept out in the same pass.
        std::erase_if(l, [&](const std::weak_ptr<dropTarget>& t) {
            auto p = t.lock();
            return !p || p.get() == static_cast<dropTarget*>(blocker.get());
        });
    }
    blocker->destroy();
    sync();
}

// Cuts the workers loose in both places that tie them here, the pointer and the saved
// `parse_miniblock`, then hands them back to the buddy manager.
void controlminiblocker::giveTheBrainBuddy(miniBlockerObject& blocker) {
    for (const auto& b : workers(blocker)) {
        b->m_blocker.reset();
        b->params.parse_miniblock.reset();
        if (auto* buddies = reach(R().controlbuddy)) buddies->setLiveBuddy(b);
    }
}

// Ends a waiting blocker without pay. One already being dismantled or finished is left to run its
// course.
void controlminiblocker::removeWithoutReward(const miniBlockerPtr& b) {
    if (!b || b->state == "destroy" || b->finished) return;
    // Set before sync(), which leaves out finished blockers; in the other order the record would
    // stay in the settings.
    b->finished = true;
    sync();
    if (b->bubble && b->bubble->group) b->bubble->group->isVisible = false;
    giveTheBrainBuddy(*b);
    b->hideDrag();
    std::weak_ptr<miniBlockerObject> weak = b;
    std::weak_ptr<controlminiblocker> self = weak_from_this();
    b->animation.metafteranim = [weak, self] {
        auto me = weak.lock();
        auto owner = self.lock();
        if (me && owner) owner->remove(me);
    };
    // Where "02_fin" exists, its end triggers the removal set up above. Without it no such end
    // would come, so the blocker is removed at once.
    if (b->animation.anim && b->animation.anim->state &&
        b->animation.anim->skeletonData->findAnimation("02_fin")) {
        b->animation.anim->state->setAnimationByName(0, "02_fin", false);
        b->animation.animname = "02_fin";
    } else {
        remove(b);
    }
}

void controlminiblocker::clearAll() {
    // Walks a copy, because removeWithoutReward() may erase from listminiblock straight away.
    const auto list = listminiblock;
    for (auto it = list.rbegin(); it != list.rend(); ++it) removeWithoutReward(*it);
}

// Clears the waiting blockers that the grown tree has reached: at a count of 4, those at position
// 5 or below.
void controlminiblocker::clearInExcess() {
    const int count = stategrid::tree_count();
    const auto list = listminiblock;
    for (const auto& b : list)
        if (b->pos() <= count + 1) removeWithoutReward(b);
}

// Chooses where a newly placed buddy stands: a random side among those not yet taken, or "left" if
// none remains. Until the tutorial is complete, a free left side is taken without a draw.
controlminiblocker::Side controlminiblocker::getPos(miniBlockerObject& blocker) {
    std::vector<std::string> sides = {"left", "top", "bottom"};
    // The right side is left out at exactly three positions past the tree count, for example
    // position 7 with a count of 4. Three sides still remain, enough for the largest quest
    // createquest() makes.
    if (blocker.pos() - 3 != stategrid::tree_count()) sides.push_back("right");
    for (const auto& t : blocker.thereis)
        if (t) std::erase(sides, t->pos);
    std::string side = "left";
    const bool leftFree = std::find(sides.begin(), sides.end(), "left") != sides.end();
    if (!(leftFree && !trainComplete()) && !sides.empty())
        side = sides[size_t(randomPick(1, int(sides.size())) - 1)];
    const double w = blocker.group ? blocker.group->contentBounds().width() : 0;
    // The side offsets follow the blocker's drawn width: at 200 wide, left is 140 units to the
    // left and 10 down. Top and bottom use fixed offsets.
    eng::Point off{-0.7 * w, 10};
    if (side == "right") off = {0.7 * w, -10};
    if (side == "top") off = {60, -100};
    if (side == "bottom") off = {-60, -100};
    return {side, off};
}

// ---------------------------------------------------------------- the object

int miniBlockerObject::pos() const { return asInt(params.value("pos", json()), 0); }

// An entry without a colour comes back as an empty string and is not skipped, so the indices keep
// matching those of `thereis`.
std::vector<std::string> miniBlockerObject::quest() const {
    std::vector<std::string> out;
    auto it = params.find("quest");
    if (it == params.end() || !it->is_array()) return out;
    for (const auto& e : *it)
        out.push_back(e.is_object() && e.value("color", json()).is_string()
                          ? e["color"].get<std::string>()
                          : std::string());
    return out;
}

// Seconds of dismantling left. No value means dismantling has not started.
std::optional<double> miniBlockerObject::timeparse() const {
    auto it = params.find("timeparse");
    if (it == params.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The factor by which skipTime() speeds up the countdown. No value means no boost has been used on
// this blocker yet.
std::optional<double> miniBlockerObject::boostime() const {
    auto it = params.find("boostime");
    if (it == params.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Accepts a single key or an array of keys and ignores other types. The keys are sorted by phase
// here, so each later check walks the list of its own phase.
void miniBlockerObject::setAdditional(const json& additional) {
    std::vector<std::string> keys;
    if (additional.is_string()) keys.push_back(additional.get<std::string>());
    if (additional.is_array())
        for (const auto& k : additional)
            if (k.is_string()) keys.push_back(k.get<std::string>());
    for (const auto& k : keys) {
        const std::string kind = controlminiblocker::kindOf(k);
        if (kind == "drag") additional_list_drag.push_back(k);
        if (kind == "bubble") additional_list_bubble.push_back(k);
        if (kind == "reward") additional_list_reward.push_back(k);
    }
}

// With null, tells whether the blocker can take buddies at all; with a buddy, also whether this
// one fits: level 10 and a colour with an open slot. dropObject() asks again at the release, since
// the state may have changed during the drag.
bool miniBlockerObject::checkShowDrag(buddy* b) {
    auto o = owner.lock();
    if (!o || state != "stay" || finished) return false;
    if (b && b->params.level != 10) return false;
    if (!o->checkAdditionalBlocker(additional_list_drag, *this)) return false;
    if (pos() <= stategrid::tree_count() + 1) return false;
    if (!b) return true;
    const auto q = quest();
    if (q.empty()) return true;
    for (size_t i = 0; i < q.size(); ++i)
        if (q[i] == b->params.color && !thereis[i]) return true;
    return false;
}

void miniBlockerObject::showDrag() {
    if (fxdrag_) fxdrag_->showDrag();
}

void miniBlockerObject::hideDrag() {
    if (fxdrag_) fxdrag_->hideDrag();
}

// Takes a released buddy if it fits and was let go over the blocker's look; false means the drop
// was not accepted and nothing changed.
bool miniBlockerObject::dropObject(buddy* b) {
    auto o = owner.lock();
    if (!o || !b || !checkShowDrag(b)) return false;
    // The release point, on the screen.
    eng::Point at{b->group->x, b->group->y};
    // The bounds below are in content coordinates, so the buddy's position must be converted from
    // its parent's before the two are compared.
    if (auto* parent = b->group->parent()) at = parent->localToContent(at.x, at.y);
    const eng::Bounds bounds = animation.group ? animation.group->contentBounds() : eng::Bounds{};
    if (!(at.x > bounds.xMin && at.x < bounds.xMax && at.y > bounds.yMin && at.y < bounds.yMax))
        return false;
    // A blocker without a quest adopts the colour of the first buddy dropped on it, and the slots
    // are resized to match that single entry.
    if (quest().empty()) {
        params["quest"] = json::array({{{"color", b->params.color}}});
        thereis.assign(1, std::nullopt);
    }
    const auto q = quest();
    for (size_t i = 0; i < q.size(); ++i) {
        // The first open slot of the colour is used, so for a quest of red and red the first red
        // buddy takes slot 0 and the second takes slot 1.
        if (q[i] != b->params.color || thereis[i]) continue;
        const controlminiblocker::Side side = o->getPos(*this);
        thereis[i] = Placed{side.pos};
        if (auto* buddies = reach(R().controlbuddy))
            buddies->setFixPosBuddy(*b, x + side.offset.x, y + side.offset.y);
        // Must precede checkCompleteCondit(): if this drop completes the quest, workers() finds
        // the buddy through this pointer.
        b->m_blocker = shared_from_this();
        o->sync();
        checkCompleteCondit();
        pushEventPlayer("miniblocker: disassembled start");
        return true;
    }
    return false;
}

// Toggles the bubble. While it pops up it is visible but its state is still "hide", so neither
// branch matches and a call in that time does nothing.
void miniBlockerObject::stateBubble() {
    auto o = owner.lock();
    if (!o || !bubble || !bubble->group) return;
    eng::GroupPtr g = bubble->group;
    if (bubble->state == "hide" && !g->isVisible) {
        if (!o->checkAdditionalBlocker(additional_list_bubble, *this)) return;
        const double h = animation.group ? animation.group->contentBounds().height() : 0;
        // Places the bubble at 85% of the look's height above its origin: for a height of 200 and
        // an origin at 0, y is -170. It then hops 10 units higher and settles back.
        const double top = (animation.group ? animation.group->y : 0) - 0.85 * h;
        g->y = top;
        g->isVisible = true;
        g->xScale = g->yScale = 0.1;
        tween(g, 100, {.xScale = 1.0, .yScale = 1.0});
        std::weak_ptr<miniBlockerObject> weak = shared_from_this();
        tween(
            g, 85, {.y = top - 10},
            [weak, g, top] {
                if (auto me = weak.lock(); me && me->bubble) me->bubble->state = "show";
                tween(g, 85, {.y = top});
            },
            50);
    } else if (bubble->state == "show" && g->isVisible) {
        std::weak_ptr<miniBlockerObject> weak = shared_from_this();
        tween(g, 180, {.xScale = 0.1, .yScale = 0.1}, [weak, g] {
            if (auto me = weak.lock(); me && me->bubble) me->bubble->state = "hide";
            g->xScale = g->yScale = 1;
            g->isVisible = false;
        });
    }
}

// Runs after each accepted drop. With slots still open it shows what is missing; with all filled
// it starts the dismantling.
void miniBlockerObject::checkCompleteCondit() {
    auto o = owner.lock();
    if (!o) return;
    const auto q = quest();
    std::vector<std::string> missing;
    for (size_t i = 0; i < q.size(); ++i)
        if (!thereis[i]) missing.push_back(q[i]);
    if (!missing.empty()) {
        // For a quest of green and red with green placed, the new bubble shows red alone. Forcing
        // it hidden afterwards makes stateBubble() pop it up again with the new contents.
        o->set_content_bubble(*this, missing);
        if (bubble && bubble->group) {
            bubble->state = "hide";
            bubble->group->isVisible = false;
        }
        stateBubble();
        return;
    }
    // Every asked colour has its buddy: dismantling starts.
    for (const auto& b : o->workers(*this)) {
        b->params.parse_miniblock = MiniBlockWork{pos(), b->group->x, b->group->y};
        b->removeActions({"stay"});
        b->useAction("dance");
        b->removeActions({"dance"});
    }
    sendTutorialEvent({{"type", "startpars"}});
    // After tutorial step 8 each entry costs a minute, so three take 180 s; up to that step the
    // time is a flat 23 s.
    const double t = o->tutorialStep() > 8 ? 60.0 * double(q.size()) : 23.0;
    // Stored before parsings() starts the frame listener, because frame() counts down from this
    // value and a missing one would read as zero.
    params["timeparse"] = t;
    set_time_parse(t);
    parsings();
    // A bubble shown, or still popping in, goes.
    if (bubble && bubble->group && bubble->group->isVisible) {
        // Cancels a pop-up still under way so its tweens do not run against the hiding ones. The
        // state is then set to "show", as stateBubble() hides from that state alone.
        if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(bubble->group.get());
        bubble->state = "show";
        stateBubble();
    }
    o->sync();
}

// Enters the dismantling phase, for a fresh start and for a resumed record alike: the hit
// animation repeats, drops are refused and a frame listener drives the countdown.
void miniBlockerObject::parsings() {
    auto o = owner.lock();
    if (!o) return;
    std::weak_ptr<miniBlockerObject> weak = shared_from_this();
    animation.metafteranim = [weak] {
        auto me = weak.lock();
        if (!me) return;
        if (me->animation.animname == "01_hit") {
            if (me->animation.anim && me->animation.anim->state)
                me->animation.anim->state->setAnimationByName(0, "01_hit", false);
            return;
        }
        if (auto own = me->owner.lock()) own->remove(me);
    };
    if (animation.anim && animation.anim->state) {
        animation.anim->state->setAnimationByName(0, "01_hit", false);
    }
    animation.animname = "01_hit";
    state = "destroy";
    // Cleared so the first frame yields a step of 0 rather than the time since an earlier run.
    lastFrame.reset();
    frameListener = enterframe_add(weak, [weak](const eng::FrameEvent& e) {
        auto me = weak.lock();
        if (!me) return;
        // Event times are in milliseconds, while the countdown is in seconds.
        const double now = e.time / 1000.0;
        const double dt = me->lastFrame ? now - *me->lastFrame : 0;
        me->lastFrame = now;
        me->frame(dt);
    });
    hideDrag();
}

// One step of the countdown. With 60 s left, a frame of 0.5 s, drum speed 2 and a boost of 45, 45
// s are taken off and 15 remain. Saving in each step keeps the remaining time in the settings
// current.
void miniBlockerObject::frame(double dt) {
    auto o = owner.lock();
    if (!o || finished) return;
    auto* drum = reach(R().controlshdrum);
    // At least 1, so the countdown can neither stop nor run backwards through the drum's speed.
    const double speed = drum ? std::max(1, drum->get_speed()) : 1;
    const double t = timeparse().value_or(0) - dt * speed * boostime().value_or(1);
    params["timeparse"] = t;
    if (growtime) growtime->setTime(std::round(std::max(0.0, t)));
    o->sync();
    parse();
}

// Does not end the dismantling itself but sets a speed factor of three quarters of the remaining
// time. With 120 s left the factor is 90, so at drum speed 1 it ends in about 1.3 s, as it does
// from other starting times. It works once per blocker.
bool miniBlockerObject::skipTime() {
    auto o = owner.lock();
    if (!o || state != "destroy" || boostime() || finished) return false;
    params["boostime"] = timeparse().value_or(0) * 0.75;
    o->sync();
    return true;
}

// Shows the given time on the panel above the blocker, making the panel on first use; a negative
// value removes it. The countdown in params is not touched here.
void miniBlockerObject::set_time_parse(double seconds) {
    auto o = owner.lock();
    if (!o) return;
    if (seconds < 0) {
        if (growtime) growtime->removeSelf();
        growtime.reset();
        return;
    }
    if (!growtime && animation.group) {
        std::optional<TimeBooster> booster;
        const bool bigBlocker = controlblocker::record() != nullptr;
        // The skip button is offered after tutorial step 8 and while there is no big blocker
        // record. This is decided when the panel is made and is not revisited later.
        if (o->tutorialStep() > 8 && !bigBlocker) {
            std::weak_ptr<miniBlockerObject> weak = shared_from_this();
            booster = TimeBooster{{"border_time_booster"}, [weak] {
                                      auto me = weak.lock();
                                      auto own = me ? me->owner.lock() : nullptr;
                                      // Checked before a booster is spent, because skipTime()
                                      // refuses a second boost and the booster would be used up
                                      // for nothing.
                                      if (!own || me->boostime()) return;
                                      if (skipTimeHeld() > 0) {
                                          playSound("openChest");
                                          spendSkipTime();
                                          me->skipTime();
                                      } else {
                                          openSkipTimeShop();
                                      }
                                  }};
        }
        static const sheetList none;
        growtime = getTimePanel(o->sheets ? *o->sheets : none, animation.group.get(), booster);
        if (growtime) {
            // Above the blocker's look, centred on it.
            const eng::Bounds b = animation.group->contentBounds();
            // A look with nothing drawn has no usable bounds; the panel then goes by a fixed point
            // 120 above the origin. Either way it is raised by another 30.
            const bool drawn = b.width() > 0 && std::isfinite(b.yMin);
            const eng::Point top =
                drawn ? animation.group->contentToLocal((b.xMin + b.xMax) / 2, b.yMin)
                      : eng::Point{0, -120};
            growtime->x = top.x;
            growtime->y = top.y - 30;
        }
    }
    if (growtime) growtime->setTime(std::round(seconds));
}

// Pays for a finished dismantling. frame() calls it at every step, and it returns early while time
// remains or once the blocker is finished.
void miniBlockerObject::parse() {
    auto o = owner.lock();
    if (!o || finished || timeparse().value_or(0) > 0) return;
    // The flag and the sync come before the rewards below, so the settings no longer hold the
    // record when the first of them is given.
    finished = true;
    o->sync();
    eng::killPoint("claim:miniblock");
    const int entries = static_cast<int>(quest().size());
    sendTutorialEvent({{"type", "finish_parse"}});
    if (auto* quest = reach(R().controlquest))
        quest->appendEther("mini_block_" + std::to_string(std::clamp(entries, 1, 3)));
    if (auto* a = reach(R().achievement))
        a->checkActiveAchievement(json{{"id", "scavenge"}, {"value", 1}});
    if (auto* m = reach(R().missions)) {
        m->checkActive({{"id", "disable_mini_block"}, {"count", 1}});
        // A quest of two or three counts for its own mission as well as for the general one above.
        if (entries == 2) m->checkActive({{"id", "disable_mini_block_two"}, {"count", 1}});
        if (entries == 3) m->checkActive({{"id", "disable_mini_block_three"}, {"count", 1}});
    }
    enterframe_remove(frameListener);
    frameListener.reset();
    playSound("mblock_fin");
    haptic("medium");
    set_time_parse(-1);

    // One element, plus two for each worker with `boost_seeker`: two such workers make five.
    int elements = 1;
    for (const auto& b : o->workers(*this)) {
        if (b->params.boost_seeker) elements += 2;
        // Its work is done: the record no longer ties it to this blocker.
        b->params.parse_miniblock.reset();
        b->m_blocker.reset();
        b->useAction("home");
    }

    if (o->checkAdditionalBlocker(additional_list_reward, *this)) {
        double px = x;
        const double py = y;
        const int count = stategrid::tree_count();
        // If the tree has grown past the blocker, the reward would fall behind its edge. It is
        // moved to the right instead: with a count of 4, to five position widths plus 120.
        if (px < count * controlminiblocker::constWidthPix)
            px = (count + 1) * controlminiblocker::constWidthPix + 120;
        if (o->tutorialStep() > 8) {
            auto* box = reach(R().freetimebox);
            // The box replaces the elements: when one is given, none of them falls.
            if (box && box->checkGiveBox()) {
                box->getBox({.x = px,
                             .y = py - 60,
                             .sheets = o->sheets,
                             .group = o->group,
                             .sortarray = o->sortarray_.lock()});
            } else if (auto* found = reach(R().artifacts)) {
                found->fell_out_element(px, py);
                // The first element has fallen at the blocker's point; the others follow 100 ms
                // apart, scattered up to 60 units each way. With three elements the delays are 100
                // and 200 ms.
                for (int i = 2; i <= elements; ++i) {
                    const double ex = px + randomPick(-60, 60), ey = py + randomPick(-60, 60);
                    // Not the blocker's own timer: its removal must not cancel a drop.
                    timer_add(100.0 * (i - 1), [ex, ey] {
                        if (auto* a = reach(R().artifacts)) a->fell_out_element(ex, ey);
                    });
                }
            } else {
                eng::log("controlminiblocker: no artifacts module, elements are not dropped");
            }
        }
    }
    pushEventPlayer("miniblocker: disassembled stop");

    // "02_fin" plays once; the blocker goes when it ends.
    std::weak_ptr<miniBlockerObject> weak = shared_from_this();
    // Takes the place of the function that repeats the hit animation, so that the end of "02_fin"
    // removes the blocker.
    animation.metafteranim = [weak] {
        auto me = weak.lock();
        if (!me) return;
        if (auto own = me->owner.lock()) own->remove(me);
    };
    if (animation.anim && animation.anim->state && animation.anim->skeletonData &&
        animation.anim->skeletonData->findAnimation("02_fin")) {
        animation.anim->state->setAnimationByName(0, "02_fin", false);
        animation.animname = "02_fin";
    } else {
        o->remove(shared_from_this());
    }
}

// Undoes what the blocker registered elsewhere: frame listeners, timers, the grid obstacle, the
// sort entry and the display groups. The entry in listminiblock and the saved record are left to
// the caller; remove() handles both.
void miniBlockerObject::destroy() {
    auto o = owner.lock();
    if (frameListener) enterframe_remove(frameListener);
    frameListener.reset();
    for (const auto& t : timers) timer_remove(t);
    timers.clear();
    if (auto* grid = reach(R().stategrid); grid && group) grid->removeImp(group.get());
    if (fxdrag_) {
        // The drag effect's animation has a frame updater of its own, which must be taken off
        // before the effect is released.
        if (fxdrag_->anim && fxdrag_->anim->skeleton && fxdrag_->anim->skeleton->group)
            enterframe_remove(fxdrag_->anim->update_animations.lock());
        if (fxdrag_->group) fxdrag_->group->removeSelf();
        fxdrag_.reset();
    }
    if (animation.anim) {
        enterframe_remove(animation.anim->update_animations.lock());
        animation.anim.reset();
    }
    animation.metafteranim = nullptr;
    if (group) {
        // The sort list is reached through the owner, so this step is skipped when the manager has
        // already gone; the group leaves the display either way.
        if (auto sort = o ? o->sortarray_.lock() : nullptr) std::erase(*sort, group);
        group->removeSelf();
    }
    bubble.reset();
    growtime.reset();
}

}  // namespace ql
