// The generated skeleton files: every file the game loads is there, holds the animations,
// slots, attachments and events the game asks for, and every animation moves.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/log.h"
#include "engine/skeleton/skeleton_json.h"
#include "game/constdata.h"
#include "game/imghelper_anim.h"
#include "support/skel_fixture.h"

namespace {

using namespace eng::skel;

// One row of the file table: a skeleton file and the names that must be found in it. Empty lists
// ask for nothing, and extra names in the file are not an error.
struct Expect {
    std::string file;
    std::vector<std::string> animations;
    std::vector<std::string> slots;
    std::vector<std::pair<std::string, std::string>> attachments;  // slot, attachment
    std::vector<std::pair<std::string, std::string>> events;       // animation, event
};

std::shared_ptr<SkeletonData> load(const std::string& file) {
    SkeletonJson reader;
    return reader.readSkeletonDataFile(std::string(QL_RES_DIR) + "/" + file);
}

// Builds the table both whole-set tests run through. Buddy rows come from the catalogue, so a new
// entry in pok_types demands three more files, one for each stage.
std::vector<Expect> expectations() {
    const std::vector<std::string> buddyAnims = {
        "idle_1", "idle_3",   "idle_4",   "idle_5",    "eat",       "dance_1",   "dance_2",
        "run_up", "run_down", "run_left", "run_right", "pok_up_in", "pok_up_out"};
    const std::vector<std::string> buddySlots = {"pok_shad", "glasses", "hat_1",
                                                 "hat_2",    "hand_l",  "hand_r"};
    const std::vector<std::pair<std::string, std::string>> buddyEvents = {
        {"eat", "eat"}, {"dance_1", "voice_1"}, {"dance_2", "voice_2"}, {"dance_2", "voice_3"}};
    std::vector<Expect> out;
    ql::constdata cd;
    for (const auto& [type, row] : cd.pok_types)
        for (int stage = 1; stage <= 3; ++stage)
            out.push_back(
                {"res/animations/persons/" + row.path + "/" + std::to_string(stage) + ".json",
                 buddyAnims,
                 buddySlots,
                 {{"pok_shad", "pok_shad"}},
                 buddyEvents});
    // A copy, so the additional animation is asked of this file alone.
    auto clapper = buddyAnims;
    clapper.push_back("hlop_2");
    out.push_back(
        {"res/animations/persons/pincpu_hlop.json", clapper, buddySlots, {}, buddyEvents});

    out.push_back({"res/animations/hand.json",
                   {"h_in", "h_out", "tap", "tap_tap", "slide_in", "slide_out"},
                   {},
                   {},
                   {}});
    for (const char* fx : {"fx/pok_up_fx", "fx/pok_up_menu", "fx/tree_up", "daily_cry"})
        out.push_back({std::string("res/animations/") + fx + ".json", {"animation"}, {}, {}, {}});
    out.push_back(
        {"res/animations/fx/mb_fx.json", {"01_drag_in", "02_drag", "03_drag_out"}, {}, {}, {}});

    // Six growth steps, 0 to 5, but dances for 0 to 4 only; each of these eleven animations must
    // carry a start event.
    Expect growth{"res/animations/tree_growth.json", {}, {}, {}, {}};
    for (int k = 0; k <= 5; ++k) growth.animations.push_back(std::to_string(k));
    for (int k = 0; k <= 4; ++k) growth.animations.push_back(std::to_string(k) + "_dance");
    for (const auto& a : growth.animations) growth.events.push_back({a, "start"});
    growth.attachments = {{"face", "face"},
                          {"bg_grass", "bg_grass"},
                          {"grass", "grass"},
                          {"bg_dirt", "bg_dirt"},
                          {"dirt", "dirt"}};
    // Must come after the assignment above, which replaces the whole list.
    for (int k = 1; k <= 5; ++k) growth.attachments.push_back({"trunk", "tr_" + std::to_string(k)});
    out.push_back(growth);

    Expect face{"res/animations/tree_face.json", {"01_idle", "02_idle", "03_idle"}, {}, {}, {}};
    // Slot and picture names can differ: slot tr_sheka_l shows tr_sheka, and tr_eye_l needs two
    // pictures to choose from.
    face.attachments = {{"tr_face", "tr_face"},
                        {"tr_sheka_l", "tr_sheka"},
                        {"tr_eye_l", "tr_eye_1"},
                        {"tr_eye_l", "tr_eye_2"}};
    for (int m = 1; m <= 7; ++m)
        face.attachments.push_back({"tr_mo", "tr_mo_" + std::to_string(m)});
    out.push_back(face);
    out.push_back({"res/animations/tree_sun.json", {"sun_idle", "sun_blast"}, {"circle"}, {}, {}});

    out.push_back({"res/animations/box/boxpolerwd.json",
                   {"01_in", "02_idle", "02_idle2", "04_open"},
                   {"box_bod", "box_cap", "box_rib_r", "box_rib_l", "box_shad", "rand_box_palka",
                    "shadow", "root", "root2", "root3"},
                   {{"rand_box_palka", "rand_box_palka"}},
                   {}});
    out.push_back({"res/animations/box/boxrandreward.json",
                   {"01_in", "04_idle"},
                   {"item"},
                   {{"item", "item"}, {"circle", "rew_circle"}},
                   {}});
    Expect chest{"res/animations/box/boxreward.json",
                 {"01_in", "02_idle", "04_idle"},
                 {},
                 {{"rew_reward", "rew_reward"}},
                 {}};
    // Each tap area is its own slot, but all three show the same picture, rew_circle. The slot's
    // last digit is what ChestSlotsNameTheirChests reads.
    for (int n = 1; n <= 3; ++n) {
        chest.animations.push_back("03_tap_" + std::to_string(n));
        chest.events.push_back({"03_tap_" + std::to_string(n), "button"});
        chest.attachments.push_back({"rew_circle_" + std::to_string(n), "rew_circle"});
    }
    out.push_back(chest);
    for (int look = 1; look <= 5; ++look)
        out.push_back({"res/animations/blockers/mb_" + std::to_string(look) + ".json",
                       {"00_idle", "01_hit", "02_fin"},
                       {},
                       {},
                       {}});
    for (const char* clip : {"intro1", "intro2", "intro3", "intro", "outro"})
        out.push_back({std::string("res/animations/multic/") + clip + ".json",
                       {"pic_1", "pic_2", "pic_3"},
                       {},
                       {{"btn_play", "btn_play"}},
                       {}});
    return out;
}

// Looks only at names: neither the time of the event nor how often it comes matters.
bool hasEvent(const Animation& a, const std::string& name) {
    const auto& ev = a.eventTimeline().events();
    return std::any_of(ev.begin(), ev.end(), [&](const Event& e) { return e.name() == name; });
}

// What a pose shows: every bone's world transform, every slot's attachment and colour.
std::vector<float> pose(Skeleton& sk) {
    // World values are derived from the local ones, so they must be brought up to date before they
    // are read.
    sk.updateWorldTransform();
    std::vector<float> v;
    for (const Bone& b : sk.bones()) v.insert(v.end(), {b.a, b.b, b.c, b.d, b.worldX, b.worldY});
    for (const Slot& s : sk.slots()) {
        // The picture counts through its name: a hash cut to 0..9972, which a float holds exactly,
        // or -1 for an empty slot, a value no name can give.
        v.push_back(
            s.getAttachment()
                ? static_cast<float>(std::hash<std::string>{}(s.getAttachment()->name()) % 9973)
                : -1);
        v.insert(v.end(), {s.color.r, s.color.g, s.color.b, s.color.a});
    }
    return v;
}

// EXPECT goes on to the next name, so one run lists many gaps; ASSERT guards what the following
// lines use, and ends the test without looking at the remaining files.
TEST(Rigs, EveryFileTheGameLoadsHoldsWhatItAsksFor) {
    for (const Expect& x : expectations()) {
        SCOPED_TRACE(x.file);
        auto data = load(x.file);
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->defaultSkin);
        for (const auto& name : x.animations) EXPECT_TRUE(data->findAnimation(name)) << name;
        for (const auto& name : x.slots) EXPECT_GE(data->findSlot(name), 0) << name;
        for (const auto& [slot, att] : x.attachments) {
            const int i = data->findSlot(slot);
            // A missing slot gives a negative index, which must not reach getAttachment().
            ASSERT_GE(i, 0) << slot;
            EXPECT_TRUE(data->defaultSkin->getAttachment(i, att)) << slot << "/" << att;
        }
        for (const auto& [anim, ev] : x.events) {
            const Animation* a = data->findAnimation(anim);
            ASSERT_TRUE(a) << anim;
            EXPECT_TRUE(hasEvent(*a, ev)) << anim << " " << ev;
        }
    }
}

