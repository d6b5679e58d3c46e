#pragma once
// The image helper's level builder, which lays a scene out from layered level data in JSON, and
// its smaller operations: time and number texts, corner placement, camera offsets, distances,
// picture fills, digit groups, preloaded and restarted animations, swaying, endless fades and
// white flashes.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/imghelper_anim.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class ImgHelper;

// Options of `createLevel`, all optional.
struct LevelConfig {
    std::vector<std::string> skip_layers;
    // True when the caller has made the asset itself.
    std::function<bool(const eng::Json& asset, const eng::Json& layer)> create_asset;
    // Called for each image the builder made.
    std::function<void(const std::shared_ptr<eng::Image>& image, const eng::Json& asset,
                       const eng::Json& layer)>
        after_create_asset;
};

// One built layer; its name is the object's `name`. Images in it carry the fields "layer_name"
// (std::string) and "uprops" (eng::Json, a copy of the asset's userprops) and the asset's name
// as their `name`.
class LevelLayer : public eng::Group {
public:
    double min_x = 0, max_x = 0;  // leftmost and rightmost extent of its images, starting from 0
    eng::Json uprops;             // a copy of the layer's userprops (null when it has none)
};

struct BuiltLevel {
    std::shared_ptr<eng::Group> group;
    std::map<std::string, std::shared_ptr<LevelLayer>> layers;
    std::vector<std::string> z_order;                        // the built layer names in build order
    std::vector<eng::ObjectPtr> boxrects, platforms, trees;  // kept empty
};

struct ImageFillParams {
    eng::ObjectPtr obj;  // required: a rectangle or a circle
    std::string path;    // required: a picture file, or with `sheets` a frame name
    double scaleX = 1, scaleY = 1;
    std::string modeX = "repeat", modeY = "repeat";  // "repeat", "mirroredRepeat" or "clampToEdge"
    double x = 0, y = 0, rotation = 0;
    const sheetList* sheets = nullptr;
    std::optional<std::filesystem::path> baseDir;  // absent: the helper's current folder
};

// One swaying value of an image.
struct SimpleMovement {
    eng::ObjectPtr img;
    std::string type;  // "rotation", "horizontal" or "vertical"
    double speed_coef = 60;
    int frame = 0;
    double move = 1;
    double cw = -1;
    double change = 0;
    double start_value = 0;
};
using SimpleMovements = std::map<std::string, SimpleMovement>;  // keyed by type

struct SimpleMovementParams {
    eng::ObjectPtr img;
    std::string type;
    double speed_coef = 60;
    std::optional<int> frame;  // absent: a random whole number 0 to 59
    double move = 1;
    double cw = -1;
};

struct FadeInOutParams {
    double alpha_in = 1, alpha_out = 0;
    double time = 1000;  // ms of each fade
    double delay_in = 0, delay_out = 0;
};

struct SetAnimationParams : AnimParams {
    std::string path;  // the skeleton file, as `getAnimationData` takes it
};

// The level operations of the image helper (a base of ImgHelper).
class IhLevel {
public:
    // The decoded level data of the file `path` in `baseDir` (the resource folder when absent);
    // nothing, with a log line, when it cannot be read or decoded.
    static std::optional<eng::Json> getJsonLevelData(
        const std::string& path,
        const std::optional<std::filesystem::path>& baseDir = std::nullopt);
    // Builds the layers of `levelData` (a list of layer records) into `group`. Records that are
    // not what they should be are logged and skipped.
    BuiltLevel createLevel(const std::shared_ptr<eng::Group>& group, const sheetList& sheets,
                           const eng::Json& levelData, const LevelConfig& config = {});

    // HH:MM of the seconds rounded to whole seconds.
    static std::string generateTimeHourAndMin(double seconds);
    // Rounded up to a whole number, then (from 4 digits on) up to 4 significant digits, or 3 when
    // the digit count is 1, 4, 7, 10 or 13; more than 14 digits give 99999999999999.
    static long long roundNumber(double value);

