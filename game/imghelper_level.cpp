/*
 * Builds levels from JSON layer records and supplies the helpers that levels and windows need
 * around them: number formatting, corner placement, picture fills, digit images, sways and fades.
 * Level data is read by getJsonLevelData and turned into layer groups by createLevel, which finds
 * each picture in the sheet lists through the full ImgHelper. Sways are advanced by calling
 * simpleMovement once per frame, whereas fades run by themselves on transitions and timers. Bad
 * level data is logged and skipped so that the rest still appears, while missing required
 * parameters of imageFill and setAnimation throw.
 */
#include "game/imghelper_level.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/toolkit_support.h"

namespace ql {

namespace fs = std::filesystem;
using eng::Json;

// Valid only because the object is really an ImgHelper, of which this class is a base; an IhLevel
// created on its own must not reach this cast.
ImgHelper& IhLevel::ih() { return static_cast<ImgHelper&>(*this); }

// ---------------------------------------------------------------- level data

std::optional<Json> IhLevel::getJsonLevelData(const std::string& path,
                                              const std::optional<fs::path>& baseDir) {
    // A missing baseDir means the resource folder. A path that cannot be joined and a file that
    // cannot be read both give an empty result, so callers test the optional before createLevel.
    const fs::path dir = baseDir ? *baseDir : ImgHelper::resourceFolder();
    auto file = eng::joinPath(dir, path);
    if (!file) return std::nullopt;  // logged there
    auto text = eng::readText(*file);
    if (!text) {
        eng::log("ERROR: level " + eng::printable(path) + ": cannot read the file");
        return std::nullopt;
    }
    return eng::parseJson(*text, "level " + path);
}

namespace {

// "tree.png" becomes "tree", the name under which the sheets are searched; a name without the
// ending passes unchanged. The length is tested first because the unsigned subtraction would wrap
// for names shorter than four characters.
std::string frameName(const std::string& asset) {
    constexpr std::string_view kPng = ".png";
    if (asset.size() >= kPng.size() &&
        asset.compare(asset.size() - kPng.size(), kPng.size(), kPng) == 0)
        return asset.substr(0, asset.size() - kPng.size());
    return asset;
}

// A missing key gives a JSON null, so the user properties exist on each layer and picture and
// readers need no separate test for absence.
Json copyOrNull(const Json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? Json() : *it;
}

double num(const Json& record, const char* key, double dflt) {
    return eng::getNumber(record, key).value_or(dflt);
}

// Draws the record's plain width and height with a red edge and a fully transparent fill. The
// record's scale and rotation are not applied, so the outline shows the unscaled size.
void debugOutline(LevelLayer& layer, const Json& asset) {
    auto r = eng::make<eng::Rect>(&layer, num(asset, "width", 0), num(asset, "height", 0));
    r->x = num(asset, "x", 0);
    r->y = num(asset, "y", 0);
    r->anchorX = num(asset, "anchorX", r->anchorX);
    r->anchorY = num(asset, "anchorY", r->anchorY);
    r->setFillColor(0, 0, 1, 0);
    r->strokeWidth = 2;
    r->strokeColor = {1, 0, 0, 1};
}

}  // namespace

// Each named layer that is not skipped becomes a group, in data order, so later layers lie in
// front. When a name occurs twice, the map keeps the later layer while both stay in the parent
// group and in z_order. With a null group the layers live only in the returned record.
BuiltLevel IhLevel::createLevel(const std::shared_ptr<eng::Group>& group, const sheetList& sheets,
                                const Json& levelData, const LevelConfig& config) {
    BuiltLevel level;
    level.group = group;
    if (!levelData.is_array()) {
        eng::log("ERROR: level data is not a list of layers");
        return level;
    }
    const bool debugBoxes = tk::settingBool("debug_boxes", false);
    size_t index = 0;
    for (const Json& layer : levelData) {
        // Counted before any test, so the number in the log is the layer's position in the data,
        // starting at 1.
        ++index;
        auto name = eng::getString(layer, "name");
        if (!name) {
            eng::log("ERROR: level layer " + std::to_string(index) + " has no name: skipped");
            continue;
        }
        if (std::find(config.skip_layers.begin(), config.skip_layers.end(), *name) !=
            config.skip_layers.end())
            continue;
        auto lg = std::make_shared<LevelLayer>();
        lg->name = *name;
        lg->uprops = copyOrNull(layer, "userprops");
        level.layers[*name] = lg;
        if (group) group->insert(lg);
        // Recorded before the assets are looked at: a layer without an asset list still exists, as
        // an empty group.
        level.z_order.push_back(*name);

        const Json* assets = eng::getArray(layer, "assets");
        if (!assets) continue;
        for (const Json& asset : *assets) {
            auto file = eng::getString(asset, "asset");
            if (!file) {
                eng::log("ERROR: level layer " + eng::printable(*name) +
                         ": an asset without a picture name: skipped");
                continue;
            }
            // A true result means the caller made this picture itself. Nothing below runs for it:
            // it does not widen min_x and max_x, and after_create_asset is not called.
            if (config.create_asset && config.create_asset(asset, layer)) {
                if (debugBoxes) debugOutline(*lg, asset);
                continue;
            }
            auto img = ih().findInSheets(frameName(*file), sheets, num(asset, "x", 0),
                                         num(asset, "y", 0), lg.get());
            if (!img) continue;
            // A flip of -1 mirrors by turning the scale negative: xScale 2 with xFlip -1 gives -2.
            img->xScale = num(asset, "xScale", 1) * num(asset, "xFlip", 1);
            img->yScale = num(asset, "yScale", 1) * num(asset, "yFlip", 1);
            // The default is the anchor the picture already has, so a record without anchors
            // leaves it alone.
            img->anchorX = num(asset, "anchorX", img->anchorX);
            img->anchorY = num(asset, "anchorY", img->anchorY);
            img->rotation = num(asset, "rotation", 0);
            img->alpha = num(asset, "alpha", 1);
            img->fields["layer_name"] = *name;
            img->name = eng::getString(asset, "name").value_or("");
            img->fields["uprops"] = copyOrNull(asset, "userprops");
            // Needs the final scale, anchors and rotation, so it follows them all. Mapping the
            // local bounds through the object's own transform gives the extent in the layer's
            // coordinates, wherever the layer itself stands.
            eng::Bounds b = img->localTransform().mapBounds(img->localBounds());
            lg->min_x = std::min(lg->min_x, b.xMin);
            lg->max_x = std::max(lg->max_x, b.xMax);
            // Called last, so the callback sees the finished picture and its changes are not
            // overwritten; a move made there is not reflected in min_x and max_x.
            if (config.after_create_asset) config.after_create_asset(img, asset, layer);
        }
    }
    return level;
}

// ---------------------------------------------------------------- numbers and texts

std::string IhLevel::generateTimeHourAndMin(double seconds) {
    constexpr double kMax = 1000.0 * 366 * 24 * 3600;  // keeps the whole-number arithmetic small
    // Rounds to whole seconds first and then drops the seconds: 3659.6 becomes 3660 and shows
    // "01:01". Negative values and NaN fail the comparison and count as 0.
    long long s =
        seconds >= 0 ? static_cast<long long>(std::floor(std::min(seconds, kMax) + 0.5)) : 0;
    // Hours do not wrap at a day: 90000 seconds show "25:00".
    long long h = s / 3600, m = (s % 3600) / 60;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(h) + ":" + two(m);
}

// Rounds up to three or four leading digits: 1234 gives 1240, 12345 gives 12350, 123456 gives
// 123500 and 1234567 gives 1240000. Values below 1000 are only rounded up to a whole number.
long long IhLevel::roundNumber(double value) {
    constexpr long long kMaxShown = 99999999999999LL;  // 14 digits
    // NaN and huge values are dealt with before the casts, because converting a double outside the
    // range of long long is undefined.
    if (std::isnan(value)) return 0;
    if (value > 1e14) return kMaxShown;
    if (value < 1000) return static_cast<long long>(std::ceil(std::max(value, -1e15)));
    auto v = static_cast<long long>(std::ceil(value));
    if (v > kMaxShown) return kMaxShown;
    const int digits = static_cast<int>(std::to_string(v).size());
    // Three digits are kept when the leading group of thousands has one digit, otherwise four.
    const int significant = digits % 3 == 1 ? 3 : 4;
    long long unit = 1;
    for (int i = significant; i < digits; ++i) unit *= 10;
    // Integer division rounds down, so adding unit - 1 first makes it round up; a multiple of unit
    // stays as it is.
    return (v + unit - 1) / unit * unit;
}

// ---------------------------------------------------------------- placement

void IhLevel::moveFromLeftTop(const eng::ObjectPtr& e, double left, double top,
                              const eng::ObjectPtr& parent) {
    // The horizontal call changes only x and the vertical one only y, so their order does not
    // matter; the same holds for the three functions below.
    IhLayout::moveFromLeft(e, left, parent);
    IhLayout::moveFromTop(e, top, parent);
}
void IhLevel::moveFromLeftBottom(const eng::ObjectPtr& e, double left, double bottom,
                                 const eng::ObjectPtr& parent) {
    IhLayout::moveFromLeft(e, left, parent);
    IhLayout::moveFromBottom(e, bottom, parent);
}
void IhLevel::moveFromRightBottom(const eng::ObjectPtr& e, double right, double bottom,
                                  const eng::ObjectPtr& parent) {
    IhLayout::moveFromRight(e, right, parent);
    IhLayout::moveFromBottom(e, bottom, parent);
}
void IhLevel::moveFromRightTop(const eng::ObjectPtr& e, double right, double top,
                               const eng::ObjectPtr& parent) {
    IhLayout::moveFromRight(e, right, parent);
    IhLayout::moveFromTop(e, top, parent);
}

void IhLevel::insertToLocalCoords(const eng::ObjectPtr& element,
                                  const std::shared_ptr<eng::Group>& insert_to) {
    if (!element || !insert_to) return;
    // Both bounds are read before the insertion, which changes the element's coordinate system and
    // could widen the group's bounds.
    const eng::Bounds own = element->contentBounds();
    const eng::Bounds to = insert_to->contentBounds();
    insert_to->insert(element);
    // Puts the element's x and y at its former middle, measured from the group's left top edge:
    // bounds 200..300 and a group starting at 50 give x 200. It stays in place on screen if its
    // anchors are centred and the group is unscaled with its zero point at that edge.
    element->x = (own.xMin + own.xMax) / 2 - to.xMin;
    element->y = (own.yMin + own.yMax) / 2 - to.yMin;
}

// Writes default anchors (0) and scales (1) into the record where they are missing or not numbers,
// then adds the four edges. For x 100, width 50, anchorX 0.5 and xScale 2, min_x is 50 and max_x
// 150. Anything but an object comes back untouched.
Json& IhLevel::fill_min_max(Json& o) {
    if (!o.is_object()) return o;
    for (const char* k : {"anchorX", "anchorY"})
        if (!eng::getNumber(o, k)) o[k] = 0;
    for (const char* k : {"xScale", "yScale"})
        if (!eng::getNumber(o, k)) o[k] = 1;
    const double x = num(o, "x", 0), y = num(o, "y", 0), w = num(o, "width", 0),
                 h = num(o, "height", 0);
    const double ax = num(o, "anchorX", 0), ay = num(o, "anchorY", 0);
    // The sign of a scale only mirrors; without fabs a negative one would swap the minimum and the
    // maximum.
    const double sx = std::fabs(num(o, "xScale", 1)), sy = std::fabs(num(o, "yScale", 1));
    o["min_x"] = x - ax * w * sx;
    o["min_y"] = y - ay * h * sy;
    o["max_x"] = x + (1 - ax) * w * sx;
    o["max_y"] = y + (1 - ay) * h * sy;
    return o;
}

eng::Point IhLevel::getLevelOffset(double x, double y, double full_width, double full_height,
                                   std::optional<double> screen_x, std::optional<double> screen_y,
                                   std::optional<double> screen_width,
                                   std::optional<double> screen_height) {
    const auto& s = eng::Engine::current().screen();
    // The defaults place the point (x, y) at the middle of the content area. With screen_x 500,
    // screen_width 800 and a level 2000 wide, x 300 gives 0, x 1600 gives 1100 and x 1900 is held
    // at 1200, where the level's right end meets the screen's.
    const double sx = screen_x.value_or(s.contentWidth / 2),
                 sy = screen_y.value_or(s.contentHeight / 2);
    const double sw = screen_width.value_or(s.visibleWidth),
                 sh = screen_height.value_or(s.visibleHeight);
    // max first, then min: a level narrower than the screen keeps its negative offset.
    return {std::min(std::max(x - sx, 0.0), full_width - sw),
            std::min(std::max(y - sy, 0.0), full_height - sh)};
}

double IhLevel::getLenghtVector(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double IhLevel::getDistance(const eng::DisplayObject& object, const eng::DisplayObject& target) {
    // Compares the raw x and y of both objects, so they must share a parent or at least a
    // coordinate system.
    return getLenghtVector(object.x, object.y, target.x, target.y);
}

// Gives the point on the line from target towards object that lies distance away from target. With
// target at (0, 0), object at (30, 40) and distance 10, d is 50 and the result (6, 8). A distance
// beyond d lands past the object.
eng::Point IhLevel::getCoordsFromDistance(const eng::DisplayObject& object,
                                          const eng::DisplayObject& target, double distance) {
    const double d = getDistance(object, target);
    // Two objects on one spot have no direction between them, and the division below would be by
    // zero.
    if (d == 0) return {target.x, target.y};
    return {target.x + (object.x - target.x) * distance / d,
            target.y + (object.y - target.y) * distance / d};
}

// ---------------------------------------------------------------- pictures

namespace {

std::optional<eng::WrapMode> wrapMode(const std::string& m) {
    if (m == "repeat") return eng::WrapMode::Repeat;
    if (m == "mirroredRepeat") return eng::WrapMode::MirroredRepeat;
    if (m == "clampToEdge") return eng::WrapMode::ClampToEdge;
    return std::nullopt;
}

}  // namespace

// Paints a rectangle or circle with a picture. When sheets are given, path is an element name
// searched in them; otherwise it is a file path.
void IhLevel::imageFill(const ImageFillParams& p) {
    if (!p.obj) throw std::invalid_argument("No param obj!");
    if (p.path.empty()) throw std::invalid_argument("No param path!");
    auto* rect = dynamic_cast<eng::Rect*>(p.obj.get());
    auto* circle = dynamic_cast<eng::Circle*>(p.obj.get());
    if (!rect && !circle) {
        eng::log("ERROR: imageFill: the object is no shape");
        return;
    }
    eng::ImagePaint paint;
    std::optional<std::string> file;  // a picture file relative to the resource folder, or absolute
    if (p.sheets) {
        // The last entry that knows the name.
        for (auto it = p.sheets->rbegin(); it != p.sheets->rend() && !file && paint.texture < 0;
             ++it) {
            if (it->images) {
                auto f = it->images->images.find(p.path);
                if (f != it->images->images.end()) file = f->second.path;
            } else if (it->sheet && it->sheet_info) {
                if (auto k = it->sheet_info->getFrameIndex(p.path)) {
                    // This image has no parent and serves only to read the frame's texture and its
                    // corners within the sheet.
                    if (auto img = it->sheet->newImage(nullptr, *k)) {
                        paint.texture = img->texture;
                        paint.u0 = img->u0;
                        paint.v0 = img->v0;
                        paint.u1 = img->u1;
                        paint.v1 = img->v1;
                    }
                }
            }
        }
        if (!file && paint.texture < 0) {
            tk::pr("ERROR: element " + p.path + " not found in sheets!");
            return;
        }
    } else {
        file = p.path;
    }
    if (file) {
        const fs::path dir = p.baseDir ? *p.baseDir : ih().baseDir;
        // An empty folder, whether given by the caller or held by the helper, falls back to the
        // resource folder.
        auto full = eng::joinPath(dir.empty() ? ImgHelper::resourceFolder() : dir, *file);
        if (!full) return;  // logged there
        paint.texture = eng::Textures::instance().acquire(full->string());
        if (paint.texture < 0) return;  // logged there
    }
    // An unknown mode is logged and replaced by clamping; the fill itself still happens.
    auto mx = wrapMode(p.modeX), my = wrapMode(p.modeY);
    if (!mx || !my)
        eng::log("ERROR: imageFill: unknown wrap mode \"" +
                 eng::printable(!mx ? p.modeX : p.modeY) + "\"");
    paint.wrapX = mx.value_or(eng::WrapMode::ClampToEdge);
    paint.wrapY = my.value_or(eng::WrapMode::ClampToEdge);
    // One copy of the picture keeps its aspect on a shape that is not square.
    const double w = p.obj->width(), h = p.obj->height();
    double sx = p.scaleX, sy = p.scaleY;
    // A 200 by 100 shape doubles sy, a 100 by 200 one doubles sx. A side of zero leaves both
    // scales alone, so there is no division by zero.
    if (w > h && h > 0)
        sy *= w / h;
    else if (w > 0 && h > w)
        sx *= h / w;
    paint.scaleX = sx;
    paint.scaleY = sy;
    paint.x = p.x;
    paint.y = p.y;
    paint.rotation = p.rotation;
    // The shape is touched only here, so each early return above leaves its former paint in place.
    if (rect) rect->paint = paint;
    if (circle) circle->paint = paint;
}

std::shared_ptr<eng::Group> IhLevel::getNumber(long long value, const sheetList& sheets,
                                               double scale, const std::string& prefix) {
    auto g = eng::newGroup();
    double x = 0;
    // Looks up one picture per character, prefix plus digit: 42 with prefix "n_" needs "n_4" and
    // "n_2". A negative value also asks for prefix plus "-". A character without a picture is left
    // out without a gap.
    for (char digit : std::to_string(value)) {
        auto img = ih().findInSheets(prefix + digit, sheets, 0, 0, g.get());
        if (!img) continue;
        img->setSize(img->width() * scale, img->height() * scale);
        img->anchorY = 0.5;
        // The next picture starts after the scaled width of this one: 20 wide pictures at scale
        // 0.5 stand at x 0, 10 and 20.
        img->x = x;
        img->y = 0;
        x += img->width();
    }
    return g;
}

// ---------------------------------------------------------------- animations

void IhLevel::pre_load_animations() {
    // Emptied first, so a repeated call replaces the three records instead of adding to them.
    save_animations.clear();
    for (int i = 1; i <= 3; ++i)
        save_animations.push_back(ih().getAnimationData("res/animations/persons/01_orange/" +
                                                        std::to_string(i) + ".json"));
}

// The variant for a single sheet: sheet and sheet_info are both required here, and all checks come
// before the file is read.
std::shared_ptr<animInstance> IhLevel::setAnimation(SetAnimationParams params) {
    if (params.path.empty()) throw std::invalid_argument("No param path!");
    if (!params.sheet) throw std::invalid_argument("No param sheet!");
    if (!params.sheet_info) throw std::invalid_argument("No param sheet_info!");
    if (!params.group) throw std::invalid_argument("No param group!");
    auto data = ih().getAnimationData(params.path);
    // Passes on only the AnimParams part of the parameters; path has done its work by now.
    return ih().setAnimationFromData(data, static_cast<AnimParams&&>(std::move(params)));
}

void IhLevel::restartAnimation(animInstance& anim) {
    if (anim.state && anim.skeleton) {
        // Advances the state by 0.01, then apply writes the pose into the skeleton and
        // updateWorldTransform derives the bones' final places from it. Each of the three needs
        // the result of the one before.
        anim.state->update(0.01f);
        anim.state->apply(*anim.skeleton);
        anim.skeleton->updateWorldTransform();
    }
    // These flags are reset even for an instance that has no state or skeleton.
    anim.params.isStarted = false;
    anim.params.startTime = 0;
    anim.params.stopped = false;
}

// ---------------------------------------------------------------- movement and fades

namespace {

// Returns a pointer to the live field that a sway drives, or null for an unknown type. It points
// into the object, so fetch it again for each use instead of keeping it.
double* swayed(eng::DisplayObject& o, const std::string& type) {
    if (type == "rotation") return &o.rotation;
    if (type == "horizontal") return &o.x;
    if (type == "vertical") return &o.y;
    return nullptr;
}

}  // namespace

void IhLevel::simpleMovementInit(SimpleMovements& sm, const SimpleMovementParams& p) {
    if (!p.img || !swayed(*p.img, p.type)) {
        eng::log(
            "ERROR: simpleMovementInit: needs an image and a type \"rotation\", \"horizontal\" or "
            "\"vertical\"");
        return;
    }
    SimpleMovement m;
    m.img = p.img;
    m.type = p.type;
    m.speed_coef = p.speed_coef;
    // Without a given frame the sway starts at a random point, so several images set up together
    // do not move in step.
    m.frame = p.frame ? *p.frame : tk::random(0, 59);
    m.move = p.move;
    m.cw = p.cw;
    m.change = 2 * m.move;
    // The current value becomes the middle of the swing. Setting up the same type again in
    // mid-swing therefore takes the displaced value as the new middle.
    m.start_value = *swayed(*p.img, p.type);
    // One movement per type: a second one of the same type replaces the first, while different
    // types run side by side.
    sm[p.type] = m;
}

// Advances each sway by one frame. With move 10 and cw 1 the value eases from start - 10 to start
// + 10 in speed_coef calls; cw then changes sign and the way back begins at start + 10, so there
// is no jump. A larger speed_coef means a slower sway.
void IhLevel::simpleMovement(SimpleMovements& sm) {
    for (auto& [type, m] : sm) {
        if (!m.img || m.img->removed()) continue;
        double* v = swayed(*m.img, m.type);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values, as the division below needs a positive number.
        if (!v || !(m.speed_coef > 0)) continue;
        *v = m.start_value - m.move * m.cw +
             m.change * m.cw * eng::easing::inOutQuad(m.frame / m.speed_coef);
        if (++m.frame >= m.speed_coef) {
            m.frame = 0;
            m.cw = -m.cw;
        }
    }
}

namespace {

// One half of an endless fade: a transition to one alpha, a pause, then the same function for the
// other direction. Only weak pointers are carried along, so the cycle does not keep the element
// alive and ends once it is gone or removed.
void fadeStep(const std::weak_ptr<eng::DisplayObject>& weak, const FadeInOutParams& p, bool in) {
    auto el = weak.lock();
    if (!el || el->removed()) return;
    eng::TransitionParams t;
    t.time = p.time;
    t.props.alpha = in ? p.alpha_in : p.alpha_out;
    t.onComplete = [weak, p, in](eng::DisplayObject*) {
        timer_add(weak, in ? p.delay_in : p.delay_out, [weak, p, in] { fadeStep(weak, p, !in); });
    };
    eng::Engine::current().transitions().to(el, t);
}

std::shared_ptr<eng::Rect> whiteScreen(eng::Group* group, double time,
                                       IhLevel::WhiteScreenDone callback, double from, double to) {
    auto& e = eng::Engine::current();
    // The stage holds the new group as its child, so the plain pointer remains valid after the
    // temporary shared pointer is gone.
    if (!group) group = eng::newGroup(&e.stage()).get();
    const auto& s = e.screen();
    auto r = eng::make<eng::Rect>(group, s.visibleWidth, s.visibleHeight);
    r->anchorX = r->anchorY = 0.5;
    // Centred on the content area and as large as the visible part: with content 1000 and visible
    // 800 it covers 100 to 900. A group passed in should be unscaled and at the origin for this to
    // fit.
    r->x = s.contentWidth / 2;
    r->y = s.contentHeight / 2;
    r->blendMode = eng::BlendMode::Add;
    r->alpha = from;
    eng::TransitionParams t;
    t.time = time;
    t.props.alpha = to;
    std::weak_ptr<eng::Rect> weak = r;
    t.onComplete = [weak, cb = std::move(callback)](eng::DisplayObject*) {
        auto rect = weak.lock();
        if (!rect) return;
        // A callback takes over the rectangle and has to remove it itself; without one it
        // disappears as soon as the transition ends.
        if (cb)
            cb(rect);
        else
            rect->removeSelf();
    };
    e.transitions().to(r, t);
    return r;
}

}  // namespace

void IhLevel::fadeInOut(const eng::ObjectPtr& element, const FadeInOutParams& params) {
    if (!element) return;
    // Starts towards alpha_in; delay_in is the pause after reaching it and delay_out the one after
    // alpha_out.
    fadeStep(element, params, true);
}

std::shared_ptr<eng::Rect> IhLevel::toWhiteScreen(eng::Group* group, double time,
                                                  WhiteScreenDone callback) {
    // Ends at full alpha, so pass a callback if the rectangle should stay on screen after the
    // transition.
    return whiteScreen(group, time, std::move(callback), 0, 1);
}

std::shared_ptr<eng::Rect> IhLevel::fromWhiteScreen(eng::Group* group, double time,
                                                    WhiteScreenDone callback) {
    return whiteScreen(group, time, std::move(callback), 1, 0);
}

// ---------------------------------------------------------------- option records

void IhLevel::check_required_params(const Json& options, const Json& required) {
    // The ql:: is needed: inside the class the bare name means this member, not the free function.
    // The same goes for set_default_params below.
    ql::check_required_params(options, required);
}

Json& IhLevel::set_default_params(Json& options, const Json& defaults) {
    return ql::set_default_params(options, defaults);
}

}  // namespace ql
