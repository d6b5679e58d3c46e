// The tree's record, the drop of a grower, the growth per frame and per tick, the catch-up after
// time away, the timer panel, the finish and its rewards, and the tap hint.
#include "game/treebeets.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/buddy/walkbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/fonecontrol.h"
#include "game/gamecenterapi.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/smart_finger.h"
#include "game/src/achievement.h"
#include "game/src/bubble.h"
#include "game/src/forest_mining.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/tree_reward.h"
#include "game/treebeets_sun.h"
#include "game/views/fieldscroll.h"
#include "game/views/wiring.h"
#include "game/views/yasli.h"

namespace ql {

using nlohmann::json;

namespace {

// A growth has a few ticks (the catalogue's longest has 4); a save's count beyond this is damage.
constexpr int kMaxPassedTicks = 1000;

// Saved records can be damaged, so a non-object, a missing key, a non-number and a non-finite
// value all end in the fallback instead of an exception.
double num(const json& j, const char* key, double fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

// ---- the tree object

double TreeObject::sortY() const {
    // The cast needs the stored type to be exactly double, which is what setPos() writes; any
    // other type reads as 0.
    auto it = fields.find("sortY");
    const double* y = it == fields.end() ? nullptr : std::any_cast<double>(&it->second);
    return y ? *y : 0;
}

// The first call puts the drop highlight right on the tree. Later calls shift it by the same
// distance as the tree, keeping any offset it has: a move from x 140 to 200 adds 60 to both.
void TreeObject::setPos(double nx, double ny) {
    fields["sortY"] = ny;
    if (!placed_) {
        placed_ = true;
        x = nx;
        y = ny;
        if (fxdrag_ && fxdrag_->group) {
            fxdrag_->group->x = nx;
            fxdrag_->group->y = ny;
        }
        return;
    }
    const double ddx = nx - x, ddy = ny - y;
    x = nx;
    y = ny;
    if (fxdrag_ && fxdrag_->group) {
        fxdrag_->group->x += ddx;
        fxdrag_->group->y += ddy;
    }
}

// With no buddy given, the question is just whether the tree can take a grower. A buddy must be
// level 10, and the tree must be open for growth, not already growing, not "s0", with no seed
// flying and the training far enough along.
bool TreeObject::checkShowDrag(buddy* b) {
    auto me = owner.lock();
    if (!me) return false;
    if (b && b->params.level != 10) return false;
    return type() != "s0" && !params.contains("growtree") && !fly_seed_falg && growth &&
           me->GrowWithTutorial();
}

void TreeObject::showDrag() {
    if (fxdrag_) fxdrag_->showDrag();
}

void TreeObject::hideDrag() {
    if (fxdrag_) fxdrag_->hideDrag();
}

bool TreeObject::dropObject(buddy* b) {
    auto me = owner.lock();
    if (!me || !b || !checkShowDrag(b)) return false;
    // The zone around the tree's foot, on screen.
    const eng::Point foot = localToContent(0, 0);
    // The buddy's position is relative to its parent, so it is converted to content coordinates
    // before it is compared with the foot.
    eng::Point at{b->group->x, b->group->y};
    if (auto* parent = b->group->parent()) at = parent->localToContent(at.x, at.y);
    // With the foot at (500, 600), a drop counts for x between 400 and 600 and y between 440 and
    // 640, borders excluded.
    if (!(at.x > foot.x - 100 && at.x < foot.x + 100 && at.y > foot.y - 160 && at.y < foot.y + 40))
        return false;

    // The running actions and the touch end first, so that nothing moves the buddy away from its
    // place beside the tree.
    b->removeActions({"ai", "dress", "move", "cheer", "eat", "stay"});
    b->dropTouch();
    const double bx = x + 120, by = y + 20;
    b->setPosition(bx, by);
    b->useAction("growtree");
    b->removeActions({"dance"});
    // This entry marks the buddy as the grower; grower() finds it by this alone.
    b->params.growtree = GrowTreeWork{bx, by};

    constdata& cd = catalogue();
    const std::string pipType = b->params.name;
    const int typeLevel = cd.getLevelEgg(pipType);
    const double fulltime = cd.getTimeToGrowTree(pipType, typeLevel);
    auto* buddies = reach(R().controlbuddy);
    const int tick = buddies ? buddies->getBuddyTick(*b) : 5;
    // startGrow() gets the full time and the number of ticks and works out the length of one tick
    // itself.
    me->startGrow(*this, {{"fulltime", fulltime}, {"tick", tick}});
    sendTutorialEvent({{"type", "treeraise"}});

    std::string newType = "s1";
    if (const PokType* row = cd.findPokType(pipType)) newType = row->type_tree;
    if (!treebeets::knownType(newType)) newType = "s1";
    // The sheets of the old type have to go before `type` is overwritten, since type() reads that
    // entry. The images are reset after the new sheets are in.
    me->removeTreeSheets(type());
    params["type"] = newType;
    me->appenTreeSheets(newType);
    if (face && face->anim) IhAnim::resetAnimationImages(*face->anim);
    if (trunk && trunk->anim) IhAnim::resetAnimationImages(*trunk->anim);
    if (bubble && bubble->state) bubble->hide();
    pushEventPlayer("pip: growtree " + b->params.color, nullptr);
    return true;
}

// ---- the module

treebeets::~treebeets() { *alive_ = false; }

// Without a "layer" record the count is 3, the same value that serves as the fallback for the
// saved number.
int treebeets::treeCount() const {
    const json& s = gameSettings();
    if (!s.is_object() || !s.contains("layer")) return 3;
    return savedInt(s["layer"], "tree_count", "settings.layer.tree_count", 0, kSavedCountMax, 3);
}

// Accepts "s0" to "s23" in their one spelling: "s05" fails on the leading zero, "s1x" on the
// unread rest, "s-1" and "s24" on the range.
bool treebeets::knownType(const std::string& type) {
    if (type.size() < 2 || type.size() > 3 || type[0] != 's') return false;
    if (type.size() == 3 && type[1] == '0') return false;
    int n = -1;
    auto [ptr, ec] = std::from_chars(type.data() + 1, type.data() + type.size(), n);
    return ec == std::errc() && ptr == type.data() + type.size() && n >= 0 && n <= 23;
}

std::string treebeets::checkedType(const json& value) {
    if (value.is_string() && knownType(value.get<std::string>())) return value.get<std::string>();
    eng::log("tree: the saved tree type " + value.dump() + " is none of the catalogue's; \"s1\"");
    return "s1";
}

void treebeets::event(const std::string& name, const json& params) const {
    pushEventPlayer(name, params);
}

// The list is searched first because an object entered twice would stay in the sort twice.
void treebeets::addToSort(const eng::ObjectPtr& o) const {
    if (!p_.data_to_sort || !o) return;
    if (std::find(p_.data_to_sort->begin(), p_.data_to_sort->end(), o) == p_.data_to_sort->end())
        p_.data_to_sort->push_back(o);
}

void treebeets::removeFromSort(const eng::ObjectPtr& o) const {
    if (p_.data_to_sort) std::erase(*p_.data_to_sort, o);
}

// The parameters are stored first, as the rewards and the steps after them work from `p_`.
void treebeets::init(const TreeInitParams& params) {
    p_ = params;
    rewards = std::make_shared<tree_reward>();
    rewards->init(p_.sheets, p_.front_group);
    if (auto* ih = reach(R().ih)) {
        tree_face = ih->getAnimationData("res/animations/tree_face.json");
        tree_up = ih->getAnimationData("res/animations/fx/tree_up.json");
        tree_growth = ih->getAnimationData("res/animations/tree_growth.json");
    }
    loadBaseSheets();
    makeSprout();
}

void treebeets::clearMemory() {
    if (treeImg && treeImg->frameListener) enterframe_remove(treeImg->frameListener);
    for (auto& s : seeds)
        if (s) s->removeSelf();
    seeds.clear();
}

bool treebeets::GrowWithTutorial() const {
    const json& s = gameSettings();
    const json* training = s.is_object() && s.contains("training") ? &s["training"] : nullptr;
    if (training && training->is_object()) {
        if (auto it = training->find("trainComplete");
            it != training->end() && it->is_boolean() && it->get<bool>())
            return true;
        // Until the training is complete, growing is open at step 4 and from step 8 on; steps 5 to
        // 7 and a missing training record keep it closed.
        const double step = num(*training, "numberTrain", 0);
        return step == 4 || step > 7;
    }
    return false;
}

// Returns a copy of the list, so callers can go on iterating when a buddy is removed meanwhile.
// Entries may be null, which the callers check.
std::vector<std::shared_ptr<buddy>> treebeets::liveBuddies() const {
    if (auto* buddies = reach(R().controlbuddy)) return buddies->listbuddys;
    return {};
}

std::shared_ptr<buddy> treebeets::grower() const {
    for (auto& b : liveBuddies())
        if (b && b->params.growtree) return b;
    return nullptr;
}

std::optional<std::string> treebeets::getBuddyTreeGrow() const {
    if (auto b = grower()) return b->params.name;
    return std::nullopt;
}

// Without a grower the level is 10, the level a buddy needs to be dropped on the tree.
int treebeets::getBuddyTreeGrowLevel() const {
    if (auto b = grower()) return b->params.level;
    return 10;
}

// The numbers are a snapshot for the skip-time view; only `setBoostime` reaches back into the
// tree.
SkipTimeTree treebeets::skipTimeView() {
    SkipTimeTree v;
    if (!treeImg) return v;
    const json* g = treeImg->params.contains("growtree") ? &treeImg->params["growtree"] : nullptr;
    v.growing = g != nullptr;
    if (g) {
        v.tick = num(*g, "tick", 0);
        v.time = num(*g, "time", 0);
        v.curtime = num(*g, "curtime", 0);
        v.boosted = g->contains("boostime");
    }
    v.bounds = treeImg->contentBounds();
    std::weak_ptr<TreeObject> weak = treeImg;
    // The growth may have ended since the view was taken, so the tree and its "growtree" entry are
    // checked again before the write. Without the check, the access would create a new entry and
    // the tree would count as growing.
    v.setBoostime = [weak](double factor) {
        auto t = weak.lock();
        if (t && t->params.contains("growtree")) t->params["growtree"]["boostime"] = factor;
    };
    return v;
}

bool treebeets::isGrowing() const { return treeImg && treeImg->params.contains("growtree"); }

// A finished tree has `growth` off and gives no record; finishGrow() has already put it into
// "lasttree".
std::optional<json> treebeets::saveRecord() const {
    if (!treeImg || !treeImg->growth) return std::nullopt;
    return treeImg->params;
}

eng::Point treebeets::spotPoint(const constdata& cd, int n) {
    // The rows repeat every ten spots while x keeps growing. The double modulo keeps the index in
    // 0..9 for negative n as well: 13 gives 3 and -1 gives 9.
    const int row = cd.static_tree_grid[static_cast<std::size_t>(((n % 10) + 10) % 10)];
    const double y = cd.static_padding_y[static_cast<std::size_t>(std::clamp(row, 1, 3) - 1)];
    return {140 + n * kSpotWidth, y};
}

eng::Point treebeets::spotPoint() const { return spotPoint(catalogue(), treeCount()); }

eng::Point treebeets::treeScreenPoint(const TreeObject& tree) const {
    return tree.localToContent(0, 0);
}

// Builds the tree and wires it up, but leaves it closed: setParams() places it and opens it for
// growth. The record must be a JSON object, because value() throws on other kinds.
TreeObjectPtr treebeets::createTree(const json& record) {
    auto tree = std::make_shared<TreeObject>();
    tree->owner = weak_from_this();
    // Just these three entries are taken over. A "growtree" in the saved record is left out; a
    // growth has to be started again through startGrow().
    tree->params = {
        {"xp", num(record, "xp", 0)},
        {"type", checkedType(record.value("type", json("s1")))},
        {"mainers", record.contains("mainers") && record["mainers"].is_array() ? record["mainers"]
                                                                               : json::array()}};
    if (p_.group) p_.group->insert(tree);
    appenTreeSheets(tree->type());
    createAimationTree(*tree);
    if (tree->trunk) {
        // The trunk belongs to the tree, so its callback holds the tree weakly; a strong pointer
        // would keep the tree alive for good.
        std::weak_ptr<TreeObject> weak = tree;
        std::weak_ptr<treebeets> self = weak_from_this();
        tree->trunk->onComplete = [self, weak] {
            auto me = self.lock();
            auto t = weak.lock();
            if (me && t) me->nextAnimation(*t);
        };
    }
    // The hint bubble 78 above the foot, and the drop highlight in the field's interface layer.
    tree->bubble = bubble::standart();
    tree->bubble->group->y = -78;
    tree->insert(tree->bubble->group);
    if (auto* ih = reach(R().ih); ih && p_.sheets && p_.int8group)
        tree->fxdrag_ = ih->getFxDrag(p_.sheets, p_.int8group.get());
    if (auto* grid = reach(R().stategrid))
        grid->appendImp(tree, {eng::Point{-200, -40}, eng::Point{180, 20}});
    std::weak_ptr<TreeObject> weak = tree;
    std::weak_ptr<treebeets> self = weak_from_this();
    tree->addTouchListener([self, weak](eng::TouchEvent& e) {
        auto me = self.lock();
        auto t = weak.lock();
        if (!me || !t) return false;
        // For kTapLockMs after a handled tap, touches are refused, so a quick second tap does not
        // undo the bubble the first one opened.
        if (t->timeClickable && e.time - *t->timeClickable < kTapLockMs) return false;
        auto& engine = eng::Engine::current();
        if (e.phase == eng::TouchPhase::Began) {
            // Taking the focus brings the end of this touch here even when the finger has left the
            // tree; it is released before the tap is handled.
            engine.setFocus(t.get(), e.id);
        } else if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled) {
            engine.setFocus(nullptr, e.id);
            me->tap(*t, e);
        }
        return true;
    });
    // The drag list shares ownership of the whole tree, while its pointer addresses the
    // drop-target part of it.
    if (auto* drags = reach(R().dc))
        drags->append_drag_obj(std::shared_ptr<dropTarget>(tree, tree.get()));
    addToSort(tree);
    return tree;
}

TreeObjectPtr treebeets::loadGrowTree(const json& record) {
    treeImg = createTree(record);
    setParams(*treeImg, savedInt(record, "xp", "settings.layer.tree_cur.xp", 0, kSavedCountMax, 0),
              treeImg->type(), treeImg->params["mainers"]);
    draw_tree(*treeImg);
    return treeImg;
}

// Resets a tree to a fresh state on the current spot: stage held to 0..4, an unknown type replaced
// by "s1", no growth running.
void treebeets::setParams(TreeObject& tree, int xp, const std::string& type, const json& mainers) {
    const eng::Point at = spotPoint();
    tree.setPos(at.x, at.y);
    tree.params["xp"] = std::clamp(xp, 0, 4);
    if (tree.trunk) {
        auto strips = currentFieldStrips();
        tree.trunk->soil = strips ? strips->getFoneToNumber(treeCount() + 1) : 1;
    }
    tree.params["type"] = knownType(type) ? type : "s1";
    // `mainers` may refer to the very entry written here, as in loadGrowTree(). The conditional
    // makes a copy before the assignment.
    tree.params["mainers"] = mainers.is_array() ? mainers : json::array();
    tree.params.erase("growtree");
    if (tree.face && tree.face->anim) IhAnim::resetAnimationImages(*tree.face->anim);
    if (tree.trunk && tree.trunk->anim) IhAnim::resetAnimationImages(*tree.trunk->anim);
    tree.requiredXp = 5;
    tree.growth = true;
    tree.isVisible = false;
}

// Takes the growth values either directly or nested under "growtree". All four stored values get a
// usable default, so frame() and parse() can count on them.
void treebeets::startGrow(TreeObject& tree, const json& params) {
    const json src =
        params.contains("growtree") && params["growtree"].is_object() ? params["growtree"] : params;
    const double tick = std::max(1.0, std::floor(num(src, "tick", 5)));
    double time = num(src, "time", 0);
    if (!(time > 0)) {
        const double fulltime = num(src, "fulltime", 0);
        // The full time is split into equal ticks, rounded up: 70 seconds in 4 ticks give 18 each,
        // 72 in all. With neither time given, a tick lasts 15.
        time = fulltime > 0 ? std::ceil(fulltime / tick) : 15;
    }
    const json g = {{"curtime", std::max(0.0, num(src, "curtime", 0))},
                    {"exp", num(src, "exp", 1)},
                    {"tick", tick},
                    {"time", time}};
    // The entry is replaced as a whole, so a "boostime" from an earlier growth does not carry
    // over.
    tree.params["growtree"] = g;
    timegrow(tree, time * tick - g["curtime"].get<double>());
    // With no last time, the first frame counts 0 seconds instead of the gap since an earlier
    // growth. The old listener is removed as well, or two of them would both advance the clock.
    tree.time_last.reset();
    if (tree.frameListener) enterframe_remove(tree.frameListener);
    std::weak_ptr<TreeObject> weak = std::static_pointer_cast<TreeObject>(tree.shared_from_this());
    std::weak_ptr<treebeets> self = weak_from_this();
    tree.frameListener = enterframe_add([self, weak](const eng::FrameEvent& e) {
        auto me = self.lock();
        auto t = weak.lock();
        if (me && t && !t->removed()) me->frame(*t, e);
    });
    if (tree.type() == "s0" && sun) sun->setOnEffect(tree);
}

void treebeets::frame(TreeObject& tree, const eng::FrameEvent& e) {
    if (!tree.params.contains("growtree")) return;
    // Valid until parse() erases the entry, which is why that call comes last in this method.
    json& g = tree.params["growtree"];
    const double delta = tree.time_last ? (e.time - *tree.time_last) / 1000 : 0;
    tree.time_last = e.time;
    auto* drum = reach(R().controlshdrum);
    double speed = drum ? drum->get_speed() : 1;
    const json& s = gameSettings();
    if (s.is_object() && s.contains("blocker") && !s["blocker"].is_null() && speed != 1) {
        const std::size_t live = liveBuddies().size();
        // While a blocker is set and the drum has changed the speed, the number of buddies counts
        // too: 3 buddies at drum speed 2 give 0.3 * 3 * 2 = 1.8, and no buddies give 1.5.
        speed = live > 0 ? 0.3 * static_cast<double>(live) * speed : 1.5;
    }
    const double boost = num(g, "boostime", 1);
    double curtime = num(g, "curtime", 0) + delta * speed * boost;
    g["curtime"] = curtime;
    const double time = num(g, "time", 15), tick = num(g, "tick", 1);
    // The panel shows the time left over all remaining ticks: 3 ticks of 20 with 4.2 passed give
    // 60 - 5 = 55. Below 0 it is removed.
    timegrow(tree, tick * time - std::ceil(curtime));
    dance(tree);
    if (curtime >= time) parse(tree);
}

// Ends one tick. While ticks remain, the tree gains its stage and pays a small reward; the last
// tick adds no stage and finishes the tree. So 5 ticks take a tree from stage 0 to 4 with one
// experience point per tick.
void treebeets::parse(TreeObject& tree) {
    if (!tree.params.contains("growtree")) return;
    json& g = tree.params["growtree"];
    g["tick"] = num(g, "tick", 1) - 1;
    // Time beyond the tick's length is dropped, so one frame ends one tick at most, however long
    // it was.
    g["curtime"] = 0;
    if (g["tick"].get<double>() > 0) {
        addXp(tree,
              savedInt(g, "exp", "settings.layer.tree_cur.growtree.exp", 0, kSavedCountMax, 1));
        // This comes after addXp(), which enters the first grower; before that the list can be
        // empty and there is no kind of reward to look up.
        if (!tree.params["mainers"].empty()) getReward(tree);
        return;
    }
    // The grower is fetched before the control lets go of it, and this strong pointer keeps it for
    // the mission and the finish below.
    auto b = grower();
    if (b) {
        std::weak_ptr<buddy> wb = b;
        timer_add(std::weak_ptr<bool>(alive_), 2000, [wb] {
            if (auto x = wb.lock()) x->useAction("stay");
        });
        if (auto* buddies = reach(R().controlbuddy)) buddies->destroyFromControl(b);
        if (auto* m = reach(R().missions))
            m->checkActive({{"id", "quell_orns"}, {"count", 1}, {"name", b->params.name}});
    }
    if (tree.frameListener) enterframe_remove(tree.frameListener);
    timegrow(tree, -1);
    if (tree.type() != "s0")
        finishGrow(tree, true, b);
    else if (sun)
        sun->endOfGrowth(tree);
    // Erased last: until here isGrowing() stays true, so the finish runs while the tree still
    // counts as growing.
    tree.params.erase("growtree");
}

void treebeets::addXp(TreeObject& tree, int xp) {
    const int stage = tree.xp();
    if (stage >= 4 || !tree.growth) return;
    const int next = std::min(4, stage + xp);
    // No step means no new entry in "mainers" either. Stages stop at 4: stage 3 plus 5 points is
    // still 4, with one grower entered.
    if (next == stage) return;
    tree.params["xp"] = next;
    if (tree.type() != "s0") {
        auto name = getBuddyTreeGrow();
        // The name may be stored as null when no buddy is growing the tree; readers of "mainers"
        // have to allow for that.
        tree.params["mainers"].push_back(
            {{"name", name ? json(*name) : json(nullptr)}, {"level", getBuddyTreeGrowLevel()}});
    } else if (sun) {
        sun->setOnEffect(tree);
    }
    draw_tree(tree);
}

// The small reward between ticks. The first grower alone decides its kind, and kinds other than
// candy, exp and res pay nothing until the finish.
void treebeets::getReward(TreeObject& tree) {
    const json& mainers = tree.params["mainers"];
    if (!mainers.is_array() || mainers.empty()) return;
    // The name is tested as JSON first, because asking for a string when the entry is null would
    // throw. An unknown name leaves `kind` empty, so no branch below touches a null `row`.
    const std::string first = mainers[0].value("name", json("")).is_string()
                                  ? mainers[0].value("name", std::string())
                                  : std::string();
    const PokType* row = catalogue().findPokType(first);
    const std::string kind = row ? row->type_reward : "";
    const eng::Point foot = treeScreenPoint(tree);
    if (kind == "candy") {
        if (auto* flights = reach(R().bobsreward)) flights->fromTreeSmall(mainers);
        haptic("light");
        event("tree: small reward candy");
    } else if (kind == "exp") {
        event("tree: small reward exp");
        const double left = tree.contentBounds().xMin;
        // A sixth of the catalogue amount per tick: "30" pays 5 here, and rewardChestForTree()
        // pays 15 at the finish.
        if (rewards)
            rewards->expFromTree(left + 180, foot.y - 100, std::atof(row->treereward.c_str()) / 6);
    } else if (kind == "res") {
        event("tree: small reward resource");
        for (int i = 0; i < 2; ++i) {
            std::weak_ptr<tree_reward> r = rewards;
            // Two elements, 400 ms apart. Each is drawn when its timer fires, not now.
            timer_add(std::weak_ptr<bool>(alive_), 1 + i * 400.0, [r, foot] {
                auto me = r.lock();
                auto* arts = reach(R().artifacts);
                const std::string e = arts ? arts->random_element() : "";
                if (me && !e.empty()) me->resFromTree(foot.x, foot.y - 140, e);
            });
        }
    }
}

// Catches up on time away. With 4 ticks of 15, 5 seconds into the current one and 30 away, 60 - 5
// - 30 = 25 seconds are left. That is 2 ticks with 5 seconds passed, and 2 stages are made up for.
void treebeets::upInTimePause(TreeObject& tree, std::int64_t seconds) {
    if (!tree.params.contains("growtree")) return;
    json& g = tree.params["growtree"];
    const double time = num(g, "time", 15), oldTick = num(g, "tick", 1);
    if (!(time > 0)) return;
    // Negative time away counts as 0. This local R hides the registry function R() for the rest of
    // the method.
    const double R = std::max(0.0, time * oldTick - num(g, "curtime", 0) -
                                       static_cast<double>(std::max<std::int64_t>(0, seconds)));
    const double newTick = std::ceil(R / time);
    const double rest = std::fmod(R, time);
    // A remainder on a tick boundary starts that tick afresh; none left: the finish is due.
    const double curtime = R == 0 ? time : (rest == 0 ? 0 : time - rest);
    g["tick"] = newTick;
    g["curtime"] = curtime;
    // A saved tick count far beyond any growth is held to one growth's worth of ticks.
    int passed = static_cast<int>(std::clamp(oldTick - newTick, 0.0, double(kMaxPassedTicks)));
    // When nothing is left, the last tick is not counted here. `curtime` equals a full tick, so
    // the next frame() calls parse(), which does the finish with its rewards.
    if (newTick == 0) passed -= 1;
    for (int i = 0; i < passed; ++i) {
        tree.stateAnim = false;
        addXp(tree,
              savedInt(g, "exp", "settings.layer.tree_cur.growtree.exp", 0, kSavedCountMax, 1));
        if (!tree.params["mainers"].empty()) getReward(tree);
    }
    timegrow(tree, R);
}

// Shows the seconds left on the tree's panel, creating the panel when it is first needed. A
// negative value takes it away, which is how parse() closes it.
void treebeets::timegrow(TreeObject& tree, double seconds) {
    if (seconds < 0) {
        if (tree.growtime) tree.growtime->removeSelf();
        tree.growtime.reset();
        return;
    }
    if (!tree.growtime && R().loadsheets) {
        const json& s = gameSettings();
        const bool blocker = s.is_object() && s.contains("blocker") && !s["blocker"].is_null();
        const double step =
            s.is_object() && s.contains("training") ? num(s["training"], "numberTrain", 0) : 0;
        std::optional<TimeBooster> booster;
        // Whether the panel has the skip button is settled when it is created: no blocker and a
        // training step past 7. A change after that shows once a new panel is made.
        if (!blocker && step > 7) {
            std::weak_ptr<TreeObject> weak =
                std::static_pointer_cast<TreeObject>(tree.shared_from_this());
            std::weak_ptr<treebeets> self = weak_from_this();
            booster = TimeBooster{{"border_time_booster"}, [self, weak] {
                                      auto me = self.lock();
                                      auto t = weak.lock();
                                      if (me && t) me->skipTime(*t);
                                  }};
        }
        auto panel = getTimePanel(*R().loadsheets, &tree, booster);
        tree.growtime = panel;
        if (panel) {
            std::weak_ptr<eng::Group> wp = panel;
            // The panel is shifted 1 ms after it is built, through a weak pointer, since it may be
            // removed before that.
            timer_add(wp, 1, [wp] {
                if (auto pnl = wp.lock()) {
                    pnl->x = 0;
                    pnl->y += 12;
                }
            });
        }
    }
    if (auto panel = std::dynamic_pointer_cast<TimePanel>(tree.growtime)) {
        panel->setTime(seconds);
        panel->isVisible = true;
    }
}

void treebeets::skipTime(TreeObject& tree) {
    if (!tree.params.contains("growtree")) return;
    json& g = tree.params["growtree"];
    // A growth takes one boost; refusing here keeps a second booster from being spent on it.
    if (g.contains("boostime")) {
        event("game: tap fastgrow, but bosster is active");
        return;
    }
    if (inventoryNumber("skip_time") >= 1) {
        spendSkipTime();
        sendTutorialEvent({{"type", "usebooster"}});
        // This is a factor for the clock in frame(), not an amount of time. With 3 ticks of 15 and
        // 5 seconds passed it is 45 - 0.5 = 44.5, so at speed 1 a whole tick goes by in about a
        // third of a second.
        g["boostime"] =
            num(g, "tick", 1) * num(g, "time", 15) - 0.1 * std::ceil(num(g, "curtime", 0));
        playSound("openChest");
    } else {
        openSkipTimeShop();
        event("game: tap fastgrow");
    }
}

// Books the finish at once: count, saved record, rewards and score. The visible change of zone
// follows in afterFinish() after 2 seconds.
void treebeets::finishGrow(TreeObject& tree, bool ads_flag, const std::shared_ptr<buddy>& b) {
    json& s = gameSettings();
    if (auto* quests = reach(R().controlquest)) quests->appendEther("grow_tree");
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "distance"}, {"count", 20}});
    if (auto* a = reach(R().achievement))
        a->checkActiveAchievement({{"id", "distance"}, {"value", 20}});
    if (!s.contains("layer") || !s["layer"].is_object()) s["layer"] = json::object();
    json& layer = s["layer"];
    // From the next line on, spotPoint() means the spot of the next tree. This tree keeps its
    // place, because it is not positioned again here.
    const int count = treeCount() + 1;
    layer["tree_count"] = count;
    R().analyticsLog.logEvent("grow_tree_" + std::to_string(count), {{"content_type", ""}});
    sendTutorialEvent({{"type", "treegrow"}});
    haptic("medium");
    // The next hint waits longer after a finish: the counter starts below zero.
    if (auto* hints = reach(R().smart_finger))
        hints->controller(std::nullopt, smart_finger::kAfterTree);
    leaveZone();

    if (!layer.contains("lasttree") || !layer["lasttree"].is_array())
        layer["lasttree"] = json::array();
    json& last = layer["lasttree"];
    while (last.size() >= static_cast<std::size_t>(kMaxGrown)) last.erase(last.begin());
    // The same record goes into the save and, captured by value, to afterFinish(), so later
    // changes to the tree do not affect the picture left behind.
    json record = {{"tree", {{"type", tree.type()}, {"xp", tree.xp()}}}, {"second", 0}};
    if (b) {
        json buddyRec = {{"type", b->params.name},
                         {"level", b->params.level},
                         {"dress", b->params.toRecord().value("dress", json::object())}};
        record["buddy"] = buddyRec;
        if (auto* houses = reach(R().statepanel)) houses->initBuddy(b->params.color);
    }
    last.push_back(record);
    eng::killPoint("claim:tree");

    // The grown tree dances in its final stage: stage 4 uses "4_dance".
    tree.list_animations = {{"dance", std::to_string(tree.xp()) + "_dance"}};
    if (!tree.stateAnim) nextAnimation(tree);
    showUpEffect(tree);
    if (!tree.params["mainers"].empty()) rewardChestForTree(tree);
    // From here on the tree takes no more stages, no drop and no hint tap, and saveRecord() leaves
    // it out.
    tree.growth = false;
    if (b) event("tree: grown " + b->params.color);
    // The upper limit leaves room for the 20 points, so the sum cannot overflow an int.
    const int score = savedInt(s, "score", "settings.score", 0, INT_MAX - 20, 0) + 20;
    s["score"] = score;
    if (auto* server = reach(R().nw)) server->player_score_to_bd(score);
    if (auto strips = currentFieldStrips()) strips->append();
    if (auto* houses = reach(R().statepanel)) houses->setPosition();

    std::weak_ptr<treebeets> self = weak_from_this();
    // Capturing `b` by value keeps the buddy alive until it has been handed on to the field
    // strips.
    timer_add(std::weak_ptr<bool>(alive_), 2000, [self, b, record, ads_flag] {
        if (auto me = self.lock()) me->afterFinish(b, record, ads_flag);
    });
    if (count == 7)
        timer_add(std::weak_ptr<bool>(alive_), 4000, [] {
            if (auto* hud = reach(R().interface)) hud->popInClothButton();
        });
}

