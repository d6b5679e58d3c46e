/*
 * Builds placeholder skeletons as Spine-style JSON from the sizes of the catalogue's frames and
 * writes them under res/animations in the output folder. generateRigs gathers the sizes into one
 * Frames table, which the rig functions share and only read. Each rig function fills its own Rig
 * with bones, slots, regions and keyed animations, the keys going in through Anim, and ends with
 * Rig::write. The parts refer to one another by name strings alone, so a renamed bone or slot has
 * to be changed wherever it is keyed. A failure throws and stops the run, leaving the rigs already
 * written on disk.
 */
#include "tools/assetgen/rigs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/assetgen/art_data.h"

// Placeholder skeletons for every skeleton file the game loads, put together from the frames of
// the sheets. They carry the animation, slot, attachment and event names the game asks for and
// move visibly; their durations are chosen here, in one table.

namespace assetgen {
namespace fs = std::filesystem;
using J = nlohmann::ordered_json;

namespace {

// Durations in seconds.
namespace dur {
constexpr double idleShort = 1.2;  // idle_1, idle_3
constexpr double idleLong = 2.0;   // idle_4, idle_5
constexpr double run = 0.4;        // one stride of run_up / run_down / run_left / run_right
constexpr double eat = 0.8;        // one bite
// Has to stay below eat: a key past the end of the other keys would make the animation longer.
constexpr double eatBite = 0.35;   // the "eat" event within it
constexpr double dance = 1.0;
constexpr double morph = 0.6;      // pok_up_in, pok_up_out
constexpr double clap = 0.8;       // hlop_2
constexpr double handInOut = 0.3;  // h_in, h_out
constexpr double tap = 0.8;
constexpr double tapTap = 1.0;
constexpr double slide = 0.3;  // slide_in, slide_out
constexpr double burst = 1.0;  // level-up, menu and tree-up effects
constexpr double dragIn = 0.3, dragPulse = 0.8, dragOut = 0.3;
constexpr double treeGrow = 1.0, treeDance = 1.2;
constexpr double faceIdle = 1.5, faceIdleLong = 2.0;
constexpr double sunIdle = 2.0, sunBlast = 0.8;
constexpr double boxIn = 0.6, boxIdle = 1.5, boxOpen = 0.8;
// chestOpenButton is a moment inside chestOpen, not a length of its own: the chest rocks until
// then, and the lid and the reward move after it.
constexpr double chestIn = 0.6, chestIdle = 1.2, chestOpen = 1.0, chestOpenButton = 0.5;
constexpr double blockerIdle = 2.0, blockerHit = 0.5, blockerFin = 0.8;
constexpr double picture = 2.5;  // pic_1, pic_2, pic_3 of the intro clips
constexpr double cry = 1.0;
}  // namespace dur

// Width and height in the pixels of the sheets, which the rigs use unscaled as their length unit.
struct Size {
    double w = 0, h = 0;
};

// Frame sizes by name, as drawn (a trimmed frame at its source size).
class Frames {
public:
    // Flattens the catalogue into one table: a list descriptor gives its loose images, any other
    // its packed frames. Both kinds share one set of names.
    explicit Frames(const std::vector<Descriptor>& cat) {
        for (const Descriptor& d : cat) {
            if (d.isList) {
                for (const LooseImage& im : d.images)
                    sizes_.try_emplace(im.name, Size{double(im.width), double(im.height)});
            } else {
                for (const Frame& f : d.frames) {
                    // A trimmed frame is packed without its empty border, so its packed size would
                    // make the region too small. A 100 x 80 picture trimmed to 60 x 50 counts as
                    // 100 x 80 here.
                    const Size s = f.trimmed ? Size{double(f.sourceWidth), double(f.sourceHeight)}
                                             : Size{double(f.width), double(f.height)};
                    // try_emplace keeps the first entry, so when a name occurs twice in the
                    // catalogue the earlier descriptor decides the size.
                    sizes_.try_emplace(f.name, s);
                }
            }
        }
    }
    // A rig names only frames that the sheets hold.
    Size of(const std::string& name) const {
        auto it = sizes_.find(name);
        if (it == sizes_.end())
            throw std::runtime_error("rig names a frame no sheet holds: " + name);
        return it->second;
    }

private:
    std::map<std::string, Size> sizes_;
};

// Keys ease in and out unless told otherwise.
const J kEase = J::array({0.33, 0, 0.67, 1});

// Keys of one animation. It looks its record up at every call, so adding to the rig never leaves
// it holding a stale reference.
class Anim {
public:
    // Bone and slot names given to the key methods are not checked against the rig; a misspelt one
    // simply lands in the JSON. The name is the key of the animation's record, which Rig::anim has
    // created by then.
    Anim(J& animations, std::string name) : animations_(animations), name_(std::move(name)) {}
    // Angles are in degrees, positive turning anticlockwise. Keys are stored in the order given,
    // so they must come in rising time. The list is assigned, not appended: a second call for the
    // same bone in the same animation replaces the first.
    Anim& rotate(const std::string& bone, const std::vector<std::pair<double, double>>& keys) {
        J list = J::array();
        for (auto [t, a] : keys) list.push_back({{"time", t}, {"angle", a}, {"curve", kEase}});
        j()["bones"][bone]["rotate"] = list;
        return *this;
    }
    Anim& move(const std::string& bone,
               const std::vector<std::tuple<double, double, double>>& keys) {
        return pair("translate", bone, keys);
    }
    Anim& scale(const std::string& bone,
                const std::vector<std::tuple<double, double, double>>& keys) {
        return pair("scale", bone, keys);
    }
    // An empty name clears the slot.
    Anim& attach(const std::string& slot, const std::vector<std::pair<double, std::string>>& keys) {
        J list = J::array();
        for (auto& [t, n] : keys) {
            J k = {{"time", t}};
            // An empty name has to become a JSON null, which shows nothing; an empty string would
            // be looked up as an attachment name. These keys carry no curve because a picture
            // switches at once and has nothing to ease.
            k["name"] = n.empty() ? J() : J(n);
            list.push_back(k);
        }
        j()["slots"][slot]["attachment"] = list;
        return *this;
    }
    // Colours as "RRGGBBAA".
    Anim& color(const std::string& slot, const std::vector<std::pair<double, std::string>>& keys) {
        J list = J::array();
        for (auto& [t, c] : keys) list.push_back({{"time", t}, {"color", c}, {"curve", kEase}});
        j()["slots"][slot]["color"] = list;
        return *this;
    }
    Anim& event(double t, const std::string& name) {
        // Unlike the other key lists this one grows by one key a call, so several events can share
        // an animation. Call it in rising time order, with names the rig has declared through
        // Rig::event.
        j()["events"].push_back({{"time", t}, {"name", name}});
        return *this;
    }

private:
    // ordered_json keeps an object's members in a vector, so adding an animation can move the
    // records of the earlier ones. handRig relies on this lookup: it creates h_out while the Anim
    // of h_in is still alive.
    J& j() { return animations_[name_]; }
    Anim& pair(const char* kind, const std::string& bone,
               const std::vector<std::tuple<double, double, double>>& keys) {
        // Shared by move and scale, whose keys have the same x and y form and differ only in the
        // timeline name passed as kind.
        J list = J::array();
        for (auto [t, x, y] : keys)
            list.push_back({{"time", t}, {"x", x}, {"y", y}, {"curve", kEase}});
        j()["bones"][bone][kind] = list;
        return *this;
    }
    // Points into the Rig's own document, so an Anim must not outlive its Rig, and the Rig must
    // stay where it is while one is in use.
    J& animations_;
    std::string name_;
};

class Rig {
public:
    // The top-level members are all created here, in the order they are written. That also keeps
    // the "animations" object in place while Anim objects refer to it: a new top-level member
    // added later could move it.
    explicit Rig(const Frames& frames) : frames_(frames) {
        j_["skeleton"] = {{"spine", "placeholder"}};
        j_["bones"] = J::array();
        j_["slots"] = J::array();
        j_["skins"] = {{"default", J::object()}};
        j_["events"] = J::object();
        j_["animations"] = J::object();
    }
    // A parent has to be added before its children, since a Spine loader resolves the parent name
    // while it reads the list. The first bone is the root and takes no parent.
    Rig& bone(const std::string& name, const std::string& parent = "", double x = 0, double y = 0,
              double rot = 0, double sx = 1, double sy = 1) {
        J b = {{"name", name}};
        // Values equal to the format's defaults are left out, so a plain bone is just its name and
        // parent.
        if (!parent.empty()) b["parent"] = parent;
        if (x != 0) b["x"] = x;
        if (y != 0) b["y"] = y;
        if (rot != 0) b["rotation"] = rot;
        if (sx != 1) b["scaleX"] = sx;
        if (sy != 1) b["scaleY"] = sy;
        j_["bones"].push_back(b);
        return *this;
    }
    // A slot; `attachment` empty shows nothing in the set-up pose.
    Rig& slot(const std::string& name, const std::string& bone, const std::string& attachment = "",
              const std::string& blend = "normal") {
        // The order of the slot calls is the draw order, the first slot lying at the back. Moving
        // a call therefore changes what covers what.
        J s = {{"name", name}, {"bone", bone}};
        if (!attachment.empty()) s["attachment"] = attachment;
        if (blend != "normal") s["blend"] = blend;
        j_["slots"].push_back(s);
        return *this;
    }
    // A region drawn from the frame of the same name.
    Rig& frame(const std::string& slot, const std::string& name, double x = 0, double y = 0,
               double rot = 0) {
        return region(slot, name, frames_.of(name), x, y, rot);
    }
    // A frame drawn white and given its colour ("RRGGBBAA") here.
    Rig& tinted(const std::string& slot, const std::string& name, const std::string& colour,
                double x = 0, double y = 0) {
        frame(slot, name, x, y);
        // The colour goes on the attachment that frame has just stored, so frame must run first.
        // The slot's own colour stays free for the fades, and the two multiply: a fade key of
        // "ffffff20" thins the part without losing its tint.
        j_["skins"]["default"][slot][name]["color"] = colour;
        return *this;
    }
    // A region that the game draws itself (a holder, a cloth, a picture chosen at run time).
    Rig& region(const std::string& slot, const std::string& name, Size s, double x = 0,
                double y = 0, double rot = 0) {
        // x and y place the centre of the picture relative to the slot's bone, which is why many
        // callers add half a height to make a picture stand on its bone. Regions are filed under
        // their slot, so two slots can hold one of the same name, as both legs do with "leg".
        J a = {{"x", x}, {"y", y}, {"width", s.w}, {"height", s.h}};
        if (rot != 0) a["rotation"] = rot;
        j_["skins"]["default"][slot][name] = a;
        return *this;
    }
    Rig& event(const std::string& name) {
        // Declares the event without any default values; an animation can then fire it by name.
        j_["events"][name] = J::object();
        return *this;
    }
    Anim anim(const std::string& name) {
        // Starts the record afresh: asking for the same name twice would drop the keys set before.
        // The Anim gets the whole "animations" object rather than this record, so it can look the
        // record up again later.
        j_["animations"][name] = J::object();
        return Anim(j_["animations"], name);
    }
    Size size(const std::string& frame) const { return frames_.of(frame); }

