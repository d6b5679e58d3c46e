/*
 * Runs a two-line obstacle beyond the trees: its saved record, its pieces and fog, the runners
 * that jump into it, and its clearing. The record in the settings keeps what must outlast a
 * restart, while the display and the runners live in memory. A runner passes through createWorker,
 * addPok, runStep, startJump, flightStep and stuck; a touch then sends it back through pull and
 * flightStep to subhpblocker, which takes one hit point. A line at zero fades, and with both at
 * zero clearingGrow and then clearingPay run. Timers and frame listeners hold the module and
 * runners weakly, since either may be gone.
 */
#include "game/controlblocker.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/io/commit.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/facebookapi.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

using nlohmann::json;

namespace {

// Without an object or an engine nothing starts and `done` is not called, so a step that must
// happen in that case too cannot hang on it.
eng::TransitionPtr tween(const eng::ObjectPtr& obj, double ms, const eng::TweenProps& props,
                         std::function<void()> done = {}, double delay = 0) {
    if (!obj || !eng::Engine::exists()) return nullptr;
    eng::TransitionParams p;
    p.time = ms;
    p.delay = delay;
    p.props = props;
    if (done) p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    return eng::Engine::current().transitions().to(obj, std::move(p));
}

// Gives an empty list when the record or its array is missing, and otherwise as many numbers as
// were saved. Callers therefore check the size or resize to 2 before they index by line.
std::vector<int> hitPoints(const json& rec) {
    std::vector<int> hp;
    if (!rec.is_object()) return hp;
    auto it = rec.find("healpoints");
    if (it == rec.end() || !it->is_array()) return hp;
    for (const auto& v : *it)
        hp.push_back(
            savedFloor(v, "settings.blocker.healpoints", -kSavedCountMax, kSavedCountMax, 0));
    return hp;
}

void cancelTweensOf(const eng::ObjectPtr& obj) {
    if (obj && eng::Engine::exists()) eng::Engine::current().transitions().cancel(obj.get());
}

// Frames of a piece from the top: 1, 2, 3, 1, 2, 3, 1, 2.
constexpr double kPieceY[8] = {320, 400, 520, 600, 720, 800, 920, 1000};

}  // namespace

// ---------------------------------------------------------------- catalogue

const std::vector<BlockerLook>& controlblocker::constdata() {
    static const std::vector<BlockerLook> rows = [] {
        // The two offsets of each look, row n - 1 for look n. addPok uses them to place the end of
        // the jump relative to its start and to the runner's line.
        const double add[20][2] = {{195, 185}, {195, 185}, {195, 175}, {200, 168}, {200, 182},
                                   {220, 165}, {195, 185}, {195, 185}, {195, 200}, {200, 190},
                                   {210, 200}, {200, 200}, {195, 185}, {185, 190}, {195, 175},
                                   {200, 168}, {210, 182}, {220, 185}, {210, 182}, {170, 180}};
        std::vector<BlockerLook> out;
        for (int n = 1; n <= 20; ++n)
            out.push_back({n, "blocker_" + std::to_string(n), "texture" + std::to_string(n),
                           add[n - 1][0], add[n - 1][1]});
        return out;
    }();
    return rows;
}

// Maps a zone kind to a look from 1 to 20, the range of constdata(). Kind 8 gives 4 and kind 24
// gives 20; kind 2 and those outside 1 to 24 give nothing, and genblocker then takes look 1.
std::optional<int> controlblocker::paramsBlockFone(int kind) {
    if (kind == 1 || kind == 3 || kind == 4) return 1;
    if (kind == 5 || kind == 6) return 2;
    if (kind == 7) return 3;
    if (kind >= 8 && kind <= 24) return kind - 4;
    return std::nullopt;
}

// Any line other than 1 is read as the second one.
double controlblocker::linePoint(int line) { return getYOffset() + kLineY[line == 1 ? 0 : 1]; }

// Points into the live settings, so a write through it changes the saved state. The pointer is
// dead once the "blocker" key is erased, which is why each method and each timer asks for it again
// instead of keeping it.
eng::Json* controlblocker::record() {
    auto* gd = reach(R().GD);
    if (!gd) return nullptr;
    json& s = gd->settings;
    if (!s.is_object()) return nullptr;
    auto it = s.find("blocker");
    if (it == s.end() || it->is_null()) return nullptr;
    return &*it;
}

// ---------------------------------------------------------------- life

void controlblocker::init(const InitParams& params) {
    group_ = params.group;
    field_ = params.field;
    overlay_ = params.overlay;
    sortarray_ = params.sortarray;
    // The old display and runners are let go before the record is looked at, so a save without a
    // blocker leaves none standing.
    blocker.reset();
    listPok.clear();
    runners.clear();
    json* rec = record();
    if (!rec) return;
    const std::vector<int> hp = hitPoints(*rec);
    // Both lines need a number. A record that cannot give two is dropped, because it could be
    // neither drawn nor worked down to zero.
    if (!rec->is_object() || hp.size() < 2) {
        eng::log("controlblocker: a blocker record without hit points is removed: " +
                 eng::dumpJson(*rec, -1));
        R().GD->settings.erase("blocker");
        return;
    }
    if (hp[0] <= 0 && hp[1] <= 0) {
        // A clearing that a restart cut short: the steps not yet run are run now. The tree is
        // restored after this module, so the tree step waits for the first frame.
        eng::log("controlblocker: finishing a clearing cut short by a restart");
        std::weak_ptr<controlblocker> weak = weak_from_this();
        timer_add(0, [weak] {
            auto self = weak.lock();
            // The record is looked up again since the timer runs later. stepDone answers false for
            // a missing record as well, so without this test both steps would run with nothing to
            // clear.
            if (!self || !record()) return;
            if (!self->stepDone(kStepGrown)) self->clearingGrow();
            // Payment comes last because it erases the record, and with it the list of steps done.
            if (!self->stepDone(kStepPaid)) self->clearingPay();
        });
        return;
    }
    genblocker();
}

