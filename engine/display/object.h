#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/assets.h"
#include "engine/display/drawlist.h"
#include "engine/display/geometry.h"

namespace eng {

class Group;
class DisplayObject;
using ObjectPtr = std::shared_ptr<DisplayObject>;
using GroupPtr = std::shared_ptr<Group>;

// Properties a transition can animate.
enum class Prop : uint8_t {
    X,
    Y,
    XScale,
    YScale,
    Rotation,
    Alpha,
    Width,
    Height,
    FillR,
    FillG,
    FillB,
    FillA,
    Count
};

// The plain properties of an object as one record (clone pools copy it).
struct PlainProps {
    double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0, alpha = 1, anchorX = 0, anchorY = 0;
    double width = 0, height = 0;
    bool isVisible = true;
};

using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;

// Base of the retained display tree. Created through make<T>() or the factories below; owned by
// its parent group (and by whoever keeps a shared_ptr). removeSelf() detaches it and marks it and
// everything below it removed, so a stale handle stays harmless.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    // New objects take these anchors unless they set others (the game uses the top-left corner).
    static inline double defaultAnchorX = 0.0;
    static inline double defaultAnchorY = 0.0;

    DisplayObject();
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // What a frame's walk of the tree reads of every object comes first, in few cache lines.
    double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0, alpha = 1;
    double anchorX, anchorY;
    bool isVisible = true;
    // Lets an invisible or transparent object still receive touches.
    bool isHitTestable = false;
    BlendMode blendMode = BlendMode::Normal;
    FillEffect fillEffect = FillEffect::None;
    Color fill;  // tint of pictures and texts, colour of shapes

protected:
    double w_ = 0, h_ = 0;
    bool isGroup_ = false;

private:
    mutable bool turnValid_ = false;

public:
    std::string name;  // for logs and tests

    // Ad-hoc fields that game code hangs on objects.
    std::unordered_map<std::string, std::any> fields;
    template <class T>
    T* field(const std::string& key) {
        auto it = fields.find(key);
        return it == fields.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    virtual double width() const { return w_; }
    virtual double height() const { return h_; }
    virtual void setWidth(double w) { w_ = w; }
    virtual void setHeight(double h) { h_ = h; }
    void setSize(double w, double h) {
        setWidth(w);
        setHeight(h);
    }
    void setFillColor(float r, float g, float b, float a = 1) { fill = {r, g, b, a}; }
    void setPosition(double nx, double ny) {
        x = nx;
        y = ny;
    }
    void scale(double sx, double sy) {
        xScale *= sx;
        yScale *= sy;
    }
    void translate(double dx, double dy) {
        x += dx;
        y += dy;
    }
    void rotate(double deg) { rotation += deg; }

    double getProp(Prop p) const;
    void setProp(Prop p, double v);
    PlainProps plainProps() const;
    void applyPlainProps(const PlainProps& p);

    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }
    // Detaches from the parent and marks this object and all below it removed. Idempotent.
    // With `removeOverride` set, that runs instead (a pooled sprite goes back to its pool); a
    // removeSelf() called from inside the override removes the object for real.
    void removeSelf();
    std::function<void()> removeOverride;
    void toFront();
    void toBack();
    bool isGroup() const { return isGroup_; }
    // Index in the parent, -1 when detached.
    int indexInParent() const;

    // Transforms.
    // Position, rotation and scale; for a group that anchors its children, also the shift that
    // puts the anchor point of the children's bounds on the group's position.
    Affine localTransform() const;
    Affine contentTransform() const;  // local space to content space
    Point localToContent(double lx, double ly) const { return contentTransform().apply(lx, ly); }
    Point contentToLocal(double cx, double cy) const {
        return contentTransform().inverse().apply(cx, cy);
    }
    // The object's own geometry in its local space (anchor applied), groups: their children's.
    virtual Bounds localBounds() const;
    Bounds contentBounds() const;
    // Alpha down the tree times own alpha; and whether every ancestor is visible.
    double worldAlpha() const;
    bool onStage() const;

    // Events. Listeners return true when they handled the event.
    int addTouchListener(TouchListener l);
    int addTapListener(TapListener l);
    void removeListener(int id);
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool dispatchTouch(TouchEvent& e);
    bool dispatchTap(TapEvent& e);
    // Called once when the object is removed (its own removeSelf or an ancestor's).
    void onFinalize(std::function<void()> f) { finalize_.push_back(std::move(f)); }

