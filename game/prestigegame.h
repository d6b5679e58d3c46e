#pragma once
// The prestige outro: a three-part clip with a play button; the press resets the save for a fresh
// start with a higher `gameBonus` and goes through the transition scene to the main scene.

#include <memory>
#include <string>

#include "engine/runtime/scene.h"
#include "game/imghelper_anim.h"
#include "game/ql.h"

namespace ql {

class constdata;
class globdata;
class inventory;
class controlmoney;

// The settings record after a prestige, built from the old one; the settings defaults are merged
// in (as at every load of the file) so the main scene that follows finds every field it reads.
// The egg stands on the grid cell a new game starts its egg on.
eng::Json prestigeSettings(const eng::Json& old, const std::string& today);
// The whole reset: the new settings saved, the candy balance, the items it writes and the items
// it disowns, the inventory saved.
void prestigeReset(globdata& gd, inventory& inv, const constdata* cd, controlmoney* money);

class prestigegame : public eng::Scene {
public:
    static constexpr const char* kName = "prestigegame";
    void create(eng::SceneEvent& e) override;
    void show(eng::SceneEvent& e) override;
    void hide(eng::SceneEvent& e) override;

    // The play button's release.
    void play();
    int clip() const { return clip_; }
    bool done() const { return done_; }

private:
    void setup();
    std::shared_ptr<eng::Rect> cover_;
    std::shared_ptr<eng::Group> group_;
    std::shared_ptr<sheetList> sheets_;
    std::shared_ptr<animInstance> anim_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int clip_ = 1;
    bool done_ = false;
};

void registerPrestigeScene(eng::SceneManager& scenes);

}  // namespace ql
