/*
 * Runs the carousel on one index, current. show() builds the frame, an entry for each recipe and
 * the counts panel, then picks current; showArt() places the pictures around it and hands over to
 * update(), which rewrites the texts and sets craftEnabled. slide() moves current and goes through
 * showArt() again. craft() acts on craftEnabled as update() left it, and a timer then swaps the
 * picture in and calls update() once more. closed() empties what show() filled, so showArt(),
 * update(), slide() and craft() first check that there is still something to work on.
 */
#include "game/widgets/wgt_artifacts.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "game/constdata.h"
#include "game/facebookapi.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/reload_texture.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

const std::string kTitleFont = "res/fonts/bold_30.fnt";
const std::string kTextFont = "res/fonts/medium_25.fnt";
const std::string kSmallFont = "res/fonts/medium_20.fnt";
const colorList kPaleYellow{1, 0.95, 0.7};

using win::sheetsOf;
using win::text;

// The carousel's places, from the window's top-left corner.
struct Place {
    // With bottomAnchor set, y is the foot of the picture, so pictures of different heights stand
    // on one line; otherwise y is its middle. x is the middle in both cases.
    bool bottomAnchor;
    double scale, alpha, x, y;
};
// The window's origin is its middle, so showArt() adds -275 and -430: x 275 falls on 0, and the
// side places at 107 and 443 fall on -168 and 168.
constexpr Place kCentre{true, 1, 1, 275, 415};
constexpr Place kLeft{false, 0.5, 0.75, 107, 297};
constexpr Place kRight{false, 0.5, 0.6, 443, 297};

// Centre-place corrections by recipe name.
double placeCorrection(const std::string& name) {
    return name == "flag_tribe" || name == "honey_factory" ? 20 : 0;
}

}  // namespace

artifacts* wgt_artifacts::collection() const { return R().artifacts.get(); }

bool wgt_artifacts::check_value(const std::vector<ReceiptLine>& receipt) const {
    auto* a = collection();
    // With no collection the answer is no: the craft button stays grey and show() keeps the entry
    // it was asked for.
    return a && a->check_artifact(receipt);
}

void wgt_artifacts::open(const std::string& id, const eng::Json& args) {
    openId_ = id;
    const int number =
        savedInt(args, "number", "artifact window number", -kSavedCountMax, kSavedCountMax, 1);
    show(number);
}

std::shared_ptr<eng::Group> wgt_artifacts::getLineResource(const std::string& icon,
                                                           const std::string& txt) {
    // Icon and text are both centred on y 15. A missing icon leaves its space blank, so the texts
    // of a column still line up at x 44.
    auto g = eng::newGroup();
    auto box = eng::newRect(g.get(), 0, 0, 42, 30);
    box->isVisible = false;
    if (auto ic = tk::ih().findInSheets(icon, sheetsOf(params_), 0, 0, g.get())) {
        ic->x = 21 - ic->width() / 2;
        ic->y = 15 - ic->height() / 2;
    }
    auto t = tk::fontText(txt, kSmallFont, {1, 1, 1}, g.get());
    t->x = 44;
    t->y = 15 - t->height() / 2;
    g->fields["text"] = t;
    return g;
}

eng::ObjectPtr wgt_artifacts::picture(const Entry& e) {
    // A crafted entry gets the picture itself, the others a pale yellow shape of it. Neither has a
    // parent yet: the caller inserts it. The result may be null, which is why the users of ic test
    // it.
    const std::string name = e.params->ic + "_big";
    if (e.state) return tk::ih().findInSheets(name, sheetsOf(params_), 0, 0);
    std::shared_ptr<eng::Image> sil;
    if (auto* textures = reach(R().reload_texture)) sil = textures->create(name, sheetsOf(params_));
    if (sil) sil->setFillColor(float(kPaleYellow[0]), float(kPaleYellow[1]), float(kPaleYellow[2]));
    return sil;
}