    // Drawing: appends this object (and children) to the list. `m` maps local to content space.
    virtual void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const;
    // Point in local space inside the object's own hit area (not children).
    virtual bool hitLocal(double lx, double ly) const;

    template <class T>
    std::shared_ptr<T> as() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

protected:
    friend class Group;
    virtual void markRemoved();
    Color effectiveTint(const Color& tint) const { return fill * tint; }

private:
    // The turn and scale of the last turned local transform made, by their bits, and that
    // transform: a turned object that stands still costs no sine and cosine again.
    struct TurnMemo {
        uint64_t rotation = 0, xScale = 0, yScale = 0;
        double a = 1, b = 0, c = 0, d = 1;
    };
    mutable TurnMemo turn_;
    Group* parent_ = nullptr;
    bool removed_ = false;
    bool inRemoveOverride_ = false;
    int nextListenerId_ = 1;
    std::vector<std::pair<int, TouchListener>> touch_;
    std::vector<std::pair<int, TapListener>> tap_;
    std::vector<std::function<void()>> finalize_;
};

class Group : public DisplayObject {
public:
    Group() { isGroup_ = true; }
    // When true, the group's anchors apply to its children as one block (the bounds of all of
    // them), so a group at (x, y) with anchors (0.5, 0.5) has its children centred on (x, y).
    // By default a group's origin is its own point and its anchors do nothing.
    bool anchorChildren = false;
    // The shift applied to the children when they are anchored as one block (0, 0 otherwise).
    Point childrenOffset() const;
    // Inserts at the end (front-most), or at a 0-based index. An object held by another group
    // moves here.
    void insert(const ObjectPtr& child);
    void insert(int index, const ObjectPtr& child);
    // Detaches without marking removed (for moving an object elsewhere).
    void detach(DisplayObject* child);
    int numChildren() const { return static_cast<int>(children_.size()); }
    const ObjectPtr& child(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<ObjectPtr>& children() const { return children_; }
    void removeAll();

    double width() const override {
        auto b = localBounds();
        return b.empty() ? 0 : b.width();
    }
    double height() const override {
        auto b = localBounds();
        return b.empty() ? 0 : b.height();
    }
    void setWidth(double) override {}
    void setHeight(double) override {}
    Bounds localBounds() const override;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
    bool hitLocal(double, double) const override { return false; }

    // Children are also tinted by the group's fill (white by default).
protected:
    void markRemoved() override;
    void drawChildren(DrawList& out, const Affine& m, const Color& tint, double alpha) const;
    std::vector<ObjectPtr> children_;
    friend class DisplayObject;

private:
    // The children's bounds as made in the draw pass numbered `boundsPass_` (see DrawPass).
    mutable uint64_t boundsPass_ = 0;
    mutable Bounds bounds_;
};

// Alive while a frame's draw list is made. The tree stands still meanwhile, so a group works out
// its children's bounds once in it, however often anchoring asks for them (a group anchoring its
// children as one block needs them for its own transform, and so does each such group above it).
class DrawPass {
public:
    DrawPass();
    ~DrawPass();
    DrawPass(const DrawPass&) = delete;
    DrawPass& operator=(const DrawPass&) = delete;
};

// A group that clips its children to its own width × height (anchored like any object).
class Container : public Group {
public:
    Container(double w, double h) {
        w_ = w;
        h_ = h;
    }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setWidth(double w) override { w_ = w; }
    void setHeight(double h) override { h_ = h; }
    Bounds clipRect() const {
        return {-anchorX * w_, -anchorY * h_, (1 - anchorX) * w_, (1 - anchorY) * h_};
    }
    Bounds localBounds() const override { return clipRect(); }
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
};

// How a painted picture continues beyond its own edges.
enum class WrapMode : uint8_t { ClampToEdge, Repeat, MirroredRepeat };

// A picture painted over a shape in place of its flat colour (the fill colour tints it). One copy
// of the picture spans the shape's width × scaleX by its height × scaleY, centred on the shape,
// moved by (x, y) copies and turned by `rotation` degrees; beyond its edges it repeats, mirrors
// or stretches its edge pixels. Drawn as plain triangles, so a region of a sheet repeats too.
struct ImagePaint {
    int texture = -1;
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the picture's part of the texture
    double scaleX = 1, scaleY = 1;
    double x = 0, y = 0;
    double rotation = 0;
    WrapMode wrapX = WrapMode::ClampToEdge, wrapY = WrapMode::ClampToEdge;
};

class Rect : public DisplayObject {
public:
    Rect(double w, double h, double cornerRadius = 0) : cornerRadius(cornerRadius) {
        w_ = w;
        h_ = h;
    }
    double cornerRadius = 0;
    double strokeWidth = 0;
    Color strokeColor{0, 0, 0, 1};
    std::optional<ImagePaint> paint;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
};

class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : radius(radius) {}
    double radius;
    double strokeWidth = 0;
    Color strokeColor{0, 0, 0, 1};
    std::optional<ImagePaint> paint;
    double width() const override { return 2 * radius; }
    double height() const override { return 2 * radius; }
    void setWidth(double w) override { radius = w / 2; }
    void setHeight(double h) override { radius = h / 2; }
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
    bool hitLocal(double lx, double ly) const override;
};

