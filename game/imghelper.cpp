/*
 * Turns JSON descriptors into ordered lists of picture sources, makes images from them by name,
 * and recycles copies of one image through a pool. collectSheets builds a list, going through the
 * atlas_add hook to the descriptor cache; findInSheets takes the first entry that knows a name and
 * leaves the making to newImg, which records the image's origin in its fields. makeClonable reads
 * those fields back, so a pool can make fresh copies only of an image that carries them. Bad
 * descriptors are logged and give empty results, while an empty path in newImg throws. A pool
 * points at its helper without owning it, so the helper must outlive it.
 */
#include "game/imghelper.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"

namespace ql {
namespace fs = std::filesystem;

namespace {

// Replaces every dot, so a file extension has to be added after the call, as the callers do.
std::string dotsToSlashes(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), '.', '/');
    return out;
}

void badDescriptor(std::string_view what, std::string_view why) {
    eng::log("ERROR: descriptor " + eng::printable(what) + ": " + std::string(why));
}

// A whole, non-negative number of pixels.
std::optional<double> pixels(const eng::Json& j, std::string_view key) {
    // A missing key, a negative value and one above 1,000,000 all give the same empty result, so
    // callers have one case to test.
    auto v = eng::getNumber(j, key);
    if (!v || *v < 0 || *v > 1e6) return std::nullopt;
    return v;
}

// Keys of the fields an image made here carries; a pooled copy keeps them.
constexpr const char* kFilepath = "filepath";
constexpr const char* kSheet = "sheet";
constexpr const char* kSheetInfo = "sheet_info";

// How a picture file is named to the engine: relative names are read from the resource
// folder, so a file elsewhere is given whole. Nothing when `rel` would leave `dir`.
std::optional<std::string> pictureRef(const fs::path& dir, std::string_view rel) {
    auto file = eng::joinPath(dir, rel);
    if (!file) return std::nullopt;
    // Both paths are normalised first, so two spellings of the same folder compare equal. This
    // works on the text alone and does not need the folder to exist.
    if (dir.lexically_normal() == ImgHelper::resourceFolder().lexically_normal())
        return std::string(rel);
    return fs::absolute(*file).string();
}

}  // namespace

// ---------------------------------------------------------------- descriptors