    void write(const fs::path& file) const {
        fs::create_directories(file.parent_path());
        // Binary mode keeps the line ends the same on every platform, and trunc replaces a rig
        // left from an earlier run.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << j_.dump(1) << '\n';
        // A stream that failed to open stays in its failed state through the output, so this one
        // test also covers an unwritable path.
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }

private:
    // Held by reference: the Frames table must outlive the rigs, as the one in generateRigs does.
    const Frames& frames_;
    J j_;
};

// ---------------------------------------------------------------- buddies

struct BuddyLook {
    // Both the folder below persons and the key by which generateRigs finds the type's colour.
    const char* path;
    const char* body[3];  // body frame of look stage 1, 2, 3
    const char* hair;
};

// One row per buddy type folder; the bodies are the colour's own frames where the sheets have them.
const BuddyLook kBuddies[] = {
    {"01_orange", {"bod_ora_1", "bod_ora_2", "bod_ora_3"}, "hair_1"},
    {"02_green", {"bod_gre_3.1", "bod_gre_3.2", "bod_gre_3.3"}, "hair_2"},
    {"03_pink_girl", {"bod_pink_1", "bod_pink_1.2", "bod_pink_1.3"}, "hair_5"},
    {"04_purple", {"bod_purple_3.1", "bod_purple_3.2", "bod_purple_3.3"}, "hair_3"},
    {"05_blue", {"bod_blue_2.1", "bod_blue_2.2", "bod_blue_2.3"}, "hair_4"},
    {"06_red", {"bod_red_1.1", "bod_red_1.2", "bod_red_1.3"}, "hair_6"},
    {"07_yellow", {"bod_ye_3", "bod_ye_3", "bod_ye_3"}, "hair_7"},
    {"08_green2", {"bod_gre_1.3", "bod_gre_2.2", "bod_gre_2.3"}, "hair_1"},
    {"09_pink_boy", {"bod_pink_2.1", "bod_pink_2.2", "bod_pink_2.3"}, "hair_2"},
    {"10_blue_light", {"bod_blue_1.1", "bod_blue_1.1", "bod_blue_1.1"}, "hair_3"},
    {"11_red2", {"bod_red_2.3", "bod_red_2.3", "bod_red_2.3"}, "hair_4"},
    {"20_vior", {"bod_vior_1.1", "bod_vior_1.2", "bod_vior_1.3"}, "hair_6"},
    {"19_whpink", {"bod_whpink_1.1", "bod_whpink_1.2", "bod_whpink_1.3"}, "hair_5"},
    {"17_pinkpu", {"bod_pinkpu_1.1", "bod_pinkpu_1.2", "bod_pinkpu_1.3"}, "hair_7"},
    {"12_pink_red", {"bod_pink_red_1.1", "bod_pink_red_1.2", "bod_pink_red_2"}, "hair_1"},
    {"102_free_pink", {"bod_pink_3.1", "bod_pink_3.2", "bod_pink_3.3"}, "hair_2"},
    {"15_grblue", {"bod_grblue_1.1", "bod_grblue_1.2", "bod_grblue_1.3"}, "hair_3"},
    {"101_free_green", {"bod_gre_3.1", "bod_gre_2.2", "bod_gre_3.3"}, "hair_4"},
    {"13_purple_2", {"bod_purp_2.1", "bod_purp_2.2", "bod_purp_2.3"}, "hair_6"},
    {"103_free_purple", {"bod_purple_3.1", "bod_purp_2.2", "bod_purple_3.3"}, "hair_7"},
    {"14_black", {"bod_black_1.1", "bod_black_1.2", "bod_black_1.3"}, "hair_1"},
    {"18_blueye", {"bod_blueye_1.1", "bod_blueye_1.2", "bod_blueye_1.3"}, "hair_5"},
    {"16_blackgr", {"bod_blackgr_1.1", "bod_blackgr_1.2", "bod_blackgr_1.3"}, "hair_2"},
};

// Each look stage is drawn a little larger than the one before.
constexpr double kStageScale[3] = {0.85, 0.93, 1.0};

// The cloth slots draw the worn cloth (or nothing) by slot name; their attachments only hold the
// place.
const Size kClothSize{70, 60};

// The rig's colour as "RRGGBBAA".
std::string hexColour(Rgb c) {
    // Eight digits and the terminator fill the nine bytes exactly. The alpha is fixed at ff, so
    // 255, 128, 0 gives "ff8000ff".
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02x%02x%02xff", c.r, c.g, c.b);
    return buf;
}

// `colour` is the buddy type's: body, hair, hands and feet are white frames given it here, so the
// parts of one creature share one colour whichever frames its look borrows.
void buddyRig(const Frames& frames, const std::string& body, const std::string& hair,
              double stageScale, bool clapper, const std::string& colour, const fs::path& file) {
    // Builds one look stage of one creature. Positions are fractions of the body frame's size, so
    // the same layout fits every body; a change of proportion here moves the part on all of them.
    Rig r(frames);
    const Size b = r.size(body);
    const double bw = b.w, bh = b.h;
    const Size hairSize = r.size(hair);

    // The stage's size sits on the root bone alone, so the offsets below stay in unscaled frame
    // units. A body of 100 x 120 puts the legs at x -20 and 20, the head 72 above the body bone
    // and the hands at x -50 and 50, 48 up. The head and hands hang on the body and follow its bob
    // and lean; the legs do not.
    r.bone("root", "", 0, 0, 0, stageScale, stageScale)
        .bone("leg_l", "root", -bw * 0.2, 12)
        .bone("leg_r", "root", bw * 0.2, 12)
        .bone("body", "root", 0, 18)
        .bone("head", "body", 0, bh * 0.6)
        .bone("hand_l", "body", -bw * 0.5, bh * 0.4)
        .bone("hand_r", "body", bw * 0.5, bh * 0.4);

    // From back to front: shadow, legs, body, hair, face, cloths, hands. The hands come last so
    // that a raised hand passes in front of the face and hats.
    r.slot("pok_shad", "root", "pok_shad")
        .slot("leg_l", "leg_l", "leg")
        .slot("leg_r", "leg_r", "leg")
        .slot("body", "body", body)
        .slot("hair", "head", hair)
        .slot("eye_l", "head", "eye_1")
        .slot("eye_r", "head", "eye_1")
        .slot("mouth", "head", "mo_1.1")
        .slot("glasses", "head", "glasses")
        .slot("hat_2", "head", "hat_2")
        .slot("hat_1", "head", "hat_1")
        .slot("hand_l", "hand_l", "hand_1")
        .slot("hand_r", "hand_r", "hand_2");
    // Without a set-up attachment the slot stays blank until hlop_2 keys it. Rigs without the clap
    // have no such slot.
    if (clapper) r.slot("hlop", "body");

    // The body's centre is raised by half its height, so its lower edge rests on the body bone and
    // the squash of the idles works upwards from there. The hair sinks a fifth of its height into
    // the body: with a body 120 high and hair 40 high its centre is at 72 + 48 + 12 = 132 and its
    // lower edge at 112, 8 below the body's top.
    r.frame("pok_shad", "pok_shad", 0, 2)
        .tinted("leg_l", "leg", colour)
        .tinted("leg_r", "leg", colour)
        .tinted("body", body, colour, 0, bh / 2)
        .tinted("hair", hair, colour, 0, bh * 0.4 + hairSize.h * 0.3);
    for (const char* eye : {"eye_l", "eye_r"}) {
        // The fifth character of the slot name, l or r, picks the side. The open and the closed
        // eye share one position, so a blink changes the picture and moves nothing.
        const double x = (eye[4] == 'l' ? -1 : 1) * bw * 0.17;
        r.frame(eye, "eye_1", x, bh * 0.05).frame(eye, "eye_2", x, bh * 0.05);
    }
    for (const char* m : {"mo_1.1", "mo_1.5", "mo_2.3", "mo_2.9"})
        r.frame("mouth", m, 0, -bh * 0.17);
    // The glasses sit at the same height as the eyes. The hats go by the body's upper edge, which
    // is 0.5 of its height above the eye line's bone less a little, plus a fixed lift.
    r.region("glasses", "glasses", kClothSize, 0, bh * 0.05)
        .region("hat_2", "hat_2", kClothSize, 0, bh * 0.5 + 30)
        .region("hat_1", "hat_1", kClothSize, 0, bh * 0.5 + 22)
        .tinted("hand_l", "hand_1", colour)
        .tinted("hand_r", "hand_2", colour);
    if (clapper) r.frame("hlop", "hlop_t", 0, bh * 0.75).frame("hlop", "hlop_d", 0, bh * 0.75);

    // Declared in every buddy rig, and fired by the eat and dance animations below.
    r.event("eat").event("voice_1").event("voice_2").event("voice_3");

    // Breathing and a blink.
    auto blink = [&](Anim& a, double at) {
        // The eye is shut for 0.12 s. The start has to leave that much room before the animation
        // ends, or the last key would stretch the loop: in idle_1 it runs from 0.84 to 0.96 s of
        // 1.2.
        a.attach("eye_l", {{0, "eye_1"}, {at, "eye_2"}, {at + 0.12, "eye_1"}});
        a.attach("eye_r", {{0, "eye_1"}, {at, "eye_2"}, {at + 0.12, "eye_1"}});
    };
    {
        // The idles end in the pose they start from, so they can loop or follow one another
        // without a jump. The blinks fall at different points to keep them from looking alike.
        const double d = dur::idleShort;
        Anim a = r.anim("idle_1");
        a.scale("body", {{0, 1, 1}, {d / 2, 1.04, 0.95}, {d, 1, 1}})
            .move("head", {{0, 0, 0}, {d / 2, 0, -3}, {d, 0, 0}});
        blink(a, d * 0.7);
    }
    {
        const double d = dur::idleShort;
        Anim a = r.anim("idle_3");
        a.scale("body", {{0, 1, 1}, {d / 2, 0.97, 1.04}, {d, 1, 1}})
            .rotate("hand_l", {{0, 0}, {d / 2, 25}, {d, 0}})
            .rotate("hand_r", {{0, 0}, {d / 2, -25}, {d, 0}});
        blink(a, d * 0.3);
    }
    {
        const double d = dur::idleLong;
        Anim a = r.anim("idle_4");
        // The right hand waves twice, reaching its full swing at 0.4 and 1.0 s, while the head
        // tilts to one side and then the other. The mouth picture changes for just the waving
        // part.
        a.rotate("head", {{0, 0}, {d * 0.25, 10}, {d * 0.5, 0}, {d * 0.75, -10}, {d, 0}})
            .rotate(
                "hand_r",
                {{0, 0}, {d * 0.2, -70}, {d * 0.35, -40}, {d * 0.5, -70}, {d * 0.65, -40}, {d, 0}})
            .attach("mouth", {{0, "mo_1.1"}, {d * 0.2, "mo_1.5"}, {d * 0.8, "mo_1.1"}});
        blink(a, d * 0.9);
    }
    {
        const double d = dur::idleLong;
        Anim a = r.anim("idle_5");
        // Two hops, 24 high and then 14. The body is squashed at 0.4 s before the first, stretched
        // at its top at 0.7 s and squashed again on landing at 1.0 s; the scale keys share those
        // times with the move keys and must shift with them.
        a.move("root", {{0, 0, 0},
                        {d * 0.2, 0, 0},
                        {d * 0.35, 0, 24},
                        {d * 0.5, 0, 0},
                        {d * 0.65, 0, 14},
                        {d * 0.8, 0, 0}})
            .scale("body", {{0, 1, 1},
                            {d * 0.2, 1.1, 0.88},
                            {d * 0.35, 0.94, 1.08},
                            {d * 0.5, 1.08, 0.92},
                            {d, 1, 1}})
            .attach("mouth", {{0, "mo_1.1"}, {d * 0.3, "mo_2.9"}, {d * 0.7, "mo_1.1"}});
        blink(a, d * 0.85);
    }
    // Runs: the legs stride, the body bobs and leans into the direction.
    auto run = [&](const std::string& name, double lean, double legSwing) {
        // One stride loops, so first and last keys agree. The legs swing in opposition, and the
        // body rises twice a stride, at 0.1 and 0.3 s, once for each step.
        const double d = dur::run;
        Anim a = r.anim(name);
        a.rotate("leg_l", {{0, legSwing}, {d / 2, -legSwing}, {d, legSwing}})
            .rotate("leg_r", {{0, -legSwing}, {d / 2, legSwing}, {d, -legSwing}})
            .move("body", {{0, 0, 0}, {d / 4, 0, 5}, {d / 2, 0, 0}, {d * 0.75, 0, 5}, {d, 0, 0}})
            .rotate("body", {{0, lean}, {d, lean}})
            .rotate("hand_l", {{0, -20}, {d / 2, 20}, {d, -20}})
            .rotate("hand_r", {{0, 20}, {d / 2, -20}, {d, 20}});
    };
    run("run_up", 0, 18);
    run("run_down", 0, 18);
    // A positive angle turns anticlockwise and so leans the body to the left. Sideways runs also
    // swing the legs wider, as the stride is seen from the side.
    run("run_left", 8, 28);
    run("run_right", -8, 28);
    {
        const double d = dur::eat;
        Anim a = r.anim("eat");
        // The mouth opens at 0.16 and 0.44 s and closes at 0.32 and 0.6 s. The event at 0.35 s
        // comes just after the first closing, so eatBite should be moved along with these
        // fractions.
        a.rotate("head", {{0, 0}, {d * 0.3, -12}, {d * 0.6, 0}, {d, 0}})
            .move("body", {{0, 0, 0}, {d * 0.3, 0, -4}, {d * 0.6, 0, 0}, {d, 0, 0}})
            .attach("mouth", {{0, "mo_1.1"},
                              {d * 0.2, "mo_2.3"},
                              {d * 0.4, "mo_1.1"},
                              {d * 0.55, "mo_2.3"},
                              {d * 0.75, "mo_1.1"}})
            .event(dur::eatBite, "eat");
    }
    auto dance = [&](const std::string& name, double side,
                     const std::vector<std::pair<double, std::string>>& voices) {
        // side is 1 or -1 and mirrors the sway of the body; the hops and arms are the same in both
        // dances. The voices must be given in rising time and lie within the one second of the
        // dance.
        const double d = dur::dance;
        Anim a = r.anim(name);
        a.rotate("body",
                 {{0, 0}, {d * 0.25, 10 * side}, {d * 0.5, 0}, {d * 0.75, -10 * side}, {d, 0}})
            .move("root",
                  {{0, 0, 0}, {d * 0.25, 0, 16}, {d * 0.5, 0, 0}, {d * 0.75, 0, 16}, {d, 0, 0}})
            .rotate("hand_l", {{0, 0}, {d * 0.25, -120}, {d * 0.5, -60}, {d * 0.75, -120}, {d, 0}})
            .rotate("hand_r", {{0, 0}, {d * 0.25, 120}, {d * 0.5, 60}, {d * 0.75, 120}, {d, 0}})
            .attach("mouth", {{0, "mo_1.5"}, {d * 0.9, "mo_1.1"}});
        for (auto& [t, v] : voices) a.event(t, v);
    };
    dance("dance_1", 1, {{0.1, "voice_1"}});
    dance("dance_2", -1, {{0.1, "voice_2"}, {0.6, "voice_3"}});
    // The morph of a hatch or a level-up: swells and fades out, then grows back in.
    const char* allSlots[] = {"pok_shad", "leg_l",   "leg_r", "body",  "hair",   "eye_l", "eye_r",
                              "mouth",    "glasses", "hat_2", "hat_1", "hand_l", "hand_r"};
    {
        const double d = dur::morph;
        // The list above names the slots of the rig apart from the clap's. A slot added to the rig
        // has to be added there too, or it would stay solid while the rest of the creature fades.
        Anim a = r.anim("pok_up_in");
        a.scale("root", {{0, 1, 1}, {d * 0.5, 1.25, 1.25}, {d, 0.3, 0.3}});
        for (const char* s : allSlots)
            a.color(s, {{0, "ffffffff"}, {d * 0.5, "ffffffff"}, {d, "ffffff20"}});
    }
    {
        const double d = dur::morph;
        Anim a = r.anim("pok_up_out");
        // Starts at the scale and alpha where pok_up_in ends, 0.3 and hex 20 (about an eighth), so
        // the two play back to back without a visible seam, even if the look is changed between
        // them.
        a.scale("root", {{0, 0.3, 0.3}, {d * 0.6, 1.15, 1.15}, {d, 1, 1}});
        for (const char* s : allSlots)
            a.color(s, {{0, "ffffff20"}, {d * 0.4, "ffffffff"}, {d, "ffffffff"}});
    }
    if (clapper) {
        const double d = dur::clap;
        Anim a = r.anim("hlop_2");
        // The hands reach their widest turn at 0.2 and 0.6 s, and the two clap pictures appear at
        // those same moments, hlop_t until 0.32 s and hlop_d until 0.72 s. The empty first and
        // last keys leave the slot blank between loops.
        a.rotate("hand_l", {{0, 0}, {d * 0.25, -80}, {d * 0.5, 0}, {d * 0.75, -80}, {d, 0}})
            .rotate("hand_r", {{0, 0}, {d * 0.25, 80}, {d * 0.5, 0}, {d * 0.75, 80}, {d, 0}})
            .attach("hlop", {{0, ""},
                             {d * 0.25, "hlop_t"},
                             {d * 0.4, ""},
                             {d * 0.75, "hlop_d"},
                             {d * 0.9, ""}});
    }
    r.write(file);
}

// ---------------------------------------------------------------- effects

// A burst of light: rays that grow and fade, a glow and wisps flying outwards.
void burstRig(const Frames& frames, const std::string& ray, const std::string& glow, double y,
              double size, const fs::path& file) {
    // y lifts the whole effect above the skeleton's origin, and size scales how far it spreads.
    // The moving parts hang on the fx bone, so that one offset is enough.
    Rig r(frames);
    r.bone("root").bone("fx", "root", 0, y).bone("ray", "fx").bone("glow", "fx");
    r.slot("glow", "glow", glow, "additive").slot("ray", "ray", ray, "additive");
    r.frame("glow", glow).frame("ray", ray);
    const int kWisps = 6;
    for (int i = 0; i < kWisps; ++i) {
        // One name serves as bone and slot, and the animation loop below rebuilds it the same way.
        // The two must stay alike, or the keys would miss the wisps.
        const std::string b = "wisp_" + std::to_string(i + 1);
        r.bone(b, "fx").slot(b, b, "wisp", "additive").frame(b, "wisp");
    }
    const double d = dur::burst;
    Anim a = r.anim("animation");
    // The rays grow through the whole second, whereas the glow is largest at 0.3 s and then
    // shrinks. Both reach zero alpha at the end, so the effect leaves nothing on screen.
    a.scale("ray",
            {{0, 0.2 * size, 0.2 * size}, {d * 0.4, 0.8 * size, 0.8 * size}, {d, size, size}})
        .rotate("ray", {{0, 0}, {d, 90}})
        .color("ray", {{0, "ffffffff"}, {d * 0.5, "ffffffc0"}, {d, "ffffff00"}})
        .scale("glow", {{0, 0.3 * size, 0.3 * size},
                        {d * 0.3, 0.7 * size, 0.7 * size},
                        {d, 0.5 * size, 0.5 * size}})
        .color("glow", {{0, "ffffffff"}, {d, "ffffff00"}});
    for (int i = 0; i < kWisps; ++i) {
        // The wisps leave 60 degrees apart, the first straight to the right. At size 0.7 they
        // travel 110 * 0.7 = 77, so the second ends near (38.5, 66.7); they stay solid until 0.6 s
        // and then fade.
        const double angle = 2 * 3.14159265358979 * i / kWisps;
        const std::string b = "wisp_" + std::to_string(i + 1);
        a.move(b, {{0, 0, 0}, {d, 110 * size * std::cos(angle), 110 * size * std::sin(angle)}})
            .scale(b, {{0, 0.4, 0.4}, {d * 0.4, 1, 1}, {d, 0.5, 0.5}})
            .color(b, {{0, "ffffffff"}, {d * 0.6, "ffffffff"}, {d, "ffffff00"}});
    }
    r.write(file);
}

// The drop-target highlight: in, pulse, out.
void dragRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("fx", "root");
    r.slot("light", "fx", "b_light", "additive").slot("ring", "fx", "mb_fx");
    r.frame("light", "b_light").frame("ring", "mb_fx");
    // The three animations are meant to follow one another: this one ends at scale 1 with the ring
    // solid and the light at alpha b0, which is where 02_drag begins and ends and where
    // 03_drag_out starts. Change one of these values and the others must follow.
    r.anim("01_drag_in")
        .scale("fx", {{0, 0, 0}, {dur::dragIn * 0.7, 1.1, 1.1}, {dur::dragIn, 1, 1}})
        .color("ring", {{0, "ffffff00"}, {dur::dragIn, "ffffffff"}})
        .color("light", {{0, "ffffff00"}, {dur::dragIn, "ffffffb0"}});
    const double p = dur::dragPulse;
    r.anim("02_drag")
        .scale("fx", {{0, 1, 1}, {p / 2, 1.15, 1.15}, {p, 1, 1}})
        .color("light", {{0, "ffffffb0"}, {p / 2, "ffffffff"}, {p, "ffffffb0"}});
    r.anim("03_drag_out")
        .scale("fx", {{0, 1, 1}, {dur::dragOut, 0, 0}})
        .color("ring", {{0, "ffffffff"}, {dur::dragOut, "ffffff00"}})
        .color("light", {{0, "ffffffb0"}, {dur::dragOut, "ffffff00"}});
    r.write(file);
}

// ---------------------------------------------------------------- the hand

void handRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    // The fingertip is the skeleton's origin, so the hand points at the place it is put.
    r.bone("root").bone("hand", "root").bone("ring", "root").bone("shadow", "root", 12, -24);
    // Drawn in the order shadow, ring, hand, so the ring spreads beneath the hand. The ring's slot
    // has no picture in the set-up pose and is shown by the press keys.
    r.slot("h_shad", "shadow", "h_shad").slot("h", "ring").slot("h_tap", "hand", "h_tap");
    r.frame("h_shad", "h_shad").frame("h", "h", 0, 0).frame("h_tap", "h_tap", 22, -26);
    // The ring is left out, being blank in these two animations.
    const char* slots[] = {"h_shad", "h_tap"};
    {
        const double d = dur::handInOut;
        Anim a = r.anim("h_in");
        a.scale("root", {{0, 0.2, 0.2}, {d * 0.7, 1.1, 1.1}, {d, 1, 1}});
        for (const char* s : slots) a.color(s, {{0, "ffffff00"}, {d, "ffffffff"}});
        Anim b = r.anim("h_out");
        b.scale("root", {{0, 1, 1}, {d, 0.2, 0.2}});
        for (const char* s : slots) b.color(s, {{0, "ffffffff"}, {d, "ffffff00"}});
    }
    // A press: the hand dips onto the point, the ring spreads from it.
    auto press = [](Anim& a, double at, double len) {
        // Shows the ring from at until at + len and blanks it at the start, so a ring left over
        // from a cut-off press does not linger.
        a.attach("h", {{0, ""}, {at, "h"}, {at + len, ""}});
    };
    {
        const double d = dur::tap;
        Anim a = r.anim("tap");
        // The hand hovers up and to the right, touches the point at 0.28 s and rests there until
        // 0.4 s. The ring appears at 0.32 s, while it touches, then grows and fades until it is
        // removed at 0.76 s.
        a.move("hand", {{0, 10, 8}, {d * 0.35, 0, 0}, {d * 0.5, 0, 0}, {d, 10, 8}})
            .scale("ring", {{0, 0.3, 0.3}, {d * 0.4, 0.3, 0.3}, {d, 2.2, 2.2}})
            .color("h", {{0, "ffffffff"}, {d * 0.4, "ffffffff"}, {d, "ffffff00"}});
        press(a, d * 0.4, d * 0.55);
    }
    {
        const double d = dur::tapTap;
        Anim a = r.anim("tap_tap");
        a.move("hand", {{0, 10, 8},
                        {d * 0.2, 0, 0},
                        {d * 0.35, 8, 6},
                        {d * 0.5, 0, 0},
                        {d * 0.65, 0, 0},
                        {d, 10, 8}})
            .scale("ring", {{0, 0.3, 0.3}, {d * 0.5, 0.3, 0.3}, {d, 2.2, 2.2}})
            .color("h", {{0, "ffffffff"}, {d * 0.5, "ffffffff"}, {d, "ffffff00"}});
        press(a, d * 0.2, d * 0.15);
        // The ring shows on both touches, from 0.2 to 0.35 s and from 0.5 to 0.95 s. Its scale
        // stays at 0.3 up to 0.5 s, so the first touch gives a small mark and the second the full
        // spreading ring.
        a.attach("h", {{0, ""}, {d * 0.2, "h"}, {d * 0.35, ""}, {d * 0.5, "h"}, {d * 0.95, ""}});
    }
    {
        const double d = dur::slide;
        // The hand goes down and its shadow shrinks as if it came nearer the surface. slide_out
        // starts from exactly these end values, and the pressed pose can be held between them for
        // as long as a drag lasts.
        r.anim("slide_in")
            .move("hand", {{0, 10, 8}, {d, 0, 0}})
            .scale("hand", {{0, 1, 1}, {d, 0.92, 0.92}})
            .scale("shadow", {{0, 1, 1}, {d, 0.7, 0.7}});
        r.anim("slide_out")
            .move("hand", {{0, 0, 0}, {d, 10, 8}})
            .scale("hand", {{0, 0.92, 0.92}, {d, 1, 1}})
            .scale("shadow", {{0, 0.7, 0.7}, {d, 1, 1}});
    }
    r.write(file);
}

