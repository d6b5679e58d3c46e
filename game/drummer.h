#pragma once
// The drum widget `drummer`: a drum picture that leans into the bottom-right corner of the main
// scene. Each press squashes it, fires a particle burst, gives haptic pulses, moves the streak's
// notes, keeps a looped drum sound going on channel 10 (faded out a quiet second after the last
// press) and passes the tap on to the buddies and the big blocker. Its controller
// (`controlshdrum`) counts the live taps and slides the drum in and out.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/particles/emitter.h"

namespace ql {

class controlshdrum;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// One drum: a group whose origin is the bottom centre of the drum picture, so it turns and
// scales about that point.
class Drum : public eng::Group {
public:
    struct Burst {
        std::shared_ptr<eng::ParticleEmitter> emitter;
        void start() const {
            if (emitter) emitter->start();
        }
    };

    // Removal times on the frame clock; absent until the first frame after the press.
    std::vector<std::optional<double>> taps;
    int clickcount = 0;  // presses in the current streak
    std::shared_ptr<eng::Image> img;
    std::shared_ptr<eng::Image> notes[3];
    std::deque<Burst> emitDrumTrue;   // free bursts
    std::deque<Burst> emitDrumFalse;  // busy bursts
    bool playDrumSound = false;       // the drum sound was started in this streak
    eng::TimerPtr timer_click_out;    // the quiet timer of the streak
    eng::TimerPtr timerAP;            // the auto-press mode
    double xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;

    // The note of 1..3 shown, the other two hidden.
    void showNote(int n);
    int visibleNote() const;
};
using DrumPtr = std::shared_ptr<Drum>;

class drummer {
public:
    // The size of a drum picture; the layout does not wait for the picture.
    static constexpr double kWidth = 290, kHeight = 352;
    static constexpr int kBursts = 5;

    struct DrumAudio {
        bool flagPlay = false;
        bool endPlayF = false;  // a fade is running
        bool curAudio = false;  // the loop is the current playback on channel 10
    };

    struct CreateParams {
        const sheetList* sheets = nullptr;
        eng::Group* group = nullptr;
    };

    explicit drummer(controlshdrum& owner) : owner_(owner) {}

    // At every build of the main scene.
    void init();
    DrumPtr createDrummer(const CreateParams& params);
    void press(Drum& drum);
    void release(Drum& drum);
    void autoPress(Drum& drum);
    void stopAutoPress(Drum& drum);
    void endBooster();
    // Three heavy pulses: at once, after 120 ms and after 240 ms; a new call cancels pending ones.
    void taptic();
    // Redraws a drum's picture in the current style, behind its notes and bursts.
    void setPicture(Drum& drum, const sheetList& sheets);
    // Ends the streak's sound for good: the scene is going (stops channel 10).
    void stopSound();

    bool booster = false;  // auto-press mode; nothing in the game switches it on
    std::vector<std::weak_ptr<Drum>> objects;
    DrumAudio drm_audio;

    // "bong_" + the drum style of the achievements (1 when unset).
    static std::string pictureName();

private:
    bool onTouch(Drum& drum, eng::TouchEvent& e);
    void onRelease(Drum& drum);  // the tap reaction, run on every press
    void quiet(Drum& drum);
    void startSound();
    void fadeSound();
    void makeBursts(Drum& drum);

    controlshdrum& owner_;
    std::vector<eng::TimerPtr> haptics_;
    // Callbacks that outlive the module do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