std::shared_ptr<widgetWindow> wgt_artifacts::show(int number) {
    win::playSound("open");
    if (auto& hints = R().smart_finger) hints->controller(std::nullopt, 0);
    auto win = openWindow({.id = openId_.empty() ? "collections" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = text({"collections", "h1"})});
    // The pop-in scale is put aside and the window held at 1 while parts are measured and placed,
    // since contentBounds() and contentToLocal() depend on the window's scale.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    const double top = -kHeight / 2, left = -kWidth / 2;

    // The glow the current artifact stands on, lit from behind.
    light_ = tk::ih().findInSheets("art_light", sheets, 0, 0, win.get());
    if (light_) {
        light_->x = left + kCentre.x - light_->width() / 2;
        light_->y = top + kCentre.y - light_->height() * 0.75;
    }
    if (auto* ih = reach(R().ih)) {
        auto data = ih->getAnimationData("res/animations/box/boxrandreward.json");
        auto glow = eng::newGroup(win.get());
        glow->x = left + kCentre.x;
        glow->y = top + kCentre.y;
        glow->xScale = 0.9;
        glow->yScale = 0.35;
        AnimParams p;
        p.group = glow.get();
        p.sheet_list = params_.sheets;
        p.animation = "04_idle";
        p.loop = true;
        p.create_image_callback = [](const eng::skel::RegionAttachment&,
                                     const eng::skel::Slot& s) -> eng::ObjectPtr {
            return s.data().name == "item" ? eng::newGroup() : nullptr;
        };
        ih->setAnimationFromData(data, p);
    }

    // Arrows.
    std::weak_ptr<wgt_artifacts> self = std::static_pointer_cast<wgt_artifacts>(shared_from_this());
    // The picture hangs centred in a holder, so the left arrow is the right one mirrored about its
    // own middle. side doubles as the step for slide(). The handlers hold the module weakly, so a
    // button does not keep it alive.
    for (int side : {-1, 1}) {
        auto arrow = tk::ih().findInSheets("art_arrow", sheets, 0, 0);
        if (!arrow) continue;
        auto holder = eng::newGroup(win.get());
        holder->insert(arrow);
        arrow->x = -arrow->width() / 2;
        arrow->y = -arrow->height() / 2;
        holder->x = side * (kWidth / 2 - 30);
        holder->y = top + 297;
        if (side < 0) holder->xScale = -1;
        const double arrowW = arrow->width();
        newButtonFromElement({.btn = holder, .onRelease = [self, side](const eng::TouchEvent&) {
                                  if (auto w = self.lock()) w->slide(side);
                              }});
        // The button is centred on its place now: the arrow stands 20 units inside the frame.
        holder->x = side * (kWidth / 2 - 20 - arrowW / 2);
        holder->y = top + 297;
    }

    // The entries.
    array.clear();
    auto* a = collection();
    for (const auto& r : artifacts::views()) {
        Entry e{&r, a && a->isComplete(r.id), nullptr, nullptr};
        e.ic = picture(e);
        if (e.ic) win->insert(e.ic);
        array.push_back(std::move(e));
    }
    // Turns the 1-based number into an index: 3 gives 2, 0 or less gives 0, and 50 with eight
    // entries gives 7. The loop below then prefers the first uncrafted entry whose recipe is
    // covered.
    current = size_t(std::clamp(number, 1, int(array.size())) - 1);
    for (size_t i = 0; i < array.size(); ++i)
        if (!array[i].state && check_value(array[i].params->receipt)) {
            current = i;
            break;
        }

    info_ = eng::newGroup(win.get());
    craftButton = getButtonGround(
        {.txt = text({"craft"}), .font = kTitleFont, .color = {1, 1, 1}, .width = 220});
    win->insert(craftButton);
    {
        // Centred under the recipe.
        const eng::Bounds b = craftButton->contentBounds();
        // The button's drawn middle is measured in window coordinates and moved to (0, 190),
        // whatever its anchor. A middle found at (110, 30) gives x - 110 and y + 160.
        const eng::Point c = win->contentToLocal((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        craftButton->x -= c.x;
        craftButton->y += 190 - c.y;
    }
    newButtonFromElement({.btn = craftButton, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto w = self.lock()) w->craft();
                          }});

    auto label =
        tk::fontText(text({"collections", "current_resourses"}), kTextFont, {1, 1, 1}, win.get());
    label->x = -label->width() / 2;
    label->y = 232;

    // The resource panel: three rows, filled column by column.
    panelCounts.clear();
    auto panel = eng::newGroup(win.get());
    int k = 1;
    for (const auto& el : artifacts::elements()) {
        auto line = getLineResource(el.img_small, std::to_string(a ? a->count(el.id) : 0));
        panel->insert(line);
        // k starts at 1, so 1 to 3 fill the first column and 4 opens the second: ceil(4 / 3) - 1 =
        // 1 gives x 108, and 3 % 3 = 0 gives y 0.
        line->x = (std::ceil(k / 3.0) - 1) * 108;
        line->y = ((k - 1) % 3) * 34;
        // Collected in the order of elements(), because craft() rewrites the labels by walking
        // that same list.
        if (auto* t = line->field<std::shared_ptr<FontText>>("text")) panelCounts.push_back(*t);
        ++k;
    }
    panel->x = -3 * 108 / 2.0 + 10;
    panel->y = 268;

    // Has to follow the making of info_ and craftButton, which update() uses unchecked, and
    // precede the return of the pop-in scale, as the lock label is placed by measured bounds.
    showArt();
    win->xScale = win->yScale = sx;  // the pop-in, with its own "open"
    return win;
}