// Writes a fresh record with three hit points for each line, six in all, and leaves the drawing to
// genblocker. The kind is not used here: genblocker reads it from the end of list_tpfones.
void controlblocker::createblocker(int /*kind*/) {
    auto* gd = reach(R().GD);
    if (!gd) return;
    gd->settings["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
    std::weak_ptr<controlblocker> weak = weak_from_this();
    timer_add(weak, 2000, [weak] {
        if (auto self = weak.lock()) self->tutorial("create_blocker");
    });
    newWishes();
}

// Adds up both lines. A missing record also gives 0, so 0 alone does not prove that a blocker was
// beaten, and checkEndBlocker tests for a display too.
int controlblocker::getHp() const {
    const json* rec = record();
    if (!rec) return 0;
    int sum = 0;
    for (int v : hitPoints(*rec)) sum += v;
    return sum;
}

void controlblocker::tutorial(const char* type) const { sendTutorialEvent({{"type", type}}); }

void controlblocker::loadSheets(const std::string& name) {
    auto* ih = reach(R().ih);
    if (!ih) return;
    // One look's sheet at a time: another look's goes first.
    if (sheets && sheetNames_ != std::vector<std::string>{"res.blockers." + name}) {
        // clearSheets refuses to work while a blocker is shown, so the display is set aside for
        // the call and put back after it.
        const auto keep = blocker;
        blocker.reset();
        clearSheets();
        blocker = keep;
    }
    sheets = std::make_shared<sheetList>(
        ih->collectSheets("res.blockers", {SheetSource::record("res.blockers." + name)}));
    sheetNames_ = {"res.blockers." + name};
}

// Does nothing while a display stands, because its pieces are drawn from these sheets. The display
// has to be removed first, as the end of checkEndBlocker does.
void controlblocker::clearSheets() {
    if (blocker || !sheets) return;
    for (const auto& name : sheetNames_) {
        find_and_remove(R().atlases, name);
        if (auto* ih = reach(R().ih)) ih->descriptors().forget(name);
    }
    // The list is shared, so the sheet in each entry is let go too; dropping the pointer alone
    // would leave the sheets with any other holder of the list.
    for (auto& e : *sheets) e.sheet.reset();
    sheets.reset();
    sheetNames_.clear();
}

// ---------------------------------------------------------------- display

void controlblocker::genblocker() {
    json* rec = record();
    if (!rec) return;
    // A second call replaces the standing display, and its runners go with it.
    if (blocker) removeDisplay();
    // The walkable grid narrows to 20 columns of kind "blocker" while a blocker stands.
    if (auto* grid = reach(R().stategrid)) {
        grid->paramsZone.count_x = 20;
        grid->createArrayField("blocker");
    }
    auto d = std::make_shared<BlockerDisplay>();
    // The parsed file is kept in the display, and addPok makes a smoke emitter for a runner when
    // it is present.
    if (auto text =
            eng::readText(ImgHelper::resourceFolder() / "res/blockers/particle/fog_blocker.json")) {
        d->foges = eng::parseJson(*text, "fog_blocker.json");
    }
    // The current zone is the last entry of list_tpfones. Kind 1 stands in when the list is
    // missing, empty or does not end in an integer.
    int kind = 1;
    if (auto* gd = reach(R().GD)) {
        const json& kinds = gd->settings.value("list_tpfones", json::array());
        if (kinds.is_array() && !kinds.empty() && kinds.back().is_number_integer())
            kind = savedInt(kinds.back(), "settings.list_tpfones", 1, kKindMax, 1);
    }
    // Looks count from 1 and rows from 0: kind 9 gives look 5, which is row 4.
    const int look = paramsBlockFone(kind).value_or(1);
    d->params = constdata()[size_t(look - 1)];
    loadSheets(d->params.name);
    // The pieces stand at this x, and the fog and the runners' flight are laid out from it, so a
    // change here moves them together.
    d->blocker_position_x = (stategrid::tree_count() + 2) * constWidthPix + 250 - getXOffset();
    auto layer = group_.lock();
    d->group = eng::newGroup(layer.get());
    d->group->name = "blocker";
    // Set before the two build calls, since both reach the display through `blocker`.
    blocker = d;
    buildPieces();
    const int phase = rec->value("current_phase", 1);
    // Phase 2 is drawn without clouds. A record with no phase counts as phase 1.
    if (phase != 2) buildClouds();
}

// Needs both a display and a record, and uses them without a check; genblocker has made sure of
// both before it calls.
void controlblocker::buildPieces() {
    auto& d = *blocker;
    const std::vector<int> hp = hitPoints(*record());
    for (int i = 0; i < 8; ++i) {
        const std::string frame = d.params.name + "_" + std::to_string(i % 3 + 1);
        eng::ObjectPtr piece;
        if (R().ih && sheets) piece = R().ih->findInSheets(frame, *sheets, 0, 0, d.group.get());
        if (!piece) {
            // Without its picture the piece still holds its place (and its fade).
            piece = eng::newGroup(d.group.get());
        }
        piece->name = frame;
        piece->anchorX = 0.5;
        piece->anchorY = 1;
        piece->x = d.blocker_position_x;
        piece->y = getYOffset() + kPieceY[i];
        const int line = i < 4 ? 0 : 1;
        if (line < int(hp.size()) && hp[size_t(line)] <= 0) piece->alpha = 0;
        // `blockers` keeps the eight pieces in a fixed order for lookup by index. `sortblockers`
        // is the drawing order, into which runners, emitters and candies are slipped between the
        // pieces.
        d.blockers.push_back(piece);
        d.sortblockers.push_back(piece);
    }
}

// Scatters fog sprites at random over two groups, at most 23 in the dimmer lower one and 9 in the
// upper one. A frame that is not found is skipped, which leaves the fog thinner.
void controlblocker::buildClouds() {
    auto& d = *blocker;
    BlockerDisplay::Clouds c;
    const double gx = d.blocker_position_x - 200, gy = getYOffset();
    auto makeGroup = [&](const std::vector<std::pair<const char*, int>>& counts, double alpha) {
        auto g = eng::newGroup(d.group.get());
        g->x = gx;
        g->y = gy;
        g->alpha = alpha;
        for (auto [frame, n] : counts) {
            for (int k = 0; k < n; ++k) {
                eng::ObjectPtr o;
                if (R().ih && R().loadsheets) o = R().ih->findInSheets(frame, *R().loadsheets);
                if (!o) continue;
                g->insert(o);
                o->x = randomPick(0, 221);
                o->y = randomPick(0, 1013);
            }
        }
        return g;
    };
    c.lower = makeGroup({{"o_1", 17}, {"o_2", 2}, {"o_3", 4}}, 0.8);
    c.upper = makeGroup({{"o_1", 5}, {"o_2", 2}, {"o_3", 2}}, 1);
    c.lower->name = "fog lower";
    c.upper->name = "fog upper";
    // Each group sways by its value over 3400 ms, then the sign flips.
    auto sway = std::make_shared<std::array<double, 2>>(std::array<double, 2>{14, -14});
    std::weak_ptr<eng::Group> lo = c.lower, up = c.upper;
    // The two values sit behind a shared pointer because the timer keeps its own copy of this
    // lambda, and the call made right away must flip the same pair. First the lower group goes 14
    // to the right and the upper 14 to the left, then each goes back.
    auto swing = [lo, up, sway] {
        if (auto g = lo.lock()) tween(g, 3400, {.x = g->x + (*sway)[0]});
        if (auto g = up.lock()) tween(g, 3400, {.x = g->x + (*sway)[1]});
        (*sway)[0] = -(*sway)[0];
        (*sway)[1] = -(*sway)[1];
    };
    swing();
    // Kept in the clouds so that off() can end the swaying.
    c.sway = timer_add(std::weak_ptr<eng::Group>(c.lower), 3400, swing, 0);
    d.clouds = std::move(c);
}

// Both deleteCloud and removeDisplay can get here, so a second call does nothing. The groups are
// hidden and not removed; they go when the display's group does.
void BlockerDisplay::Clouds::off() {
    if (isOff) return;
    isOff = true;
    timer_remove(sway);
    sway.reset();
    for (const auto& g : {lower, upper}) {
        if (!g) continue;
        if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(g.get());
        g->isVisible = false;
    }
}

void controlblocker::removeDisplay() {
    if (!blocker) return;
    if (blocker->clouds) blocker->clouds->off();
    // A copy is walked because destroyRunner erases from `runners`. `blocker` is still set here,
    // so destroyRunner can take each runner's parts out of the drawing order.
    for (const auto& r : std::vector<BlockerRunnerPtr>(runners)) destroyRunner(r);
    if (blocker->group) blocker->group->removeSelf();
    blocker.reset();
}

// Bringing the objects to the front one after another turns the list order into the drawing order,
// with the last entry on top. An object without a parent is passed over.
void controlblocker::sortBlocker() {
    if (!blocker) return;
    for (const auto& o : blocker->sortblockers)
        if (o && o->parent()) o->toFront();
}

// `piece` counts from 1, and the object ends up directly beneath it. Of several objects put before
// the same piece, the later ones land nearer to it: A and then B before P gives A, B, P.
void controlblocker::insertBefore(const eng::ObjectPtr& obj, int piece) {
    if (!blocker || !obj) return;
    auto& list = blocker->sortblockers;
    // An object already in the list is taken out first, so it is moved and not listed twice.
    std::erase(list, obj);
    auto target = blocker->blockers[size_t(piece - 1)];
    auto it = std::find(list.begin(), list.end(), target);
    list.insert(it, obj);
    if (blocker->group && obj->parent() != blocker->group.get()) blocker->group->insert(obj);
    sortBlocker();
}

// ---------------------------------------------------------------- phase 1 end

void controlblocker::deleteCloud() {
    if (!eng::Engine::exists()) return;
    std::weak_ptr<controlblocker> weak = weak_from_this();
    auto overlay = overlay_.lock();
    eng::Group* stage = overlay ? overlay.get() : &eng::Engine::current().stage();
    // Two white rectangles cover the change. The first goes to full white and hides the moment the
    // clouds are switched off; the second, blended by adding, leaves a faint glow that fades more
    // slowly.
    auto first = ImgHelper::getFullScreenRect(stage);
    auto second = ImgHelper::getFullScreenRect(stage);
    for (const auto& r : {first, second}) {
        r->setFillColor(1, 1, 1, 1);
        r->alpha = 0;
        r->name = "blocker flash";
    }
    second->blendMode = eng::BlendMode::Add;
    tween(second, 100, {.alpha = 0.2});
    // With its delay of 100 ms and run of 200 ms the screen is fully white after about 300 ms, and
    // the clouds go off then. The white holds for 500 ms and fades over 400 ms.
    tween(
        first, 200, {.alpha = 1.0},
        [weak, first, second] {
            auto self = weak.lock();
            if (self && self->blocker && self->blocker->clouds) self->blocker->clouds->off();
            if (auto* tree = self ? reach(R().treebeets) : nullptr;
                tree && tree->sun && tree->treeImg)
                tree->sun->setOffEffect(*tree->treeImg);
            tween(
                first, 400, {.alpha = 0.0},
                [weak, first, second] {
                    // The glow rectangle is still on the stage here and lends the emitter its
                    // parent, so it must not be removed earlier.
                    auto emitter = eng::newEmitterFromPex(second->parent(),
                                                          "res/particle/tree_blocker/tree_off.pex",
                                                          "res/particle/tree_blocker/texture.png");
                    if (emitter && eng::Engine::exists()) {
                        emitter->setPosition(eng::Engine::current().screen().contentWidth / 2,
                                             getYOffset() - 10);
                        // Stopping comes two seconds before removal, which gives particles already
                        // in the air time to run out.
                        std::weak_ptr<eng::ParticleEmitter> we = emitter;
                        timer_add(8000, [we] {
                            if (auto e = we.lock()) e->stop();
                        });
                        timer_add(10000, [we] {
                            if (auto e = we.lock()) e->removeSelf();
                        });
                    }
                    tween(second, 1600, {.alpha = 0.0}, [weak, second] {
                        second->removeSelf();
                        // The window queue plays on after the glow has faded, so its windows do
                        // not open under the flash.
                        auto self = weak.lock();
                        if (auto* queue = self ? reach(R().watchdog) : nullptr) queue->play();
                    });
                    first->removeSelf();
                    if (auto self = weak.lock()) self->tutorial("finish_first_step");
                },
                500);
        },
        100);
}

// ---------------------------------------------------------------- hit points and clearing

void controlblocker::subhpblocker(int line) {
    json* rec = record();
    if (!rec || (line != 1 && line != 2)) return;
    // The line is freed for the next runner whether or not this hit finishes it.
    if (blocker) blocker->pokToBlockState[size_t(line - 1)] = false;
    std::vector<int> hp = hitPoints(*rec);
    // A short list is padded with zeros, so both lines can be indexed below.
    hp.resize(2, 0);
    hp[size_t(line - 1)] = std::max(0, hp[size_t(line - 1)] - 1);
    (*rec)["healpoints"] = hp;
    if (hp[size_t(line - 1)] > 0) return;
    std::weak_ptr<controlblocker> weak = weak_from_this();
    // The fade waits 1200 ms, which puts it just after the runner turns for home, 1000 ms after
    // its landing.
    timer_add(1200, [weak, line] {
        if (auto self = weak.lock()) self->hidePartBlocker(line);
    });
}

// Fades the four pieces of one line, then asks whether the whole blocker is done. With hit points
// {0, 1} the sum is still 1 and nothing more follows.
void controlblocker::hidePartBlocker(int line) {
    if (blocker) {
        for (int i = (line - 1) * 4; i < line * 4; ++i)
            tween(blocker->blockers[size_t(i)], 200, {.alpha = 0.0});
    }
    R().haptics.vibrate("heavy");
    checkEndBlocker();
}

bool controlblocker::stepDone(const char* step) const {
    const json* rec = record();
    if (!rec || !rec->is_object()) return false;
    auto it = rec->find("cleared");
    if (it == rec->end() || !it->is_array()) return false;
    // The step name is wrapped as JSON so that it is compared with the saved strings as a value.
    return std::find(it->begin(), it->end(), json(step)) != it->end();
}

void controlblocker::markStep(const char* step) {
    json* rec = record();
    if (!rec || !rec->is_object()) return;
    // Indexing creates the key as null when it is absent; the next line turns that, or any other
    // value that is not a list, into an empty list.
    json& list = (*rec)["cleared"];
    if (!list.is_array()) list = json::array();
    list.push_back(step);
}

// `ending` keeps this to one run for a display, as the fade of either line leads here. The tree
// step runs at once, payment 1500 ms later, and the display goes 5000 ms after that. A restart
// between the first two finds "grown" marked and payment open, and init runs the payment alone.
void controlblocker::checkEndBlocker() {
    if (getHp() > 0 || !blocker || blocker->ending) return;
    blocker->ending = true;
    if (!stepDone(kStepGrown)) clearingGrow();
    std::weak_ptr<controlblocker> weak = weak_from_this();
    timer_add(1500, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->stepDone(kStepPaid)) self->clearingPay();
        timer_add(5000, [weak] {
            auto me = weak.lock();
            if (!me) return;
            // The record is already erased at this point, and the display has stood on without it.
            // It must go before clearSheets, which does nothing while a display stands.
            me->removeDisplay();
            auto* queue = reach(R().watchdog);
            if (!(queue && queue->checkWgtToList("map"))) me->clearSheets();
        });
    });
}