// A polyline through points given in local space.
class Line : public DisplayObject {
public:
    std::vector<Point> points;
    double strokeWidth = 1;
    Bounds localBounds() const override;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
};

// A region of a picture shown at width × height. Trimmed sheet frames keep their untrimmed size:
// the picture part is drawn at its offset inside it.
class Image : public DisplayObject {
public:
    Image(int texture, double u0, double v0, double u1, double v1, double w, double h);
    int texture;
    double u0, v0, u1, v1;
    // The drawn part inside the untrimmed box, in units of the untrimmed size (0..1).
    double trimX0 = 0, trimY0 = 0, trimX1 = 1, trimY1 = 1;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
};

// An image whose picture is a group drawn into a canvas texture of its own, `width` × `height`
// units, the group's origin at the texture's centre. Blend modes inside act on that texture alone
// (an Erase shape clears it). The texture is drawn anew after `invalidate`.
class CanvasImage : public Image {
public:
    // Canvases made with the same `key` share one texture id (each render is still told apart by
    // its version); without a key every canvas gets an id of its own.
    CanvasImage(double w, double h, const std::string& key = {});
    const GroupPtr& group() const { return group_; }
    void invalidate();
    uint64_t version() const { return version_; }
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;

protected:
    void markRemoved() override;

private:
    GroupPtr group_;
    uint64_t version_;
    mutable bool drawing_ = false;  // a canvas shown inside its own group is not drawn again
};

// Indexed textured triangles, vertices in local space (skeletal meshes).
class Mesh : public DisplayObject {
public:
    int texture = -1;
    std::vector<Point> vertices;
    std::vector<Point> uvs;  // 0..1 of the texture
    std::vector<int> indices;
    Bounds localBounds() const override;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
    bool hitLocal(double lx, double ly) const override { return localBounds().contains(lx, ly); }
};

class Text : public DisplayObject {
public:
    Text(std::string text, std::string font, int fontSize, double wrapWidth = 0,
         TextAlign align = TextAlign::Left);
    const std::string& text() const { return text_; }
    void setText(std::string t);
    const std::string& font() const { return font_; }
    int fontSize() const { return size_; }
    void setFont(std::string font, int size);
    TextAlign align() const { return align_; }
    double wrapWidth() const { return wrap_; }
    // A text box of a fixed height (0: as high as its lines): the box is that high and lines that
    // do not fit in it whole are not shown.
    void setBoxHeight(double h);
    double boxHeight() const { return boxH_; }
    const std::vector<TextLine>& lines() const { return lines_; }
    // Setting a size on a text scales it, like any other picture.
    void setWidth(double w) override { xScale = w_ > 0 ? w / w_ : 1; }
    void setHeight(double h) override { yScale = h_ > 0 ? h / h_ : 1; }
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;

private:
    void relayout();
    std::string text_, font_, fontPath_;
    int size_;
    double wrap_;
    double boxH_ = 0;
    TextAlign align_;
    std::vector<TextLine> lines_;
};

// Factories (they also insert into `parent` when given).
template <class T, class... A>
std::shared_ptr<T> make(Group* parent, A&&... args) {
    auto o = std::make_shared<T>(std::forward<A>(args)...);
    if (parent) parent->insert(o);
    return o;
}
std::shared_ptr<Group> newGroup(Group* parent = nullptr);
std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h);
std::shared_ptr<Rect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                     double radius);
std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
// A whole picture file at its own size, or at w × h when given. Null when the file is missing.
std::shared_ptr<Image> newImage(Group* parent, const std::string& path, double w = 0, double h = 0);
std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y,
                              const std::string& font, int size, double wrapWidth = 0,
                              TextAlign align = TextAlign::Left);

}  // namespace eng