// ---------------------------------------------------------------- trees

// Where each stage picture hangs: its bottom edge is this far below the attachment point.
const double kTrunkHang[] = {37, 101, 139, 183, 242};  // tr_1 (centred, 74 high), tr_2 .. tr_5
// The face's height on the trunk at growth stage 0 .. 4.
const double kFaceHeight[] = {40, 110, 150, 200, 250};

// The slots follow the depth of the scene: rear grass and soil, then trunk and face, then front
// soil and grass, so the foot of the trunk is hidden in the ground.
void treeGrowthRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root")
        .bone("soil", "root")
        .bone("trunk", "root")
        .bone("face", "trunk", 0, kFaceHeight[0]);
    r.slot("bg_grass", "soil", "bg_grass")
        .slot("bg_dirt", "soil", "bg_dirt")
        .slot("trunk", "trunk")
        .slot("face", "face", "face")
        .slot("dirt", "soil", "dirt")
        .slot("grass", "soil", "grass");
    // The soil and trunk pictures depend on the tree's soil group and type: the tree draws them.
    r.region("bg_grass", "bg_grass", r.size("bg_grass_1"), 0, 45)
        .region("bg_dirt", "bg_dirt", r.size("bg_dirt_1"), 0, 18)
        .region("dirt", "dirt", r.size("dirt_1"), 0, 8)
        .region("grass", "grass", r.size("grass_1"), 0, 25)
        .region("face", "face", r.size("tr_face"), 0, 0)
        .region("trunk", "tr_1", r.size("tr_1"), 0, kTrunkHang[0]);
    // The stage pictures exist per soil group, so the size is read from the _s1 frame while the
    // attachment keeps the plain name: trunk slot name "tr_3" takes the size of "tr_3_s1". The
    // tables count from 0, hence kTrunkHang[k - 1].
    for (int k = 2; k <= 5; ++k) {
        const std::string n = "tr_" + std::to_string(k);
        r.region("trunk", n, r.size(n + "_s1"), 0, kTrunkHang[k - 1]);
    }
    r.event("start");
    // "k" grows into stage k: the picture of the stage before, then this stage's with a pop.
    for (int k = 0; k <= 5; ++k) {
        // There are six growth animations but five pictures, so "5" repeats the change of "4".
        // Without the limit it would name tr_6 and read past the end of the height table.
        const int stage = std::min(k, 4);
        const std::string now = "tr_" + std::to_string(stage + 1);
        const double d = dur::treeGrow;
        Anim a = r.anim(std::to_string(k));
        // Picture numbers run one ahead of stages, so "tr_" plus the stage is the picture before.
        // Animation "2" shows tr_2 at first and tr_3 from 0.3 s; "0" starts with a bare trunk slot
        // and brings in tr_1.
        std::vector<std::pair<double, std::string>> pics;
        if (stage > 0)
            pics.push_back({0, "tr_" + std::to_string(stage)});
        else
            pics.push_back({0, ""});
        pics.push_back({d * 0.3, now});
        // The picture changes at 0.3 s, when the trunk is at its smallest, which covers the swap;
        // the new picture then overshoots to 1.12 and settles.
        a.attach("trunk", pics)
            .scale("trunk", {{0, 1, 1}, {d * 0.3, 0.6, 0.6}, {d * 0.6, 1.12, 1.12}, {d, 1, 1}})
            .move("face", {{0, 0, kFaceHeight[stage > 0 ? stage - 1 : 0]},
                           {d * 0.3, 0, kFaceHeight[stage]},
                           {d, 0, kFaceHeight[stage]}})
            .event(0, "start");
    }
    for (int k = 0; k <= 4; ++k) {
        const double d = dur::treeDance;
        Anim a = r.anim(std::to_string(k) + "_dance");
        // Names its own picture at time 0, because the set-up pose has no trunk and a dance may
        // start without a growth before it.
        a.attach("trunk", {{0, "tr_" + std::to_string(k + 1)}})
            .rotate("trunk", {{0, 0}, {d * 0.25, 4}, {d * 0.5, 0}, {d * 0.75, -4}, {d, 0}})
            .scale("trunk", {{0, 1, 1}, {d * 0.5, 0.97, 1.05}, {d, 1, 1}})
            .move(
                "face",
                {{0, 0, kFaceHeight[k]}, {d * 0.5, 0, kFaceHeight[k] + 6}, {d, 0, kFaceHeight[k]}})
            .event(0, "start");
    }
    r.write(file);
}

