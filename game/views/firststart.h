#pragma once
// The first-start intro: three short clips of three pictures each; the first tap anywhere leaves
// for the main scene after a second with the spinner turning. A later start never shows it.
// `views.city` is an alternative one-clip intro that no scene change leads to.

#include <memory>
#include <string>

#include "engine/runtime/scene.h"
#include "game/imghelper_anim.h"
#include "game/ql.h"

namespace ql {

class firststart : public eng::Scene {
public:
    static constexpr const char* kName = "views.firststart";
    static constexpr double kLeaveMs = 1000;

    void create(eng::SceneEvent& e) override;
    void show(eng::SceneEvent& e) override;
    void hide(eng::SceneEvent& e) override;

    // The clip playing (1..3) and its picture ("pic_1".."pic_3").
    int clip() const { return clip_; }
    const std::string& picture() const { return picture_; }
    bool leaving() const { return tapped_; }
    const std::shared_ptr<animInstance>& running() const { return anim_; }
    eng::ObjectPtr spinnerRing() const { return ring_; }
    eng::ObjectPtr background() const { return bg_; }
    // The tap on the touch area; true when it was taken.
    bool tap();

private:
    void startClip(int n, const std::string& picture);
    void onComplete();
    eng::ObjectPtr makeImage(const eng::skel::RegionAttachment& att);

    std::shared_ptr<sheetList> sheets_;
    AnimationDataPtr clips_[3];
    std::shared_ptr<eng::Group> clipGroup_;
    std::shared_ptr<eng::Rect> bg_;
    std::shared_ptr<eng::Rect> touch_;
    std::shared_ptr<animInstance> anim_;
    eng::ObjectPtr ring_;
    eng::TimerPtr spin_, leave_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int clip_ = 0;
    std::string picture_;
    bool tapped_ = false;
};

class city : public eng::Scene {
public:
    static constexpr const char* kName = "views.city";
    void create(eng::SceneEvent& e) override;
    void show(eng::SceneEvent& e) override;
    void hide(eng::SceneEvent& e) override;
    // A tap: the next picture early, or on the last one, leave.
    void tap();
    const std::string& picture() const { return picture_; }
    bool left() const { return left_; }

private:
    void play(const std::string& name);
    std::shared_ptr<sheetList> sheets_;
    std::shared_ptr<animInstance> anim_;
    std::shared_ptr<eng::Group> clipGroup_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string picture_;
    bool left_ = false;
};

void registerIntroScenes(eng::SceneManager& scenes);

}  // namespace ql
