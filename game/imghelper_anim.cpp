/*
 * Turns skeleton files into running animations: a file becomes a shareable data record, a record
 * plus parameters becomes an instance, and a per-frame entry drives that instance. In a frame the
 * instance advances its state, applies the pose to the skeleton and updates the transforms, while
 * the pictures come from a callback that ends in makeImage. The per-frame list owns a running
 * instance, so teardown means taking the entry off the list and removing the skeleton's group. The
 * one-shot effect and the drop highlight are built on the same set-up and chain their next step
 * through onComplete.
 */
#include "game/imghelper_anim.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/toolkit_support.h"

namespace ql {

namespace skel = eng::skel;

namespace {

// Stands in for a skeleton file that could not be read: one bone, nothing drawn, no animations.
std::shared_ptr<const skel::SkeletonData> emptySkeleton(const std::string& name) {
    auto data = std::make_shared<skel::SkeletonData>();
    data->name = name;
    skel::BoneData root;
    root.name = "root";
    data->bones.push_back(root);
    return data;
}

// Reads slot name, then attachment name, then the offset. {"head": {"hat": {"x": 3, "hide":
// true}}} gives out["head"]["hat"] with x 3, y 0 and hide true. Anything that is not an object
// yields no entries instead of an error, so a damaged file costs the offsets and not the
// animation.
SkinOffsets decodeOffsets(const eng::Json& j) {
    SkinOffsets out;
    if (!j.is_object()) return out;
    for (const auto& [slot, byAttachment] : j.items()) {
        if (!byAttachment.is_object()) continue;
        for (const auto& [attachment, entry] : byAttachment.items()) {
            SkinOffset o;
            o.x = eng::getNumber(entry, "x").value_or(0);
            o.y = eng::getNumber(entry, "y").value_or(0);
            o.hide = eng::getBool(entry, "hide").value_or(false);
            out[slot][attachment] = o;
        }
    }
    return out;
}

}  // namespace

// The downcast holds only while this object really is the base part of an ImgHelper; a
// free-standing IhAnim must not reach this call.
ImgHelper& IhAnim::ih() { return static_cast<ImgHelper&>(*this); }

// ---------------------------------------------------------------- reading

AnimationDataPtr IhAnim::getAnimationData(const std::string& path) {
    // Nothing is cached here: a second call for the same path reads the file again and gives a
    // separate record, with its own mixes. Callers that want to share must keep the pointer.
    auto rec = std::make_shared<animationData>();
    std::shared_ptr<const skel::SkeletonData> data;
    if (auto text = skelview::Utils::readFile(path, ih().baseDir)) {
        skel::SkeletonJson reader(1);
        data = reader.readSkeletonData(*text, path);
    } else {
        eng::log("skeleton " + path + ": cannot read the file");
    }
    // Taken before the fallback below replaces a null result, otherwise the flag would be true for
    // the empty skeleton as well. It is also false when the reader itself returns null.
    rec->is_loaded = data != nullptr;
    if (!data) data = emptySkeleton(path);
    rec->skeleton_json = data;
    // Built on the fallback too, so a failed load still passes the null checks of
    // setAnimationFromData.
    rec->state_json = std::make_shared<skel::AnimationStateData>(data);
    return rec;
}

// The number has no influence on the result.
AnimationDataPtr IhAnim::getAnimationDataBuddy(const std::string& path, int) {
    return getAnimationData(path);
}

// ---------------------------------------------------------------- set-up

std::shared_ptr<animInstance> IhAnim::setAnimationFromData(const AnimationDataPtr& data,
                                                           AnimParams params) {
    // All checks come before anything is created or inserted, so a throw leaves the display tree
    // and the per-frame list untouched. A sheet list is enough by itself; without one, both sheet
    // and sheet_info are needed.
    if (!data || !data->skeleton_json) throw std::invalid_argument("No param skeleton_json!");
    if (!data->state_json) throw std::invalid_argument("No param state_json!");
    if (!params.group) throw std::invalid_argument("No param group!");
    if (!params.sheet_list && !params.sheet) throw std::invalid_argument("No param sheet!");
    if (!params.sheet_list && !params.sheet_info)
        throw std::invalid_argument("No param sheet_info!");

    auto inst = std::make_shared<animInstance>();
    inst->ih_ = &ih();
    inst->skeletonData = data->skeleton_json;
    inst->stateData = data->state_json;
    inst->params = std::move(params);
    // From here on the instance's copy is the one to use, since the argument has been moved from.
    AnimParams& p = inst->params;
    p.isStarted = false;

    inst->skeleton = skelview::newSkeleton(inst->skeletonData);
    inst->skeleton->group->setPosition(p.x, p.y);
    if (p.skin) inst->skeleton->setSkin(*p.skin);
    p.group->insert(inst->skeleton->group);

    // With skin_path "skins/red" and suffix "_b" the offsets come from "skins/red/offsets_b.json"
    // and the sheets are collected under "skins.red". Setting skin_sheets is what later sends
    // makeImage down the skin branch.
    if (p.skin_path) {
        const std::string file =
            *p.skin_path + "/offsets" + p.skin_offsets_suffix.value_or("") + ".json";
        const auto text = skelview::Utils::readFile(file);
        p.skin_offsets = decodeOffsets(text ? skelview::Utils::readJson(*text) : eng::Json());
        std::string dotted = *p.skin_path;
        std::replace(dotted.begin(), dotted.end(), '/', '.');
        auto sheets = std::make_shared<sheetList>(ih().collectSheets(dotted, {"skin"}));
        // The caller's sheets follow the skin's own in the list, so pictures the skin does not
        // bring can still be found.
        if (p.sheet_list) sheets->insert(sheets->end(), p.sheet_list->begin(), p.sheet_list->end());
        p.skin_sheets = std::move(sheets);
    }

    // The instance owns the skeleton and the skeleton owns this callback; a strong pointer here
    // would close a cycle and keep both alive for good.
    std::weak_ptr<animInstance> weak = inst;
    inst->skeleton->createImage = [weak](const skel::RegionAttachment& att,
                                         const skel::Slot& slot) -> eng::ObjectPtr {
        auto self = weak.lock();
        return self ? self->makeImage(att, slot) : nullptr;
    };

    inst->state = std::make_shared<skel::AnimationState>(inst->stateData);
    // The listeners are in place before the first animation is set, so none of its events can be
    // missed.
    inst->state->listeners.onComplete = p.onComplete;
    inst->state->listeners.onEvent = p.onEvent;
    inst->state->setAnimationByName(0, p.animation, p.loop);

    // The list holds the instance while the entry is registered, as it holds any listener.
    auto entry = enterframe_add([inst](const eng::FrameEvent& e) { inst->update(e); });
    // Held weakly because the entry already owns the instance through its callback.
    inst->update_animations = entry;
    return inst;
}

// Picks the source of a slot's picture in a fixed order: the caller's maker, the skin sheets, the
// sheet list, then the single sheet. The first configured sheet source decides alone; a picture
// missing from the skin sheets is not looked up further down.
eng::ObjectPtr animInstance::makeImage(const skel::RegionAttachment& att, const skel::Slot& slot) {
    if (params.create_image_callback) {
        if (auto obj = params.create_image_callback(att, slot)) return obj;
    }
    if (params.skin_sheets) return skinImage(att, slot);
    if (!ih_) return nullptr;
    if (params.sheet_list) return ih_->findInSheets(att.name(), *params.sheet_list);
    if (params.sheet && params.sheet_info) {
        if (!params.sheet_info->getFrameIndex(att.name())) {
            pr("ERROR: element " + att.name() + " not found in sheets!");
            return nullptr;
        }
        NewImgParams np;
        np.path = att.name();
        np.sheet = params.sheet;
        np.sheet_info = params.sheet_info;
        return ih_->newImg(np);
    }
    return nullptr;
}

// Wraps the skin's picture in a group, so offset and hiding act on the image inside and not on the
// object handed to the skeleton. When no picture is found the empty group is returned, which
// leaves the slot blank.
eng::ObjectPtr animInstance::skinImage(const skel::RegionAttachment& att, const skel::Slot& slot) {
    auto g = eng::newGroup();
    auto img = ih_ ? ih_->findInSheets(att.name(), *params.skin_sheets) : nullptr;
    if (!img) return g;
    img->anchorX = img->anchorY = 0.5;
    if (params.sheet_list) {
        if (auto d = ih_->findDataInSheets(att.name(), *params.sheet_list)) {
            // Gives the skin picture the scale that the caller's sheet has relative to the
            // skeleton. If the attachment is 100 wide, the sheet's frame 50 and the skin image 80,
            // the width becomes 50 / 100 * 80 = 40. The zero tests guard the divisions.
            if ((img->width() != d->w || img->height() != d->h) && att.width != 0 &&
                att.height != 0) {
                const double w = d->w / att.width * img->width(),
                             h = d->h / att.height * img->height();
                img->setSize(w, h);
            }
        }
    }
    if (params.skin_offsets) {
        auto s = params.skin_offsets->find(slot.data().name);
        if (s != params.skin_offsets->end()) {
            auto o = s->second.find(att.name());
            if (o != s->second.end()) {
                img->setPosition(o->second.x, o->second.y);
                if (o->second.hide) img->isVisible = false;
            }
        }
    }
    img->fields["slotname"] = slot.data().name;
    img->fields["attachmentname"] = att.name();
    g->insert(img);
    return g;
}

// ---------------------------------------------------------------- per frame

bool animInstance::withinReach() const {
    const eng::Screen& s = eng::Engine::current().screen();
    // Half of what the screen shows beyond the content area lies on either side. With a content
    // width of 1000 and a visible width of 1200, left is -100 - 150 = -250 and right is 1000 + 100
    // + 150 = 1250. The comparison below is strict, so bounds that merely touch a limit count as
    // outside.
    const double left = -(s.visibleWidth - s.contentWidth) / 2 - 150;
    const double right = s.contentWidth + (s.visibleWidth - s.contentWidth) / 2 + 150;
    const double top = -(s.visibleHeight - s.contentHeight) / 2 - 150;
    const double bottom = s.contentHeight + (s.visibleHeight - s.contentHeight) / 2 + 150;
    const eng::Bounds b = skeleton->group->contentBounds();
    return left < b.xMax && b.xMin < right && top < b.yMax && b.yMin < bottom;
}

void animInstance::update(const eng::FrameEvent& e) {
    // An update left registered after its group went would draw into nothing: it removes itself.
    if (!skeleton || !skeleton->group || skeleton->group->removed()) {
        if (auto entry = update_animations.lock()) enterframe_remove(entry);
        // The box is a child of the skeleton group's parent, so it does not disappear together
        // with that group.
        if (debugBox_) debugBox_->removeSelf();
        debugBox_.reset();
        return;
    }
    // Both early returns leave lastTime_ alone. An animation stopped at 3.0 s and resumed at 5.0 s
    // therefore advances by 2 s in its first step.
    if (params.stopped) return;
    if (!params.offscreen && !withinReach()) return;

    const double now = e.time / 1000.0;
    // The first step has no earlier time to measure from, so it advances by withTime alone.
    if (!lastTime_) lastTime_ = now;
    const double delta = now - *lastTime_ + params.withTime;
    lastTime_ = now;
    params.isStarted = true;
    // Zero, negative, infinite and NaN speeds all fall back to the minimum; dividing by 0.05 plays
    // 20 times as fast.
    const double speed =
        params.speed > 0 && std::isfinite(params.speed) ? params.speed : kMinAnimSpeed;

    // Listeners may tear this animation down while the state advances.
    const auto state = this->state;
    const auto skel = skeleton;
    state->update(static_cast<float>(delta / speed));
    if (skel->group->removed()) return;
    state->apply(*skel);
    skel->updateWorldTransform();
    drawDebugBox();
}

namespace {

// The "debug_boxes" setting, read once a frame while the frame's listeners run.
bool debugBoxesOn() {
    if (!hasRegistry()) return false;
    QL& r = R();
    if (r.frame_debug_boxes) return *r.frame_debug_boxes;
    const bool on = tk::settingBool("debug_boxes", false);
    // Remembered only while the listeners run; a call at another time reads the setting without
    // leaving a value behind.
    if (r.enterframe_running) r.frame_debug_boxes = on;
    return on;
}

}  // namespace

void animInstance::drawDebugBox() {
    // The old box goes before the setting is tested, so switching the setting off clears it at the
    // next step.
    if (debugBox_) {
        debugBox_->removeSelf();
        debugBox_.reset();
    }
    if (!debugBoxesOn()) return;
    eng::Group* parent = skeleton->group->parent();
    if (!parent) return;
    const eng::Bounds b = skeleton->group->contentBounds();
    const eng::Point p = parent->contentToLocal(b.xMin, b.yMin);
    // Bounds are in content units, but the box is drawn inside the scaled parent: at xScale 2, a
    // width of 200 becomes 100. A scale of 0 is replaced by 1 to avoid dividing by zero.
    const double sx = parent->xScale != 0 ? parent->xScale : 1,
                 sy = parent->yScale != 0 ? parent->yScale : 1;
    auto box = eng::make<eng::Rect>(parent, b.width() / sx, b.height() / sy);
    box->anchorX = box->anchorY = 0;
    box->setPosition(p.x, p.y);
    box->setFillColor(0, 0, 1, 0);
    box->strokeWidth = 2;
    box->strokeColor = {1, 0, 0, 1};
    debugBox_ = std::move(box);
}

// ---------------------------------------------------------------- reset

void IhAnim::resetAnimationImages(animInstance& anim) {
    if (!anim.skeleton) return;
    BoundSkeleton& sk = *anim.skeleton;
    const eng::ObjectPtr& marker = skelview::failureMarker();
    // A missing field counts as false, so objects are replaced unless they are marked.
    auto keep = [](const eng::ObjectPtr& o) {
        const bool* f = o->field<bool>("no_reset");
        return f && *f;
    };
    for (skel::Slot* slot : sk.drawOrder()) {
        const auto index = static_cast<size_t>(slot->data().index);
        if (index >= sk.images.size() || !sk.images[index].present) continue;
        SlotImages& rec = sk.images[index];
        for (auto it = rec.list.rbegin(); it != rec.list.rend(); ++it) {
            // The marker is one object shared by the slots whose picture failed, so it is compared
            // by identity and left alone.
            if (it->object && it->object != marker && !keep(it->object)) it->object->removeSelf();
        }
        // A mesh left behind would stay on screen beside the one made anew.
        if (rec.mesh && !keep(rec.mesh)) rec.mesh->removeSelf();
        // Emptying the record is what makes the slot ask for its pictures again. Marked objects
        // stay on screen, but the slot no longer refers to them.
        rec = SlotImages{};
        rec.present = true;
    }
    // Drawn anew at once, so a paused animation shows its new pictures too.
    if (anim.params.isStarted) sk.updateWorldTransform();
}

// ---------------------------------------------------------------- one-shot effect

void IhAnim::showOneAnimation(const OneAnimationParams& params) {
    if (!params.group || !params.dataanim) return;
    auto g = eng::newGroup();
    g->fields["animation_state"] = true;
    params.group->insert(g);
    g->setPosition(params.x, params.y + 100);
    if (params.xScale) g->xScale = *params.xScale;
    if (params.yScale) g->yScale = *params.yScale;

    // The callback has to exist before the instance does, so it gets a shared holder that is
    // filled once the set-up returns.
    auto self = std::make_shared<std::weak_ptr<animInstance>>();
    AnimParams p;
    p.group = g.get();
    p.sheet_list = params.sheets;
    // An empty list satisfies the set-up's sheet check, which would throw on a null one.
    if (!p.sheet_list) p.sheet_list = std::make_shared<sheetList>();
    p.animation = params.animation;
    p.skin = "default";
    p.loop = false;
    p.speed = 1;
    // Owning the group here keeps it valid for the final removal, even if the instance is already
    // gone.
    p.onComplete = [self, g](int, int) {
        if (auto inst = self->lock()) {
            enterframe_remove(inst->update_animations.lock());
            inst->skeleton->group->removeSelf();
        }
        g->removeSelf();
    };
    *self = setAnimationFromData(params.dataanim, std::move(p));
}

// ---------------------------------------------------------------- drop highlight

std::shared_ptr<fxdrag> IhAnim::getFxDrag(std::shared_ptr<const sheetList> sheets,
                                          eng::Group* group) {
    auto fx = std::make_shared<fxdrag>();
    fx->ih_ = &ih();
    fx->group = eng::newGroup(group);
    // A record already held by the registry is preferred; the file is read when there is none or
    // its pointer is null. No animation starts until showDrag.
    if (hasRegistry() && R().constdata) {
        auto it = R().constdata->animation.find("mb_fx");
        if (it != R().constdata->animation.end()) fx->data_ = it->second;
    }
    if (!fx->data_) fx->data_ = getAnimationData("res/animations/fx/mb_fx.json");
    fx->params.group = fx->group.get();
    fx->params.sheet_list = sheets ? std::move(sheets) : std::make_shared<sheetList>();
    fx->params.animation = "01_drag_in";
    fx->params.speed = 1;
    fx->params.loop = false;
    return fx;
}

void fxdrag::play(const std::string& name) {
    animname = name;
    // Played without looping; the repetition comes from the completion callback set in showDrag.
    if (anim) anim->state->setAnimationByName(0, name, false);
}

void fxdrag::showDrag() {
    animname = "01_drag_in";
    if (anim) {
        play("01_drag_in");
        return;
    }
    if (!ih_ || !data_) return;
    // This object owns the animation, which owns the callback, so a strong pointer would form a
    // cycle. The object must itself be held by a shared_ptr, or the lock fails and the pulse never
    // begins.
    std::weak_ptr<fxdrag> weak = weak_from_this();
    AnimParams p = params;
    p.onComplete = [weak](int, int) {
        auto self = weak.lock();
        // The name test ends the chain: "01_drag_in" leads to "02_drag", which restarts itself
        // until hideDrag switches to "03_drag_out", whose completion starts nothing.
        if (self && (self->animname == "01_drag_in" || self->animname == "02_drag"))
            self->play("02_drag");
    };
    anim = ih_->setAnimationFromData(data_, std::move(p));
    // The 0.4 s blend is stored in the shared record, so it applies to other instances made from
    // it too.
    data_->state_json->setMix("02_drag", "03_drag_out", 0.4f);
}

void fxdrag::hideDrag() {
    // A repeated call does nothing, because the name is already "03_drag_out".
    if (animname == "01_drag_in" || animname == "02_drag") play("03_drag_out");
}

}  // namespace ql