// Two steps: the old zone is cleared and the view scrolls right, then a second later the grown
// tree becomes scenery and a new one takes over.
void treebeets::afterFinish(const std::shared_ptr<buddy>& b, const json& record, bool ads) {
    const json& s = gameSettings();
    const bool blocker = s.is_object() && s.contains("blocker") && !s["blocker"].is_null();
    if (!blocker)
        if (auto* grid = reach(R().stategrid)) grid->createArrayField("standart");
    if (auto* buddies = reach(R().controlbuddy)) walkbuddy::moveAllRight(*buddies);
    // Eggs and food piles fade out of the old zone and come back on the new one.
    if (auto* eggs = reach(R().controlegg)) eggs->hide_eggs();
    if (auto* food = reach(R().controlfood)) food->hide_foods();
    scroll_to_max_right();
    const int count = treeCount();
    // The strips get this call at every fifth tree: counts 5, 10, 15 and so on.
    if (count % 5 == 0)
        if (auto strips = currentFieldStrips()) strips->createUkaz(count, true);
    std::weak_ptr<treebeets> self = weak_from_this();
    timer_add(std::weak_ptr<bool>(alive_), 1000, [self, b, record, ads] {
        auto me = self.lock();
        if (!me) return;
        // The grown tree is handed to the strips before its sheets are released and before
        // newGrowTree() starts the next one.
        if (auto strips = currentFieldStrips()) strips->move_static_tree(record, b);
        if (record.contains("tree")) me->removeTreeSheets(record["tree"].value("type", "s1"));
        const json& st = gameSettings();
        // Read again, because the blocker may have changed during the second since the check
        // above.
        const bool blk = st.is_object() && st.contains("blocker") && !st["blocker"].is_null();
        if (!blk && ads) me->offerBoosterForAdvert();
        me->newGrowTree();
        if (me->p_.data_to_sort)
            MainData{.sortarray = me->p_.data_to_sort}.executeFunctionToID("box", "redraw");
        if (auto* eggs = reach(R().controlegg)) eggs->blink_eggs();
        if (auto* food = reach(R().controlfood)) food->blink_foods();
    });
}