void controlblocker::clearingGrow() {
    // Marked first: whatever the tree's finish does, a restart must not run it again.
    markStep(kStepGrown);
    const double x = (stategrid::tree_count() + 3) * constWidthPix - 118;
    std::vector<int> rows = {0, 1, 2};
    // A pick of 1 keeps all three rows; 2 or 3 takes out one row at random, which leaves two
    // elements to drop.
    if (randomPick(1, 3) != 1) rows.erase(rows.begin() + randomPick(0, 2));
    // The three tree rows' y; without a catalogue, those of a short screen.
    std::array<double, 3> rowY{getYOffset() + 720, getYOffset() + 620, getYOffset() + 500};
    if (R().constdata) rowY = R().constdata->static_padding_y;
    for (int r : rows) {
        if (auto* found = reach(R().artifacts))
            found->fell_out_element(x, rowY[size_t(r)] - 100);
        else
            eng::log("controlblocker: no artifacts module, an element is not dropped");
    }
    finishSunTree();
    tutorial("clearblocker");
}

// Finishes the tree when it is of type "s0". Any other case is logged and the clearing goes on, so
// payment does not depend on the tree.
void controlblocker::finishSunTree() {
    auto* tree = reach(R().treebeets);
    if (!tree)
        eng::log("controlblocker: no tree module, the sun tree is not finished");
    else if (tree->treeImg && tree->treeImg->type() == "s0")
        tree->finishGrow(*tree->treeImg, false, nullptr);
    else
        eng::log("controlblocker: no sun tree stands, nothing is finished");
}

