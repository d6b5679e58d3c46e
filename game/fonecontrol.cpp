/*
 * Lays the ground of the field and lengthens it by one strip for each grown tree. `init` works
 * from `tree_count` + 3 slots and fills the caller's layers; `append` must run after `tree_count`
 * has been raised and keeps strips and pattern tiles in the order `init` would give them. Two
 * saved lists tie both paths together: the last entry of `list_tpfones` is the current kind, and
 * `nextKind` feeds it from the front of `next_fones`. Slots count from 0 at the left, positions
 * within a kind from 1 to 9.
 */
#include "game/fonecontrol.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/stategrid.h"

namespace ql {

namespace {

constexpr double kSlot = 257;           // strips are 258 wide and overlap by one unit
const int kListEricstr[3] = {3, 1, 2};  // variant of the strip at position p, by p mod 3 + 1

eng::Json& settingsRecord() {
    static eng::Json none = eng::Json::object();
    if (hasRegistry() && R().GD) return R().GD->settings;
    return none;
}

// Kinds go into picture names and serve as table keys, so non-numbers and values outside 1 to 1000
// become kind 1. The upper bound also keeps the cast to int defined.
int asKind(const eng::Json& v) {
    if (!v.is_number()) return 1;
    const double d = v.get<double>();
    return d >= 1 && d <= 1000 ? static_cast<int>(d) : 1;
}

double contentCentreY() {
    return eng::Engine::exists() ? eng::Engine::current().screen().contentHeight / 2 : 568;
}

}  // namespace

// Kinds 1 to 6 share designs in pairs; from kind 7 on the design is the kind less 3, so 7 gives 4
// and 24 gives 21.
const std::vector<int> fonecontrol::paramsFirstPlan = {
    1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

int fonecontrol::invertsupport(int step) {
    static const int table[3] = {3, 1, 2};
    return step >= 1 && step <= 3 ? table[step - 1] : 1;
}

fonecontrol::fonecontrol() {
    // The list object exists even after the early return below, because later code dereferences
    // `sheets_` without a check.
    sheets_ = std::make_shared<sheetList>();
    if (!hasRegistry() || !R().ih) {
        eng::log("fonecontrol: no image helper; the field is drawn without pictures");
        return;
    }
    std::vector<SheetSource> list = {"fones"};
    for (int i = 1; i <= 10; ++i) list.emplace_back("fone_" + std::to_string(i));
    *sheets_ = R().ih->collectSheets("res.fone_opt", list);
}

eng::Json& fonecontrol::tpfones() const {
    eng::Json& s = settingsRecord();
    eng::Json& list = s["list_tpfones"];
    if (!list.is_array() || list.empty()) {
        eng::log("fonecontrol: list_tpfones is unusable; the field starts again from kind 1");
        list = eng::Json::array({1});
    }
    return list;
}

eng::Json& fonecontrol::nextFones() const {
    eng::Json& s = settingsRecord();
    eng::Json& list = s["next_fones"];
    if (!list.is_array() || list.empty()) {
        eng::log("fonecontrol: next_fones is unusable; the default queue is used");
        list = eng::Json::array({8, 13, 17, 14, 23});
    }
    return list;
}

// Entries are checked here, at reading, because `nextKind` moves queue entries into the list just
// as they are.
int fonecontrol::kindAt(int index) const {
    const eng::Json& list = tpfones();
    if (index < 1 || index > static_cast<int>(list.size())) return 1;
    return asKind(list[static_cast<size_t>(index - 1)]);
}

// The last entry counts as current even before it has a strip of its own: at a ninth strip
// `nextKind` has already added the kind that starts on the next slot.
int fonecontrol::currentKind() const { return kindAt(static_cast<int>(tpfones().size())); }

int fonecontrol::designOf(int kind) const {
    if (kind < 1 || kind > static_cast<int>(paramsFirstPlan.size())) return paramsFirstPlan[0];
    return paramsFirstPlan[static_cast<size_t>(kind - 1)];
}

eng::ObjectPtr fonecontrol::picture(const std::string& name, eng::Group* group) const {
    if (!hasRegistry() || !R().ih) return nullptr;
    auto obj = R().ih->findInSheets(name, *sheets_, 0, 0, group);
    if (obj) obj->name = name;
    return obj;
}

// Child 0 has to be the strip's own picture, so that goes in first. A group whose picture was not
// found is empty and gets no join.
void fonecontrol::addJoin(eng::Group& strip, int kind) const {
    if (strip.numChildren() == 0) return;
    const eng::ObjectPtr base = strip.child(0);
    if (auto join = picture("fone_" + std::to_string(kind), &strip))
        join->x = base->x + base->width() - join->width();
}

// ---- scene start

void fonecontrol::init(const FoneParams& params) {
    layers_ = params;
    listfone.clear();
    listforest.clear();
    listukaz.clear();
    currentPattern = 3;
    creative = 1;
    const int count = stategrid::tree_count() + 3;
    if (count > kShownSlots)
        eng::log("fonecontrol: the field of " + std::to_string(count) +
                 " slots is drawn for its last " + std::to_string(kShownSlots) +
                 " (older slots show no forest pattern, signposts or first plan); the save keeps "
                 "its tree count");
    if (forest) forest->makePool(params);
    create_standart(count);
    create_pattern(count);
    // Signposts stand on the shown slots only.
    const int oldest = std::max(0, count - kShownSlots);
    // Signpost i stands on slot i - 1, so the first is the smallest multiple of 5 above `oldest`:
    // 7 gives (7 + 5) / 5 * 5 = 10, and 4 gives 5, on slot 4 itself.
    for (int i = std::max(5, (oldest + 5) / 5 * 5); i <= stategrid::tree_count(); i += 5)
        createUkaz(i, false);
    initFP(count);
    eng::log("fonecontrol: a field of " + std::to_string(count) + " slots: " +
             std::to_string(listfone.size()) + " strips, " + std::to_string(listforest.size()) +
             " pattern tiles, " + std::to_string(listukaz.size()) + " signposts, " +
             std::to_string(layers_.groupFP ? layers_.groupFP->numChildren() : 0) +
             " first-plan pieces");
}

void fonecontrol::create_standart(int count) {
    if (!layers_.group) return;
    // The newest slot's place within its kind, 1 to 9. With 22 slots it is 4, which gives variant
    // 1; with 18 it is 9, variant 3.
    int position = count % list_lenght_fone;
    if (position == 0) position = list_lenght_fone;
    const int kinds = static_cast<int>(tpfones().size());
    // When the right-most slot is the ninth of its kind, a further kind is already queued in the
    // list (the one whose joining strip it carries).
    int index = kinds;
    // With 18 slots and three kinds listed, the newest strip belongs to the second kind; the third
    // only supplies the join.
    if (position == list_lenght_fone && kinds > 1) index = kinds - 1;
    int variant = kListEricstr[position % 3];
    // Runs from the newest slot leftwards. Inserting at the front keeps `listfone` in
    // left-to-right order, which `append` needs when it drops the front strip as the oldest.
    for (int i = 1; i <= std::min(count, kMaxStrips); ++i) {
        const int slot = count - i;
        auto g = eng::newGroup(layers_.group.get());
        picture("fone_" + std::to_string(kindAt(index)) + "_" + std::to_string(variant), g.get());
        if (position == list_lenght_fone && index < kinds) addJoin(*g, kindAt(index + 1));
        g->x = slot * kSlot;
        listfone.insert(listfone.begin(), g);
        variant = invertsupport(variant);
        // The three newest slots have no tree. i = 4 is slot `tree_count` - 1, the latest tree, at
        // distance 0; i = 12 is the ninth latest, at distance 8. The pool's own order depends on
        // this newest-first sequence.
        if (i >= 4 && i <= 12 && forest) {
            const int id = (slot + 1) % 10 == 0 ? 10 : (slot + 1) % 10;
            forest->generate_tree(id, slot, i - 4);
        }
        if (--position == 0) {
            position = list_lenght_fone;
            index = std::max(1, index - 1);
        }
    }
}

void fonecontrol::create_pattern(int count) {
    if (!layers_.group || count <= 12) return;
    // Slot t - 1 is the oldest strip drawn, and `patt_4` lies over it. With 15 slots `patt_4` is
    // on slot 2, `patt_3` on slot 1 and `patt_2` on slot 0.
    const int t = count - 12;
    if (auto tile = picture("patt_4", layers_.group.get())) {
        tile->x = (t - 1) * kSlot;
        listforest.push_back(tile);
    }
    // Tiles at slots t - 2 down to 0, their numbers stepping 3, 2, 1, 3, ...; beyond the shown
    // slots only the one at slot 0, which keeps the field's width.
    const int tiles = t - 1;
    // The shown tiles: slots count - 14 down to count - kShownSlots.
    const int shown = std::max(0, kShownSlots - 13);
    auto numberOf = [](int k) { return 3 - k % 3; };
    for (int k = 0; k < tiles; ++k) {
        // Jumps to the tile at slot 0 once the shown ones are laid. Its number still follows from
        // k, as if the tiles between had been made.
        if (k >= shown && k != tiles - 1) k = tiles - 1;
        if (auto tile = picture("patt_" + std::to_string(numberOf(k)), layers_.group.get())) {
            tile->x = (t - 2 - k) * kSlot;
            listforest.push_back(tile);
        }
    }
    // The number `append` will need for its next tile at slot 0: after tiles 3 and 2 it is 1.
    currentPattern = numberOf(std::max(0, tiles));
}

void fonecontrol::initFP(int count) {
    creative = 1;
    if (!layers_.groupFP || !hasRegistry() || !R().modules) return;
    modules& md = *R().modules;
    eng::Group& fp = *layers_.groupFP;
    // c is how many slots the current kind fills and b the slot where it begins. 22 slots give c =
    // 4 and b = 18, so the older row gets the length 9 * 514 = 4626 and the previous kind's row 17
    // * 514 = 8738.
    const int c = count % list_lenght_fone;
    const int b = count - c;
    const int kinds = static_cast<int>(tpfones().size());
    // A field beyond the shown slots: the row starts at the oldest shown slot, and a hidden
    // mark at the usual start keeps the layer's width what the whole row would give.
    std::optional<double> start;
    if (count > kShownSlots) {
        auto mark = eng::newRect(&fp, -40, -1, 1, 1);
        mark->isVisible = false;
        start = double(count - kShownSlots) * 2 * kSlot - 40;
    }
    auto row = [&](double w, int design) {
        const int next = md.generate_ffone(fp, w, *sheets_, design, 1, start);
        start.reset();
        return next;
    };
    const double from = start ? *start + 40 : 0;
    // Each row starts with variant 1; the older slots beyond the previous kind take design 3.
    // A row that lies wholly before the shown slots is not built.
    if (b - 9 > 0 && (b - 9) * 2 * kSlot > from) row((b - 9) * 2 * kSlot, 2);
    if (kinds > 1 && (b - 1) * 2 * kSlot > from)
        row((b - 1) * 2 * kSlot, designOf(kindAt(kinds - 1)));
    // With c = 0 the newest strip is the ninth of its kind, so the last listed kind has no slot
    // yet and gets no row here.
    if (c != 0) {
        const double ground = layers_.group ? layers_.group->width() : count * kSlot + 1;
        creative = row(2 * ground, designOf(currentKind()));
    }
    // A kind list shorter than the field (started again after damage) plans rows that stop
    // short of the newest slots, where the strips' foot would show bare: the current kind's
    // design carries the row on to the newest slot.
    const double newest = 2.0 * (count - 1) * kSlot;
    if (fp.numChildren() == 0)
        creative = row(newest, designOf(currentKind()));
    else
        creative = md.add_ffone(fp, newest, *sheets_, designOf(currentKind()), creative);
}

// ---- signposts

std::string fonecontrol::distanceText(long long number) {
    // Number 55 gives 1100 metres, and the rest 100 shortens to "1" for 1.1km. Adding 1000 to the
    // rest keeps leading zeros, so number 51 gives 1.02km, not 1.2km.
    const long long metres = 20 * number;
    if (metres < 1000) return std::to_string(metres) + "m";
    std::string text = std::to_string(metres / 1000);
    if (long long rest = metres % 1000) {
        std::string frac = std::to_string(1000 + rest).substr(1);  // three digits
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        text += "." + frac;
    }
    return text + "km";
}

std::shared_ptr<eng::Group> fonecontrol::createUkaz(int number, bool anim) {
    if (!layers_.ukaz_gp) return nullptr;
    auto g = eng::newGroup(layers_.ukaz_gp.get());
    auto sign = picture("ukaz", g.get());
    // The text is placed against the sign's picture, so without the picture it is left out; the
    // group is still made and listed.
    if (sign && hasRegistry() && R().ih) {
        auto text = R().ih->getFontText({.txt = distanceText(number),
                                         .font = "res/fonts/bold_35.fnt",
                                         .color = {1, 1, 1},
                                         .group = g.get()});
        if (text) {
            IhLayout::moveToCenter(text, sign, "horizontal");
            IhLayout::moveFromTop(text, 72, sign);
        }
    }
    g->x = (number - 1) * kSlot;
    const double y = contentCentreY() + 200;
    if (anim && eng::Engine::exists()) {
        g->y = contentCentreY() + 600;
        eng::TransitionParams p;
        p.time = 500;
        p.props.y = y;
        eng::Engine::current().transitions().to(g, std::move(p));
    } else {
        g->y = y;
    }
    listukaz.push_back(g);
    return g;
}

// ---- after a growth

void fonecontrol::append() {
    if (!layers_.group) {
        eng::log("fonecontrol: append before init; nothing is drawn");
        return;
    }
    const int T = stategrid::tree_count();
    const int count = T + 3;
    int p = count % list_lenght_fone;
    if (p == 0) p = list_lenght_fone;
    eng::Group& ground = *layers_.group;

    // The forest pattern takes over the oldest slot.
    if (static_cast<int>(listfone.size()) > 12) {
        // With 13 strips standing, the leftmost goes, the tiles move one slot right and slot 0
        // gets the next number. At 14 slots this leaves `patt_4` on slot 1 and `patt_3` on slot 0,
        // just as `create_pattern` would.
        listfone.front()->removeSelf();
        listfone.erase(listfone.begin());
        for (const auto& tile : listforest) tile->x += kSlot;
        if (auto tile = picture("patt_" + std::to_string(currentPattern), &ground)) {
            tile->x = 0;
            listforest.push_back(tile);
        }
        currentPattern = invertsupport(currentPattern);
    } else if (listfone.size() == 12 && listforest.empty()) {
        // The step from 12 to 13 slots: the first tile covers slot 0, and the strip under it stays
        // until the next growth.
        if (auto tile = picture("patt_4", &ground)) {
            tile->x = 0;
            listforest.push_back(tile);
        }
    }

    // The new strip, behind every other strip and tile.
    auto g = eng::newGroup();
    // `create_standart` adds strips from right to left, so a strip lies in front of its right
    // neighbour; index 0 keeps that order where they overlap.
    ground.insert(0, g);
    const int variant = p % 3 == 0 ? 3 : p % 3;
    // The kind has to be read before `nextKind` runs, because that call makes the following kind
    // current.
    picture("fone_" + std::to_string(currentKind()) + "_" + std::to_string(variant), g.get());
    g->x = (T + 2) * kSlot;
    listfone.push_back(g);

    if (p == list_lenght_fone) {
        nextKind(*g);
    } else if (auto mini = links.miniblockers.lock()) {
        mini->clearInExcess();
        MiniBlockerRequest request{.position = T + 3, .fone = currentKind()};
        if (T < 5) request.additional = {"all_buddy_10", "no_bubble"};
        mini->new_(request);
    }

    // Comes after `nextKind`, so that a new kind's design and its `creative` of 1 apply here, and
    // after the strip is in place, since the ground's width sets the length.
    if (layers_.groupFP && hasRegistry() && R().modules)
        creative = R().modules->add_ffone(*layers_.groupFP, 2 * ground.width(), *sheets_,
                                          designOf(currentKind()), creative);
}

void fonecontrol::nextKind(eng::Group& newStrip) {
    eng::Json& queue = nextFones();
    eng::Json& placed = tpfones();
    const int last = asKind(queue.back());
    std::vector<int> successors;
    if (hasRegistry() && R().constdata) {
        const auto& table = R().constdata->data_fones;
        if (auto it = table.find(last); it != table.end()) successors = it->second;
    }
    std::vector<int> candidates = successors;
    // Kinds already queued are struck from the choice; if none is left, a repeat from the full
    // successor list is accepted.
    for (const auto& queued : queue) {
        auto it = std::find(candidates.begin(), candidates.end(), asKind(queued));
        if (it != candidates.end()) candidates.erase(it);
    }
    const std::vector<int>& pool = candidates.empty() ? successors : candidates;
    int chosen = last;
    if (pool.empty()) {
        eng::log("fonecontrol: kind " + std::to_string(last) +
                 " has no successor; it is queued again");
    } else {
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        chosen = pool[pick(rng())];
    }
    // One kind leaves and one enters, so the queue keeps its length. From the default queue, 8
    // becomes current, 13 moves to the front, and the blocker below is made for 13.
    placed.push_back(queue.front());
    queue.erase(queue.begin());
    queue.push_back(chosen);

    addJoin(newStrip, currentKind());
    creative = 1;
    if (auto mini = links.miniblockers.lock()) mini->clearAll();
    // The new kind is in the list before the blocker reads it.
    if (auto blocker = links.blocker.lock()) {
        blocker->createblocker(asKind(queue.front()));
        blocker->genblocker();
    }
}

int fonecontrol::getFoneToNumber(int number) const {
    // With 22 slots, numbers below 18 get the previous kind and the rest the current one. With 18
    // slots c is 0, so all slots read as the previous kind, which fits: the last listed kind has
    // no strip yet.
    const int count = stategrid::tree_count() + 3;
    const int c = count % list_lenght_fone;
    const int kinds = static_cast<int>(tpfones().size());
    int kind = 0;  // absent: the previous kind of a field that has only one
    if (number < count - c) {
        if (kinds > 1) kind = kindAt(kinds - 1);
    } else {
        kind = currentKind();
    }
    if (kind == 0 || !hasRegistry() || !R().constdata) return 1;
    return R().constdata->getDirtFromFone(kind);
}

// ---- the forest pool

void fonecontrol::move_static_tree(const eng::Json& data, const std::shared_ptr<buddy>& grower) {
    if (forest) forest->move_static_tree(data, grower);
}

void fonecontrol::clearMemory() {
    if (forest) forest->clearMemory();
}

}  // namespace ql