void wgt_artifacts::showArt() {
    if (array.empty() || !window_) return;
    const size_t n = array.size();
    // The carousel is a ring: with eight entries and current 0, prev is 7 and next is 1. n is
    // added before 1 is taken off because the index is unsigned.
    const size_t prev = (current + n - 1) % n, next = (current + 1) % n;
    const double top = -kHeight / 2, left = -kWidth / 2;
    for (size_t i = 0; i < n; ++i) {
        const eng::ObjectPtr& ic = array[i].ic;
        if (!ic) continue;
        // The order of the tests matters in a short ring: a single entry takes the centre, and
        // with two, prev and next are the same neighbour, which goes left.
        const Place* place = i == current ? &kCentre
                             : i == prev  ? &kLeft
                             : i == next  ? &kRight
                                          : nullptr;
        if (!place || (n < 3 && i != current && place != &kLeft)) {
            ic->isVisible = false;
            continue;
        }
        ic->isVisible = true;
        ic->xScale = ic->yScale = place->scale;
        ic->alpha = place->alpha;
        // The scale is applied to the size by hand. A 300 x 400 picture in the centre gets x -150
        // and y -430 + 415 - 400 = -415; on the left it counts as 150 x 200 and gets x -243, y
        // -233.
        const double w = ic->width() * place->scale, h = ic->height() * place->scale;
        double px = left + place->x - w / 2;
        const double py = place->bottomAnchor ? top + place->y - h : top + place->y - h / 2;
        if (i == current) px += placeCorrection(array[i].params->name);
        ic->x = px;
        ic->y = py;
    }
    update(current);
}

void wgt_artifacts::clearInfo() {
    if (!info_) return;
    while (info_->numChildren() > 0) {
        const eng::ObjectPtr first = info_->child(0);  // kept alive through its removal
        first->removeSelf();
    }
}

