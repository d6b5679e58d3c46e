#pragma once
// The weather `effects`: an ambient cycle over the meadow of spells of sunshine with slanting
// light rays, showers with a rainbow, a blue night with fireflies and a reddish morning. The
// background kind of the field picks a chain of steps; each step lasts 300 s, the fourth and fifth
// 60 s. The step index is kept in the settings (`lastFone`), so the next start takes the chain up
// near where it stood. Decoration only: nothing in the game depends on it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/particles/emitter.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

class effects {
public:
    // Effect numbers.
    enum { Sunshine = 1, Storm = 2, Shower = 3, Evening = 4, Night = 5, Morning = 6 };

    struct Params {
        eng::GroupPtr group;  // the field's top layer (`ukaz_gp`): rays, the evening's fireflies
        const sheetList* sheets = nullptr;
        eng::GroupPtr effect_group;  // the screen layer: tints, rain, snow, rainbow, lightning
    };

    // One light ray of the row over the current slot.
    struct Light {
        int index = 0;  // 1..10
        double offset = 0;
        std::shared_ptr<eng::Image> img;
        eng::TimerPtr hop;  // its pending hop or retry
    };
    using LightPtr = std::shared_ptr<Light>;

    // The chain of the settings' current background kind is chosen at once.
    effects();

    void init(const Params& params);
    // Cancels a pending step and runs one at once.
    void show();
    void newEffects();
    void checkfone();
    void showEffeects(std::optional<int> n);
    void clearEffects(std::optional<int> n);
    void showlight(const LightPtr& light);
    void clearLight();
    // A rectangle the size of the visible area, centred on the content centre.
    std::shared_ptr<eng::Rect> rectStandart(eng::Group* parent) const;
    // The effect of the current step (absent past the chain's end).
    std::optional<int> getEffect() const;
    std::optional<int> getfone() const { return getEffect(); }

    // The chain of a background kind, and its row in the chain table (chains are told apart by
    // row, so two kinds with equal steps still count as a change).
    static const std::vector<int>& chainOf(int kind, int* row = nullptr);
    // 60 s for positions 4 and 5, else 300 s.
    static double stepMs(int position) { return position == 4 || position == 5 ? 60000 : 300000; }
    static bool snowy(int kind) { return kind >= 19 && kind <= 21; }

    std::vector<int> chain;
    int chainRow = -1;
    int curFone = 1;
    bool created = false;  // an effect of the current chain is built
    eng::TimerPtr timerEf;
    double constWidthPix = 257;
    struct {
        std::vector<LightPtr> left, right;
    } arrayLight;

    // The parts of the effect on screen.
    std::shared_ptr<eng::Rect> rainRect;                // storm tint
    std::shared_ptr<eng::Rect> lightning;               // flash cover
    std::shared_ptr<eng::ParticleEmitter> emitterRain;  // rain or snow
    std::shared_ptr<eng::Group> rainbow;
    std::shared_ptr<eng::Rect> night1Rect;    // evening tint
    std::shared_ptr<eng::Rect> night2Rect;    // night tint
    std::shared_ptr<eng::Rect> morning1Rect;  // morning tint
    std::shared_ptr<eng::ParticleEmitter> firefly;

private:
    // The ten rays of an effect, dark, and its three light chains.
    void makeLights(int effect);
    void startChain(bool left, int n, int bound);
    void showRainbow();
    void makeRain(int kind);
    void flashPair();
    void fadeOutAndRemove(const eng::ObjectPtr& obj, double ms);
    int currentKind() const;
    int lastFoneSetting() const;
    void setLastFone(int v);

    eng::GroupPtr group_, effectGroup_;
    std::shared_ptr<sheetList> sheets_;
    std::vector<eng::TimerPtr> lightTimers_;  // the chains' first calls
    eng::TimerPtr rainbowTimer_, flashTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
