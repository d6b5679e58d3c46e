#pragma once
// The bottom-bar scroll strips (food, clothes, eggs, boosters): a horizontally scrolling row of
// item slots with badges. A copy of an item is pulled out upwards and dropped on the meadow; a
// short tap buys at once; a sideways move scrolls the row.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/widget/scrollview.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"

namespace ql {

class scrollStrip;

// One slot of a strip, or the copy of it that the player drags out. A receiver of a dropped copy
// reads its position, content bounds and params, and knows it by `_object`.
struct stripItem : public eng::Group {
    std::shared_ptr<eng::Rect> rectangle;     // the 90 × 108 slot, invisible but touchable
    std::shared_ptr<eng::Image> obj;          // the icon
    eng::ObjectPtr price;                     // the badge, or null
    std::shared_ptr<buttonGround> pricePill;  // the badge when it is a pill
    std::shared_ptr<FontText> priceText;      // the badge's text
    std::string price_value;                  // the short form of the price
    std::string path;                         // the item name
    ItemButton params;
    bool inScroll = true;  // false for a dragged copy
    bool dad = false;      // a copy may be pulled out
    bool _object = false;  // set at every touch
    bool teaser = false;

    // A counted item (a count and no price) with nothing left.
    bool empty() const;
    bool priced() const;
    bool counted() const;

private:
    friend class scrollStrip;
    std::weak_ptr<scrollStrip> strip_;
};

struct ScrollMenuParams {
    std::shared_ptr<const sheetList> sheets;  // required: icons and badges
    eng::Group* group = nullptr;              // required: gets the scroll view
    double x = 0, y = 0;
    std::optional<double> w;  // default: the visible screen width
    double h = 155;
    double padding = 20;
    double space = 15;
    bool fixed_position = false;
    eng::Group* parent = nullptr;  // receives dragged copies
    bool boosterFree = false;      // a free-buddy ticket makes every priced item usable
    std::function<void()> callback_start, callback_end;
};

class scrollStrip : public std::enable_shared_from_this<scrollStrip> {
public:
    ScrollMenuParams params;
    std::vector<std::shared_ptr<stripItem>> items;  // ordered by position
    std::shared_ptr<stripItem> lastItem;            // the teaser
    std::shared_ptr<eng::ScrollView> scrollView;
    std::shared_ptr<eng::Group> itemsGroup;
    std::shared_ptr<eng::Rect> leftMargin, rightMargin;

    // Makes the slot for the catalogue item and lays the strip out again. The strip writes the
    // item name into the record.
    std::shared_ptr<stripItem> add(const std::string& name, ItemButton& params);
    // The teaser for the next item to unlock.
    std::shared_ptr<stripItem> addNewOpen(const std::string& name, ItemButton& params);
    void remove(const std::shared_ptr<stripItem>& item);
    void remove_last();
    void removeItem(const std::string& pok_type);
    // The badge text of the first item of that name. A count never shows below zero.
    void updateText(const std::string& name, const std::string& text);
    int count() const { return static_cast<int>(items.size()); }
    void checkPrice();
    void onFree();
    void offFree();
    void scrollToObject(const std::string& name);
    double getPositionObject(const std::string& name);
    void update_scrollView(std::optional<double> width = std::nullopt);

    double width() const { return w_; }
    // The copy being dragged, while there is one.
    std::shared_ptr<stripItem> dragged() const { return copy_.lock(); }

private:
    friend class scrollmenu;
    std::shared_ptr<stripItem> makeItem(const std::string& name, const ItemButton& params,
                                        bool copy);
    void addBadge(stripItem& item);
    void setPillBadge(stripItem& item, const std::string& text, const std::string& font,
                      const eng::Color& pill, const colorList& textColor);
    void placePriceBadge(stripItem& item);
    static void fitCountCircle(stripItem& item);
    void layout();
    bool touchItem(const std::shared_ptr<stripItem>& item, eng::TouchEvent& e);
    bool touchTeaser(const std::shared_ptr<stripItem>& item, eng::TouchEvent& e);
    bool touchCopy(const std::shared_ptr<stripItem>& copy, eng::TouchEvent& e);
    void pullOut(const std::shared_ptr<stripItem>& item, const eng::TouchEvent& e);
    void dropCopy(const std::shared_ptr<stripItem>& copy);
    std::shared_ptr<stripItem> find(const std::string& name) const;
    double freePip() const;
    bool candyCovers(const std::string& price) const;
    void setEnabled(stripItem& item, bool enabled);
    double targetOffset(const stripItem& item, bool& moves) const;

    double w_ = 0;
    std::weak_ptr<stripItem> copy_;
    EnterFramePtr follow_;
    eng::Point finger_;
};

// The module: makes strips.
class scrollmenu {
public:
    // Throws "No param sheets!" or "No param group!" when one is missing.
    std::shared_ptr<scrollStrip> init(const ScrollMenuParams& params);
};

}  // namespace ql