// Called after the record has been written or erased, so a redraw that looks at it finds the new
// state. Nothing happens when the current wishes are not a wishbuddy.
void controlblocker::newWishes() {
    auto* buddies = reach(R().controlbuddy);
    if (auto w = buddies ? std::dynamic_pointer_cast<wishbuddy>(buddies->wishes) : nullptr)
        w->reDrawBubble();
}

// A missing training record or flag counts as not trained, which keeps getPositionPoint on its
// fixed choice of line.
bool controlblocker::trainComplete() {
    const json* t = eng::getObject(gameSettings(), "training");
    return t && eng::getBool(*t, "trainComplete").value_or(false);
}

void controlblocker::clearingPay() {
    // Marked before anything is handed out, so a payment that was cut short is not given a second
    // time. Each module below is tested on its own, and a missing one does not hold up the rest.
    markStep(kStepPaid);
    eng::killPoint("claim:blocker");
    if (auto* social = reach(R().facebookapi)) social->logEvent("Achieve level");
    pushEventPlayer("bigblocker: passed");
    if (auto* queue = reach(R().watchdog))
        queue->appendEnd(controlwidget::entry("rewardquest", {{"id", "rewardquest"}}));
    else
        eng::log("controlblocker: no window queue, the chest reward window is not queued");
    if (auto* quest = reach(R().controlquest))
        quest->appendEther("big_blocker");
    else
        eng::log("controlblocker: no ether module, the blocker's ether is not given");
    // A cleared zone badges the map button, inside the button as the goals' buttons are.
    if (auto* hud = reach(R().interface); hud && hud->btn_map)
        hud->showAlarm({.p = hud->btn_map, .group = hud->btn_map.get()});
    if (auto* gd = reach(R().GD)) {
        json& s = gd->settings;
        const json& kinds = s.value("list_tpfones", json::array());
        // The zone is the index of the last kind: with three kinds the key is "2", and a missing
        // or empty list gives "0".
        const size_t zone = kinds.is_array() && !kinds.empty() ? kinds.size() - 1 : 0;
        json& map = s["map"];
        if (!map.is_object()) map = json::object();
        json& rewards = map["reward_after_blocker"];
        if (!rewards.is_object()) rewards = json::object();
        rewards[std::to_string(zone)] = true;
        // From here on record() gives null and getHp() gives 0, while the display stands until
        // checkEndBlocker's timer removes it.
        s.erase("blocker");
    }
    // The standard grid once the blocker is cleared.
    if (auto* grid = reach(R().stategrid)) {
        // The size is reset before the array is made, the same order as in genblocker, which sets
        // 20 columns and then makes the "blocker" array.
        grid->init_size_grid();
        grid->createArrayField("standart");
    }
    newWishes();
    if (auto list = sortarray_.lock())
        MainData{.sortarray = list}.executeFunctionToID("box", "redraw");
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "pass_zones"}, {"count", 1}});
    if (auto* a = reach(R().achievement))
        a->checkActiveAchievement(json{{"id", "pass_zones"}, {"value", 1}});
}

