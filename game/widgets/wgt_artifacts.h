#pragma once
// The collection window (registry key "collections"): a carousel of the eight artifacts, one
// large in the middle with its neighbours small on either side, its title, then its description
// (crafted) or its recipe with the counts held, the craft button, and the counts of all nine
// elements. Crafting spends the elements once; the picture replaces the silhouette 200 ms later.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/artifacts.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class buttonGround;
class FontText;

class wgt_artifacts : public widgetModule {
public:
    static constexpr double kWidth = 550, kHeight = 860;

    struct Entry {
        const ArtifactRecipe* params = nullptr;
        bool state = false;  // crafted
        eng::ObjectPtr ic;   // its picture or silhouette
        eng::ObjectPtr locked;
    };

    void open(const std::string& id, const eng::Json& args) override;
    // Opens on entry `number` (from 1), or on the first craftable one.
    std::shared_ptr<widgetWindow> show(int number = 1);
    // A count line: the icon centred on an invisible 42 x 30 box, the text just right of it.
    std::shared_ptr<eng::Group> getLineResource(const std::string& icon, const std::string& text);
    bool check_value(const std::vector<ReceiptLine>& receipt) const;
    void showArt();
    void update(size_t index);
    void slide(int step);
    // The craft button's tap.
    void craft();

    std::vector<Entry> array;
    size_t current = 0;
    std::shared_ptr<buttonGround> craftButton;
    bool craftEnabled = false;
    std::vector<std::shared_ptr<FontText>> panelCounts;  // by element, in panel order

protected:
    void closed() override;

private:
    artifacts* collection() const;
    eng::ObjectPtr picture(const Entry& e);
    void clearInfo();
    std::shared_ptr<eng::Group> info_;  // the title and the lines under it
    eng::ObjectPtr light_;
    eng::TimerPtr swap_;
};

}  // namespace ql
