#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Group;
struct ServiceHost;

// A native alert: a title, a message and its buttons. The listener gets the pressed button's
// 1-based index, or 0 when the alert was closed without one.
struct PendingAlert {
    std::string title, text;
    std::vector<std::string> buttons;
    std::function<void(int)> listener;
};

// Native alerts. An alert stays open until it is answered; answers reach the listener on the game
// thread, never inside show().
class AlertService {
public:
    virtual ~AlertService() = default;
    virtual void show(PendingAlert alert) = 0;
    // Alerts shown and not answered yet, oldest first.
    virtual const std::vector<PendingAlert>& open() const = 0;
    // Answers the oldest open alert with `button` (1-based; 0: closed without one) and calls its
    // listener; false when no alert is open.
    virtual bool answer(int button) = 0;
    // Once a frame, on the game thread.
    virtual void update() {}
};

// Alerts answered by a test or a headless script: they wait until answer() or answerNext().
class ScriptedAlerts : public AlertService {
public:
    void show(PendingAlert alert) override;
    const std::vector<PendingAlert>& open() const override { return open_; }
    bool answer(int button) override;
    // Answers the oldest open alert at the next frame; when none is open then, the next alert to
    // open, at the frame after. Several calls answer several alerts in turn.
    void answerNext(int button) { planned_.push_back(button); }
    void update() override;

protected:
    // The `count` oldest alerts are open and no planned answer took them: a desktop shows them.
    virtual void present(size_t count) { (void)count; }

private:
    std::vector<PendingAlert> open_;
    std::deque<int> planned_;
};

// The desktop's alerts, drawn inside the game's window over everything else, one at a time, oldest
// first: the game runs on beneath, a cover over the whole window keeps every touch from it, and a
// tap on a button answers. Keys: Return picks the first button, the back key (Escape) the last.
// Answers planned by a script (answerNext) still apply.
class DesktopAlerts : public ScriptedAlerts {
public:
    explicit DesktopAlerts(ServiceHost& h);
    ~DesktopAlerts() override;
    DesktopAlerts(const DesktopAlerts&) = delete;
    DesktopAlerts& operator=(const DesktopAlerts&) = delete;
    bool answer(int button) override;
    void update() override;
    // A key pressed while an alert is shown ("return" or "back"): true when the alert took it.
    // Any other key is kept from the game too, but answers nothing.
    bool key(const std::string& key);
    // The alert on screen (tests press its buttons through the engine's touches).
    Group* overlay() const;

protected:
    void present(size_t count) override;

private:
    struct Overlay;
    void removeOverlay();
    ServiceHost& host_;
    std::unique_ptr<Overlay> overlay_;
};

}  // namespace eng
