#pragma once
// The background strips `fonecontrol`: one strip per tree slot of the field, in background kinds
// that change every 9 slots; the forest pattern over the oldest slots; the parallax first plan;
// a distance signpost every 5 slots. After each grown tree it adds the next strip and decides what
// stands on the next slot: at the end of a kind the next queued kind and the big blocker, else a
// mini blocker. The forest of grown trees that stands on the strips is a pool of its own (see
// "Forest pool" below), which this module makes at `init` and feeds.
//
// The main scene makes the module (it is no registry field) and hands it to the tree module. The
// background sheet list is built once, when the module is made, and kept for its life: the main
// scene may keep one instance across its builds and call `init` at each.

#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/fieldlinks.h"

namespace ql {

class buddy;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// The layers the main scene hands over.
struct FoneParams {
    eng::GroupPtr group;      // the field's ground layer: strips and pattern tiles
    eng::GroupPtr ukaz_gp;    // the field's top layer: signposts
    eng::GroupPtr pok_group;  // the depth-sorted field layer (forest trees)
    eng::GroupPtr groupFP;    // the first plan in front of the field (x kept at twice the field's)
    eng::GroupPtr scrollGroup;                            // the field (taps of the forest trees)
    std::vector<eng::ObjectPtr>* data_to_sort = nullptr;  // the depth-sorted layer's sort list
};

// ---- Forest pool -------------------------------------------------------------------------------
// The nine tree objects of the most recently grown trees, standing on the strips with the buddies
// that grew them. It is built by the forest module and handed over as `fonecontrol::forest`;
// `fonecontrol` calls it in the order below. Without one the strips are drawn all the same.
class ForestPool {
public:
    virtual ~ForestPool() = default;
    // Makes the pool, before the strips are drawn.
    virtual void makePool(const FoneParams& params) = 0;
    // Places the first pool entry on slot `number` at scene start: `cur` is the slot's distance
    // from the most recent slot, id = (number + 1) mod 10, taken as 10 when 0.
    virtual void generate_tree(int id, int number, int cur) = 0;
    // The tree that has just grown (its new `lasttree` record) and the buddy that grew it.
    virtual void move_static_tree(const eng::Json& data, const std::shared_ptr<buddy>& grower) = 0;
    // At scene exit: the pooled trees' buddies and animations go.
    virtual void clearMemory() = 0;
};
// -----------------------------------------------------------------------------------------------

class fonecontrol {
public:
    static constexpr int list_lenght_fone = 9;  // strips per background kind
    static constexpr int kMaxStrips = 13;
    // The field is drawn for its last kShownSlots slots at most (about 1,340 screens to scroll
    // back): the pattern tiles, the signposts and the first plan of older slots are not built,
    // so a save with a huge `tree_count` starts as fast as one of this length. The field keeps
    // its full width (a pattern tile stays at slot 0) and the save keeps its count.
    static constexpr int kShownSlots = 4000;

    // Builds the background sheet list through the registry's image helper.
    fonecontrol();

    // Draws the field for `tree_count` + 3 slots: the forest pool, the strips, the forest
    // pattern, the signposts and the first plan, in that order.
    void init(const FoneParams& params);
    // After a tree has grown (`tree_count` already raised): the next strip, then the next kind and
    // the big blocker, or a mini blocker; the first plan grows with the field.
    void append();
    // The signpost of the number-th grown tree (20 m each); `anim` lets it rise into place.
    std::shared_ptr<eng::Group> createUkaz(int number, bool anim = false);
    // The soil group (1 to 6) under a slot: only the current and the previous kind are told apart.
    int getFoneToNumber(int number) const;

    // The steps of `init`.
    void create_standart(int count);
    void create_pattern(int count);
    void initFP(int count);

    // The forest pool's operations, for the tree module and the main scene.
    void move_static_tree(const eng::Json& data, const std::shared_ptr<buddy>& grower);
    void clearMemory();

    // "100m", "1km", "1.1km": the distance of the number-th grown tree.
    static std::string distanceText(long long number);

    // The design index (into the first-plan designs) of each kind 1..24.
    static const std::vector<int> paramsFirstPlan;
    static int invertsupport(int step);  // 1 -> 3, 2 -> 1, 3 -> 2

    const std::shared_ptr<sheetList>& sheets() const { return sheets_; }

    std::shared_ptr<ForestPool> forest;
    FieldLinks links;  // the mini blockers and the big blocker

    // Working state.
    std::vector<eng::GroupPtr> listfone;     // strip groups, left to right
    std::vector<eng::ObjectPtr> listforest;  // pattern tiles, in the order made
    std::vector<eng::GroupPtr> listukaz;     // signposts, in the order made
    int currentPattern = 3;
    int creative = 1;

private:
    // The placed kinds (`list_tpfones` of the settings, repaired to {1} when unusable) and the
    // queue (`next_fones`, repaired to the default five).
    eng::Json& tpfones() const;
    eng::Json& nextFones() const;
    int kindAt(int index) const;  // 1-based entry of `list_tpfones`
    int currentKind() const;
    int designOf(int kind) const;
    eng::ObjectPtr picture(const std::string& name, eng::Group* group) const;
    // Lays the joining strip of `kind` over a strip group's picture, right edges together.
    void addJoin(eng::Group& strip, int kind) const;
    // The next kind and the big blocker, at the ninth strip of a kind.
    void nextKind(eng::Group& newStrip);

    std::shared_ptr<sheetList> sheets_;
    FoneParams layers_;
};

}  // namespace ql