// A rig of its own for the face, with eyes and mouth on child bones so they follow when the face
// bobs, tilts or stretches.
void treeFaceRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("face", "root").bone("eyes", "face", 0, 14).bone("mouth", "face", 0, -22);
    r.slot("tr_face", "face", "tr_face")
        .slot("tr_sheka_l", "face", "tr_sheka")
        .slot("tr_sheka_r", "face", "tr_sheka")
        .slot("tr_eye_l", "eyes", "tr_eye_1")
        .slot("tr_eye_r", "eyes", "tr_eye_1")
        .slot("tr_mo", "mouth", "tr_mo_1");
    r.frame("tr_face", "tr_face")
        .frame("tr_sheka_l", "tr_sheka", -38, -12)
        .frame("tr_sheka_r", "tr_sheka", 38, -12);
    for (const char* eye : {"tr_eye_l", "tr_eye_r"}) {
        // The eighth character of the slot name, l or r, picks the side.
        const double x = eye[7] == 'l' ? -24 : 24;
        r.frame(eye, "tr_eye_1", x, 0).frame(eye, "tr_eye_2", x, 0);
    }
    // The mouth slot holds all seven pictures; 02_idle goes through 1, 3 and 5, and 03_idle
    // through 2, 7, 4 and 6.
    for (int m = 1; m <= 7; ++m) r.frame("tr_mo", "tr_mo_" + std::to_string(m));
    auto blink = [](Anim& a, double at) {
        for (const char* eye : {"tr_eye_l", "tr_eye_r"})
            a.attach(eye, {{0, "tr_eye_1"}, {at, "tr_eye_2"}, {at + 0.15, "tr_eye_1"}});
    };
    {
        const double d = dur::faceIdle;
        Anim a = r.anim("01_idle");
        a.move("face", {{0, 0, 0}, {d / 2, 0, 3}, {d, 0, 0}});
        blink(a, d * 0.6);
    }
    {
        const double d = dur::faceIdleLong;
        Anim a = r.anim("02_idle");
        a.rotate("face", {{0, 0}, {d * 0.3, 6}, {d * 0.7, -6}, {d, 0}})
            .attach(
                "tr_mo",
                {{0, "tr_mo_1"}, {d * 0.2, "tr_mo_3"}, {d * 0.5, "tr_mo_5"}, {d * 0.8, "tr_mo_1"}});
        blink(a, d * 0.4);
    }
    {
        const double d = dur::faceIdle;
        Anim a = r.anim("03_idle");
        a.scale("face", {{0, 1, 1}, {d / 2, 1.05, 0.96}, {d, 1, 1}})
            .attach("tr_mo", {{0, "tr_mo_2"},
                              {d * 0.3, "tr_mo_7"},
                              {d * 0.6, "tr_mo_4"},
                              {d * 0.85, "tr_mo_6"}});
        blink(a, d * 0.8);
    }
    r.write(file);
}