void wgt_artifacts::update(size_t index) {
    if (index >= array.size() || !window_) return;
    Entry& e = array[index];
    // The light is raised first and the picture after it, so both cover the neighbours and the
    // picture covers the light.
    if (light_) light_->toFront();
    if (e.ic) e.ic->toFront();
    // After a slide the label of the entry shown before is still in the window, so the whole array
    // is swept.
    for (auto& other : array)
        if (other.locked) {
            other.locked->removeSelf();
            other.locked.reset();
        }
    clearInfo();
    auto title =
        tk::fontText(text({"collections", e.params->name}), kTitleFont, {1, 1, 1}, info_.get());
    title->x = -title->width() / 2;
    title->y = 40;
    if (e.state) {
        craftButton->isVisible = false;
        // craft() tests craftEnabled and not state, so hiding the button is not enough.
        craftEnabled = false;
        auto d = tk::fontText(text({"collections", e.params->name + "_descript"}), kTextFont,
                              {1, 1, 1}, info_.get());
        d->x = -d->width() / 2;
        d->y = 90;
        return;
    }
    craftButton->isVisible = true;
    craftEnabled = check_value(e.params->receipt);
    if (craftEnabled)
        craftButton->set_color({40, 180, 60}, {20, 120, 30});
    else
        craftButton->set_color({90, 120, 150}, {60, 80, 110});
    if (e.ic) {
        // Made after the picture was raised, so the label lies over it. It belongs to the window
        // and not to info_, so clearInfo() does not remove it.
        auto l = tk::fontText(text({"locked"}), kTitleFont, {1, 1, 1}, window_.get());
        const eng::Bounds b = e.ic->contentBounds();
        const eng::Point c = window_->contentToLocal((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        l->x = c.x - l->width() / 2;
        l->y = c.y - l->height() / 2;
        e.locked = l;
    }
    auto* a = collection();
    int i = 0;
    for (const auto& line : e.params->receipt) {
        const ArtifactElement* el = artifacts::element(line.el);
        const int held = a ? a->count(line.el) : 0;
        auto g = getLineResource(el ? el->img_small : line.el,
                                 std::to_string(held) + "/" + std::to_string(line.count));
        info_->insert(g);
        g->x = (i % 2 == 0 ? -150 : 30);
        const int row = i / 2;  // two lines to a row
        g->y = 88 + row * 36;
        if (held < line.count)
            if (auto* t = g->field<std::shared_ptr<FontText>>("text")) (*t)->alpha = 0.4;
        ++i;
    }
    info_->y = 0;
}

void wgt_artifacts::slide(int step) {
    if (array.empty() || !open_) return;
    const size_t n = array.size();
    current = step > 0 ? (current + 1) % n : (current + n - 1) % n;
    pushEventPlayer(step > 0 ? "artifact: slide right" : "artifact: slide left");
    showArt();
}

void wgt_artifacts::craft() {
    if (!open_ || !craftEnabled || current >= array.size()) return;
    // At once: the recipe is crafted, and its elements spent, only once.
    craftEnabled = false;
    craftButton->set_color({90, 120, 150}, {60, 80, 110});
    auto* a = collection();
    const size_t index = current;
    Entry& e = array[index];
    // On a refusal the button stays grey until update() runs again and checks the recipe anew.
    if (!a || !a->complete(*e.params)) {
        eng::log("wgt_artifacts: the recipe could not be crafted");
        return;
    }
    if (R().constdata && R().ih && e.ic) {
        auto it = R().constdata->animation.find("pok_up");
        if (it != R().constdata->animation.end()) {
            const eng::Bounds b = e.ic->contentBounds();
            const eng::Point c =
                window_->contentToLocal((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            R().ih->showOneAnimation({.group = window_.get(),
                                      .x = c.x,
                                      .y = c.y - 100,
                                      .dataanim = it->second,
                                      .sheets = params_.sheets,
                                      .xScale = 1.6,
                                      .yScale = 1.8});
        }
    }
    std::weak_ptr<wgt_artifacts> self = std::static_pointer_cast<wgt_artifacts>(shared_from_this());
    // The timer carries the index and not the reference e, since the array may be emptied before
    // it fires. Keeping it in swap_ lets closed() drop it.
    swap_ = windowTimer(200, [self, index] {
        auto w = self.lock();
        if (!w || !w->window_ || index >= w->array.size()) return;
        Entry& en = w->array[index];
        // Set before picture(), which would otherwise make another silhouette. The new picture
        // copies the old one's place and visibility, so a slide in the meantime is respected. If
        // it cannot be made, the silhouette stays and the entry still counts as crafted.
        en.state = true;
        auto real = w->picture(en);
        if (real && en.ic) {
            real->x = en.ic->x;
            real->y = en.ic->y;
            real->xScale = en.ic->xScale;
            real->yScale = en.ic->yScale;
            real->alpha = en.ic->alpha;
            real->isVisible = en.ic->isVisible;
            w->window_->insert(real);
            en.ic->removeSelf();
        }
        if (real) en.ic = real;
        // If the player has slid on, the texts belong to another entry; this one's are written
        // when it is current again.
        if (w->current == index) w->update(index);
    });
    size_t k = 0;
    // The panel shows the spending at once, while the recipe lines keep their old counts until
    // update().
    for (const auto& el : artifacts::elements())
        if (k < panelCounts.size()) panelCounts[k++]->setText(std::to_string(a->count(el.id)));
    if (auto* fb = reach(R().facebookapi)) fb->logEvent("Customise product", eng::Json::object());
    pushEventPlayer("artifact: unlock " + std::to_string(index + 1));
}

void wgt_artifacts::closed() {
    swap_.reset();
    for (auto& e : array) {
        if (e.ic) e.ic->removeSelf();
        if (e.locked) e.locked->removeSelf();
    }
    array.clear();
    panelCounts.clear();
    craftButton.reset();
    info_.reset();
    light_.reset();
}

}  // namespace ql