// ---------------------------------------------------------------- runners

std::vector<eng::Point> controlblocker::rewertArray(const std::vector<eng::Point>& list) {
    return {list.rbegin(), list.rend()};
}

// True when two runners are stuck, or when one is and a single hit point remains. One runner with
// hit points {1, 0} is enough; with {1, 1} or {2, 0} it is not.
bool controlblocker::checkBuddyToBlocker() {
    if (listPok.size() >= 2) return true;
    return listPok.size() == 1 && getHp() == 1;
}

std::optional<int> controlblocker::getPositionPoint() {
    if (!blocker) return std::nullopt;
    const json* rec = record();
    if (!rec) return std::nullopt;
    std::vector<int> hp = hitPoints(*rec);
    hp.resize(2, 0);
    std::vector<int> free;
    for (int l = 1; l <= 2; ++l)
        if (!blocker->pokToBlockState[size_t(l - 1)] && hp[size_t(l - 1)] > 0) free.push_back(l);
    if (free.empty()) return std::nullopt;
    const bool trained = trainComplete();
    if (!trained) return free.size() == 2 ? 2 : free[0];
    return free[size_t(randomPick(0, int(free.size()) - 1))];
}

void controlblocker::createWorker() {
    if (!blocker) return;
    // Each call counts one tap, and a runner starts when the count reaches zero. After a start it
    // takes 20 more taps; when no line is free, the next try comes after 5.
    if (--blocker->countTapToWorker > 0) return;
    auto line = getPositionPoint();
    if (!line) {
        blocker->countTapToWorker = 5;
        return;
    }
    blocker->countTapToWorker = 20;
    auto pok = std::make_shared<BlockerRunner>();
    auto* buddies = reach(R().controlbuddy);
    pok->buddy = buddies ? buddies->createBlockerBuddy() : nullptr;
    // Later steps use the buddy without a null check, so a plain one stands in when none could be
    // made.
    if (!pok->buddy) pok->buddy = std::make_shared<decorBuddy>();
    pok->point = *line;
    addPok(pok);
}

// The first call places the group, and later ones move it by the change since the last call. An
// offset that something else gave the group therefore stays: with the last x 100 and the group at
// 88, a call with 110 puts it at 98.
void BlockerRunner::setPosition(double x, double y) {
    if (!buddy) return;
    auto& g = *buddy->group;
    if (!placed) {
        g.x = x;
        g.y = y;
        placed = true;
    } else {
        g.x += x - lastX;
        g.y += y - lastY;
    }
    lastX = x;
    lastY = y;
    g.fields["sortY"] = y;
}

void controlblocker::intoField(const eng::ObjectPtr& obj) {
    if (auto g = field_.lock()) g->insert(obj);
    if (auto sort = currentSortList()) sort->push_back(obj);
}

// Takes the object out of the sorting list but leaves its parent alone. insertBefore then moves it
// into the blocker's group.
void controlblocker::outOfField(const eng::ObjectPtr& obj) {
    if (auto sort = currentSortList()) std::erase(*sort, obj);
}

