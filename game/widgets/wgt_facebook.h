#pragma once
// The social windows: the new-buddy share window, the invitation window, the login window, the
// login-error window and the friends leaderboard. Each opens from its queue entry and deletes
// that entry when it closes; they act through the social client (game/facebookapi.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/widgets/controlwidget.h"

namespace eng {
class ScrollView;
}

namespace ql {

class facebookapi;
class animInstance;

// The login-error window: it opens over another social window (the share window waiting for a
// login), so it is a window of its own.
class facebookLoginError : public widgetModule {
public:
    explicit facebookLoginError(std::function<void()> login) : login_(std::move(login)) {}
    void open(const std::string& id, const eng::Json& args) override;
    void pressLogin();

private:
    std::function<void()> login_;
};

class wgt_facebook : public widgetModule {
public:
    wgt_facebook();
    void init(const widgetParams& params) override;
    const std::shared_ptr<facebookLoginError>& loginError() const { return loginError_; }
    static constexpr double kRowHeight = 145;
    static constexpr int kRowsWithoutScroll = 4;

    void open(const std::string& id, const eng::Json& args) override;

    void show_post(const std::string& pipType);
    void show_invaited();
    void show_login();
    void show_login_error();
    void show_friends();

    // The share page's address for the buddy kind of `pipType`.
    std::string shareAddress(const std::string& pipType) const;
    // The share button's action.
    void pressShare();
    // The login button of the login and login-error windows.
    void pressLogin();
    // The invite buttons.
    void pressInvite();
    // The close path of every window (close button, dimmer, share reply).
    void close();

    // A leaderboard row: the player's has the id "-1".
    struct Row {
        std::string id;
        double score = 0;
        std::string name;
        const eng::Json* record = nullptr;  // the player's or a friend's settings record
    };
    // The rows as the leaderboard shows them now: the player first, then the friends, sorted by
    // score (highest first, equal scores keep their order). A score that is not a number is
    // written back as 0.
    std::vector<Row> friendRows();
    // While the leaderboard is open: its rows as drawn, and its scroll view (null for up to four).
    const std::vector<Row>& shownRows() const { return shown_; }
    std::shared_ptr<eng::ScrollView> scroll() const { return scroll_; }
    // Draws the list again (what the 2000 ms refresh does).
    void refreshFriends();

protected:
    void closed() override;

private:
    facebookapi* client() const;
    std::shared_ptr<widgetWindow> shape(const std::string& id, double height,
                                        const std::string& sound = "open");
    eng::ObjectPtr boxAnimation(eng::Group* parent, const std::string& file, double x, double y,
                                const std::vector<std::string>& blank, bool randomIdle);
    void buildFriendList();

    std::shared_ptr<facebookLoginError> loginError_;
    std::string kind_;  // the open window's queue id
    std::string pipType_;
    std::vector<Row> shown_;
    std::vector<std::string> knownIds_;
    eng::GroupPtr list_;
    std::shared_ptr<eng::ScrollView> scroll_;
    std::vector<std::shared_ptr<animInstance>> anims_;
};

}  // namespace ql
