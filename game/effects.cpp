/*
 * Plays the weather over the field as a looping chain of effect numbers, taking down one effect
 * and building the next only where two neighbouring steps differ. init() stores the layers and
 * picks up the saved step, show() drops the pending step timer, and newEffects() then re-arms
 * itself through timerEf, calling checkfone() first so that a changed background restarts the
 * chain. Within a step the rays, the rainbow and the lightning run on their own timers and tweens,
 * and clearEffects() has to end these along with the objects. curFone counts from 1, and an effect
 * must be cleared while curFone and chain still describe it.
 */
#include "game/effects.h"

#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/saveread.h"
#include "game/stategrid.h"

namespace ql {

namespace {

// Null until the registry and its GD exist; the readers then fall back to their defaults and
// setLastFone() writes nothing.
eng::Json* settingsRecord() {
    if (!hasRegistry() || !R().GD) return nullptr;
    return &R().GD->settings;
}

// Both ends are included: randomInt(1, 3) gives 1, 2 or 3. An empty or reversed range returns lo,
// because uniform_int_distribution requires lo <= hi.
int randomInt(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(rng());
}

// Without an engine this is the middle of the same 768 by 1136 area that rectStandart() falls back
// to.
eng::Point contentCentre() {
    if (!eng::Engine::exists()) return {384, 568};
    const auto& s = eng::Engine::current().screen();
    return {s.contentWidth / 2, s.contentHeight / 2};
}

// Returns null when there is no object or no engine, and done is then never called. Callers whose
// clean-up depends on done, such as fadeOutAndRemove() and clearLight(), test for null and finish
// the work themselves.
eng::TransitionPtr tween(const eng::ObjectPtr& obj, double ms, const eng::TweenProps& props,
                         std::function<void()> done = {}) {
    if (!obj || !eng::Engine::exists()) return nullptr;
    eng::TransitionParams p;
    p.time = ms;
    p.props = props;
    if (done) p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    return eng::Engine::current().transitions().to(obj, std::move(p));
}

void cancelTweens(const eng::ObjectPtr& obj) {
    if (obj && eng::Engine::exists()) eng::Engine::current().transitions().cancel(obj.get());
}

// Each ray picks its entries by its index modulo the table size. Ray 7 by day takes kDayAlpha[2] =
// 0.3 and kHeight[1] = 3.4. The sizes 5 and 6 differ, so strength and height do not repeat in
// step.
const double kDayAlpha[5] = {0.2, 0.25, 0.3, 0.35, 0.4};
const double kNightAlpha[5] = {0.3, 0.35, 0.4, 0.45, 0.5};
const double kHeight[6] = {2, 3.4, 3, 2.6, 2.8, 3.2};

// The three light chains of each effect: side (true: left), light on that side, delay bound.
struct ChainStart {
    bool left;
    // Counted from 1 within the side, so {false, 3, ...} is the third ray on the right, which is
    // ray 8 of the ten.
    int n;
    // Milliseconds; the largest random addition to the fixed 2 s wait in startChain().
    int bound;
};
const ChainStart* chainStarts(int effect) {
    static const ChainStart sun[3] = {{true, 2, 500}, {true, 1, 5000}, {false, 3, 2500}};
    static const ChainStart rainy[3] = {{true, 2, 500}, {true, 1, 3000}, {false, 3, 1500}};
    static const ChainStart night[3] = {{true, 2, 500}, {true, 4, 5000}, {false, 1, 4000}};
    static const ChainStart morning[3] = {{true, 2, 500}, {true, 4, 2000}, {false, 3, 2500}};
    switch (effect) {
        case effects::Sunshine:
            return sun;
        case effects::Shower:
        case effects::Evening:
            return rainy;
        case effects::Night:
            return night;
        case effects::Morning:
            return morning;
        default:
            return nullptr;
    }
}

}  // namespace

const std::vector<int>& effects::chainOf(int kind, int* row) {
    static const std::vector<int> chains[7] = {
        {1, 1, 1, 1, 5, 6}, {3, 1, 3, 1, 5},       {1, 1, 1, 3, 5, 6},    {1, 1, 1, 1, 5, 6},
        {1, 1, 5, 6, 1, 1}, {1, 1, 1, 3, 3, 5, 6}, {1, 1, 1, 3, 5, 6, 6},
    };
    // Kind 9 fails the first two tests and lands in row 2. The band 19 to 21 is the same as in
    // snowy(), which is why the showers of row 5 fall as snow; a change to one range needs the
    // same change in the other.
    int r = 0;
    if (kind < 5)
        r = 0;
    else if (kind <= 7)
        r = 1;
    else if (kind <= 9)
        r = 2;
    else if (kind <= 13)
        r = 3;
    else if (kind <= 18)
        r = 4;
    else if (kind <= 21)
        r = 5;
    else
        r = 6;
    if (row) *row = r;
    return chains[r];
}

effects::effects() { checkfone(); }

// The last entry of the list counts as the current background. A missing record, a missing list or
// an empty one gives kind 1.
int effects::currentKind() const {
    const eng::Json* s = settingsRecord();
    const eng::Json* list = s ? eng::getArray(*s, "list_tpfones") : nullptr;
    if (!list || list->empty()) return 1;
    return savedInt(list->back(), "settings.list_tpfones", 1, kKindMax, 1);
}

int effects::lastFoneSetting() const {
    const eng::Json* s = settingsRecord();
    const double v = s ? eng::getNumber(*s, "lastFone").value_or(1) : 1;
    // NaN fails both comparisons and gives 1, and a fraction is cut off. The bound only keeps the
    // cast in range; it does not know the chain, so a step past the chain's end can come through
    // and is dealt with in getEffect() and newEffects().
    return v >= 1 && v <= 1000 ? static_cast<int>(v) : 1;
}

void effects::setLastFone(int v) {
    if (eng::Json* s = settingsRecord()) (*s)["lastFone"] = v;
}

std::optional<int> effects::getEffect() const {
    if (curFone < 1 || curFone > static_cast<int>(chain.size())) return std::nullopt;
    return chain[static_cast<size_t>(curFone - 1)];
}

// ---- steps

void effects::init(const Params& params) {
    group_ = params.group;
    effectGroup_ = params.effect_group;
    // Copied, because later steps look pictures up long after init() has returned and the caller's
    // list may have gone by then.
    sheets_ = params.sheets ? std::make_shared<sheetList>(*params.sheets) : nullptr;
    if (hasRegistry() && R().stategrid) constWidthPix = R().stategrid->paramsZone.constWidthPix;
    arrayLight.left.clear();
    arrayLight.right.clear();
    // Replaces the step 1 set by the constructor. If the background has moved to another row since
    // then, checkfone() inside show() sets it back to 1.
    curFone = lastFoneSetting();
    show();
}

void effects::show() {
    // A second show() without this would leave two step timers running, each of them advancing the
    // chain.
    timer_remove(timerEf);
    timerEf.reset();
    newEffects();
}

// Does nothing while the row is unchanged. Otherwise the effect on screen is cleared and the new
// chain starts at step 1; with created false, newEffects() builds that step instead of moving on
// from it.
void effects::checkfone() {
    int row = 0;
    const std::vector<int>& next = chainOf(currentKind(), &row);
    if (row == chainRow) return;
    if (created) {
        created = false;
        // Must run before curFone and chain change, since getEffect() reads both to name the
        // effect that is standing.
        clearEffects(getEffect());
    }
    curFone = 1;
    chain = next;
    chainRow = row;
}

void effects::newEffects() {
    checkfone();
    if (created) {
        const int length = static_cast<int>(chain.size());
        const int next = curFone >= length ? 1 : curFone + 1;
        const std::optional<int> now = getEffect();
        const std::optional<int> then = chain[static_cast<size_t>(next - 1)];
        // Equal neighbours leave the scenery alone: in 1, 1, 1, 1, 5, 6 the sunshine is built at
        // step 1 and cleared on the way to step 5. The setting is written only at such changes, so
        // after one full round it still holds 6 during steps 1 to 4.
        if (now != then) {
            clearEffects(now);
            setLastFone(curFone);  // the step that ends
            showEffeects(then);
        }
        // Moved on last, because the save above needs the step that is ending.
        curFone = next;
    } else {
        // First build of a chain. A saved step past the end shows nothing: with 9 saved and six
        // steps, one 300 s wait passes with no effect, then 9 >= 6 wraps to step 1.
        setLastFone(curFone);
        showEffeects(getEffect());
        created = true;
    }
    // curFone already names the step just begun, so the wait is that step's own length.
    timerEf = timer_add(std::weak_ptr<bool>(alive_), stepMs(curFone), [this] {
        timerEf.reset();
        newEffects();
    });
}

// ---- building and taking down

std::shared_ptr<eng::Rect> effects::rectStandart(eng::Group* parent) const {
    double w = 768, h = 1136;
    if (eng::Engine::exists()) {
        w = eng::Engine::current().screen().visibleWidth;
        h = eng::Engine::current().screen().visibleHeight;
    }
    const eng::Point c = contentCentre();
    return eng::newRect(parent, c.x - w / 2, c.y - h / 2, w, h);
}

// Running tweens are cancelled first, or a fade-in still under way would pull alpha against the
// fade-out. The callback holds the object weakly, so it does nothing if the object has already
// been freed.
void effects::fadeOutAndRemove(const eng::ObjectPtr& obj, double ms) {
    if (!obj) return;
    cancelTweens(obj);
    std::weak_ptr<eng::DisplayObject> weak = obj;
    if (!tween(obj, ms, {.alpha = 0.0}, [weak] {
            if (auto o = weak.lock()) o->removeSelf();
        }))
        obj->removeSelf();
}

void effects::showEffeects(std::optional<int> n) {
    if (!n || !effectGroup_ || !group_) return;
    const int kind = currentKind();
    const eng::Point c = contentCentre();
    switch (*n) {
        case Sunshine:
            makeLights(Sunshine);
            break;
        case Storm: {
            rainRect = rectStandart(effectGroup_.get());
            rainRect->setFillColor(0, 4 / 255.f, 81 / 255.f, 0.2f);
            rainRect->alpha = 0;
            tween(rainRect, 500, {.alpha = 1.0});
            makeRain(kind);
            // Added after the rain. It stays transparent until flashPair() raises it, and with
            // snow no flash is scheduled at all.
            lightning = rectStandart(effectGroup_.get());
            lightning->setFillColor(1, 1, 1, 1);
            lightning->alpha = 0;
            if (!snowy(kind))
                flashTimer_ = timer_add(std::weak_ptr<bool>(alive_), 3000, [this] { flashPair(); });
            break;
        }
        case Shower:
            makeLights(Shower);
            makeRain(kind);
            if (!snowy(kind) && sheets_ && hasRegistry() && R().ih) {
                rainbow = eng::newGroup(effectGroup_.get());
                rainbow->anchorChildren = true;
                rainbow->anchorX = 0.5;
                rainbow->anchorY = 1;
                // Two copies of the same picture at half strength, the additive one added first
                // and the plain one after it.
                for (bool additive : {true, false}) {
                    if (auto img = R().ih->findInSheets("rainbow", *sheets_, 0, 0, rainbow.get())) {
                        img->alpha = 0.5;
                        if (additive) img->blendMode = eng::BlendMode::Add;
                    }
                }
                rainbow->alpha = 0;
                showRainbow();
            }
            break;
        case Evening:
            makeLights(Evening);
            night1Rect = rectStandart(effectGroup_.get());
            night1Rect->blendMode = eng::BlendMode::Multiply;
            night1Rect->setFillColor(181 / 255.f, 133 / 255.f, 114 / 255.f, 1);
            night1Rect->alpha = 0;
            tween(night1Rect, 3000, {.alpha = 1.0});
            firefly = eng::newEmitterFromPex(group_.get(), "res/particle/firefly/firefly.pex",
                                             "res/particle/firefly/firefly.png");
            // These fireflies live in the field layer, so their x needs the offset of the current
            // slot; the night's live in the screen layer and use the plain centre.
            if (firefly) firefly->setPosition(c.x + stategrid::tree_count() * constWidthPix, c.y);
            break;
        case Night:
            makeLights(Night);
            night2Rect = rectStandart(effectGroup_.get());
            night2Rect->blendMode = eng::BlendMode::Multiply;
            night2Rect->setFillColor(81 / 255.f, 122 / 255.f, 227 / 255.f, 0.8f);
            night2Rect->alpha = 0;
            tween(night2Rect, 3000, {.alpha = 1.0});
            firefly = eng::newEmitterFromPex(effectGroup_.get(), "res/particle/firefly/firefly.pex",
                                             "res/particle/firefly/firefly.png");
            if (firefly) {
                firefly->setPosition(c.x, c.y);
                firefly->toFront();
            }
            break;
        case Morning:
            morning1Rect = rectStandart(effectGroup_.get());
            // The tint appears at once at its fill alpha of 0.1; only its removal is faded.
            morning1Rect->setFillColor(1, 0, 0, 0.1f);
            makeLights(Morning);
            break;
        default:
            break;
    }
}

// An absent number means that the step had no effect to build, so nothing is there to take down.
void effects::clearEffects(std::optional<int> n) {
    if (!n) return;
    switch (*n) {
        case Sunshine:
            clearLight();
            break;
        case Storm:
            fadeOutAndRemove(rainRect, 500);
            // The member is dropped while the old tint is still fading, which leaves it free for
            // the next build.
            rainRect.reset();
            timer_remove(flashTimer_);
            flashTimer_.reset();
            if (lightning) {
                cancelTweens(lightning);
                lightning->removeSelf();
            }
            lightning.reset();
            if (emitterRain) {
                emitterRain->stop();
                emitterRain->removeSelf();
            }
            emitterRain.reset();
            break;
        case Shower:
            clearLight();
            if (emitterRain) {
                emitterRain->stop();
                emitterRain->removeSelf();
            }
            emitterRain.reset();
            // Goes before the fade, or the pending timer could start another rainbow tween during
            // it.
            timer_remove(rainbowTimer_);
            rainbowTimer_.reset();
            fadeOutAndRemove(rainbow, 1500);
            rainbow.reset();
            break;
        case Evening:
        case Night: {
            clearLight();
            auto& tint = *n == Night ? night2Rect : night1Rect;
            fadeOutAndRemove(tint, 3000);
            tint.reset();
            if (firefly) firefly->removeSelf();
            firefly.reset();
            break;
        }
        case Morning:
            clearLight();
            fadeOutAndRemove(morning1Rect, 500);
            morning1Rect.reset();
            break;
        default:
            break;
    }
}

void effects::makeRain(int kind) {
    emitterRain = eng::newEmitterFromPex(
        effectGroup_.get(), "res/particle/rain/rain.pex",
        snowy(kind) ? "res/particle/rain/snow.png" : "res/particle/rain/rain.png");
    // Starts above the top edge and 300 to the right of the centre.
    if (emitterRain) emitterRain->setPosition(contentCentre().x + 300, -100);
}

// One round takes 1 + 120 + 0.8 + 90 = 211.8 s. A 300 s shower therefore begins a second rainbow
// at a newly drawn place, while a 60 s shower ends during the first hold and clearEffects() fades
// the rainbow out.
void effects::showRainbow() {
    if (!rainbow || rainbow->removed()) return;
    const eng::Point c = contentCentre();
    switch (randomInt(1, 3)) {
        case 1:
            rainbow->xScale = rainbow->yScale = 4;
            rainbow->setPosition(c.x, c.y + 100);
            break;
        case 2:
            rainbow->xScale = rainbow->yScale = 5.5;
            rainbow->setPosition(c.x - 200, c.y + 400);
            break;
        default:
            rainbow->xScale = rainbow->yScale = 5.5;
            rainbow->setPosition(c.x + 200, c.y + 400);
            break;
    }
    std::weak_ptr<bool> alive = alive_;
    // In for 1 s, up for 120 s, out in 0.8 s, and again 90 s later.
    tween(rainbow, 1000, {.alpha = 1.0}, [this, alive] {
        if (alive.expired() || !rainbow) return;
        rainbowTimer_ = timer_add(alive, 120000, [this, alive] {
            rainbowTimer_.reset();
            tween(rainbow, 800, {.alpha = 0.0}, [this, alive] {
                if (alive.expired() || !rainbow) return;
                rainbowTimer_ = timer_add(alive, 90000, [this] {
                    rainbowTimer_.reset();
                    showRainbow();
                });
            });
        });
    });
}

// Two flashes of 40 ms up and 20 ms down, 120 ms together, then a random wait of 60 to 90 s before
// the next pair. If the cover is gone, the series ends here.
void effects::flashPair() {
    flashTimer_.reset();
    if (!lightning || lightning->removed()) return;
    std::weak_ptr<bool> alive = alive_;
    auto flash = [this](const std::function<void()>& then) {
        tween(lightning, 40, {.alpha = 0.9}, [this, then] {
            if (lightning) tween(lightning, 20, {.alpha = 0.0}, then);
        });
    };
    // flash is copied into the callback because the local one no longer exists when the first
    // flash has finished.
    flash([this, flash, alive] {
        if (alive.expired()) return;
        flash([this, alive] {
            if (alive.expired() || !lightning) return;
            flashTimer_ = timer_add(alive, randomInt(60000, 90000), [this] { flashPair(); });
        });
    });
}

// ---- light rays

void effects::makeLights(int effect) {
    const bool night = effect == Night;
    if (!group_ || !sheets_ || !hasRegistry() || !R().ih) return;
    const double slotX = stategrid::tree_count() * constWidthPix;
    // Rays 1 to 5 stand at offsets 40 to 440 and form the left side, rays 6 to 10 at 540 to 940
    // the right.
    for (int i = 1; i <= 10; ++i) {
        auto img = R().ih->findInSheets("light_big", *sheets_, 0, 0, group_.get());
        // A missing picture ends the build before the chains start. Rays already added stay in
        // their lists, where clearLight() finds them.
        if (!img) return;
        auto light = std::make_shared<Light>();
        light->index = i;
        light->offset = 40 + 100.0 * (i - 1);
        light->img = img;
        img->x = light->offset + slotX;
        img->y = -60;
        const double* alphas = night ? kNightAlpha : kDayAlpha;
        // The strength goes into the fill colour, which leaves img->alpha free to run from 0 to 1
        // and to serve as the mark of a dark ray.
        const float a = static_cast<float>(alphas[i % 5]);
        if (night)
            img->setFillColor(45 / 255.f, 178 / 255.f, 1, a);
        else
            img->setFillColor(1, 198 / 255.f, 45 / 255.f, a);
        img->blendMode = eng::BlendMode::Add;
        img->rotation = 20;
        img->xScale = 2.4;
        img->yScale = kHeight[i % 6];
        img->alpha = 0;
        (i <= 5 ? arrayLight.left : arrayLight.right).push_back(light);
    }
    // Each chain keeps one light lit and hops to the other side every 12 to 13 s.
    if (const ChainStart* starts = chainStarts(effect))
        for (int k = 0; k < 3; ++k) startChain(starts[k].left, starts[k].n, starts[k].bound);
}

// The wait is at least 2001 ms, longer than the 1500 ms fade in clearLight(). Until that fade
// ends, rays of the previous effect still sit at the front of the lists, and position n would pick
// one of them.
void effects::startChain(bool left, int n, int bound) {
    // The light is named now; the chain's first call looks it up when it fires.
    lightTimers_.push_back(
        timer_add(std::weak_ptr<bool>(alive_), 2000 + randomInt(1, bound), [this, left, n] {
            auto& side = left ? arrayLight.left : arrayLight.right;
            if (n >= 1 && n <= static_cast<int>(side.size()))
                showlight(side[static_cast<size_t>(n - 1)]);
        }));
}

// Darkens the given ray and lights a random dark one on the other side, which later calls this
// again. On a chain's first call the ray is already dark and only tells which side to leave: a
// start of {true, 2} lights a ray on the right first.
void effects::showlight(const LightPtr& light) {
    if (!light || !light->img || (arrayLight.left.empty() && arrayLight.right.empty())) return;
    light->hop.reset();
    tween(light->img, 2000, {.alpha = 0.0});
    const bool onLeft =
        std::find(arrayLight.left.begin(), arrayLight.left.end(), light) != arrayLight.left.end();
    const auto& other = onLeft ? arrayLight.right : arrayLight.left;
    std::vector<LightPtr> dark;
    // A ray that another chain has lit, or one still fading out, has an alpha above 0 and is
    // passed over, so the three chains spread over different rays.
    for (const auto& l : other)
        if (l->img && l->img->alpha == 0) dark.push_back(l);
    std::weak_ptr<bool> alive = alive_;
    if (dark.empty()) {
        // Held weakly because the timer is stored in the ray itself; a strong reference would be a
        // cycle that keeps the ray alive.
        std::weak_ptr<Light> weak = light;
        light->hop = timer_add(alive, 1000, [this, weak] {
            if (auto l = weak.lock()) showlight(l);
        });
        return;
    }
    LightPtr next = dark[static_cast<size_t>(randomInt(0, static_cast<int>(dark.size()) - 1))];
    // The slot may have moved since the ray was built. It is placed anew while still dark, so the
    // jump is not seen.
    next->img->x = next->offset + stategrid::tree_count() * constWidthPix;
    std::weak_ptr<Light> weak = next;
    tween(next->img, 2000, {.alpha = 1.0}, [this, weak, alive] {
        auto l = weak.lock();
        if (!l || alive.expired()) return;
        l->hop = timer_add(alive, randomInt(10000, 11000), [this, weak] {
            if (auto again = weak.lock()) showlight(again);
        });
    });
}

// Stops the chains' first calls and the pending hops, then fades every ray out. The rays stay in
// their lists until their own fade ends.
void effects::clearLight() {
    for (auto& t : lightTimers_) timer_remove(t);
    lightTimers_.clear();
    for (auto* side : {&arrayLight.left, &arrayLight.right}) {
        const std::vector<LightPtr> lights = *side;  // the removals change the list
        for (const LightPtr& l : lights) {
            timer_remove(l->hop);
            l->hop.reset();
            if (!l->img) continue;
            cancelTweens(l->img);
            std::weak_ptr<bool> alive = alive_;
            std::weak_ptr<Light> weak = l;
            bool leftSide = side == &arrayLight.left;
            auto done = [this, alive, weak, leftSide] {
                auto light = weak.lock();
                if (!light) return;
                // Taking the picture off the screen does not need this object, so it comes before
                // the alive check; erasing from the list does need it.
                if (light->img) light->img->removeSelf();
                if (alive.expired()) return;
                auto& list = leftSide ? arrayLight.left : arrayLight.right;
                std::erase(list, light);
            };
            // When no tween can be started the ray is removed at once.
            if (!tween(l->img, 1500, {.alpha = 0.0}, done)) done();
        }
    }
}

}  // namespace ql