std::shared_ptr<const SheetInfo> SheetInfo::fromJson(const eng::Json& j, std::string_view what) {
    // The record is taken whole or not at all: the first inconsistency is logged and gives null,
    // so code that holds a SheetInfo can rely on its frames and names without checking them again.
    const eng::Json* sheet = eng::getObject(j, "sheet");
    const eng::Json* frames = sheet ? eng::getArray(*sheet, "frames") : nullptr;
    const eng::Json* index = eng::getObject(j, "frameIndex");
    if (!frames || !index) {
        badDescriptor(what, "no sheet.frames or frameIndex");
        return nullptr;
    }
    auto info = std::make_shared<SheetInfo>();
    auto cw = pixels(*sheet, "sheetContentWidth"), ch = pixels(*sheet, "sheetContentHeight");
    if (!cw || !ch || *cw <= 0 || *ch <= 0) {
        badDescriptor(what, "bad sheetContentWidth or sheetContentHeight");
        return nullptr;
    }
    info->sheet_.sheetContentWidth = *cw;
    info->sheet_.sheetContentHeight = *ch;
    for (size_t i = 0; i < frames->size(); ++i) {
        const eng::Json& fr = (*frames)[i];
        eng::SheetFrame f;
        auto x = pixels(fr, "x"), y = pixels(fr, "y"), w = pixels(fr, "width"),
             h = pixels(fr, "height");
        // The rectangle must end inside the sheet: with a sheet 256 wide, a frame at x 200 with
        // width 64 ends at 264 and is refused, while width 56 just fits.
        if (!x || !y || !w || !h || *x + *w > *cw || *y + *h > *ch) {
            badDescriptor(
                what, "frame " + std::to_string(i + 1) + " is not a rectangle inside the sheet");
            return nullptr;
        }
        f.x = *x;
        f.y = *y;
        f.width = *w;
        f.height = *h;
        auto sx = pixels(fr, "sourceX"), sy = pixels(fr, "sourceY");
        auto sw = pixels(fr, "sourceWidth"), sh = pixels(fr, "sourceHeight");
        // The four trim fields count only as a set. A value that pixels() rejects counts as
        // absent, so three good ones and a negative one give 3 and the descriptor is refused; 0
        // means an untrimmed frame.
        const int trims =
            int(sx.has_value()) + int(sy.has_value()) + int(sw.has_value()) + int(sh.has_value());
        if (trims == 4) {
            if (*sx + *w > *sw || *sy + *h > *sh) {
                badDescriptor(what, "frame " + std::to_string(i + 1) + " lies outside its source");
                return nullptr;
            }
            f.sourceX = sx;
            f.sourceY = sy;
            f.sourceWidth = sw;
            f.sourceHeight = sh;
        } else if (trims != 0) {
            badDescriptor(what, "frame " + std::to_string(i + 1) + " has only some trim fields");
            return nullptr;
        }
        info->sheet_.frames.push_back(f);
    }
    // Marks the positions already taken, so that two names cannot share a frame.
    std::vector<bool> named(frames->size(), false);
    for (const auto& [name, v] : index->items()) {
        auto k = eng::getInteger(*index, name);
        // The range test must come before the look into `named`, which would otherwise be read out
        // of bounds. Positions start at 1, hence the subtraction.
        if (!k || *k < 1 || *k > std::int64_t(frames->size()) || named[size_t(*k - 1)]) {
            badDescriptor(
                what, "frameIndex entry " + eng::printable(name) + " is not a free frame position");
            return nullptr;
        }
        named[size_t(*k - 1)] = true;
        info->frameIndex_.emplace(name, int(*k));
    }
    // Positions are distinct and in range by now, so equal counts prove that names and frames
    // match one to one. With three frames, a:1 and b:3 pass the loop but give 2 against 3 here.
    if (info->frameIndex_.size() != frames->size()) {
        badDescriptor(what, "frameIndex does not name every frame");
        return nullptr;
    }
    return info;
}

// The position given is 1-based, as sheet.newImage in newImg takes it; subtract 1 before indexing
// the frames vector.
std::optional<int> SheetInfo::getFrameIndex(std::string_view name) const {
    auto it = frameIndex_.find(name);
    if (it == frameIndex_.end()) return std::nullopt;
    return it->second;
}

// One malformed picture rejects the whole list, so a partly filled list does not reach a caller.
std::shared_ptr<const ImageList> ImageList::fromJson(const eng::Json& j, std::string_view what) {
    const eng::Json* images = eng::getObject(j, "images");
    if (!images) {
        badDescriptor(what, "no images");
        return nullptr;
    }
    auto list = std::make_shared<ImageList>();
    for (const auto& [name, v] : images->items()) {
        // The type tests stand before the reads of the same element, so no value is fetched as a
        // type it does not have. A size of zero is accepted.
        if (!v.is_array() || v.size() != 3 || !v[0].is_string() ||
            v[0].get<std::string>().empty() || !v[1].is_number() || !v[2].is_number() ||
            v[1].get<double>() < 0 || v[2].get<double>() < 0) {
            badDescriptor(what,
                          "picture " + eng::printable(name) + " is not [path, width, height]");
            return nullptr;
        }
        list->images.emplace(
            name, LooseImage{v[0].get<std::string>(), v[1].get<double>(), v[2].get<double>()});
    }
    return list;
}

