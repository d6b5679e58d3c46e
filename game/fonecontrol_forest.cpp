/*
 * Recycles a fixed set of tree objects over the last grown trees and runs the reward bubble of
 * each tree that has a buddy. `visibleTree` is kept with hidden entries first, then the newest
 * tree down to the oldest, and the code that places trees relies on that order. The income itself
 * lives in the settings (`layer.lasttree`): a tree keeps only its slot and looks its record up
 * again at each use. `makePool` comes first, then `generate_tree` for the saved trees, then
 * `move_static_tree` per grown tree. From there a timer calls `update` and a touch calls `tap`,
 * and both end in `collect` or `refresh`.
 */
#include "game/fonecontrol_forest.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controltutorial.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_time.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/src/bubble.h"
#include "game/statepanel.h"

namespace ql {

using nlohmann::json;
using cc = currencyconvertor;

namespace {

// Stands in when neither the settings nor the caller has a usable record. It holds no `buddy`, so
// a tree on it gets no decorative one.
const json kDefaultRecord = {{"tree", {{"xp", 3}, {"type", "s1"}}}};

// Whole seconds saved in a record, or nothing when the field is missing or unreadable. The clamp
// keeps the conversion to a 64-bit integer defined for absurd values in a damaged save.
std::optional<std::int64_t> secondOf(const json& rec) {
    const auto s = tolerant::number(tolerant::member(&rec, "second"));
    if (!s) return std::nullopt;
    return std::int64_t(std::floor(std::clamp(*s, -9e15, 9e15)));
}

// The row (1 to 3) of a tree id 1 to 10, and that row's y.
int rowOf(const constdata& cd, int id) {
    // Both clamps guard array indexes: the id indexes the ten-entry grid here, and the returned
    // row minus 1 indexes `static_padding_y` in the callers.
    const int r = cd.static_tree_grid[std::size_t(std::clamp(id, 1, 10) - 1)];
    return std::clamp(r, 1, 3);
}

// Takes the per-frame update off the list before removing the skeleton's group, so no later frame
// animates a removed group.
void stopAnimation(const std::shared_ptr<animInstance>& anim) {
    if (!anim) return;
    if (auto entry = anim->update_animations.lock()) enterframe_remove(entry);
    if (anim->skeleton && anim->skeleton->group) anim->skeleton->group->removeSelf();
}

}  // namespace

// ---------------------------------------------------------------- a pooled tree

double ForestTree::sortY() const {
    // The pointer form of `any_cast` gives null for any type but double, so a `sortY` stored as an
    // int would read as 0.
    auto it = fields.find("sortY");
    if (it == fields.end()) return 0;
    const double* v = std::any_cast<double>(&it->second);
    return v ? *v : 0;
}

// Moves the tree, its sort key and its buddy together. The buddy follows only if it is already
// attached, which is why callers run `set_static_tree` before this.
void ForestTree::setPosition(double nx, double ny) {
    x = nx;
    y = ny;
    fields["sortY"] = ny;
    if (buddy) buddy->setPosition(nx + 120, ny + 20);
}

// ---------------------------------------------------------------- the pool

fonecontrol_forest::fonecontrol_forest(ForestServices services, TreeLooks looks,
                                       ForestBuddies buddies)
    : ctx_(std::move(services)), looks_(std::move(looks)), buddies_(std::move(buddies)) {
    topInset = ctx_.services().topInset;
}

// Swaps the services, looks and buddies of an existing pool. The trees and the soil lookup in
// `params_` stay as they are until the next `makePool`.
void fonecontrol_forest::bind(ForestServices services, TreeLooks looks, ForestBuddies buddies) {
    ctx_ = ForestContext(std::move(services));
    looks_ = std::move(looks);
    buddies_ = std::move(buddies);
    topInset = ctx_.services().topInset;
}

std::shared_ptr<fonecontrol_forest> fonecontrol_forest::attach(fonecontrol& strips,
                                                               ForestServices services,
                                                               TreeLooks looks,
                                                               ForestBuddies buddies) {
    auto pool = std::make_shared<fonecontrol_forest>(std::move(services), std::move(looks),
                                                     std::move(buddies));
    // The strips own the pool, so they outlive every call it makes.
    fonecontrol* owner = &strips;
    // Has to be set before `makePool`, which copies it into the parameters that replace `params_`.
    pool->params_.getFoneToNumber = [owner](int n) { return owner->getFoneToNumber(n); };
    strips.forest = pool;
    return pool;
}

void fonecontrol_forest::makePool(const FoneParams& params) {
    ForestPoolParams p;
    p.pok_group = params.pok_group.get();
    // A borrowed pointer: the vector must live as long as trees and buddies are being added, since
    // the lambda below writes through it.
    sortList_ = params.data_to_sort;
    p.addToSort = [this](const eng::ObjectPtr& o) {
        if (sortList_) sortList_->push_back(o);
    };
    // Carried over because `init` overwrites `params_` as a whole; without this line each tree
    // would get soil 1.
    p.getFoneToNumber = params_.getFoneToNumber;
    init(p);
}

// Starts with new, hidden entries and drops the old ones without stopping their animations, so
// `clearMemory` belongs before a second call.
void fonecontrol_forest::init(const ForestPoolParams& params) {
    params_ = params;
    visibleTree.clear();
    for (int i = 0; i < kPoolSize; ++i) {
        auto tree = std::make_shared<ForestTree>();
        tree->name = "forest tree " + std::to_string(i + 1);
        tree->isVisible = false;
        // Written as 0.0 because `sortY()` accepts only a double.
        tree->fields["sortY"] = 0.0;
        if (params_.pok_group) params_.pok_group->insert(tree);
        if (params_.addToSort) params_.addToSort(tree);
        visibleTree.push_back(tree);
    }
}

int fonecontrol_forest::treeCount() const {
    const json& s = gameSettings();
    return int(std::floor(
        tolerant::number(tolerant::member(tolerant::member(&s, "layer"), "tree_count"), 0)));
}

// Finds the record by counting from the end of `lasttree`, whose last entry belongs to slot
// `tree_count` - 1. With 9 records, a count of 25 and slot 24 the index is 9 - 25 + 24 = 8; after
// one more tree, with the list still 9 long, it is 7. Null means the record has left the list or
// is no object. The pointer leads into the settings, so fetch it again rather than keep it across
// a change of the list.
json* fonecontrol_forest::data(ForestTree& tree) {
    if (tree.slot < 0) return &tree.ownData;
    json* list = tolerant::member(tolerant::member(&gameSettings(), "layer"), "lasttree");
    if (!list || !list->is_array()) return nullptr;
    const long long index = (long long)list->size() - treeCount() + tree.slot;
    if (index < 0 || index >= (long long)list->size()) return nullptr;
    json& rec = (*list)[std::size_t(index)];
    return rec.is_object() ? &rec : nullptr;
}

// Ties the tree to a slot when its record exists, so income is written to the save. Otherwise slot
// -1 makes `data` use a private copy, and what that tree earns is not saved.
void fonecontrol_forest::bindRecord(ForestTree& tree, int slot, const json* fallback) {
    json* list = tolerant::member(tolerant::member(&gameSettings(), "layer"), "lasttree");
    const long long size = list && list->is_array() ? (long long)list->size() : 0;
    const long long index = size - treeCount() + slot;
    if (index >= 0 && index < size && (*list)[std::size_t(index)].is_object()) {
        tree.slot = slot;
        tree.ownData = nullptr;
        return;
    }
    tree.slot = -1;
    tree.ownData = fallback && fallback->is_object() ? *fallback : kDefaultRecord;
}

std::string fonecontrol_forest::pipTypeOf(ForestTree& tree) {
    // The record's buddy type wins over the live buddy's, so the income follows the save when the
    // two differ.
    if (const json* rec = data(tree))
        if (auto t = tolerant::text(tolerant::member(tolerant::member(rec, "buddy"), "type")))
            return *t;
    return tree.buddy ? tree.buddy->pipType() : std::string();
}

// Takes the front entry and puts it at the back. Calls must therefore run from the newest tree
// (`cur` 0) to the oldest, or `move_static_tree` would later recycle the wrong one.
void fonecontrol_forest::generate_tree(int id, int number, int cur) {
    if (visibleTree.empty()) return;
    ForestTreePtr tree = visibleTree.front();
    constdata& cd = catalogue();
    tree->grid_pos = rowOf(cd, id);
    tree->number = number;
    // The record at position (number of records - cur), the last one for cur 0: the record of
    // slot tree_count - 1 - cur.
    bindRecord(*tree, treeCount() - 1 - cur, nullptr);
    // Comes after the number and record are set, because it reads both for the soil, the look and
    // the buddy.
    set_static_tree(*tree, nullptr);
    tree->setPosition(140 + number * kSlot, cd.static_padding_y[std::size_t(tree->grid_pos - 1)]);
    tree->isVisible = true;
    visibleTree.erase(visibleTree.begin());
    visibleTree.push_back(tree);
}

void fonecontrol_forest::move_static_tree(const json& data, const TreeBuddyPtr& buddy) {
    if (visibleTree.empty()) return;
    constdata& cd = catalogue();
    const int T = treeCount();
    // Maps the count to an id of 1 to 10: 23 gives 3 and 20 gives 10. Adding 10 keeps the
    // remainder from going negative for a damaged count.
    const int id = T % 10 == 0 ? 10 : ((T % 10) + 10) % 10;
    const int row = rowOf(cd, id);
    const double y = cd.static_padding_y[std::size_t(row - 1)];
    ForestTreePtr tree;
    if (T > 9) {
        // The oldest tree leaves the field and its buddy goes home.
        tree = visibleTree.back();
        // The colour is reported to the houses now, because `set_static_tree` below removes this
        // buddy.
        if (tree->buddy) {
            const std::string color = tree->buddy->color();
            if (auto* houses = reach(R().statepanel)) houses->addPok(color);
        }
        // Taken before the entry is bound to its new record, so the sheets dropped below are those
        // of the tree that leaves.
        const std::string oldType = tree->type();
        bindRecord(*tree, T - 1, &data);
        tree->number = T;
        tree->grid_pos = row;
        // An entry never dressed has requested no sheets, so there is nothing to give back.
        if (tree->used && looks_.removeTreeSheets) looks_.removeTreeSheets(oldType);
        set_static_tree(*tree, buddy);
        visibleTree.pop_back();
        // The newest tree goes to the front, which leaves the next oldest at the back for the
        // following call.
        visibleTree.insert(visibleTree.begin(), tree);
    } else {
        // Searching from the back finds the hidden entry just before the newest visible tree.
        // Filling it keeps the newest-to-oldest order without moving anything.
        for (auto it = visibleTree.rbegin(); it != visibleTree.rend(); ++it)
            if (!(*it)->isVisible) {
                tree = *it;
                break;
            }
        if (!tree) {
            eng::log("forest: no free pool entry for tree " + std::to_string(T) +
                     "; the oldest is reused");
            tree = visibleTree.back();
        }
        bindRecord(*tree, T - 1, &data);
        tree->number = T;
        tree->grid_pos = row;
        set_static_tree(*tree, buddy);
    }
    tree->isVisible = true;
    tree->setPosition(T * kSlot - 120, y);
}

// Wraps the field's buddy for the pool. Without a grower or a converter the tree falls back to the
// decorative buddy of its record.
void fonecontrol_forest::move_static_tree(const json& data, const std::shared_ptr<buddy>& grower) {
    TreeBuddyPtr b;
    if (grower && buddies_.treeBuddyOf) b = buddies_.treeBuddyOf(grower);
    move_static_tree(data, b);
}

// The installed hook takes over the whole removal; only without one is the group taken off here.
// The pointer is cleared either way, which also makes a second call harmless.
void fonecontrol_forest::removeBuddy(ForestTree& tree) {
    if (!tree.buddy) return;
    if (buddies_.removeTreeBuddy)
        buddies_.removeTreeBuddy(tree.buddy);
    else if (auto g = tree.buddy->group())
        g->removeSelf();
    tree.buddy = nullptr;
}

// Plays the stage's animation once, for example "3_dance" for xp 3. The trunk must exist. An
// existing animation is switched over; a new one is built only when the growth data and the image
// helper are present.
void fonecontrol_forest::playStage(ForestTree& tree) {
    const std::string name = std::to_string(tree.xp()) + "_dance";
    TreeTrunk& trunk = *tree.trunk;
    if (trunk.anim && trunk.anim->state) {
        trunk.anim->state->setAnimationByName(0, name, false);
        return;
    }
    const AnimationDataPtr growth = looks_.tree_growth ? looks_.tree_growth() : nullptr;
    if (!growth || !R().ih) return;
    trunk.params_anim.animation = name;
    trunk.params_anim.loop = false;
    if (!trunk.params_anim.group) trunk.params_anim.group = &trunk;
    trunk.anim = R().ih->setAnimationFromData(growth, trunk.params_anim);
}

// Dresses an entry for its current record, whether new or recycled. The old buddy and its timer go
// first, so that two timers never drive one bubble.
void fonecontrol_forest::set_static_tree(ForestTree& tree, const TreeBuddyPtr& buddy) {
    if (tree.buddy) {
        removeBuddy(tree);
        if (tree.timer) timer_remove(tree.timer);
        tree.timer = nullptr;
    }
    // Stays hidden unless a buddy is found below: a tree without one shows no bubble and earns
    // nothing.
    if (tree.bubble) tree.bubble->group->isVisible = false;

    json* rec = data(tree);
    const json* treeRec = rec ? tolerant::member(rec, "tree") : nullptr;
    tree.params = treeRec && treeRec->is_object() ? *treeRec : kDefaultRecord["tree"];
    // Requested before the animation images are reset or created, since those need the sheets of
    // the new type.
    if (looks_.appenTreeSheets) looks_.appenTreeSheets(tree.type());

    const int soil = params_.getFoneToNumber ? params_.getFoneToNumber(tree.number) : 1;
    if (tree.trunk) {
        tree.trunk->soil = soil;
        // A recycled tree keeps its skeletons, so their images must be looked up anew for the new
        // type and soil.
        if (tree.face && tree.face->anim) IhAnim::resetAnimationImages(*tree.face->anim);
        if (tree.trunk->anim) IhAnim::resetAnimationImages(*tree.trunk->anim);
        playStage(tree);
    } else {
        if (looks_.createAimationTree) looks_.createAimationTree(tree);
        if (tree.trunk) {
            tree.trunk->soil = soil;
            playStage(tree);
        }
        tree.isVisible = true;
    }
    // Entries are reused, so the touch handler is added only the first time; adding it at each
    // recycling would pay one tap several times.
    if (!tree.used) {
        tree.used = true;
        // Weak pointers, because the handler is held by the tree itself and may run after the pool
        // has gone.
        std::weak_ptr<fonecontrol_forest> self = weak_from_this();
        std::weak_ptr<ForestTree> weakTree =
            std::static_pointer_cast<ForestTree>(tree.shared_from_this());
        ctx_.appendTouch(tree.shared_from_this(), [self, weakTree] {
            auto me = self.lock();
            auto t = weakTree.lock();
            if (me && t && !t->removed()) me->tap(*t);
        });
    }

    // The buddy beside it: the one that grew it, else a decorative one from its record.
    if (buddy) {
        tree.buddy = buddy;
    } else if (const json* b = rec ? tolerant::member(rec, "buddy") : nullptr;
               b && b->is_object() && buddies_.createTreeBuddy) {
        tree.buddy = buddies_.createTreeBuddy(*b);
        if (tree.buddy) {
            // Only the decorative buddy is put into the layer and the sort list here; a buddy
            // passed in by the caller is not inserted.
            if (auto g = tree.buddy->group(); g && params_.pok_group) params_.pok_group->insert(g);
            if (params_.addToSort && tree.buddy->group()) params_.addToSort(tree.buddy->group());
        }
    }
    if (!tree.buddy) return;

    if (!tree.bubble) {
        tree.bubble = bubble::fruits_trees();
        tree.insert(tree.bubble->group);
    }
    tree.bubble->group->isVisible = true;
    const PokType* t = catalogue().findPokType(pipTypeOf(tree));
    tree.bubble->type_reward = t ? t->type_reward : std::string();
    if (t) tree.bubble->setTypeStyle(t->type_reward);
    std::weak_ptr<fonecontrol_forest> self = weak_from_this();
    std::weak_ptr<ForestTree> weakTree =
        std::static_pointer_cast<ForestTree>(tree.shared_from_this());
    tree.timer = timer_add(
        weakTree, 400,
        [self, weakTree] {
            auto me = self.lock();
            auto tr = weakTree.lock();
            if (me && tr) me->update(*tr);
        },
        0);
}

// ---------------------------------------------------------------- the reward cycle

void fonecontrol_forest::update(ForestTree& tree) {
    // Caps or cashes in the saved seconds; it doesn't advance them. A tree without a readable
    // `second`, or whose type has no positive cycle, is left alone.
    json* rec = data(tree);
    if (!rec || !tree.buddy || !tree.bubble) return;
    const auto second = secondOf(*rec);
    if (!second) return;
    const std::string type = pipTypeOf(tree);
    const PokType* t = catalogue().findPokType(type);
    if (!t || !t->sec_to_pasinc || *t->sec_to_pasinc <= 0) return;
    const std::int64_t cycle = *t->sec_to_pasinc;
    if (*second >= cycle) {
        // Candy collects itself from egg level 10 on. Below that level, and for other rewards, the
        // seconds stop at the cycle until a tap.
        if (catalogue().getLevelEgg(type) < 10 || tree.bubble->type_reward != "candy")
            (*rec)["second"] = cycle;  // the bubble waits full
        else
            collect(tree);
    }
    refresh(tree);
}

void fonecontrol_forest::refresh(ForestTree& tree) {
    json* rec = data(tree);
    if (!tree.bubble) return;
    const std::string type = pipTypeOf(tree);
    const PokType* t = catalogue().findPokType(type);
    incomeBubble& b = *tree.bubble;
    if (t && rec) {
        // At least 1, so the progress below never divides by zero.
        const double cycle = std::max(1, t->sec_to_pasinc.value_or(1));
        const double second = double(secondOf(*rec).value_or(0));
        if (b.type_reward == "candy") {
            const std::string rate =
                ctx_.rewardToSec(t->candy_to_min, catalogue().getLevelEgg(type));
            // The rate is per minute, hence the division by 60: 90 seconds show 1.5 times the
            // rate, and fill 0.75 of a 120-second cycle.
            b.setText(cc::createShort(cc::mult_str_to_num(rate, second / 60.0)));
        } else if (second < cycle) {
            b.setText(generateTextTime(cycle - second, 3));
        } else {
            b.setText("Take it!");
        }
        b.setProgress(second / cycle);
    }
    // 10 above the crown piece of its stage, and below the top of the screen.
    const auto it = tree.heigt_list.find("tr_" + std::to_string(tree.xp() + 1));
    const double crown = it != tree.heigt_list.end() ? it->second : 1;
    b.group->x = 0;
    b.group->y = -crown - 10;
    const double top = tree.y + b.group->y - b.group->height();
    const double limit = getYOffset() + 150 + topInset;
    // Pushes a bubble of a tall tree down into view. With the tree at y 600, a crown of 500 and a
    // bubble 60 high, the top is at 600 - 510 - 60 = 30; against a limit of 150 the bubble moves
    // down by 120.
    if (top < limit) b.group->y += limit - top;
}

// Pays what has built up so far, even from a partial cycle, and restarts the count. Seconds beyond
// one cycle are not paid. Returns the amount, or "0" without a record or a known type.
std::string fonecontrol_forest::collect(ForestTree& tree) {
    json* rec = data(tree);
    const std::string type = pipTypeOf(tree);
    const PokType* t = catalogue().findPokType(type);
    if (!rec || !t) return "0";
    const std::int64_t cycle = std::max(1, t->sec_to_pasinc.value_or(1));
    const std::int64_t second = std::clamp<std::int64_t>(secondOf(*rec).value_or(0), 0, cycle);
    const std::string rate = ctx_.rewardToSec(t->candy_to_min, catalogue().getLevelEgg(type));
    std::string amount = cc::mult_str_to_num(rate, double(second) / 60.0);
    (*rec)["second"] = 0;
    // In content units, so the reward flight starts at the tree however far the field is scrolled.
    const eng::Point from = tree.localToContent(0, -160);
    ctx_.pushBobsRewards({.value = amount,
                          .type = "subscibe",
                          .count = ctx_.candyCount(amount),
                          .x = from.x,
                          .y = from.y});
    return amount;
}

// Candy can be taken at any moment, while other rewards need a full cycle.
void fonecontrol_forest::tap(ForestTree& tree) {
    if (!tree.bubble) return;
    json* rec = data(tree);
    if (!rec) return;
    if (tree.bubble->group->isVisible && tree.bubble->type_reward == "candy") {
        playSound("openChest");
        collect(tree);
        refresh(tree);
        json& s = gameSettings();
        json& training = tolerant::objectAt(s, "training");
        // The default of -1 keeps a missing `numberTrain` from counting as training 0.
        if (tolerant::number(tolerant::member(&training, "numberTrain"), -1) == 0) {
            json& flags = training["zeroTree"];
            if (!flags.is_array()) flags = json::array();
            // The list is padded with false up to the tree's number, so tree 3 on an empty list
            // gives false, false, false, true. The bound of 1000 keeps a huge number from swelling
            // the save.
            if (tree.number >= 0 && tree.number < 1000) {
                while (flags.size() <= std::size_t(tree.number)) flags.push_back(false);
                flags[std::size_t(tree.number)] = true;
            }
            sendTutorialEvent({{"type", "getCandy"}});
        }
        pushEventPlayer("forest: get candy from tree");
        return;
    }
    // Also stops a candy tree whose bubble is hidden, which the branch above let through.
    if (!tree.buddy || tree.bubble->type_reward == "candy") return;
    const std::string type = pipTypeOf(tree);
    const PokType* t = catalogue().findPokType(type);
    const auto second = secondOf(*rec);
    if (!t || !second || *second < std::max(1, t->sec_to_pasinc.value_or(1))) return;
    (*rec)["second"] = 0;
    const eng::Point from = tree.localToContent(0, -140);
    ctx_.rewardFromType(
        {.x = from.x, .y = from.y, .type = tree.bubble->type_reward, .pip_name = type});
    refresh(tree);
}

// ---------------------------------------------------------------- scene exit and lookups

void fonecontrol_forest::clearMemory() {
    // Takes the buddies and animations off the scene but leaves the entries in `visibleTree`, with
    // their face and trunk pointers still set. They can't be dressed again; `init` has to replace
    // them.
    for (const auto& tree : visibleTree) {
        removeBuddy(*tree);
        if (tree->face) {
            stopAnimation(tree->face->anim);
            tree->face->removeSelf();
        }
        if (tree->trunk) {
            stopAnimation(tree->trunk->anim);
            tree->trunk->removeSelf();
        }
    }
}

eng::Point fonecontrol_forest::getPosTree(const json& record) {
    for (const auto& tree : visibleTree) {
        if (!tree->used || !tree->isVisible) continue;
        const json* rec = data(*tree);
        // Accepts the record itself or an equal copy. Among equal records the first match in pool
        // order wins.
        if (rec && (rec == &record || *rec == record)) return tree->localToContent(0, -160);
    }
    std::uniform_int_distribution<int> jitter(-5, 5);
    const double centreY =
        eng::Engine::exists() ? eng::Engine::current().screen().contentHeight / 2 : 568;
    // No tree stands for this record, so the point lies 20 left of the screen edge and 80 below
    // the middle, each shifted by up to 5 so that several flights don't coincide.
    return {getXOffset() - 20 + jitter(rng()), centreY + 80 + jitter(rng())};
}

}  // namespace ql