// The two delays match afterFinish(): elements hide with the eggs and food about 2 seconds after
// the finish and come back with them at about 3.
void treebeets::leaveZone() const {
    if (auto* finds = reach(R().forest_mining)) finds->updateIsNewZone();
    // Elements left in the old slot fade out, then come back on the new one.
    timer_add(2000, [] {
        if (auto* arts = reach(R().artifacts)) arts->hide_art();
    });
    timer_add(3000, [] {
        if (auto* arts = reach(R().artifacts)) arts->blink_art();
    });
}

// Offered only when a reward advert is loaded and none is showing.
void treebeets::offerBoosterForAdvert() const {
    auto* ads = reach(R().adsapi);
    if (!ads || ads->flag_show || !ads->isLoad("reward")) return;
    if (auto* economy = reach(R().modules)) economy->show_window_ads_booster();
}

// The big reward at the finish, its kind again set by the first grower. Unlike getReward(), it
// handles all the kinds that fly to a HUD button.
void treebeets::rewardChestForTree(TreeObject& tree) {
    const json& mainers = tree.params["mainers"];
    if (!mainers.is_array() || mainers.empty()) return;
    const std::string first = mainers[0].contains("name") && mainers[0]["name"].is_string()
                                  ? mainers[0]["name"].get<std::string>()
                                  : "";
    const PokType* row = catalogue().findPokType(first);
    const std::string kind = row ? row->type_reward : "";
    const eng::Bounds bounds = tree.contentBounds();
    const eng::Point foot = treeScreenPoint(tree);
    const double x = (bounds.xMin + bounds.xMax) / 2, y = foot.y - 140;
    event("tree: big reward " + kind);
    if (kind == "candy") {
        if (auto* flights = reach(R().bobsreward)) flights->fromTreeBig(mainers);
    } else if (rewards) {
        if (kind == "boost_berry") {
            rewards->berryFromTree(x, y);
        } else if (kind == "exp") {
            // Half of the catalogue amount in one go; as above, a non-empty `kind` means that
            // `row` is set.
            rewards->expFromTree(x, y, std::atof(row->treereward.c_str()) * 0.5);
        } else if (kind == "res") {
            // Four elements start at 1, 401, 801 and 1201 ms, so that their flights do not cover
            // each other.
            for (int i = 0; i < 4; ++i) {
                std::weak_ptr<tree_reward> r = rewards;
                timer_add(std::weak_ptr<bool>(alive_), 1 + i * 400.0, [r, x, y] {
                    auto me = r.lock();
                    auto* arts = reach(R().artifacts);
                    const std::string e = arts ? arts->random_element() : "";
                    if (me && !e.empty()) me->resFromTree(x, y, e);
                });
            }
        } else if (kind == "seed") {
            rewards->seedFromTree(x, y);
        } else if (kind == "free_pip") {
            rewards->freepipFromTree(x, y);
        } else if (kind == "skip_time") {
            rewards->skiptimeFromTree(x, y);
        } else if (kind == "boost_hat") {
            rewards->boosthatFromTree(x, y);
        } else if (kind == "boost_seeker") {
            rewards->boostSeekerFromTree(x, y);
        }
    }
    std::weak_ptr<treebeets> self = weak_from_this();
    // The score is read when the timer fires: finishGrow() adds the 20 points only after this
    // method has returned.
    timer_add(std::weak_ptr<bool>(alive_), 4000, [self] {
        auto me = self.lock();
        if (!me || me->treeCount() <= 1) return;
        if (auto* games = reach(R().gamecenterapi))
            games->submitScore(savedInt(gameSettings(), "score", "settings.score", 0, INT_MAX, 0));
    });
}

