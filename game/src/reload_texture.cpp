/*
 * Makes white silhouette images of sheet frames, with images of one frame name sharing a texture
 * record. create() finds or builds the map entry for a name, registers the new image there and
 * hangs a removal hook on it, which drops the entry once no image is left. Images keep copies of
 * most texture fields, so a redraw reaches them only when draw() is followed by invalidate().
 */
#include "game/src/reload_texture.h"

#include <algorithm>

#include "game/toolkit_support.h"

namespace ql {

void SilhouetteTexture::draw(const eng::Image& tpl) {
    texture = tpl.texture;
    u0 = tpl.u0;
    v0 = tpl.v0;
    u1 = tpl.u1;
    v1 = tpl.v1;
    trimX0 = tpl.trimX0;
    trimY0 = tpl.trimY0;
    trimX1 = tpl.trimX1;
    trimY1 = tpl.trimY1;
    color = tpl.fill;
    effect = tpl.fillEffect;
}

void SilhouetteTexture::invalidate() {
    ++renders;
    std::erase_if(shown_, [](const std::weak_ptr<SilhouetteImage>& w) { return w.expired(); });
    for (auto& w : shown_)
        if (auto img = w.lock()) img->refresh();
}

SilhouetteImage::SilhouetteImage(std::shared_ptr<SilhouetteTexture> tex, double w, double h)
    : eng::Image(-1, 0, 0, 1, 1, w, h), tex_(std::move(tex)) {
    refresh();
}

void SilhouetteImage::refresh() {
    texture = tex_->texture;
    u0 = tex_->u0;
    v0 = tex_->v0;
    u1 = tex_->u1;
    v1 = tex_->v1;
    trimX0 = tex_->trimX0;
    trimY0 = tex_->trimY0;
    trimX1 = tex_->trimX1;
    trimY1 = tex_->trimY1;
    fillEffect = tex_->effect;
}

// The colour is read from the shared texture at each draw, unlike the fields that refresh()
// copies.
void SilhouetteImage::draw(eng::DrawList& out, const eng::Affine& m, const eng::Color& tint,
                           double alpha) const {
    if (tex_->released) return;
    eng::Image::draw(out, m, tint * tex_->color, alpha);
}

reload_texture::reload_texture()
    : list_(std::make_shared<std::map<std::string, std::shared_ptr<Entry>>>()) {}

// The sheets matter only while the name has no entry; later calls reuse the template and size
// found first.
std::shared_ptr<SilhouetteImage> reload_texture::create(const std::string& name,
                                                        const sheetList& sheets) {
    auto& list = *list_;
    auto it = list.find(name);
    if (it == list.end()) {
        auto data = tk::ih().findInSheets(name, sheets);
        if (!data) return nullptr;
        data->anchorX = data->anchorY = 0.5;
        // The shape in plain white with the frame's own alpha (a black fill turned by the
        // inverting effect), so the tint that callers give the image becomes its colour.
        data->setFillColor(1, 1, 1);
        data->fillEffect = eng::FillEffect::Silhouette;
        auto e = std::make_shared<Entry>();
        e->data = data;
        e->w = data->width();
        e->h = data->height();
        e->tex = std::make_shared<SilhouetteTexture>(e->w, e->h);
        it = list.emplace(name, e).first;
    }
    std::shared_ptr<Entry> entry = it->second;
    auto img = std::make_shared<SilhouetteImage>(entry->tex, entry->w, entry->h);
    entry->array.push_back(img);
    entry->tex->shown_.push_back(img);

    // The hook is stored in the image itself, so a strong pointer to it would keep the image alive
    // forever. The list and entry are weak too, as either may be gone by the time of removal.
    std::weak_ptr<std::map<std::string, std::shared_ptr<Entry>>> weakList = list_;
    std::weak_ptr<Entry> weakEntry = entry;
    std::weak_ptr<SilhouetteImage> weakImg = img;
    img->removeOverride = [weakList, weakEntry, weakImg, name] {
        auto me = weakImg.lock();
        if (me) me->removeSelf();  // inside the override: the real removal
        auto l = weakList.lock();
        auto e = weakEntry.lock();
        if (!l || !e) return;
        // Out of the array, and with it any image that is gone or went with its parent.
        std::erase_if(e->array, [&](const std::weak_ptr<SilhouetteImage>& w) {
            auto i = w.lock();
            return !i || i == me || i->removed();
        });
        if (!e->array.empty()) return;
        e->tex->released = true;
        auto at = l->find(name);
        // The name may by now belong to a newer entry, so only this very one is erased.
        if (at != l->end() && at->second == e) l->erase(at);
    };

    // The new image copied the texture before this draw, so invalidate() must come after it.
    entry->tex->draw(*entry->data);
    entry->tex->invalidate();
    return img;
}

}  // namespace ql