// The rays and the sun have separate bones so the rays can turn while the sun only swells. The
// circle hangs on the root and stays still when idle.
void treeSunRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("rays", "root").bone("sun", "root");
    r.slot("circle", "root", "bg_pok_quest")
        .slot("rays", "rays", "ray_quest", "additive")
        .slot("sun", "sun", "sun_gift");
    r.frame("circle", "bg_pok_quest").frame("rays", "ray_quest").frame("sun", "sun_gift");
    const double d = dur::sunIdle;
    r.anim("sun_idle")
        .rotate("rays", {{0, 0}, {d / 2, 45}, {d, 90}})
        .scale("sun", {{0, 1, 1}, {d / 2, 1.05, 1.05}, {d, 1, 1}});
    const double b = dur::sunBlast;
    Anim a = r.anim("sun_blast");
    // Scaling the root enlarges the three pictures together. They stay solid until 0.32 s and are
    // gone at 0.8 s, at 1.8 times their size.
    a.scale("root", {{0, 1, 1}, {b * 0.3, 1.3, 1.3}, {b, 1.8, 1.8}})
        .rotate("rays", {{0, 0}, {b, 120}});
    for (const char* s : {"circle", "rays", "sun"})
        a.color(s, {{0, "ffffffff"}, {b * 0.4, "ffffffff"}, {b, "ffffff00"}});
    r.write(file);
}