void treebeets::tap(TreeObject& tree, const eng::TouchEvent& e) {
    // Noted before any of the exits below, so a tap that just closes the bubble starts the lock
    // too.
    tree.timeClickable = e.time;
    if (tree.bubble && tree.bubble->state) {
        tree.bubble->hide();
        return;
    }
    // The hint tells which egg to get for a tree waiting for its grower; a growing, finished or
    // "s0" tree has no use for it.
    if (!tree.growth || tree.params.contains("growtree") || tree.type() == "s0") return;
    std::string egg;
    std::vector<std::shared_ptr<buddy>> live = liveBuddies();
    constdata& cd = catalogue();
    // Searched from the end of the list, so the last level 10 buddy in it gives the egg. Without
    // one, a random living buddy decides, and failing that a random open egg.
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (*it && (*it)->params.level == 10) {
            egg = cd.getEggFromColor((*it)->params.color);
            break;
        }
    if (egg.empty() && !live.empty()) {
        const auto& b =
            live[static_cast<std::size_t>(randomPick(1, static_cast<int>(live.size())) - 1)];
        // randomPick() is asked for 1..size, hence the -1 for the index; the entry may be null,
        // which leaves `egg` empty for the last fallback.
        if (b) egg = cd.getEggFromColor(b->params.color);
    }
    if (egg.empty()) egg = cd.getRandomOpenEgg();
    if (tree.bubble) tree.bubble->show(egg + "_menu");
}

}  // namespace ql
