#pragma once
// Wish bubbles over the buddies: the wish icon built from the buddy's wish (which food a hungry
// buddy wants, the cloth of its quest, a dance sign for the big blocker), and the speech bubble
// that pops up with it and shrinks away 5 s later or at the next request. Bubbles are pooled in a
// hidden group of the interface layer and reused, never made per show.

#include <memory>
#include <string>
#include <vector>

#include "game/buddy/buddylinks.h"

namespace ql {

class bubblebuddy : public BuddyBubbles {
public:
    static constexpr double kShowMs = 5000;

    void init(std::shared_ptr<const sheetList> sheets,
              std::shared_ptr<eng::Group> int8group) override;
    BubbleRecordPtr create(const std::shared_ptr<buddy>& b) override;
    bool generate(buddy& b) override;
    void show(buddy& b) override;
    void hide(buddy& b, const std::string& state) override;
    void destroy(const BubbleRecordPtr& bubble) override;
    void clearMemory() override;

    // A speech bubble with a text over the buddy ("mb_bubble_3", the text in blue), popping in
    // and hiding 5 s later as a wish bubble does. Nothing in the game shows one yet.
    void showTextBubble(buddy& b, const std::string& text);
    // One of the buddies' sayings, drawn at random, in the current language.
    std::string getText() const;
    static const std::vector<std::string>& sayings();
    // The food number a buddy of that type and level wishes.
    int getrandomeat(const std::string& type, int level);

    std::shared_ptr<eng::Group> group;  // the hidden pool
    std::vector<std::shared_ptr<eng::Group>> list_wishlist, list_text;

private:
    void showWishlistBubble(BubbleRecord& r);
    void placeOver(buddy& b);
    void popIn(BubbleRecord& r, const std::shared_ptr<eng::Group>& bubble, double fromY);
    void release(const std::shared_ptr<eng::Group>& bubble);
    std::shared_ptr<const sheetList> sheets_;
    std::shared_ptr<eng::Group> int8group_;
};

}  // namespace ql