// ---------------------------------------------------------------- boxes

// The gift box of the meadow (and the free-time box): body, cap, ribbons, its stick, lights.
void giftBoxRig(const Frames& frames, const fs::path& file) {
    // The cap is a child of the box, so it goes along with the drop and the rocking and needs keys
    // just for moves of its own. The lights hang on a separate bone that stays put.
    Rig r(frames);
    r.bone("root")
        .bone("box", "root")
        .bone("cap", "box", 0, 88)
        .bone("light", "root", 0, 60, 0, 0.6, 0.6);
    // The slots "root", "root2" and "root3" share their first name with the root bone but hang on
    // the light bone; colour keys for "root" mean the slot. The left ribbon lies behind the box
    // body and the right one in front of it.
    r.slot("root", "light", "rew_light_1", "additive")
        .slot("root2", "light", "rew_ray", "additive")
        .slot("shadow", "root", "rand_shadow")
        .slot("box_shad", "box", "rand_box_shad")
        .slot("rand_box_palka", "box", "rand_box_palka")
        .slot("box_rib_l", "box", "rand_box_rib_l")
        .slot("box_bod", "box", "rand_box_bod")
        .slot("box_rib_r", "box", "rand_box_rib_r")
        .slot("box_cap", "cap", "rand_box_cap")
        .slot("root3", "light", "wisp", "additive");
    r.frame("root", "rew_light_1")
        .frame("root2", "rew_ray")
        .frame("root3", "wisp", 0, 40)
        .frame("shadow", "rand_shadow", 0, 4)
        .frame("box_shad", "rand_box_shad", 0, 6)
        .frame("rand_box_palka", "rand_box_palka", 0, 100)
        .frame("box_rib_l", "rand_box_rib_l", -38, 40)
        .frame("box_bod", "rand_box_bod", 0, 45)
        .frame("box_rib_r", "rand_box_rib_r", 38, 40)
        .frame("box_cap", "rand_box_cap", 0, 0);
    // The box lands at 0.36 s and is widest and flattest at that same moment, then bounces 18 high
    // at 0.48 s. Both lists use the same fraction of boxIn and must be changed together.
    r.anim("01_in")
        .move(
            "box",
            {{0, 0, 260}, {dur::boxIn * 0.6, 0, 0}, {dur::boxIn * 0.8, 0, 18}, {dur::boxIn, 0, 0}})
        .scale("box", {{0, 1, 1}, {dur::boxIn * 0.6, 1.15, 0.85}, {dur::boxIn, 1, 1}})
        .color("root", {{0, "ffffff00"}, {dur::boxIn, "ffffffff"}});
    const double d = dur::boxIdle;
    r.anim("02_idle")
        .rotate("box", {{0, 0}, {d * 0.2, 6}, {d * 0.4, -6}, {d * 0.6, 4}, {d * 0.8, -2}, {d, 0}})
        .rotate("light", {{0, 0}, {d, 60}});
    r.anim("02_idle2")
        .move("box", {{0, 0, 0}, {d * 0.3, 0, 26}, {d * 0.5, 0, 0}, {d, 0, 0}})
        .move("cap", {{0, 0, 88}, {d * 0.3, 0, 104}, {d * 0.5, 0, 88}, {d, 0, 88}})
        .rotate("light", {{0, 0}, {d, 60}});
    const double o = dur::boxOpen;
    // The stick is gone by 0.24 s, before the cap has risen far. The cap stays solid until 0.48 s
    // and has vanished when the animation ends. The lights grow meanwhile.
    r.anim("04_open")
        .move("cap", {{0, 0, 88}, {o * 0.4, 0, 200}, {o, 30, 150}})
        .rotate("cap", {{0, 0}, {o, -40}})
        .scale("light", {{0, 0.6, 0.6}, {o, 1, 1}})
        .color("box_cap", {{0, "ffffffff"}, {o * 0.6, "ffffffff"}, {o, "ffffff00"}})
        .color("rand_box_palka", {{0, "ffffffff"}, {o * 0.3, "ffffff00"}});
    r.write(file);
}

// The reward box of the windows: a glow, a turning circle and the item above the box.
void rewardBoxRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("circle", "root", 0, 40).bone("box", "root").bone("item", "root", 0, 60);
    r.slot("light", "circle", "rew_light_1", "additive")
        .slot("circle", "circle", "rew_circle")
        .slot("box_shad", "box", "rew_box_shad")
        .slot("box_bod", "box", "rew_box_bod")
        .slot("item", "item", "item");
    // The item's size comes from one sample frame, since the picture itself is chosen at run time.
    r.frame("light", "rew_light_1")
        .frame("circle", "rew_circle")
        .frame("box_shad", "rew_box_shad", 0, -40)
        .frame("box_bod", "rew_box_bod", 0, -20)
        .region("item", "item", r.size("ic_congrat_quest"));
    r.anim("01_in")
        .scale("root", {{0, 0.3, 0.3}, {dur::boxIn * 0.7, 1.1, 1.1}, {dur::boxIn, 1, 1}})
        .move("item", {{0, 0, 0}, {dur::boxIn, 0, 60}})
        .color("light", {{0, "ffffff00"}, {dur::boxIn, "ffffffff"}});
    const double d = dur::boxIdle;
    r.anim("04_idle")
        .move("item", {{0, 0, 60}, {d / 2, 0, 70}, {d, 0, 60}})
        .scale("circle", {{0, 1, 1}, {d / 2, 1.08, 1.08}, {d, 1, 1}})
        .rotate("circle", {{0, 0}, {d, 30}});
    r.write(file);
}

