#pragma once
// The mission-complete window: congratulates the player on a finished mission, shows its reward
// and pays it when the player claims it. It is the only place where a mission's reward is paid
// and a mission becomes complete. It opens with the record the missions window showed and the
// binding to the saved record; the saved record is marked complete while it is still the one of
// that draw, and a record already marked complete pays nothing again.

#include <memory>
#include <string>

#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_missions.h"

namespace ql {

class missionsApi;
class pressButton;

// The check flags the implicit members of this record-holding window; none of them throws.
class wgt_congrat_mission : public widgetModule {  // NOLINT(bugprone-exception-escape)
public:
    static constexpr double kWidth = 550, kHeight = 698;

    // args: {record, kind ("intention" daily, "plan" weekly), binding}.
    void open(const std::string& id, const eng::Json& args) override;
    void show(const eng::Json& record, const std::string& kind);

    // The reward line's kind name and the amount shown beside its icon (daily and "more_rubys").
    std::string rewardKind() const;
    std::string rewardAmount() const;
    // The header shown under the caption.
    static std::string headerKey(const std::string& id);

    // The claim button's release.
    void claim();
    const std::shared_ptr<pressButton>& claimButton() const { return press_; }

protected:
    void closed() override;

private:
    missionsApi* src() const;
    std::string text(std::initializer_list<std::string_view> path) const;
    void pay(const eng::Json& record, const std::string& kind);

    eng::Json record_;
    std::string kind_;
    std::optional<MissionBinding> binding_;
    std::shared_ptr<pressButton> press_;
    std::shared_ptr<class animInstance> anim_;
};

}  // namespace ql
