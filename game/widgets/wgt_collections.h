#pragma once
// The older list form of the collection window: the element counts on a strip at the top and a
// vertical list of the eight recipes. Crafted rows show their artifact in the new-artifact window
// and come back to the list when it closes; the other rows carry a craft button, green when the
// receipt is covered, that crafts and closes the list. Nothing in the game loads this module.

#include <memory>
#include <string>
#include <vector>

#include "game/artifacts.h"
#include "game/widgets/controlwidget.h"

namespace eng {
class ScrollView;
}

namespace ql {

class buttonGround;

class wgt_collections : public widgetModule {
public:
    static constexpr double kWidth = 550, kHeight = 860, kRowHeight = 150;

    void open(const std::string& id, const eng::Json& args) override;
    std::shared_ptr<widgetWindow> show();
    // A row's press: the view of a crafted artifact, or the craft.
    void pressRow(size_t index);
    // The index of the first recipe not yet crafted (0 when all are).
    size_t firstOpen() const;

    struct Row {
        const ArtifactRecipe* recipe = nullptr;
        bool crafted = false;
        bool covered = false;
        std::shared_ptr<buttonGround> button;
    };
    std::vector<Row> rows;
    std::shared_ptr<eng::ScrollView> list;

protected:
    void closed() override;
};

}  // namespace ql