// The chest window: three chests, a tap area over each and one holder for the reward.
void chestRig(const Frames& frames, const fs::path& file) {
    // The x positions of the chests, used for the bones and again in the keys of the drop and of
    // the reward.
    Rig r(frames);
    const double xs[3] = {-160, 0, 160};
    r.bone("root").bone("reward", "root", 0, 40);
    for (int n = 1; n <= 3; ++n) {
        r.bone("chest" + std::to_string(n), "root", xs[n - 1], -40)
            .bone("cap" + std::to_string(n), "chest" + std::to_string(n), 0, 88);
    }
    for (int n = 1; n <= 3; ++n) {
        // Chest 1 has no number in these slot names and the others do: "box_cap", "box_cap2",
        // "box_cap3". The circles are numbered from 1 on. The tap animations rebuild the cap's
        // slot name by the same rule.
        const std::string c = "chest" + std::to_string(n), sfx = n == 1 ? "" : std::to_string(n);
        // A closed picture's slot is its attachment name without "rew_", plus the chest number from
        // 2 on.
        r.slot("rew_circle_" + std::to_string(n), c, "rew_circle")
            .slot("box_shad" + sfx, c, "rew_box_shad")
            .slot("box_rib_l" + sfx, c, "rew_box_rib_l")
            .slot("box_bod" + sfx, c, "rew_box_bod")
            .slot("box_rib_r" + sfx, c, "rew_box_rib_r")
            .slot("box_cap" + sfx, "cap" + std::to_string(n), "rew_box_cap");
        r.frame("box_shad" + sfx, "rew_box_shad", 0, 6)
            .frame("box_rib_l" + sfx, "rew_box_rib_l", -38, 40)
            .frame("box_bod" + sfx, "rew_box_bod", 0, 45)
            .frame("box_rib_r" + sfx, "rew_box_rib_r", 38, 40)
            .frame("box_cap" + sfx, "rew_box_cap")
            .frame("rew_circle_" + std::to_string(n), "rew_circle", 0, 60);
    }
    // One holder serves the three chests. It is added after them and so is drawn on top.
    r.slot("rew_reward", "reward", "rew_reward").region("rew_reward", "rew_reward", {120, 120});
    r.event("button");
    {
        const double d = dur::chestIn;
        Anim a = r.anim("01_in");
        // The chests land one after another, at 0.3, 0.36 and 0.42 s. The landing fraction grows
        // with n and has to stay below 1, the time of the last key.
        for (int n = 1; n <= 3; ++n)
            a.move(
                "chest" + std::to_string(n),
                {{0, xs[n - 1], 200}, {d * (0.4 + 0.1 * n), xs[n - 1], -40}, {d, xs[n - 1], -40}});
        // The set-up pose shows the reward at full size, so it must be held at zero scale here and
        // in 02_idle until a chest is opened.
        a.scale("reward", {{0, 0, 0}, {d, 0, 0}});
    }
    {
        const double d = dur::chestIdle;
        Anim a = r.anim("02_idle");
        for (int n = 1; n <= 3; ++n)
            a.rotate(
                "chest" + std::to_string(n),
                {{0, 0}, {d * 0.25, n % 2 ? 3.0 : -3.0}, {d * 0.5, 0}, {d * 0.75, -3}, {d, 0}});
        a.scale("reward", {{0, 0, 0}, {d, 0, 0}});
    }
    for (int n = 1; n <= 3; ++n) {
        const double d = dur::chestOpen, b = dur::chestOpenButton;
        const std::string c = "chest" + std::to_string(n), cap = "cap" + std::to_string(n);
        // Up to 0.5 s the chest rocks and the reward stays at zero size. Then "button" fires, the
        // lid starts to lift and fade, and the reward grows to 1.1 at 0.8 s and settles at 1,
        // where 04_idle takes over. The reward's x keys put the shared holder in the column of the
        // tapped chest.
        r.anim("03_tap_" + std::to_string(n))
            .rotate(c, {{0, 0}, {b * 0.25, 6}, {b * 0.5, -6}, {b * 0.75, 6}, {b, 0}})
            .move(cap, {{0, 0, 88}, {b, 0, 88}, {d, 0, 220}})
            .color("box_cap" + std::string(n == 1 ? "" : std::to_string(n)),
                   {{0, "ffffffff"}, {b, "ffffffff"}, {d, "ffffff00"}})
            .move("reward", {{0, xs[n - 1], 40}, {d, xs[n - 1], 80}})
            .scale("reward", {{0, 0, 0}, {b, 0, 0}, {d * 0.8, 1.1, 1.1}, {d, 1, 1}})
            .event(b, "button");
    }
    {
        const double d = dur::boxIdle;
        r.anim("04_idle").scale("reward", {{0, 1, 1}, {d / 2, 1.06, 1.06}, {d, 1, 1}});
    }
    r.write(file);
}

void dailyCryRig(const Frames& frames, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("label", "root");
    r.slot("light", "root", "daily_light", "additive").slot("label", "label", "daily_cry");
    r.frame("light", "daily_light").frame("label", "daily_cry");
    const double d = dur::cry;
    // The label swells while the light brightens from half to full alpha, and both return to their
    // start for the loop.
    r.anim("animation")
        .scale("label", {{0, 1, 1}, {d / 2, 1.12, 1.12}, {d, 1, 1}})
        .color("light", {{0, "ffffff80"}, {d / 2, "ffffffff"}, {d, "ffffff80"}});
    r.write(file);
}

// ---------------------------------------------------------------- mini blockers

struct BlockerLook {
    // The ground sets the width over which the pieces are spread; the pieces are listed from left
    // to right.
    const char* ground;
    std::vector<const char*> pieces;
};
// The position in this table becomes the file number, the first row giving mb_1.json, so rows must
// not be reordered.
const BlockerLook kBlockers[] = {
    {"bm1_gr",
     {"bm1_stone_1", "bm1_stone_2", "bm1_stone_3", "bm1_stone_4", "bm1_stone_5", "bm1_stone_6",
      "bm1_vetka"}},
    {"mb2_gr", {"mb2_stone_1", "mb2_kust", "mb2_flover", "mb2_stone_2"}},
    {"mb3_gr",
     {"mb3_stone_1", "mb3_vetka_1", "mb3_stone_2", "mb3_vetka_2", "mb3_stone_3", "mb3_vetka_3"}},
    {"mb4_gr", {"mb4_bugor_1", "mb4_morkov", "mb4_bugor_2", "mb4_bugor_3", "mb4_bugor_4"}},
    {"mb5_gr", {"mb5_stone_1", "mb5_vetka_1", "mb5_stone_2", "mb5_vetka_2", "mb5_vetka_3"}},
};

// Works for any number of pieces, including none or one. Ground and pieces stand on their bones by
// their lower edges, so a piece tips over about its foot.
void miniBlockerRig(const Frames& frames, const BlockerLook& look, const fs::path& file) {
    Rig r(frames);
    const Size g = r.size(look.ground);
    r.bone("root")
        .bone("ground", "root")
        .slot("ground", "ground", look.ground)
        .frame("ground", look.ground, 0, g.h / 2);
    const int n = static_cast<int>(look.pieces.size());
    std::vector<std::string> bones;
    for (int i = 0; i < n; ++i) {
        const std::string b = "piece_" + std::to_string(i + 1);
        // Spreads the pieces evenly over the middle 80 percent of the ground. With a ground 200
        // wide and 4 pieces the step is 160 / 3 and x runs -80, -26.7, 26.7, 80. The max avoids a
        // division by zero for a single piece, which lands at x 0.
        const double x = (i - (n - 1) / 2.0) * (g.w * 0.8 / std::max(1, n - 1));
        // Every second piece stands 14 higher, so the row does not look ruled.
        const double y = g.h * 0.55 + (i % 2) * 14;
        const Size s = r.size(look.pieces[static_cast<size_t>(i)]);
        r.bone(b, "ground", x, y)
            .slot(b, b, look.pieces[static_cast<size_t>(i)])
            .frame(b, look.pieces[static_cast<size_t>(i)], 0, s.h / 2);
        // Kept for the three animations below, which key the pieces by these names.
        bones.push_back(b);
    }
    {
        const double d = dur::blockerIdle;
        Anim a = r.anim("00_idle");
        for (int i = 0; i < n; ++i) {
            // Neighbours sway in opposite directions.
            const double s = i % 2 ? 1 : -1;
            a.rotate(bones[static_cast<size_t>(i)],
                     {{0, 0}, {d * 0.25, 4 * s}, {d * 0.5, 0}, {d * 0.75, -4 * s}, {d, 0}});
        }
    }
    {
        const double d = dur::blockerHit;
        Anim a = r.anim("01_hit");
        // The shake shrinks from 6 to 3 and ends at rest. Moving the ground bone carries the
        // pieces with it, so they need keys just for their squash.
        a.move("ground", {{0, 0, 0},
                          {d * 0.2, -6, 0},
                          {d * 0.4, 6, 0},
                          {d * 0.6, -4, 0},
                          {d * 0.8, 3, 0},
                          {d, 0, 0}});
        for (const std::string& b : bones) a.scale(b, {{0, 1, 1}, {d * 0.3, 1.1, 0.9}, {d, 1, 1}});
    }
    {
        const double d = dur::blockerFin;
        Anim a = r.anim("02_fin");
        // A slot's colour does not pass to the slots of child bones, so the pieces get fades of
        // their own below. They thin from the start, while the ground waits until 0.4 s.
        a.color("ground", {{0, "ffffffff"}, {d * 0.5, "ffffffff"}, {d, "ffffff00"}});
        for (int i = 0; i < n; ++i) {
            const std::string& b = bones[static_cast<size_t>(i)];
            // Negative left of the middle, positive right of it. The left pieces fall left (90)
            // and the right ones right (-90); with an odd count the middle piece has 0 and falls
            // right.
            const double dir = i - (n - 1) / 2.0;
            a.rotate(b, {{0, 0}, {d, 90 * (dir >= 0 ? -1 : 1)}})
                .scale(b, {{0, 1, 1}, {d, 0.3, 0.3}})
                .color(b, {{0, "ffffffff"}, {d, "ffffff00"}});
        }
    }
    r.write(file);
}

