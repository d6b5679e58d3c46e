#pragma once
// The artifact collection `artifacts`: nine kinds of element drop onto the meadow, fly into the
// HUD's side menu when tapped and are counted; eight artifacts are crafted from given numbers of
// them. Drops lean towards what the first artifact not yet crafted still lacks. The first pick-up
// opens an introduction window; until it is closed every drop is the first element.
//
// The counts live in `artifacts` of the settings and reach the file at the main scene's saves.
// Elements lying on the meadow or in flight are not saved: their count changes on arrival only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

struct ArtifactElement {
    std::string id, img_big, img_small;
};
struct ReceiptLine {
    std::string el;
    int count = 0;
};
struct ArtifactRecipe {
    std::string id;
    std::vector<ReceiptLine> receipt;
    std::string ic;    // picture; the collection window adds "_big"
    std::string name;  // text key of its title ("_descript" added: its description)
};

// An element lying on the meadow, or flying to the side menu.
class droppedElement : public eng::Group {
public:
    const ArtifactElement* el = nullptr;
    eng::ObjectPtr img, shad;
    bool isClick = false;
    trajectory coordinate;
    double old_x = 0, old_y = 0;
    std::optional<double> time;  // the clock of its first flight frame (s)
    EnterFramePtr vAnime;
    std::vector<eng::TimerPtr> timers;
    // Moves the group by the difference and sets `sortY` to y.
    void setPosition(double x, double y);
};
using droppedElementPtr = std::shared_ptr<droppedElement>;

// The introduction of the first pick-up, what it passes to the new-artifact window.
struct NewArtifactRequest {
    std::string item, h, name, description;
    bool view = false;
    std::function<void(double x, double y)> callback;
};

class artifacts : public std::enable_shared_from_this<artifacts> {
public:
    static const std::vector<ArtifactElement>& elements();
    static const std::vector<ArtifactRecipe>& views();
    static const ArtifactElement* element(const std::string& id);

    struct InitParams {
        std::shared_ptr<const sheetList> sheets;
        std::shared_ptr<eng::Group> group;      // the field layer
        std::shared_ptr<eng::Group> group_int;  // the front layer
        std::function<void(const eng::ObjectPtr&)> addSort, removeSort;
    };
    void init(const InitParams& params);

    std::string random_element();
    droppedElementPtr fell_out_element(double x, double y);
    void append(const std::string& id, int count);
    void appendAllElements(int count);
    // The count held; 0 for an unknown id.
    int count(const std::string& id) const;
    bool check_artifact(const std::vector<ReceiptLine>& receipt) const;
    bool check_collected_artifacts() const;
    bool isComplete(const std::string& recipeId) const;
    void set_first_close();
    // Spends the receipt and marks the recipe crafted. Refused (false, nothing changes) when the
    // recipe is already crafted or an element is short.
    bool complete(const ArtifactRecipe& recipe);
    void hide_art();
    void blink_art();
    // The tap of an element lying on the meadow.
    void tap(const droppedElementPtr& e);
    void fly_to_all(const droppedElementPtr& e);

    // `artifacts` of the settings.
    nlohmann::json& state();

    std::optional<std::string> first_close;
    std::vector<droppedElementPtr> dropped_elements;
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group, group_int;

private:
    // A random free cell's field point of the current slot; none before the grid is built.
    std::optional<eng::Point> freePoint() const;
    void alarm();
    void arrive(const droppedElementPtr& e);
    void hop(const droppedElementPtr& e);
    std::function<void(const eng::ObjectPtr&)> addSort_, removeSort_;
};

}  // namespace ql
