#pragma once
// The new-artifact pop-up (registry key "new_artifact"): one item in the reward-box animation
// with a caption, a name, a description and one button that closes it and hands the item's
// centre on the screen to the caller.

#include <memory>
#include <optional>
#include <string>

#include "game/artifacts.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class animInstance;

class wgt_new_artifact : public widgetModule {
public:
    // The pop-up of the next opening; its entry's `void` sets it, then opens.
    void request(NewArtifactRequest req) { next_ = std::move(req); }
    void open(const std::string& id, const eng::Json& args) override;
    std::shared_ptr<widgetWindow> show(const NewArtifactRequest& req);
    // The button's press.
    void press();
    // The request on show, while the pop-up is open.
    const std::optional<NewArtifactRequest>& shown() const { return shown_; }

    eng::GroupPtr item;  // the group of the item's animation
    std::shared_ptr<animInstance> anim;

protected:
    void closed() override;

private:
    std::optional<NewArtifactRequest> next_, shown_;
};

// A queue entry that opens the pop-up with `req`.
widgetEntry newArtifactEntry(NewArtifactRequest req);

}  // namespace ql