void controlblocker::addPok(const BlockerRunnerPtr& pok) {
    if (!blocker) return;
    pushEventPlayer("bigblocker: run pip from forest");
    const double lineY = linePoint(pok->point);
    pok->xBegin = stategrid::tree_count() * constWidthPix - 280;
    pok->xStartFly = blocker->blocker_position_x - 300;
    // The end of the flight is the stuck point. For look 1 it lies 195 to the right of the
    // take-off and 185 above the line.
    pok->xEndFly = pok->xStartFly + blocker->params.xadd;
    pok->yEndFly = lineY - blocker->params.yadd;
    // Speeds are distances per frame: 5.6 to 6.2 at the slowest, 7.4 to 8.0 at the fastest, with a
    // gain of 0.008 to 0.012 a frame. At 0.01 it takes 180 frames to get from 5.6 to 7.4.
    pok->speedMin = randomPick(56, 62) * 0.1;
    pok->speedMax = randomPick(74, 80) * 0.1;
    pok->speedAccel = randomPick(8, 12) * 0.001;
    pok->speed = pok->speedMin;
    auto g = pok->buddy->group;
    g->alpha = 0;
    intoField(g);
    pok->setPosition(pok->xBegin, lineY);
    tween(g, 200, {.alpha = 1.0});
    // The line is held from the start of the run until the runner gives up or lands again, so
    // getPositionPoint does not offer it to another.
    blocker->pokToBlockState[size_t(pok->point - 1)] = true;
    pok->coordinate = graphBezie({.points = {{pok->xStartFly, lineY},
                                             {pok->xStartFly + 90, lineY - 400},
                                             {pok->xEndFly, pok->yEndFly}},
                                  .duration = 0.6});
    pok->rotations.clear();
    // One turn value for each point of the curve, from 0 in steps of 3.75, so the 25th point has
    // 90. Both lists must keep the same length, because flightStep reads them with the same index.
    for (size_t i = 0; i < pok->coordinate.size(); ++i) pok->rotations.push_back(double(i) * 3.75);

    // The emitters wait, stopped, at the stuck point inside the blocker.
    auto* bg = blocker->group.get();
    if (blocker->foges)
        pok->smokemm = eng::newEmitterFromJson(bg, "res/blockers/particle/fog_blocker.json");
    const std::string debris = "res/blockers/particle/" + blocker->params.texture + ".png";
    pok->pieces1 = eng::newEmitterFromPex(bg, "res/blockers/particle/p2.pex", debris);
    pok->pieces2 = eng::newEmitterFromPex(bg, "res/blockers/particle/p2.pex", debris);
    const auto place = [&](const std::shared_ptr<eng::ParticleEmitter>& e, double dx, double dy) {
        if (!e) return;
        e->stop();
        e->setPosition(pok->xEndFly + dx, pok->yEndFly + dy);
        e->isVisible = false;
    };
    place(pok->smokemm, 56, 50);
    place(pok->pieces1, 10, 60);
    place(pok->pieces2, 70, 0);
    // Both debris emitters read the same file, and the flip makes one the mirror image of the
    // other.
    if (pok->pieces2) pok->pieces2->xScale = -1;

    // This list keeps the runner alive, as the listeners and timers hold it weakly.
    runners.push_back(pok);
    std::weak_ptr<controlblocker> weak = weak_from_this();
    std::weak_ptr<BlockerRunner> wp = pok;
    pok->buddy->setAnimation("run_right", true);
    pok->step = enterframe_add([weak, wp](const eng::FrameEvent& e) {
        auto self = weak.lock();
        auto p = wp.lock();
        if (self && p) self->runStep(p, e);
    });
}

// Runs once a frame until take-off. While the drum plays the runner speeds up towards the blocker;
// when it stops the runner turns back, slowing to its lowest speed. Back at its starting x it
// gives up and is removed.
void controlblocker::runStep(const BlockerRunnerPtr& pok, const eng::FrameEvent& /*e*/) {
    auto& g = *pok->buddy->group;
    if (g.x >= pok->xStartFly) {
        // The frame listener ends here, or the running would go on under the dance. The timer
        // below jumps if the state is still "dance", since the runner may have been destroyed in
        // those 660 ms.
        enterframe_remove(pok->step);
        pok->step.reset();
        pok->state = "dance";
        pok->setPosition(pok->xStartFly, linePoint(pok->point));
        pok->buddy->setAnimation("dance_2", true);
        std::weak_ptr<controlblocker> weak = weak_from_this();
        std::weak_ptr<BlockerRunner> wp = pok;
        timer_add(660, [weak, wp] {
            auto self = weak.lock();
            auto p = wp.lock();
            if (self && p && p->state == "dance") self->startJump(p);
        });
        return;
    }
    auto* drum = reach(R().controlshdrum);
    const bool played = drum && drum->play;
    if (played) {
        if (pok->buddy->animName() != "run_right") pok->buddy->setAnimation("run_right", true);
        pok->speed = std::min(pok->speedMax, pok->speed + pok->speedAccel);
        // Cut off at the take-off point, so a fast last step does not carry the runner past it.
        pok->setPosition(std::min(g.x + pok->speed, pok->xStartFly), pok->lastY);
    } else if (g.x > pok->xBegin) {
        if (pok->buddy->animName() != "run_left") pok->buddy->setAnimation("run_left", true);
        pok->speed = std::max(pok->speedMin, pok->speed - pok->speedAccel);
        pok->setPosition(g.x - pok->speed, pok->lastY);
    } else {
        // Gave up: its line is free again.
        if (blocker) blocker->pokToBlockState[size_t(pok->point - 1)] = false;
        destroyRunner(pok);
    }
}

void controlblocker::startJump(const BlockerRunnerPtr& pok) {
    pok->state = "jump";
    if (pok->buddy->anim) pok->buddy->anim->params.stopped = true;
    // A negative start tells flightStep that no frame has come yet; it then takes that frame's
    // time as the start of the flight.
    pok->flightStart = -1;
    std::weak_ptr<controlblocker> weak = weak_from_this();
    std::weak_ptr<BlockerRunner> wp = pok;
    pok->step = enterframe_add([weak, wp](const eng::FrameEvent& e) {
        auto self = weak.lock();
        auto p = wp.lock();
        if (self && p) self->flightStep(p, e, false);
    });
}