    static void moveFromLeftTop(const eng::ObjectPtr& element, double left, double top,
                                const eng::ObjectPtr& parent = nullptr);
    static void moveFromLeftBottom(const eng::ObjectPtr& element, double left, double bottom,
                                   const eng::ObjectPtr& parent = nullptr);
    static void moveFromRightBottom(const eng::ObjectPtr& element, double right, double bottom,
                                    const eng::ObjectPtr& parent = nullptr);
    static void moveFromRightTop(const eng::ObjectPtr& element, double right, double top,
                                 const eng::ObjectPtr& parent = nullptr);
    // Moves the element into `insert_to`, at the centre of where it was, relative to the top-left
    // corner of `insert_to`'s content bounds.
    static void insertToLocalCoords(const eng::ObjectPtr& element,
                                    const std::shared_ptr<eng::Group>& insert_to);
    // On a record with x, y, width, height, anchors and scales: absent anchors become 0, absent
    // scales 1, and min_x, min_y, max_x, max_y its extent.
    static eng::Json& fill_min_max(eng::Json& object);
    // A camera offset: x - screen_x kept within 0 .. full_width - screen_width, y likewise. The
    // screen defaults to the content centre and the visible size.
    static eng::Point getLevelOffset(double x, double y, double full_width, double full_height,
                                     std::optional<double> screen_x = std::nullopt,
                                     std::optional<double> screen_y = std::nullopt,
                                     std::optional<double> screen_width = std::nullopt,
                                     std::optional<double> screen_height = std::nullopt);
    static double getLenghtVector(double x1, double y1, double x2, double y2);
    static double getDistance(const eng::DisplayObject& object, const eng::DisplayObject& target);
    // The point `distance` from `target` on the way to `object` (the target's own point when both
    // stand on one spot).
    static eng::Point getCoordsFromDistance(const eng::DisplayObject& object,
                                            const eng::DisplayObject& target, double distance);

    // Paints the shape with the picture, repeated as the modes say. Throws std::invalid_argument
    // ("No param obj!", "No param path!") for a missing required parameter.
    void imageFill(const ImageFillParams& params);
    // Digit pictures `prefix` + digit of a whole number, scaled, centred vertically on y 0, left
    // to right from x 0. Digits no sheet holds are left out (the lookup logs them).
    std::shared_ptr<eng::Group> getNumber(long long value, const sheetList& sheets,
                                          double scale = 1, const std::string& prefix = "");

    // Reads the skeleton files "res/animations/persons/01_orange/" 1, 2, 3 ".json" and keeps them,
    // with their animation lists, in `save_animations`.
    void pre_load_animations();
    std::vector<AnimationDataPtr> save_animations;
    // Reads `path` and starts it. Throws std::invalid_argument for a missing path, sheet,
    // sheet_info or group.
    std::shared_ptr<animInstance> setAnimation(SetAnimationParams params);
    // Shows the animation 0.01 s in, as if it had never started.
    static void restartAnimation(animInstance& anim);

    static void simpleMovementInit(SimpleMovements& sm, const SimpleMovementParams& params);
    // One frame of every swaying value of `sm`.
    static void simpleMovement(SimpleMovements& sm);

    // Fades the element in and out until the scene ends.
    static void fadeInOut(const eng::ObjectPtr& element, const FadeInOutParams& params = {});
    // A white flash of the visible screen's size in `group` (a new group on the stage when absent),
    // added onto what lies beneath, faded in (or out) over `time` ms; then `callback`, which by
    // default removes it.
    using WhiteScreenDone = std::function<void(const std::shared_ptr<eng::Rect>&)>;
    static std::shared_ptr<eng::Rect> toWhiteScreen(eng::Group* group = nullptr, double time = 1000,
                                                    WhiteScreenDone callback = {});
    static std::shared_ptr<eng::Rect> fromWhiteScreen(eng::Group* group = nullptr,
                                                      double time = 1000,
                                                      WhiteScreenDone callback = {});

    // Stays empty.
    std::map<std::string, std::string> loadedFonts;

    // The global option-record checks, offered here too.
    static void check_required_params(const eng::Json& options, const eng::Json& required);
    static eng::Json& set_default_params(eng::Json& options, const eng::Json& defaults);

private:
    ImgHelper& ih();
};

}  // namespace ql
