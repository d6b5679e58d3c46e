#pragma once
// The promo-account pop-up: it invites the player to open one of the game's accounts on a
// photo-sharing network and pays 20 rubies for it. Only links the pacing (`social`) allows are
// opened.

#include <functional>
#include <memory>
#include <string>

#include "engine/io/json.h"
#include "game/links_listing.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class buttonGround;
class social;

struct InstagramLinks {
    std::function<social*()> pacing;
    std::function<bool()> reachable;
    std::function<bool(const std::string& url)> openUrl;  // the browser
    std::function<void(double x, double y)> flyRubies;    // 5 rubies worth 4 from (x, y)
};
QL_LINKS(InstagramLinks, pacing, reachable, openUrl, flyRubies);

InstagramLinks instagramLinksFromRegistry();

class wgt_instagram : public widgetModule {
public:
    const InstagramLinks& links() const { return links_; }
    static constexpr double kCloseLockMs = 5000;

    void bind(InstagramLinks links) { links_ = std::move(links); }
    // args {link = {url, flag}}.
    void open(const std::string& id, const eng::Json& args) override;
    void show(const eng::Json& link);
    void pressOpen();
    void pressClose();

private:
    InstagramLinks links_;
    std::string url_;
    bool pressed_ = false;
    double closeLockedUntil_ = -1;
};

}  // namespace ql