// Serves both flights: into the bush, and out of it when `back` is true. pull has reversed the
// coordinates by then but not the rotations, so those are read from the end.
void controlblocker::flightStep(const BlockerRunnerPtr& pok, const eng::FrameEvent& e, bool back) {
    auto b = pok->buddy;
    if (pok->flightStart < 0) {
        pok->flightStart = e.time;
        if (b->anim && b->anim->skeleton) b->anim->skeleton->hideSlot("pok_shad");
        if (b->shad) b->shad->isVisible = false;
        if (b->anim) b->anim->params.speed = 1;
        if (back) {
            // The hidden slots show again as it leaves the bush.
            if (b->anim && b->anim->skeleton)
                for (const char* s : {"hand_l", "hand_r", "hat_1", "glasses"})
                    b->anim->skeleton->hideSlot(s, false);
            for (const auto& em : {pok->smokemm, pok->pieces1, pok->pieces2})
                if (em) em->stop();
            removeBuddy(pok);
        }
    }
    const int n = int(pok->coordinate.size());
    // Counts points by time, 60 a second, so a slow frame skips points and the flight does not
    // last longer. The added 0.01 makes the first frame point 1: at 0 ms the result is 1, at 100
    // ms it is 7.
    const int index = int(std::ceil(60 * (e.time - pok->flightStart) / 1000 + 0.01));
    // The last frame may count past the end, and the runner is then put on the last point. The
    // inner max keeps the bounds in order when the curve is empty.
    const int at = std::clamp(index, 1, std::max(1, n));
    if (n > 0) {
        const size_t i = size_t(at - 1);
        pok->setPosition(pok->coordinate[i].x, pok->coordinate[i].y);
        // With 36 points, the first point of the way back takes the turn at index 35 and the last
        // one the turn at index 0, so the runner unwinds to upright.
        const double rot = back ? pok->rotations[size_t(n - at)] : pok->rotations[i];
        b->group->rotation = rot;
    }
    // Past point 20 the runner changes between the field and the blocker's group. Setting ihBush
    // to `back` closes this branch for the rest of the flight.
    if (index > 20 && pok->ihBush == !back) {
        pok->ihBush = back;
        if (!back) {
            outOfField(b->group);
            const int piece = pok->point == 1 ? 4 : 6;
            // All four go before the same piece, so this order is the drawing order: debris at the
            // back, then the runner, the smoke over it, and the bush piece in front.
            for (const auto& o :
                 std::vector<eng::ObjectPtr>{pok->pieces2, pok->pieces1, b->group, pok->smokemm}) {
                if (o) {
                    o->isVisible = true;
                    insertBefore(o, piece);
                }
            }
        } else {
            for (const auto& o :
                 std::vector<eng::ObjectPtr>{pok->pieces2, pok->pieces1, pok->smokemm}) {
                if (!o) continue;
                if (blocker) std::erase(blocker->sortblockers, o);
                o->removeSelf();
            }
            // The emitters are off the display, and clearing the pointers keeps destroyRunner from
            // handling them again.
            pok->smokemm.reset();
            pok->pieces1.reset();
            pok->pieces2.reset();
            if (blocker) std::erase(blocker->sortblockers, eng::ObjectPtr(b->group));
            intoField(b->group);
            b->setAnimation("dance_1", true);
        }
    }
    // The flight ends once the count passes the last point. With 36 points that is at 600 ms,
    // where the count becomes 37; an empty curve ends on the first frame.
    if (index <= n) return;
    enterframe_remove(pok->step);
    pok->step.reset();
    if (!back) {
        stuck(pok);
    } else {
        if (b->anim && b->anim->skeleton) b->anim->skeleton->hideSlot("pok_shad", false);
        if (b->shad) b->shad->isVisible = true;
        b->group->rotation = 0;
        pok->state = "home";
        // The hit point is taken on landing and not at the touch, so the line stays held during
        // the flight back.
        subhpblocker(pok->point);
        std::weak_ptr<controlblocker> weak = weak_from_this();
        std::weak_ptr<BlockerRunner> wp = pok;
        timer_add(1000, [weak, wp] {
            auto self = weak.lock();
            auto p = wp.lock();
            if (self && p) self->pokRunToHome(p);
        });
    }
}

void controlblocker::stuck(const BlockerRunnerPtr& pok) {
    auto b = pok->buddy;
    pok->state = "stuck";
    if (b->anim) b->anim->params.stopped = false;
    appendBuddy(pok);
    for (const auto& em : {pok->smokemm, pok->pieces1, pok->pieces2})
        if (em) em->start();
    pok->nTwitch = 1;
    std::weak_ptr<controlblocker> weak = weak_from_this();
    std::weak_ptr<BlockerRunner> wp = pok;
    // Set before the animation starts, so the end of the first "run_down" already leads to
    // struggle. The test of the state drops a call that comes after the runner was pulled.
    b->metafteranim = [weak, wp](const ActionParams&) {
        auto self = weak.lock();
        auto p = wp.lock();
        if (self && p && p->state == "stuck") self->struggle(p);
    };
    b->setAnimation("run_down", false);
    pok->touchable = true;
    pok->touchListener = b->group->addTouchListener([weak, wp](eng::TouchEvent& ev) {
        auto self = weak.lock();
        auto p = wp.lock();
        // Returning false lets the touch pass on once the runner has been pulled.
        if (!self || !p || !p->touchable) return false;
        if (ev.phase == eng::TouchPhase::Began) {
            // Remembers that the press began on this runner. While it is set, struggle leaves the
            // group where it is under the finger, and a release without it pulls nothing.
            p->touch = true;
            if (eng::Engine::exists())
                eng::Engine::current().setFocus(p->buddy->group.get(), ev.id);
        } else if (ev.phase == eng::TouchPhase::Ended || ev.phase == eng::TouchPhase::Cancelled) {
            if (p->touch) self->pull(p);
        }
        return true;
    });
    if (b->anim && b->anim->skeleton)
        for (const char* s : {"hand_l", "hand_r", "hat_1", "glasses"})
            b->anim->skeleton->hideSlot(s);
    pushEventPlayer("bigblocker: jump pip");
}

// Called at the end of each "run_down" while the runner is stuck. The first end plays it again;
// the second stops the emitters and rests 1000 ms before the pair starts over, so nTwitch goes 1,
// 2, 1.
void controlblocker::struggle(const BlockerRunnerPtr& pok) {
    auto b = pok->buddy;
    if (pok->nTwitch == 1) {
        pok->nTwitch = 2;
        b->setAnimation("run_down", false);
        return;
    }
    pok->nTwitch = 1;
    if (!pok->touch) tween(b->group, 100, {.x = pok->xEndFly, .y = pok->yEndFly});
    for (const auto& em : {pok->smokemm, pok->pieces1, pok->pieces2})
        if (em) em->stop();
    std::weak_ptr<BlockerRunner> wp = pok;
    timer_add(1000, [wp] {
        auto p = wp.lock();
        // The runner may have been pulled or destroyed during the rest, and its emitters and
        // animation must then be left alone.
        if (!p || p->state != "stuck") return;
        if (!p->touch) tween(p->buddy->group, 100, {.x = p->xEndFly - 12, .y = p->yEndFly - 12});
        for (const auto& em : {p->smokemm, p->pieces1, p->pieces2})
            if (em) em->start();
        p->buddy->setAnimation("run_down", false);
    });
}