// ---------------------------------------------------------------- intro clips

// Three pictures a clip; each fades its backdrop in, slides its figures in and lets them bob.
struct Picture {
    const char* back;
    std::vector<const char*> figures;
};

void clipRig(const Frames& frames, const std::vector<Picture>& pictures, const fs::path& file) {
    Rig r(frames);
    r.bone("root").bone("back", "root").bone("play", "root", 0, -230);
    // The pictures of a clip share one set of figure slots, so as many are made as the fullest
    // picture needs. Slot fig_2 holds the second figure of every picture that has one.
    size_t most = 0;
    for (const Picture& p : pictures) most = std::max(most, p.figures.size());
    r.slot("back", "back");
    for (const Picture& p : pictures) r.frame("back", p.back);
    const double xs[] = {-150, 0, 150, -80, 80};
    // Places repeat after five figures, but the height alternates by i, so the sixth has the x of
    // the first and stands 40 higher. The animation loop computes the same places again.
    for (size_t i = 0; i < most; ++i) {
        const std::string b = "fig_" + std::to_string(i + 1);
        r.bone(b, "root", xs[i % 5], (i % 2) * 40.0).slot(b, b);
        for (const Picture& p : pictures)
            if (i < p.figures.size()) r.frame(b, p.figures[i]);
    }
    // Added after the figures, so the button is drawn over them.
    r.slot("btn_play", "play", "btn_play").frame("btn_play", "btn_play");
    const double d = dur::picture;
    for (size_t k = 0; k < pictures.size(); ++k) {
        const Picture& p = pictures[k];
        Anim a = r.anim("pic_" + std::to_string(k + 1));
        // The backdrop has no set-up picture, so it is named here at time 0. It is fully visible
        // from 0.5 s and shrinks slowly from 1.05 to 1 over the whole picture.
        a.attach("back", {{0, p.back}})
            .color("back", {{0, "ffffff00"}, {d * 0.2, "ffffffff"}, {d, "ffffffff"}})
            .scale("back", {{0, 1.05, 1.05}, {d, 1, 1}})
            .scale("play", {{0, 1, 1}, {d / 2, 1.1, 1.1}, {d, 1, 1}});
        for (size_t i = 0; i < most; ++i) {
            const std::string b = "fig_" + std::to_string(i + 1);
            if (i >= p.figures.size()) {
                // Blanks a slot this picture does not use; otherwise a figure of the picture
                // before could stay on screen.
                a.attach(b, {{0, ""}});
                continue;
            }
            // A figure comes in from the side it belongs to, and one at x 0 from the right.
            const double x = xs[i % 5], y = (i % 2) * 40.0, from = x < 0 ? -400 : 400;
            // The figures arrive in turn: at 0.375, 0.625 and 0.875 s for the first three. From
            // the tenth on this would pass the end of the picture and the keys would run
            // backwards.
            const double in = d * (0.15 + 0.1 * static_cast<double>(i));
            a.attach(b, {{0, p.figures[i]}})
                .move(b, {{0, x + from, y}, {in, x, y}, {in + (d - in) / 2, x, y + 12}, {d, x, y}});
        }
    }
    r.write(file);
}

}  // namespace

// Returns the number of files written. The Frames table is built once, before any rig, and lives
// to the end of the run because the rigs refer to it.
int generateRigs(const RigContext& ctx) {
    const Frames frames(ctx.catalogue);
    const fs::path anim = ctx.out / "res" / "animations";
    int written = 0;
    auto colourOf = [](const char* path) {
        // A row in kBuddies without a buddy type of the same folder stops the run, rather than
        // giving a creature with no colour.
        const BuddyType* t = buddyByPath(path);
        if (!t) throw std::runtime_error(std::string("no buddy type has the rig folder ") + path);
        return hexColour(t->rgb);
    };
    for (const BuddyLook& b : kBuddies) {
        for (int stage = 1; stage <= 3; ++stage) {
            buddyRig(frames, b.body[stage - 1], b.hair, kStageScale[stage - 1], false,
                     colourOf(b.path),
                     anim / "persons" / b.path / (std::to_string(stage) + ".json"));
            ++written;
        }
    }
    // The clapping creature is the third look of 17_pinkpu at full size with the clap added, kept
    // in a file of its own. Its body and hair names repeat that row of kBuddies and should follow
    // it.
    buddyRig(frames, "bod_pinkpu_1.3", "hair_7", 1.0, true, colourOf("17_pinkpu"),
             anim / "persons" / "pincpu_hlop.json");
    ++written;

    handRig(frames, anim / "hand.json");
    burstRig(frames, "rew_ray", "amb_light", 60, 0.7, anim / "fx" / "pok_up_fx.json");
    burstRig(frames, "inst_ray", "daily_light_2", 0, 0.7, anim / "fx" / "pok_up_menu.json");
    burstRig(frames, "inst_ray", "rand_grad_1", 120, 1.4, anim / "fx" / "tree_up.json");
    dragRig(frames, anim / "fx" / "mb_fx.json");
    treeGrowthRig(frames, anim / "tree_growth.json");
    treeFaceRig(frames, anim / "tree_face.json");
    treeSunRig(frames, anim / "tree_sun.json");
    giftBoxRig(frames, anim / "box" / "boxpolerwd.json");
    rewardBoxRig(frames, anim / "box" / "boxrandreward.json");
    chestRig(frames, anim / "box" / "boxreward.json");
    dailyCryRig(frames, anim / "daily_cry.json");
    // Stands for the twelve calls above, three of them bursts; a call added or removed there must
    // change this number.
    written += 12;
    for (size_t i = 0; i < std::size(kBlockers); ++i) {
        miniBlockerRig(frames, kBlockers[i],
                       anim / "blockers" / ("mb_" + std::to_string(i + 1) + ".json"));
        ++written;
    }

    // The order of pictures gives pic_1 to pic_3, and the order of figures gives their slots and
    // the turn in which they slide in. Names are checked when the clip is built, so a wrong one
    // throws there.
    const std::vector<std::pair<const char*, std::vector<Picture>>> clips = {
        {"intro1.json",
         {{"planet", {"star_1", "comet_1", "comet_2"}},
          {"planet2", {"pla_2_clouds", "pla2_cl", "comet_3"}},
          {"ou_bg_1", {"o_body", "o_hand", "o_mouth"}}}},
        {"intro2.json",
         {{"ou_bg_1", {"ou_blue", "ou_ora", "ou_pink_2"}},
          {"ou2_bg_2", {"ou2_eye_1", "ou2_eye_2", "ou2_mouth_4"}},
          {"int_grad", {"int_bubble_1", "int_bubble_2", "int_cake_1"}}}},
        {"intro3.json",
         {{"ou_bg_1", {"ou_tort_1", "ou_tort_2", "ou_krem_1"}},
          {"ou2_bg_2", {"ou3_bob", "ou3_light", "ou3_mo_1"}},
          {"tree", {"suny", "light_1", "raz"}}}},
        {"intro.json",
         {{"planet", {"b_2b", "b_2c", "b_3a"}},
          {"ou_bg_1", {"b_3b", "b_3c", "blu_r"}},
          {"int_grad", {"int_beans", "int_po_pi_2", "int_po_ye_2"}}}},
        {"outro.json",
         {{"planet2", {"mi_o", "ye_o", "ob_1"}},
          {"ou2_bg_2", {"ob_2", "com_1", "com_light"}},
          {"tree", {"t1", "hand", "ou3_mo_2"}}}},
    };
    for (const auto& [name, pictures] : clips) {
        clipRig(frames, pictures, anim / "multic" / name);
        ++written;
    }
    // With the tables as they stand: 23 buddies in 3 stages make 69, the clapper 1, the single
    // rigs 12, the blockers 5 and the clips 5, together 92.
    return written;
}

}  // namespace assetgen
