#pragma once
// Skeletal animations of the image helper: skeleton files read once into shareable
// `animationData`, running `animInstance`s that find their pictures in sheet lists or through
// the caller's own maker, and their per-frame update. An animation pauses while it lies more
// than 150 units outside the visible screen (unless its owner says otherwise); the time it
// missed is applied in one step when it runs again; its speed divides time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "engine/display/sheet.h"
#include "game/ql.h"
#include "game/skelview.h"

namespace ql {

class SheetInfo;
class ImgHelper;

// One skeleton file: its data and the mixes between its animations, shared by every instance.
struct animationData {
    std::shared_ptr<const eng::skel::SkeletonData> skeleton_json;
    std::shared_ptr<eng::skel::AnimationStateData> state_json;
    // False when the file could not be read: the record then holds an empty skeleton.
    bool is_loaded = false;
};
using AnimationDataPtr = std::shared_ptr<animationData>;

// Where the skin option puts a picture: slot name -> attachment name -> offset.
struct SkinOffset {
    double x = 0, y = 0;
    bool hide = false;
};
using SkinOffsets = std::map<std::string, std::map<std::string, SkinOffset>>;

// The parameters of `setAnimationFromData`; the instance keeps them as its live record.
struct AnimParams {
    eng::Group* group = nullptr;  // required: the parent of the skeleton's group
    // Used only without a sheet list.
    std::shared_ptr<eng::ImageSheet> sheet;
    std::shared_ptr<const SheetInfo> sheet_info;
    std::shared_ptr<const sheetList> sheet_list;
    // The caller's own image maker; a null result falls back to the sheets. An empty group keeps
    // a slot blank.
    BoundSkeleton::ImageMaker create_image_callback;
    std::string animation = "animation";
    bool loop = false;
    std::function<void(int track, int loopCount)> onComplete;
    std::function<void(int track, const eng::skel::Event& event)> onEvent;
    std::optional<std::string> skin;
    double x = 0, y = 0;
    // Divides time: 2 plays at half speed, 0.5 at double speed.
    double speed = 1;
    // Seconds added to every step of time.
    double withTime = 0;
    double startTime = 0;  // kept for the owner
    bool stopped = false;
    // True keeps the animation running far off screen.
    bool offscreen = false;
    std::optional<std::string> skin_path, skin_offsets_suffix;

    // Filled by the set-up.
    bool isStarted = false;
    std::optional<SkinOffsets> skin_offsets;
    std::shared_ptr<const sheetList> skin_sheets;
};

// A running animation.
class animInstance {
public:
    std::shared_ptr<BoundSkeleton> skeleton;
    std::shared_ptr<eng::skel::AnimationState> state;
    // This instance's entry in the per-frame list. The list owns it (and through it the instance)
    // while it is registered; teardown: enterframe_remove(update_animations.lock()), then remove
    // skeleton->group.
    std::weak_ptr<EnterFrame> update_animations;
    std::shared_ptr<eng::skel::AnimationStateData> stateData;
    std::shared_ptr<const eng::skel::SkeletonData> skeletonData;
    AnimParams params;

    // One frame of the animation (what the entry runs).
    void update(const eng::FrameEvent& e);
    // Whether the skeleton's group lies within 150 units of the visible screen.
    bool withinReach() const;

private:
    friend class IhAnim;
    eng::ObjectPtr makeImage(const eng::skel::RegionAttachment& att, const eng::skel::Slot& slot);
    eng::ObjectPtr skinImage(const eng::skel::RegionAttachment& att, const eng::skel::Slot& slot);
    void drawDebugBox();

    ImgHelper* ih_ = nullptr;
    std::optional<double> lastTime_;
    std::shared_ptr<eng::Rect> debugBox_;
};

// The pulsing highlight of a drop target.
class fxdrag : public std::enable_shared_from_this<fxdrag> {
public:
    std::shared_ptr<eng::Group> group;
    AnimParams params;
    std::shared_ptr<animInstance> anim;
    std::optional<std::string> animname;  // "01_drag_in", "02_drag" or "03_drag_out"

    void showDrag();
    void hideDrag();

private:
    friend class IhAnim;
    void play(const std::string& name);
    AnimationDataPtr data_;
    ImgHelper* ih_ = nullptr;
};

struct OneAnimationParams {
    eng::Group* group = nullptr;
    double x = 0, y = 0;
    AnimationDataPtr dataanim;
    std::shared_ptr<const sheetList> sheets;
    std::string animation = "animation";
    std::optional<double> xScale, yScale;
};

// The animation operations of the image helper (a base of ImgHelper).
class IhAnim {
public:
    // Reads a skeleton file (under "res/animations/") from the helper's folder. A file that cannot
    // be read gives a record with an empty skeleton and a log line, so its users go on.
    AnimationDataPtr getAnimationData(const std::string& path);
    AnimationDataPtr getAnimationDataBuddy(const std::string& path, int number);
    // Starts an animation; it runs from the next frame on. Throws std::invalid_argument
    // ("No param group!" and the like) for a missing required parameter.
    std::shared_ptr<animInstance> setAnimationFromData(const AnimationDataPtr& data,
                                                       AnimParams params);
    // Makes the skeleton draw its pictures anew; objects whose field `no_reset` is true stay.
    static void resetAnimationImages(animInstance& anim);
    // Plays an animation once at (x, y + 100) in `group` and removes it when it ends.
    void showOneAnimation(const OneAnimationParams& params);
    std::shared_ptr<fxdrag> getFxDrag(std::shared_ptr<const sheetList> sheets, eng::Group* group);

private:
    ImgHelper& ih();
};

// A speed at or below zero is no divisor of time; such a speed plays at this one.
inline constexpr double kMinAnimSpeed = 0.05;

}  // namespace ql