// Starts the way out, once for each runner: the state leaves "stuck" at once, and a second release
// finds the test closed.
void controlblocker::pull(const BlockerRunnerPtr& pok) {
    if (pok->state != "stuck") return;
    pok->state = "pull";
    pok->touchable = false;
    auto b = pok->buddy;
    // Cleared before the next animation is set, so its end does not lead back into struggle.
    b->metafteranim = nullptr;
    // A twitch still under way would move the group at the same time as the flight.
    cancelTweensOf(b->group);
    // The group's position is the stuck point again before the reversed flight takes over.
    pok->setPosition(pok->xEndFly, pok->yEndFly);
    pok->coordinate = rewertArray(pok->coordinate);
    b->setAnimation("idle_1", false);
    pok->flightStart = -1;
    std::weak_ptr<controlblocker> weak = weak_from_this();
    std::weak_ptr<BlockerRunner> wp = pok;
    pok->step = enterframe_add([weak, wp](const eng::FrameEvent& e) {
        auto self = weak.lock();
        auto p = wp.lock();
        if (self && p) self->flightStep(p, e, true);
    });
    // The line is copied, so the candies come even if the runner is gone 300 ms later.
    const int line = pok->point;
    timer_add(300, [weak, line] {
        if (auto self = weak.lock()) self->rewardpush(line);
    });
    // Gives back the focus that was taken when the press began.
    if (eng::Engine::exists()) eng::Engine::current().setFocus(nullptr, 0);
    pushEventPlayer("bigblocker: get pip");
}

// `listPok` holds the runners now stuck in the bush, while `runners` also holds those running,
// flying or going home.
void controlblocker::appendBuddy(const BlockerRunnerPtr& pok) {
    listPok.push_back(pok);
    if (checkBuddyToBlocker()) {
        tutorial("fullBuddyCust");
        if (auto* hints = reach(R().smart_finger)) hints->controller(json{{"step", 2}});
    }
}

void controlblocker::removeBuddy(const BlockerRunnerPtr& pok) {
    std::erase(listPok, pok);
    // Without runners left the running hint stops.
    if (auto* hints = reach(R().smart_finger))
        hints->controller(listPok.empty() ? std::nullopt : std::optional(json{{"step", 2}}), 0);
    // This runner's own hit point is not taken yet, since that happens on landing. From 6, with
    // runners pulled one at a time, the third pull is the first to find fewer than 5.
    if (getHp() < 5) tutorial("pulledall");
}

void controlblocker::pokRunToHome(const BlockerRunnerPtr& pok) {
    pok->buddy->setAnimation("run_left", true);
    std::weak_ptr<controlblocker> weak = weak_from_this();
    std::weak_ptr<BlockerRunner> wp = pok;
    // The tween moves the group directly; no frame listener drives this runner any more. Its end
    // is what removes the runner.
    tween(pok->buddy->group, 2000, {.x = pok->xBegin}, [weak, wp] {
        auto self = weak.lock();
        auto p = wp.lock();
        if (self && p) self->destroyRunner(p);
    });
}

// The common end for a runner that gave up, came home or lost its blocker, whatever stage it had
// reached. It does not free the line; runStep and subhpblocker do that.
void controlblocker::destroyRunner(const BlockerRunnerPtr& pok) {
    if (pok->step) enterframe_remove(pok->step);
    pok->step.reset();
    // Timers still waiting for "dance" or "stuck" find this state and do nothing.
    pok->state = "gone";
    for (const auto& em : {pok->smokemm, pok->pieces1, pok->pieces2}) {
        if (!em) continue;
        if (blocker) std::erase(blocker->sortblockers, eng::ObjectPtr(em));
        em->removeSelf();
    }
    // Both lists drop their reference here, so the caller has to pass a pointer of its own and not
    // an element of either list.
    std::erase(listPok, pok);
    std::erase(runners, pok);
    auto b = pok->buddy;
    if (!b) return;
    if (blocker) std::erase(blocker->sortblockers, eng::ObjectPtr(b->group));
    outOfField(b->group);
    if (pok->touchListener) b->group->removeListener(pok->touchListener);
    // A buddy with its own teardown gets that call in place of the two steps below.
    if (b->destroy) {
        b->destroy();
    } else {
        b->removeAnimation();
        b->group->removeSelf();
    }
}

// Drops candies from the bush at the height of the given line. Without the module for candy
// flights the drop is logged and left out, and the pull goes on.
void controlblocker::rewardpush(int line) {
    playSound("flybobs");
    auto* bobs = reach(R().bobsreward);
    if (!bobs) {
        eng::log("controlblocker: no candy flights, the bush's candies are not dropped");
        return;
    }
    std::weak_ptr<controlblocker> weak = weak_from_this();
    // Two pieces behind the runner, which sits before piece 4 or 6, so candies come out from
    // beneath it.
    const int piece = line == 1 ? 2 : 4;
    bobs->fromBushBlocker(linePoint(line), [weak, piece](const eng::ObjectPtr& candy) {
        auto self = weak.lock();
        if (!self || !self->blocker || !candy) return;
        // Each candy starts inside the bush and joins the field once it is out of it.
        self->outOfField(candy);
        self->insertBefore(candy, piece);
        auto frames = std::make_shared<int>(0);
        std::weak_ptr<eng::DisplayObject> wc = candy;
        // The entry is held by the listener list only; the callback knows it weakly.
        auto entry = std::make_shared<std::weak_ptr<EnterFrame>>();
        *entry = enterframe_add([weak, wc, frames, entry](const eng::FrameEvent&) {
            auto me = weak.lock();
            auto c = wc.lock();
            // The candy may be gone before its frames are up. The listener has to end itself on
            // this path too, or it would go on being called.
            if (!me || !c || c->removed()) {
                enterframe_remove(entry->lock());
                return;
            }
            // For 30 frames the candy stays among the pieces. On the 31st it leaves the blocker's
            // drawing order and joins the field's, and the listener ends.
            if (++*frames <= 30) return;
            if (me->blocker) std::erase(me->blocker->sortblockers, c);
            me->intoField(c);
            enterframe_remove(entry->lock());
        });
    });
}

}  // namespace ql