Descriptor DescriptorCache::read(const fs::path& file, std::string_view what) {
    Descriptor d;
    auto text = eng::readText(file);
    if (!text) {
        badDescriptor(what, "cannot read " + eng::printable(file.string()));
        return d;
    }
    auto j = eng::parseJson(*text, file.string());
    if (!j) return d;  // parseJson logged the reason
    // The `images` key alone decides the form: a file that has it but is malformed is not tried as
    // a sheet descriptor. A failure in either form leaves the descriptor empty.
    if (j->is_object() && j->contains("images"))
        d.imageList = ImageList::fromJson(*j, what);
    else
        d.sheet_info = SheetInfo::fromJson(*j, what);
    return d;
}

// The result is a copy whose pointers share the parsed data with the cache, so forgetting a name
// does not invalidate descriptors already handed out.
Descriptor DescriptorCache::load(const std::string& dotted) {
    auto it = cache_.find(dotted);
    if (it != cache_.end()) return it->second;
    Descriptor d;
    // The dotted name may come from data: it must stay inside the resource folder.
    if (auto file = eng::joinPath(ImgHelper::resourceFolder(), dotsToSlashes(dotted) + ".json")) {
        d = read(*file, dotted);
    }
    // A failed load is not cached, so a repaired file is read at the next use.
    if (d.loaded()) cache_.emplace(dotted, d);
    return d;
}

// ---------------------------------------------------------------- the helper

ImgHelper::ImgHelper() {
    atlas_add = [this](const std::string& dotted) { return descriptors_.load(dotted); };
    pr = [](const std::string& line) { eng::log(line); };
    // The engine is looked up at each call. While there is none the hook gives null, and giveBack
    // then only detaches the copy from its parent.
    stage = []() -> eng::Group* {
        return eng::Engine::exists() ? &eng::Engine::current().stage() : nullptr;
    };
    setDefault();
}

fs::path ImgHelper::resourceFolder() { return fs::path(eng::Textures::instance().resourceDir()); }

void ImgHelper::setDefault() { baseDir = resourceFolder(); }

void ImgHelper::notFound(std::string_view name) {
    if (pr) pr("ERROR: element " + std::string(name) + " not found in sheets!");
}