// Compares the pose at the start with those at a quarter, half, three quarters and the end. One
// difference is enough, but a movement that repeats every quarter of the length would look still
// and fail.
TEST(Rigs, EveryAnimationMoves) {
    for (const Expect& x : expectations()) {
        auto data = load(x.file);
        ASSERT_TRUE(data) << x.file;
        for (const auto& animation : data->animations) {
            SCOPED_TRACE(x.file + " " + animation->name());
            ASSERT_GT(animation->duration(), 0);
            Skeleton sk(data);
            sk.setToSetupPose();
            animation->apply(sk, 0, false);
            const auto first = pose(sk);
            bool moved = false;
            for (double f : {0.25, 0.5, 0.75, 1.0}) {
                // Starts from the setup pose each time: what an animation does not set would
                // otherwise carry over from the sample before.
                sk.setToSetupPose();
                // Not looped, so the factor 1.0 samples the end.
                animation->apply(sk, static_cast<float>(animation->duration() * f), false);
                moved = moved || pose(sk) != first;
            }
            EXPECT_TRUE(moved);
        }
    }
}

// The chest window finds its chests by slot name: a closed picture "rew_box..." belongs to chest 1
// when its slot is four characters shorter, else to the number from (name length - 3) on; a tap
// area's slot carries the chest number from its twelfth character.
TEST(Rigs, ChestSlotsNameTheirChests) {
    auto data = load("res/animations/box/boxreward.json");
    ASSERT_TRUE(data);
    std::map<int, int> closed, taps;
    data->defaultSkin->forEach([&](int slotIndex, const std::string& name, const Attachment&) {
        const std::string& slot = data->slots[static_cast<size_t>(slotIndex)].name;
        if (name.rfind("rew_box", 0) == 0) {
            // With a name of 12 characters, a slot of 8 is chest 1 and a slot of 9 gives its ninth
            // character as the number. The first case has to be split off, since the substring
            // would be empty there and std::stoi throws on that.
            const int n =
                slot.size() + 4 == name.size() ? 1 : std::stoi(slot.substr(name.size() - 4));
            ++closed[n];
        }
        // For rew_circle_2, substr(11) is 2. A slot named circle is left out: it is shorter than
        // 11 characters, so substr would throw.
        if (name == "rew_circle" && slot != "circle") ++taps[std::stoi(slot.substr(11))];
    });
    // Five closed pictures for each chest and one tap area; a wrongly numbered slot would show up
    // as an extra key or a changed count.
    EXPECT_EQ(closed, (std::map<int, int>{{1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(taps, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
}

// A buddy drawn from the creature sheets: every body part has its picture, and it bites.
class BuddyRig : public skt::Skel {};

TEST_F(BuddyRig, DrawsFromTheSheetsAndBites) {
    auto sheets = std::make_shared<ql::sheetList>(
        ih->collectSheets("res.bird", {"bird_common", "birds", "bird_1", "bird_2", "bird_3"}));
    auto layer = eng::newGroup(&e.stage());
    int bites = 0;
    // In place before the buddy is built, to catch picture errors from its creation.
    eng::ScopedLogCapture log;
    ql::AnimParams p;
    p.group = layer.get();
    p.sheet_list = sheets;
    p.animation = "eat";
    p.loop = true;
    p.skin = "default";
    p.x = 300;
    p.y = 600;
    // Glasses and hats get an empty group; the null for other parts leaves their pictures to the
    // sheets, and the log check below fails if one is not found.
    p.create_image_callback = [](const RegionAttachment&, const Slot& slot) -> eng::ObjectPtr {
        const std::string& s = slot.data().name;
        return s == "glasses" || s == "hat_1" || s == "hat_2" ? eng::newGroup() : nullptr;
    };
    p.onEvent = [&](int, const Event& ev) { bites += ev.name() == "eat"; };
    auto a = ih->setAnimationFromData(
        ih->getAnimationData("res/animations/persons/01_orange/1.json"), p);
    // Long enough for the second bite, but not much longer, because the animation loops and would
    // bite again.
    e.runFor(1700);
    EXPECT_EQ(bites, 2);  // at 0.35 s and 1.15 s
    EXPECT_FALSE(log.contains("Error creating image"));
    // y grows downward, so yMax is the lower edge, which must stay less than 20 below the buddy's
    // point at 600.
    const eng::Bounds b = a->skeleton->group->contentBounds();
    EXPECT_GT(b.width(), 50);
    EXPECT_GT(b.height(), 60);
    EXPECT_LT(b.yMax, 600 + 20);  // stands on its point
}

}  // namespace
