#pragma once
// A bare presentation for the step machine: each text and hint is a log line, and a hint with a
// point shows the pointing hand there. The game uses it while no full presentation is built in.

#include <memory>
#include <optional>
#include <string>

#include "game/tutorialview.h"

namespace ql {

class plainTutorialView : public tutorialView {
public:
    void hint(const std::string& name, const TutorialHint& params) override;
    void text(const std::string& key, double ms, std::function<void()> end = {}) override;
    bool isNewText(const std::string& key) const override;
    void endAdvise() override;
    bool reWrite() override;
    void hideHelpButton() override {}
    void dropHelpButton() override {}
    void handTap(std::string_view layer, double x, double y, bool twice = false) override;
    void handHide() override;
    void handStop() override;

private:
    std::optional<std::string> lastHint_;
    TutorialHint lastParams_;
    std::optional<std::string> board_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