// Gives one entry per source in the same order, even when a descriptor fails, so positions in the
// result match those in the list.
sheetList ImgHelper::collectSheets(std::string_view path, std::vector<SheetSource>& list) {
    sheetList out;
    out.reserve(list.size());
    for (SheetSource& el : list) {
        std::string dotted, picture;
        if (el.atlas.empty()) {
            // With path "res.common" and name "food" the descriptor is "res.common.food" and the
            // picture "res/common/food.png".
            dotted = std::string(path) + "." + el.name;
            picture = dotsToSlashes(path) + "/" + el.name + ".png";
        } else {
            dotted = el.atlas;
            // The derived picture path is written back into the caller's element, which is why the
            // list is taken by non-const reference.
            if (!el.image) el.image = dotsToSlashes(el.atlas) + ".png";
            picture = *el.image;
        }
        Descriptor d = atlas_add ? atlas_add(dotted) : descriptors_.load(dotted);
        SheetEntry entry;  // an entry that knows no name when the descriptor is missing
        if (d.imageList) {
            entry.images = d.imageList;
        } else if (d.sheet_info) {
            const SheetInfo::Sheet& s = d.sheet_info->getSheet();
            // The picture is looked up under baseDir, whereas the cache reads descriptors from the
            // resource folder. If the path is refused, the entry keeps its names but has no sheet,
            // a case findInSheets handles.
            if (auto ref = pictureRef(baseDir, picture)) {
                entry.sheet = eng::ImageSheet::create(*ref, s.frames, s.sheetContentWidth,
                                                      s.sheetContentHeight);
            }
            entry.sheet_info = d.sheet_info;
        } else {
            eng::log("ERROR: sheet list entry " + eng::printable(dotted) + " has no descriptor");
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Entries are searched in order and the first that knows the name decides. If its picture then
// cannot be made the result is null, and later entries are not tried.
std::shared_ptr<eng::Image> ImgHelper::findInSheets(std::string_view name, const sheetList& sheets,
                                                    double x, double y, eng::Group* group) {
    for (const SheetEntry& e : sheets) {
        if (e.images) {
            auto it = e.images->images.find(name);
            if (it == e.images->images.end()) continue;
            NewImgParams p;
            p.path = it->second.path;
            p.w = it->second.w;
            p.h = it->second.h;
            p.x = x;
            p.y = y;
            p.group = group;
            return newImg(p);
        }
        if (e.sheet_info && e.sheet_info->getFrameIndex(name)) {
            // Without this test newImg would see no sheet, take its loose-file branch and treat
            // the frame name as a file path.
            if (!e.sheet) return nullptr;  // its picture could not be opened
            NewImgParams p;
            p.path = std::string(name);
            p.x = x;
            p.y = y;
            p.sheet = e.sheet;
            p.sheet_info = e.sheet_info;
            p.group = group;
            return newImg(p);
        }
    }
    notFound(name);
    return nullptr;
}

// Searches in the same order as findInSheets but makes no image, so it also answers for a frame
// whose sheet could not be opened.
std::optional<FrameData> ImgHelper::findDataInSheets(std::string_view name,
                                                     const sheetList& sheets) {
    for (const SheetEntry& e : sheets) {
        if (e.images) {
            auto it = e.images->images.find(name);
            if (it != e.images->images.end())
                return FrameData{it->second.path, it->second.w, it->second.h};
            continue;
        }
        if (!e.sheet_info) continue;
        if (auto k = e.sheet_info->getFrameIndex(name)) {
            const eng::SheetFrame& f = e.sheet_info->getSheet().frames[size_t(*k - 1)];
            // This is the size of the rectangle in the sheet; for a trimmed frame the source size
            // is not used.
            return FrameData{std::string(name), f.width, f.height};
        }
    }
    notFound(name);
    return std::nullopt;
}

std::shared_ptr<eng::Image> ImgHelper::newImg(const NewImgParams& p) {
    if (p.path.empty()) throw std::invalid_argument("No param path!");
    std::shared_ptr<eng::Image> img;
    // With both sheet parts given, `path` is a frame name and w and h are ignored. Otherwise it is
    // a file path and w and h set the size.
    if (p.sheet && p.sheet_info) {
        auto k = p.sheet_info->getFrameIndex(p.path);
        if (!k) return nullptr;
        img = p.sheet->newImage(nullptr, *k);
        if (!img) return nullptr;
        // makeClonable reads these fields back by exact type, so the stored pointer types must
        // stay the same in both places.
        img->fields[kSheet] = p.sheet;
        img->fields[kSheetInfo] = p.sheet_info;
    } else {
        auto ref = pictureRef(p.baseDir ? *p.baseDir : baseDir, p.path);
        if (!ref) return nullptr;
        img = eng::newImage(nullptr, *ref, p.w, p.h);
        if (!img) return nullptr;
    }
    img->fields[kFilepath] = p.path;
    img->setPosition(p.x, p.y);
    // Without a group the image is returned with no parent, and the caller has to hold on to it.
    if (p.group) p.group->insert(img);
    return img;
}

// ---------------------------------------------------------------- clone pools

void removeSelf(const eng::ObjectPtr& obj) {
    if (obj) obj->removeSelf();
}

// The caller must keep the returned pool, because the pictures refer to it only weakly. The
// template is adopted as well: once removed it waits in the pool and can be handed out like any
// copy.
std::shared_ptr<Clonable> ImgHelper::makeClonable(const std::shared_ptr<eng::Image>& img) {
    if (!img) return nullptr;
    auto pool = std::make_shared<Clonable>();
    pool->ih_ = this;
    pool->img_ = img;
    Clonable::Props& pr = pool->props_;
    // The look is recorded before the template is hidden below. Later changes to the template do
    // not reach the pool.
    pr.plain = img->plainProps();
    pr.fill = img->fill;
    pr.blendMode = img->blendMode;
    pr.fillEffect = img->fillEffect;
    if (auto* f = img->field<std::string>(kFilepath)) pr.filepath = *f;
    if (auto* s = img->field<std::shared_ptr<eng::ImageSheet>>(kSheet)) pr.sheet = *s;
    if (auto* s = img->field<std::shared_ptr<const SheetInfo>>(kSheetInfo)) pr.sheet_info = *s;
    pool->adopt(img);
    img->isVisible = false;
    return pool;
}

void Clonable::adopt(const std::shared_ptr<eng::Image>& copy) {
    // Both references are weak: the function is stored in the copy itself, so a strong one would
    // keep the copy alive for good.
    std::weak_ptr<Clonable> self = weak_from_this();
    std::weak_ptr<eng::Image> weakCopy = copy;
    copy->removeOverride = [self, weakCopy] {
        auto c = weakCopy.lock();
        if (!c) return;
        auto pool = self.lock();
        if (pool && !pool->disposed_)
            pool->giveBack(c);
        else
            c->removeSelf();  // the pool is gone: a plain removal
    };
}

void Clonable::giveBack(const std::shared_ptr<eng::Image>& copy) {
    // Already waiting in the pool: a second removal changes nothing.
    if (std::find(freepool_.begin(), freepool_.end(), copy) != freepool_.end()) return;
    eng::Group* top = ih_ && ih_->stage ? ih_->stage() : nullptr;
    if (top)
        top->insert(copy);
    else if (copy->parent())
        copy->parent()->detach(copy.get());
    // Everything a user hung on the copy goes, except what makes it this pool's picture.
    auto keep = std::move(copy->fields);
    copy->fields.clear();
    for (const char* k : {kFilepath, kSheet, kSheetInfo}) {
        auto it = keep.find(k);
        if (it != keep.end()) copy->fields.emplace(k, std::move(it->second));
    }
    copy->applyPlainProps(props_.plain);
    copy->fill = props_.fill;
    copy->blendMode = props_.blendMode;
    copy->fillEffect = props_.fillEffect;
    // Hidden after the recorded properties are applied, so a waiting copy stays unseen whatever
    // they say.
    copy->isVisible = false;
    freepool_.push_back(copy);
}

// A waiting copy is reused before a new one is made, the longest waiting first. Without a group, a
// reused copy stays where giveBack put it.
std::shared_ptr<eng::Image> Clonable::clone(eng::Group* group) {
    if (disposed_ || !ih_) return nullptr;
    if (!freepool_.empty()) {
        std::shared_ptr<eng::Image> copy = freepool_.front();
        freepool_.pop_front();
        copy->isVisible = true;
        if (group) group->insert(copy);
        return copy;
    }
    NewImgParams p;
    p.path = props_.filepath;
    p.w = props_.plain.width;
    p.h = props_.plain.height;
    p.x = props_.plain.x;
    p.y = props_.plain.y;
    p.sheet = props_.sheet;
    p.sheet_info = props_.sheet_info;
    p.group = group;
    // newImg would throw on an empty path; a template that carries no file path gives null here
    // instead.
    if (p.path.empty()) return nullptr;
    auto copy = ih_->newImg(p);
    if (!copy) return nullptr;
    copy->applyPlainProps(props_.plain);
    copy->isVisible = true;
    copy->fill = props_.fill;
    copy->blendMode = props_.blendMode;
    copy->fillEffect = props_.fillEffect;
    // Only adopted copies return to the pool when removed.
    adopt(copy);
    return copy;
}

// Only waiting copies are removed. Those in use stay on display, and their next removal is a plain
// one because disposed_ is set; clone gives null from then on.
void Clonable::dispose() {
    for (auto& copy : freepool_) {
        // The override has to go first: with it in place the removal would reach giveBack, which
        // finds the copy already waiting and leaves it.
        copy->removeOverride = nullptr;
        copy->removeSelf();
    }
    freepool_.clear();
    props_ = Props{};
    img_.reset();
    disposed_ = true;
}

}  // namespace ql
