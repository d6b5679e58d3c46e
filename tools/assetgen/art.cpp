/*
 * Paints one named sprite frame from vector shapes: drawArt(), at the end, switches on a rule's
 * kind and hands one draw function the frame's size as a Box, often with a number, a word or a
 * tint read from the frame's name. Those functions mostly place shapes as shares of the box, so
 * one function serves frames of many sizes. Beneath them, path builders add to cairo's current
 * path, and finishers such as fillLine(), fillUnion() and stroke() colour that path and clear it.
 * The cairo context is the shared state: its path outlives cairo_restore(), while colour, line
 * style, clip and transform are put back. Later shapes cover earlier ones.
 */
#include "tools/assetgen/art.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/assetgen/art_data.h"
#include "tools/assetgen/panel.h"

namespace assetgen {

namespace {

// Angles here are in radians, and since y grows downwards in these frames they turn clockwise on
// the screen: 0 points right, kPi / 2 down and -kPi / 2 straight up, which is where stars and
// leaves start from.
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- colours and paths

Rgb shade(Rgb c, double f) {
    // Scales the three channels by f, drops the fraction and holds the result within a byte. An f
    // below 1 darkens: 101 at 0.5 gives 50. An f above 1 lightens until a channel stops: 250 at
    // 1.05, as on a gift box's cap, would be 262.5 and is held at 255.
    auto k = [f](uint8_t v) { return uint8_t(std::clamp(v * f, 0.0, 255.0)); };
    return {k(c.r), k(c.g), k(c.b)};
}
// Blends from a at t = 0 to b at t = 1, rounding to the nearest step: 100 towards 255 at 0.4 gives
// 162. Unlike shade() it doesn't clamp, so t has to stay within 0 to 1; outside that a channel
// could leave the range of a byte.
Rgb mix(Rgb a, Rgb b, double t) {
    auto k = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return {k(a.r, b.r), k(a.g, b.g), k(a.b, b.b)};
}
// Colours shared by many of the pictures below. Changing one changes each thing drawn in it:
// kBark, for one, serves trunks, posts, poles and stalks alike.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{58, 40, 52};
constexpr Rgb kBark{128, 82, 48};
constexpr Rgb kLeaf{86, 176, 64};
constexpr Rgb kGold{250, 196, 48};

// Only chooses the colour for the next fill or stroke and draws nothing itself. Cairo takes
// channels from 0 to 1, hence the division by 255.
void paint(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, a);
}
// Adds an ellipse to the current path without drawing it, so several can be gathered and finished
// together. The unit circle is stretched while the path is built and the scale is undone before
// anyone strokes it; points already in the path keep their place, and the later outline has an
// even width instead of a stretched one.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A scale of zero would put the cairo context into an error state, after which it draws
    // nothing more. A flat ellipse therefore adds nothing to the path, and the caller's next fill
    // works on whatever else is there.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Starts a fresh piece of path; without it cairo would join the previous point to the start of
    // the arc with a straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}
// Adds a rounded rectangle to the path. The radius is held between 0 and half of the shorter side,
// so asking for too much gives a pill shape: 100 x 20 with r = 50 is drawn with r = 10. Only the
// four corners are given as arcs; cairo draws the straight sides itself, as the lines that join
// one arc to the next.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}
// Fills the current path and outlines it a shade darker: the cartoon look of the whole set.
void fillLine(cairo_t* cr, Rgb fill, double lw, double lineShade = 0.6, double alpha = 1) {
    // The fill must keep the path, since the outline runs along the same one; the stroke then
    // clears it, so a caller that needs the shape again has to build it again. The outline lies
    // half inside and half outside the path. Line caps and joins aren't set here: they stay as
    // drawArt() or the last stroke() left them.
    paint(cr, fill, alpha);
    cairo_fill_preserve(cr);
    paint(cr, shade(fill, lineShade), alpha);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
}
// Fills the path and clears it. An open path is closed by cairo for the fill, so callers may leave
// out the last side.
void fill(cairo_t* cr, Rgb c, double a = 1) {
    paint(cr, c, a);
    cairo_fill(cr);
}
// Declared ahead because fillUnion() uses it before its body appears. The default opacity belongs
// to this declaration, and C++ doesn't allow the definition to repeat it.
void stroke(cairo_t* cr, Rgb c, double lw, double a = 1);
// Fills puffs that overlap as one shape with one outline: the rim first, twice as wide, then the
// fill over its inner half.
void fillUnion(cairo_t* cr, Rgb fillColour, double lw, double lineShade = 0.6) {
    // The copy is needed because stroke() clears the path, and the fill wants the same shapes
    // again. Had the fill come first, the outlines of the puffs would show inside the shape
    // wherever two of them overlap. With lw = 2 the rim is stroked 4 wide, the fill hides its
    // inner 2, and 2 remain visible around the whole.
    cairo_path_t* path = cairo_copy_path(cr);
    stroke(cr, shade(fillColour, lineShade), 2 * lw);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    fill(cr, fillColour);
}
// Strokes the path and clears it. The round caps and joins stay set on the context until a
// cairo_restore() puts older ones back, so a later fillLine() inherits them.
void stroke(cairo_t* cr, Rgb c, double lw, double a) {
    paint(cr, c, a);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}
// A translucent white spot, laid on last so that a flat shape looks rounded and glossy. It
// replaces nothing: the colour beneath shows through at 1 - a.
void shine(cairo_t* cr, double cx, double cy, double rx, double ry, double a = 0.45) {
    ellipse(cr, cx, cy, rx, ry);
    fill(cr, kWhite, a);
}
void star(cairo_t* cr, double cx, double cy, double r, int points = 5, double inner = 0.45) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        const double a = -kPi / 2 + i * kPi / points, rr = i % 2 ? r * inner : r;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}
// A disc of light whose opacity falls from a at the centre to 0 at r, so it has no visible edge.
// It is drawn before the thing that glows, which then covers its bright middle.
void radialGlow(cairo_t* cr, double cx, double cy, double r, Rgb c, double a) {
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r / 255.0, c.g / 255.0, c.b / 255.0, a);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r / 255.0, c.g / 255.0, c.b / 255.0, 0);
    cairo_set_source(cr, g);
    ellipse(cr, cx, cy, r, r);
    cairo_fill(cr);
    // The context holds its own reference to a pattern set as its source, so this one can be given
    // up as soon as the drawing is done. Each pattern created here needs such a destroy call, or
    // its memory leaks.
    cairo_pattern_destroy(g);
}

// An oval of radii rx × ry about (cx, cy) filled with a radial fade through `stops`
// ({offset, red, green, blue, alpha}, channels 0 to 1), from its centre to its rim.
void fadingOval(cairo_t* cr, double cx, double cy, double rx, double ry,
                std::initializer_list<std::array<double, 5>> stops) {
    // The fade is made for a unit circle and stretched with it, so it follows an oval's rim in
    // each direction. The source has to be set after the scale, because cairo fixes a pattern to
    // the transform in force at that moment. The path should be empty on entry: the arc would join
    // on to anything left in it.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    for (const auto& s : stops) cairo_pattern_add_color_stop_rgba(g, s[0], s[1], s[2], s[3], s[4]);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// The numbers in a name, in order: "tr_3_s12" -> 3, 12.
std::vector<int> numbers(std::string_view name) {
    // Here v = -1 means no number is being read. A digit starts or extends one, any other
    // character ends it. In "tr_3_s12" the 3 ends at the underscore, while the 12 runs to the end
    // of the name and is saved only by the check after the loop. Leading zeros vanish, so "07" is
    // 7, and a name without digits gives an empty list.
    std::vector<int> out;
    int v = -1;
    for (char ch : name) {
        if (ch >= '0' && ch <= '9') {
            v = (v < 0 ? 0 : v * 10) + (ch - '0');
        } else if (v >= 0) {
            out.push_back(v);
            v = -1;
        }
    }
    if (v >= 0) out.push_back(v);
    return out;
}
// Picks a number by its place in the name, counted from 0: in "tr_3_s12" place 0 is 3 and place 1
// is 12. A name with too few numbers gives the fallback, 1 unless the caller says otherwise, so
// that a frame still gets a picture.
int numberAt(std::string_view name, size_t i, int fallback = 1) {
    const auto n = numbers(name);
    return i < n.size() ? n[i] : fallback;
}
// A plain substring test, sensitive to case and blind to word borders: "red" is also found within
// a longer word. Chains of has() below therefore depend on their order, as the first hit decides.
bool has(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

// The size of the area to draw in; its top left corner is always the current origin. To draw into
// a part of a frame, a caller moves the origin and passes a smaller Box. m() is the shorter side,
// used for things that must stay round or keep their shape in a wide frame. lw() is the usual
// outline, 4.5% of that side but at least 1: a side of 100 gives 4.5, and 20 gives 1 instead of
// 0.9.
struct Box {
    double w, h;
    double m() const { return std::min(w, h); }
    double lw() const { return std::max(1.0, m() * 0.045); }
};

// ---------------------------------------------------------------- the field

struct StripLook {
    // The five colours of one background, listed from the top of the picture to the bottom. The
    // map rows, the foreground bushes and the grass tufts take theirs from here too, so they match
    // the strip of the same number.
    Rgb skyTop, skyLow, farHill, nearHill, meadow;
};
// One look per group of background kinds; a kind shifts its hills a little within its group.
StripLook stripLook(int kind) {
    // Six base looks, used in turn: kinds 1, 7 and 13 share the first. A kind below 1 also takes
    // the first.
    static const StripLook kLooks[] = {
        {{96, 176, 240}, {196, 232, 252}, {128, 196, 150}, {96, 178, 92}, {120, 204, 84}},
        {{250, 150, 110}, {255, 220, 170}, {200, 150, 100}, {190, 130, 60}, {206, 170, 70}},
        {{120, 150, 220}, {220, 232, 250}, {200, 214, 236}, {170, 196, 224}, {224, 238, 246}},
        {{150, 110, 210}, {240, 190, 230}, {170, 130, 200}, {140, 180, 110}, {150, 206, 110}},
        {{80, 200, 220}, {210, 246, 240}, {110, 200, 170}, {70, 170, 120}, {96, 196, 110}},
        {{230, 190, 90}, {250, 236, 180}, {210, 180, 120}, {170, 190, 80}, {186, 206, 90}},
    };
    const StripLook& l = kLooks[(std::max(1, kind) - 1) % 6];
    // Tells kinds with the same base look apart. Kind 2 gives 14 % 5 = 4 and t = 0.4, kind 8 gives
    // 56 % 5 = 1 and t = 0.1: both use the second look, but the far hills of kind 2 are mixed 12%
    // with white and those of kind 8 only 3%. The same t moves the meadow up to 16% towards the
    // near hills.
    const double t = double((kind * 7) % 5) / 10.0;
    return {l.skyTop, l.skyLow, mix(l.farHill, kWhite, t * 0.3), l.nearHill,
            mix(l.meadow, l.nearHill, t * 0.4)};
}

// The grass line of every strip, as a share of its height: the meadow below, where trees stand.
constexpr double kGrassLine = 0.40;

// A hill profile over three strips, so the variants 1, 2, 3 join.
double hill(double x, double period, double phase, double amp) {
    // The shares 0.6, 0.3 and 0.1 add up to 1, so the height never leaves -amp to +amp. The three
    // waves fit 1, 2 and 5 times into the period, so the profile repeats exactly after it; with
    // any fraction there the last strip wouldn't meet the first.
    const double t = 2 * kPi * x / period;
    return amp * (0.6 * std::sin(t + phase) + 0.3 * std::sin(2 * t + 1.7 * phase) +
                  0.1 * std::sin(5 * t + phase));
}

// Paints one strip from back to front: sky, far hills, near hills, meadow, grass. The kind picks
// colours and hill shapes, the variant (1, 2 or 3) picks which third of the hill profile is shown.
// drawJoin() and drawLandscape() reuse it, so a change here reaches the joins and one of the
// window pictures too.
void drawStrip(cairo_t* cr, Box b, int kind, int variant) {
    const StripLook l = stripLook(kind);
    const double gl = b.h * kGrassLine;
    // The fade ends at the grass line, where the sky stops being seen. Below it cairo goes on with
    // the last colour, which the meadow covers.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, gl);
    cairo_pattern_add_color_stop_rgb(sky, 0, l.skyTop.r / 255.0, l.skyTop.g / 255.0,
                                     l.skyTop.b / 255.0);
    cairo_pattern_add_color_stop_rgb(sky, 1, l.skyLow.r / 255.0, l.skyLow.g / 255.0,
                                     l.skyLow.b / 255.0);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    // Places this strip within the three. For a width of 301 the period is 900 and the strips
    // start at 0, 300 and 600, so the last column of one shows the same hill height as the first
    // column of the next, and variant 3 leads back to variant 1. Using b.w in place of b.w - 1
    // would put a small step at each seam.
    const double x0 = (variant - 1) * (b.w - 1), period = 3 * (b.w - 1);
    // Fills everything from a hill line down to the bottom edge. Each band hides the foot of the
    // one before, so the far hills have to be drawn first. The line is sampled at steps of 2
    // units.
    auto band = [&](double base, double amp, double phase, Rgb c) {
        cairo_move_to(cr, 0, b.h);
        for (double x = 0; x <= b.w; x += 2)
            cairo_line_to(cr, x, base - hill(x0 + x, period, phase, amp));
        cairo_line_to(cr, b.w, b.h);
        cairo_close_path(cr);
        fill(cr, c);
    };
    // Far hills stay between 0.23 and 0.33 of the height, near ones between 0.315 and 0.385. Even
    // the deepest dip lies above the grass line at 0.40, so the meadow drawn next always covers
    // the lower edge and no sky shows between them.
    band(gl - 0.12 * b.h, 0.05 * b.h, 0.3 * kind, l.farHill);
    band(gl - 0.05 * b.h, 0.035 * b.h, 1.1 + 0.5 * kind, l.nearHill);
    cairo_rectangle(cr, 0, gl, b.w, b.h - gl);
    fill(cr, l.meadow);
    // Lighter rows of grass across the meadow.
    for (int row = 0; row < 6; ++row) {
        const double y = gl + (row + 0.5) * (b.h - gl) / 6;
        // Tufts stand 29 apart, and the start shifts from row to row: with x0 = 0 the rows begin
        // at 0, 8 and 16, the remainders of 0, 37 and 74. This keeps the tufts from lining up in
        // columns. A row is stroked as one path.
        for (double x = std::fmod(row * 37.0 + x0, 29.0); x < b.w; x += 29) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 3, y - 9);
            cairo_move_to(cr, x + 5, y);
            cairo_line_to(cr, x + 9, y - 7);
        }
        stroke(cr, mix(l.meadow, kWhite, 0.25), 1.5);
    }
}

// Makes the frame that leads from one background to the next. The strip is drawn off screen first,
// as one image, because its overlapping layers must fade together; fading them one at a time would
// let the hills shine through the meadow.
void drawJoin(cairo_t* cr, Box b, int kind) {
    // The new kind's strip, fading in from the left so the old kind shows through.
    cairo_push_group(cr);
    // Variant 3 is the last third of the hill profile, so the right edge of the join meets variant
    // 1 of the same kind.
    drawStrip(cr, b, kind, 3);
    cairo_pop_group_to_source(cr);
    // Only the alpha of this fade counts: nothing is painted at the left edge, and from 0.8 of the
    // width on the new strip is solid. Its colours, all black, are ignored by cairo_mask().
    cairo_pattern_t* mask = cairo_pattern_create_linear(0, 0, b.w, 0);
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(mask, 0.8, 0, 0, 0, 1);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

// A backdrop of nine overlapping dark triangles, like firs. They go down the frame from 0.15 to
// 0.87 of its height, so a lower one stands in front of a higher one. Their places come from
// remainders and not from chance: the same n always gives the same picture, and another n shifts
// it by 23 units.
void drawPattern(cairo_t* cr, Box b, int n) {
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    fill(cr, {70, 120, 80});
    for (int i = 0; i < 9; ++i) {
        const double x = std::fmod(i * 61.0 + n * 23, b.w), y = b.h * (0.15 + 0.09 * i);
        cairo_move_to(cr, x, y - 70);
        cairo_line_to(cr, x + 34, y + 20);
        cairo_line_to(cr, x - 34, y + 20);
        cairo_close_path(cr);
        fill(cr, {uint8_t(44 + 6 * (i % 3)), 96, 60});
    }
    // Number 4 alone ends in a join: the strip of kind 1 fades in over the triangles from left to
    // right.
    if (n == 4) drawJoin(cr, b, 1);
}

// Grass and bushes along the bottom; clear above the grass line, so the meadow shows through.
void drawFirstPlan(cairo_t* cr, Box b, int design, int variant) {
    // Takes the colours of the strip with the same number and darkens them, so the foreground
    // belongs to its background but stands out from it.
    const StripLook l = stripLook(design);
    const Rgb grass = shade(l.meadow, 0.85), bush = shade(l.nearHill, 0.9);
    const double top = b.h * 0.5;
    cairo_move_to(cr, 0, b.h);
    // The top of the grass waves by 8% of the height about the middle of the frame, one and a half
    // waves across; the variant only shifts the wave.
    for (double x = 0; x <= b.w; x += 3)
        cairo_line_to(cr, x, top + b.h * 0.08 * std::sin(x / b.w * 2 * kPi * 1.5 + variant));
    cairo_line_to(cr, b.w, b.h);
    cairo_close_path(cr);
    fillLine(cr, grass, 2, 0.75);
    // Wider frames get more bushes: 320 units give 4, 512 give 5. They are spread evenly and then
    // pushed 14 to the right or 10 to the left in turn, so the row doesn't look regular.
    const int bushes = 2 + int(b.w / 160);
    for (int i = 0; i < bushes; ++i) {
        const double cx = b.w * (i + 0.5) / bushes + ((i + variant) % 2 ? 14 : -10);
        // Three sizes, from 0.13 to 0.19 of the height. The largest bush reaches up to 0.6 - 1.05
        // * 0.19 = 0.40 of the height, just the grass line: a bigger radius or a higher cy would
        // hide part of the meadow that has to stay clear.
        const double r = b.h * (0.13 + 0.03 * ((i + design) % 3));
        const double cy = top + b.h * 0.1;
        ellipse(cr, cx - r * 0.7, cy + r * 0.2, r * 0.8, r * 0.7);
        ellipse(cr, cx, cy - r * 0.2, r, r * 0.85);
        ellipse(cr, cx + r * 0.75, cy + r * 0.25, r * 0.75, r * 0.65);
        fillUnion(cr, bush, 2, 0.75);
        for (int k = 0; k < 3; ++k) {
            ellipse(cr, cx - r * 0.5 + k * r * 0.5, cy - r * 0.1 + (k % 2) * r * 0.3, 3.5, 3.5);
            fill(cr, (k + i) % 2 ? Rgb{255, 240, 120} : Rgb{255, 130, 170});
        }
    }
}

// The post comes first and the board covers its upper end. The board is left empty.
void drawSignpost(cairo_t* cr, Box b) {
    cairo_rectangle(cr, b.w * 0.44, b.h * 0.2, b.w * 0.12, b.h * 0.8);
    fillLine(cr, kBark, b.lw());
    roundRect(cr, b.w * 0.06, b.h * 0.08, b.w * 0.88, b.h * 0.3, b.w * 0.05);
    fillLine(cr, {214, 160, 96}, b.lw());
}

void drawDirt(cairo_t* cr, Box b, int group) {
    // The soil goes from brown at group 1 to grey at group 9: group 5 is half way, at {135, 104,
    // 79}. Groups are expected within 1 to 9, since mix() needs a share between 0 and 1.
    const Rgb soil = mix(Rgb{150, 98, 58}, Rgb{120, 110, 100}, (group - 1) / 8.0);
    ellipse(cr, b.w / 2, b.h * 0.55, b.w * 0.48, b.h * 0.42);
    fillLine(cr, soil, b.lw() * 0.6, 0.75);
    for (int i = 0; i < 5; ++i) {
        ellipse(cr, b.w * (0.2 + 0.15 * i), b.h * (0.45 + 0.1 * (i % 2)), b.m() * 0.05,
                b.m() * 0.035);
        fill(cr, shade(soil, 0.8));
    }
}

void drawGrass(cairo_t* cr, Box b, int group) {
    // A shade darker than the meadow of the soil group's kinds, so the tuft stands out of it.
    const Rgb g = shade(mix(kLeaf, stripLook(group).meadow, 0.4), 0.85);
    // A soft mound at the base ties the blades together; they are drawn over it in a darker green
    // and seem to grow out of it.
    ellipse(cr, b.w / 2, b.h * 0.7, b.w * 0.48, b.h * 0.28);
    fill(cr, g);
    // Blades stand a 24th of the width apart but never closer than 4 units, so a small frame gets
    // fewer and not a solid block. The sine makes them tallest in the middle and shorter towards
    // both sides. All blades are one path and are filled once.
    for (double x = b.w * 0.06; x < b.w * 0.94; x += std::max(4.0, b.w / 24)) {
        const double t = x / b.w, rise = b.h * (0.45 + 0.35 * std::sin(t * kPi));
        cairo_move_to(cr, x - 3, b.h * 0.75);
        cairo_line_to(cr, x + 2, b.h * 0.75 - rise);
        cairo_line_to(cr, x + 5, b.h * 0.75);
        cairo_close_path(cr);
    }
    fill(cr, shade(g, 0.9));
}

// ---------------------------------------------------------------- trees

Rgb treeColour(std::string_view name) {
    // The last number of a name is the tree's type, provided the name has "_s" in it: "tr_3_s12"
    // gives "s12", which is looked up among the buddy types. "s0" is the sun tree, with a colour
    // of its own. A name without that part, or with an unknown type, gets plain leaf green, so the
    // tree is drawn in any case.
    const auto n = numbers(name);
    if (!n.empty() && has(name, "_s")) {
        const std::string kind = "s" + std::to_string(n.back());
        if (kind == "s0") return kSunTree;
        if (const BuddyType* t = buddyByTree(kind)) return t->rgb;
    }
    return kLeaf;
}

// Draws a tree in three layers: trunk, crown, fruit. The trunk narrows to a point at 0.4 of the
// height, hidden behind the crown, which reaches down to about 0.58. The stage changes only the
// amount of fruit; the size of the tree comes from the box.
void drawTree(cairo_t* cr, Box b, Rgb crown, int stage) {
    const double tw = b.w * 0.14;
    cairo_move_to(cr, b.w / 2 - tw, b.h);
    cairo_curve_to(cr, b.w / 2 - tw * 0.6, b.h * 0.7, b.w / 2 - tw * 0.5, b.h * 0.5, b.w / 2,
                   b.h * 0.4);
    cairo_curve_to(cr, b.w / 2 + tw * 0.5, b.h * 0.5, b.w / 2 + tw * 0.6, b.h * 0.7, b.w / 2 + tw,
                   b.h);
    cairo_close_path(cr);
    fillLine(cr, kBark, b.lw() * 0.8);
    // The crown: a cluster of puffs filling the upper part of the frame.
    const double cy = b.h * 0.34, rx = b.w * 0.44, ry = b.h * 0.3;
    // Each puff is an offset and a radius, in shares of the crown's own radii. The last one sits
    // in the centre and closes the gaps between the others.
    const double puffs[][3] = {{0, -0.35, 0.55},  {-0.5, -0.05, 0.5}, {0.5, -0.05, 0.5},
                               {-0.25, 0.3, 0.5}, {0.28, 0.3, 0.5},   {0, 0, 0.62}};
    for (const auto& p : puffs)
        ellipse(cr, b.w / 2 + p[0] * rx, cy + p[1] * ry, p[2] * rx, p[2] * ry);
    fillUnion(cr, crown, b.lw(), 0.62);
    // The highlights wait until the crown is finished as one shape: the fill of fillUnion() would
    // cover them. Each one sits up and to the left in its puff, which gives back some of the
    // roundness that a single outline takes away.
    for (const auto& p : puffs)
        shine(cr, b.w / 2 + p[0] * rx - p[2] * rx * 0.3, cy + p[1] * ry - p[2] * ry * 0.35,
              p[2] * rx * 0.3, p[2] * ry * 0.2, 0.3);
    // Fruit: more with every stage, in a colour that stands out of the crown.
    const Rgb fruit = mix(shade(crown, 0.55), Rgb{230, 40, 70}, 0.5);
    // Stages 1 and 2 have no fruit, 3 has three, 4 has six and 5 has nine.
    const int count = std::max(0, (stage - 2) * 3);
    for (int i = 0; i < count; ++i) {
        // Turning by 2.399 radians each time, the golden angle, spreads any number of fruits
        // without rows or clumps. The distance runs from 0.25 to 0.85 and is then cut again, so a
        // fruit's centre stays within about 0.72 of the crown's radii. Fruit i is always in the
        // same place, so a new stage adds to the earlier fruit.
        const double a = i * 2.399, r = 0.25 + 0.6 * std::fmod(i * 0.37, 1.0);
        const double fx = b.w / 2 + std::cos(a) * r * rx * 0.85;
        const double fy = cy + std::sin(a) * r * ry * 0.8;
        ellipse(cr, fx, fy, b.m() * 0.045, b.m() * 0.045);
        fillLine(cr, fruit, 1, 0.6);
        shine(cr, fx - b.m() * 0.015, fy - b.m() * 0.015, b.m() * 0.012, b.m() * 0.012, 0.7);
    }
}

// A stem with two leaves. The flag changes only the leaves to the sun tree's colour; the stem
// stays green.
void drawSprout(cairo_t* cr, Box b, bool sun) {
    const Rgb leaf = sun ? kSunTree : kLeaf;
    cairo_move_to(cr, b.w / 2, b.h);
    cairo_curve_to(cr, b.w / 2, b.h * 0.7, b.w * 0.55, b.h * 0.5, b.w / 2, b.h * 0.35);
    stroke(cr, shade(kLeaf, 0.7), std::max(2.0, b.w * 0.08));
    for (int side : {-1, 1}) {
        // Turns about the top of the stem, so both leaves hang from it and their tips droop. The
        // ellipse sits off to the side by a little less than its own radius, which makes its inner
        // end overlap the stem by 0.02 of the width.
        cairo_save(cr);
        cairo_translate(cr, b.w / 2, b.h * 0.38);
        cairo_rotate(cr, side * 0.6);
        ellipse(cr, side * b.w * 0.22, 0, b.w * 0.24, b.h * 0.12);
        cairo_restore(cr);
        fillLine(cr, leaf, b.lw());
    }
}

// Trunk, crown, then a plank across them at 0.62 of the height; the order puts the plank in front.
void drawForestTree(cairo_t* cr, Box b) {
    cairo_rectangle(cr, b.w * 0.46, b.h * 0.5, b.w * 0.08, b.h * 0.5);
    fillLine(cr, kBark, b.lw() * 0.5);
    ellipse(cr, b.w / 2, b.h * 0.38, b.w * 0.48, b.h * 0.34);
    fillLine(cr, kLeaf, b.lw() * 0.5);
    roundRect(cr, b.w * 0.15, b.h * 0.62, b.w * 0.7, b.h * 0.08, 4);
    fillLine(cr, {196, 140, 84}, b.lw() * 0.5);
}

// The pupil lies a little right of and below the middle, with the highlight on its other side, so
// the eye doesn't stare. drawFigurePart() uses this eye as well.
void drawEye(cairo_t* cr, Box b) {
    ellipse(cr, b.w / 2, b.h / 2, b.w * 0.46, b.h * 0.46);
    fillLine(cr, kWhite, b.lw() * 1.5, 0.3);
    ellipse(cr, b.w * 0.52, b.h * 0.56, b.w * 0.28, b.h * 0.3);
    fill(cr, {30, 24, 40});
    shine(cr, b.w * 0.42, b.h * 0.44, b.w * 0.1, b.h * 0.1, 0.95);
}
// A closed eye has no white at all: one downward arc as its lid, never thinner than 1.5 units.
void drawEyeClosed(cairo_t* cr, Box b) {
    cairo_move_to(cr, b.w * 0.1, b.h * 0.45);
    cairo_curve_to(cr, b.w * 0.3, b.h * 0.75, b.w * 0.7, b.h * 0.75, b.w * 0.9, b.h * 0.45);
    stroke(cr, {30, 24, 40}, std::max(1.5, b.m() * 0.14));
}

// ---------------------------------------------------------------- buddies

// Bodies, hands, feet and hair are white with grey shading: each rig gives them its buddy type's
// colour, so one creature reads in one colour whichever frames its look shares with others.
constexpr Rgb kBodyFill{236, 236, 236};
// The belly patch. White and not grey, so that it stays lighter than the body once a rig tints
// both.
constexpr Rgb kBodyLight{255, 255, 255};

// The ears are drawn first, so the body hides their lower halves and they seem to grow out of the
// head.
void drawBody(cairo_t* cr, Box b) {
    const double lw = b.lw() * 0.8;
    // Ears, then the round body with its head in one.
    for (int side : {-1, 1}) {
        ellipse(cr, b.w / 2 + side * b.w * 0.3, b.h * 0.14, b.w * 0.12, b.h * 0.12);
        fillLine(cr, kBodyFill, lw, 0.55);
    }
    // Some of these control points lie at or beyond the frame's edge, but a curve only leans
    // towards them. Half way down the right side x is 0.125 * (0.5 + 0.5) + 0.375 * (1.02 + 1.0) =
    // 0.88 of the width, so the body keeps clear of the edge with room for its outline.
    cairo_move_to(cr, b.w / 2, b.h * 0.06);
    cairo_curve_to(cr, b.w * 1.02, b.h * 0.06, b.w * 1.0, b.h * 0.98, b.w / 2, b.h * 0.97);
    cairo_curve_to(cr, b.w * 0.0, b.h * 0.98, b.w * -0.02, b.h * 0.06, b.w / 2, b.h * 0.06);
    cairo_close_path(cr);
    fillLine(cr, kBodyFill, lw, 0.55);
    ellipse(cr, b.w / 2, b.h * 0.72, b.w * 0.28, b.h * 0.2);
    fill(cr, kBodyLight);
    // Cheeks.
    for (int side : {-1, 1}) {
        ellipse(cr, b.w / 2 + side * b.w * 0.28, b.h * 0.5, b.w * 0.07, b.h * 0.04);
        fill(cr, {255, 190, 200}, 0.8);
    }
}
void drawHair(cairo_t* cr, Box b, int n) {
    // Two to four tufts, depending on the number in the name: 3 gives two, 4 gives three, 5 gives
    // four. Names whose numbers are 3 apart share a shape.
    const int tufts = 2 + n % 3;
    cairo_move_to(cr, b.w * 0.08, b.h * 0.95);
    for (int i = 0; i < tufts; ++i) {
        const double x0 = b.w * (0.08 + 0.84 * i / tufts),
                     x1 = b.w * (0.08 + 0.84 * (i + 1) / tufts);
        // One curve per tuft, from left to right. Between tufts the line comes back up only to
        // 0.55 of the height, which leaves a notch; the last tuft runs down to 0.95, level with
        // the start, so closing the path gives a straight lower edge.
        cairo_curve_to(cr, x0, b.h * 0.1, (x0 + x1) / 2, b.h * 0.02, x1,
                       b.h * (i + 1 < tufts ? 0.55 : 0.95));
    }
    cairo_close_path(cr);
    fillLine(cr, kBodyFill, b.lw(), 0.5);
}
void drawHand(cairo_t* cr, Box b) {
    // The palm, then a thumb at its upper left drawn over it. Only one hand is drawn here, with
    // its thumb on the left side.
    ellipse(cr, b.w / 2, b.h * 0.55, b.w * 0.4, b.h * 0.38);
    fillLine(cr, kBodyFill, b.lw() * 1.2, 0.55);
    ellipse(cr, b.w * 0.28, b.h * 0.3, b.w * 0.14, b.h * 0.16);
    fillLine(cr, kBodyFill, b.lw() * 1.2, 0.55);
}
void drawLeg(cairo_t* cr, Box b) {
    // The leg goes first and the foot covers its lower end.
    roundRect(cr, b.w * 0.3, b.h * 0.05, b.w * 0.4, b.h * 0.6, b.w * 0.2);
    fillLine(cr, kBodyFill, b.lw() * 1.2, 0.55);
    ellipse(cr, b.w / 2, b.h * 0.75, b.w * 0.45, b.h * 0.22);
    fillLine(cr, kBodyFill, b.lw() * 1.2, 0.55);
}
void drawMouth(cairo_t* cr, Box b, std::string_view name) {
    const Rgb lip{120, 30, 50};
    // A flat frame, lower than 0.4 of its width, gets a closed smile as a single line: at 50 x 15,
    // for one, 15 is below 20. Taller frames get an open mouth with a tongue, and so do flat ones
    // with "_2." in their name.
    if (b.h < b.w * 0.4 && !has(name, "_2.")) {
        cairo_move_to(cr, b.w * 0.1, b.h * 0.3);
        cairo_curve_to(cr, b.w * 0.35, b.h * 0.95, b.w * 0.65, b.h * 0.95, b.w * 0.9, b.h * 0.3);
        stroke(cr, lip, std::max(1.5, b.h * 0.3));
        return;
    }
    cairo_move_to(cr, b.w * 0.06, b.h * 0.15);
    cairo_curve_to(cr, b.w * 0.2, b.h * 1.05, b.w * 0.8, b.h * 1.05, b.w * 0.94, b.h * 0.15);
    cairo_close_path(cr);
    fillLine(cr, lip, 1, 0.7);
    ellipse(cr, b.w / 2, b.h * 0.7, b.w * 0.22, b.h * 0.16);
    fill(cr, {240, 110, 120});
}
// A dark oval filling the frame and fading to nothing at its rim. The unit circle is scaled to the
// frame together with its fade, so a wide frame gives a flat shadow.
void drawShadow(cairo_t* cr, Box b) {
    cairo_save(cr);
    cairo_translate(cr, b.w / 2, b.h / 2);
    cairo_scale(cr, b.w / 2, b.h / 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.05, 0.1, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.05, 0.1, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}
// A pale shape with a scalloped lower edge, drawn at 0.85 opacity so that what stands behind it
// shows through.
void drawGhost(cairo_t* cr, Box b) {
    cairo_move_to(cr, b.w * 0.1, b.h * 0.95);
    cairo_curve_to(cr, b.w * 0.05, b.h * 0.1, b.w * 0.95, b.h * 0.1, b.w * 0.9, b.h * 0.95);
    cairo_curve_to(cr, b.w * 0.7, b.h * 0.8, b.w * 0.3, b.h * 0.8, b.w * 0.1, b.h * 0.95);
    cairo_close_path(cr);
    fillLine(cr, {240, 244, 255}, b.lw(), 0.7, 0.85);
}

// ---------------------------------------------------------------- items

void eggPath(cairo_t* cr, double cx, double top, double w, double h) {
    // Adds an egg to the path, given by its middle line, its top and its size. Both sides leave
    // the top with control points level with it, and the widest part lies near the bottom, about
    // 0.2 of the height above it. Nothing is drawn, as callers use the path both to fill and to
    // clip.
    const double bottom = top + h;
    cairo_move_to(cr, cx, top);
    cairo_curve_to(cr, cx + w * 0.5, top, cx + w * 0.52, bottom - h * 0.25, cx + w * 0.48,
                   bottom - h * 0.2);
    cairo_curve_to(cr, cx + w * 0.42, bottom + h * 0.01, cx - w * 0.42, bottom + h * 0.01,
                   cx - w * 0.48, bottom - h * 0.2);
    cairo_curve_to(cr, cx - w * 0.52, bottom - h * 0.25, cx - w * 0.5, top, cx, top);
    cairo_close_path(cr);
}
void drawEgg(cairo_t* cr, Box b, std::string_view name) {
    std::string egg(name);
    // The same egg comes in several frames. Cutting the ending off makes "egg_1a_mini" and
    // "egg_1a_menu" look up the same type as "egg_1a" and, further down, hash to the same spots.
    for (const char* suffix : {"_mini", "_menu"})
        if (const size_t at = egg.rfind(suffix); at != std::string::npos) egg.erase(at);
    const BuddyType* t = buddyByEgg(egg);
    // An egg that no buddy type claims is drawn in the colour of the first type, so an unknown
    // name still gives an egg.
    const Rgb c = t ? t->rgb : kBuddyTypes[0].rgb;
    // An egg is 0.8 as wide as it is high; fitted inside the frame.
    const double eh = std::min(b.h * 0.96, b.w * 0.96 / 0.8), ew = eh * 0.8;
    const double top = (b.h - eh) / 2, cx = b.w / 2;
    eggPath(cr, cx, top, ew, eh);
    fillLine(cr, c, std::max(1.0, ew * 0.04), 0.6);
    // The pattern is drawn inside a clip, so spots and bands may run over the edge of the egg
    // without spoiling the frame around it. The path is built a second time because fillLine() has
    // cleared it. Whatever must not be cut waits until after the restore.
    cairo_save(cr);
    eggPath(cr, cx, top, ew, eh);
    cairo_clip(cr);
    if (has(name, "vip")) {
        // A gold band with a zigzag upper edge. It starts and ends a whole egg's width from the
        // centre, well outside the shell, and the clip trims it to the curve.
        cairo_move_to(cr, cx - ew, top + eh * 0.55);
        for (int i = 0; i <= 8; ++i)
            cairo_line_to(cr, cx - ew / 2 + ew * i / 8.0, top + eh * (i % 2 ? 0.48 : 0.58));
        cairo_line_to(cr, cx + ew, top + eh * 0.66);
        cairo_line_to(cr, cx - ew, top + eh * 0.66);
        cairo_close_path(cr);
        fill(cr, kGold);
    } else {
        // Spots a shade lighter, in a pattern of the egg's own.
        const uint32_t h = nameHash(egg);
        for (int i = 0; i < 5; ++i) {
            const double sx = cx + ew * (((h >> (i * 3)) % 7) / 7.0 - 0.45);
            const double sy = top + eh * (0.25 + 0.13 * i);
            ellipse(cr, sx, sy, ew * 0.1, eh * 0.07);
            fill(cr, mix(c, kWhite, 0.55));
        }
    }
    cairo_restore(cr);
    // Tested on the full name, after the clip is gone, so the star lies over the pattern.
    if (has(name, "real")) {
        star(cr, cx, top + eh * 0.6, ew * 0.16);
        fill(cr, kGold);
    }
    shine(cr, cx - ew * 0.2, top + eh * 0.25, ew * 0.1, eh * 0.12, 0.6);
}
void drawEggMystery(cairo_t* cr, Box b) {
    // Same proportions and fit as drawEgg(), so both kinds of egg have the same size in equal
    // frames. The grey shell carries a question mark drawn by hand, its dot an ellipse of its own.
    const double eh = std::min(b.h * 0.96, b.w * 0.96 / 0.8), ew = eh * 0.8;
    eggPath(cr, b.w / 2, (b.h - eh) / 2, ew, eh);
    fillLine(cr, {200, 200, 214}, std::max(1.0, ew * 0.05));
    cairo_move_to(cr, b.w * 0.4, b.h * 0.4);
    cairo_curve_to(cr, b.w * 0.4, b.h * 0.25, b.w * 0.62, b.h * 0.25, b.w * 0.6, b.h * 0.42);
    cairo_curve_to(cr, b.w * 0.58, b.h * 0.52, b.w * 0.5, b.h * 0.52, b.w * 0.5, b.h * 0.62);
    stroke(cr, kInk, ew * 0.08);
    ellipse(cr, b.w / 2, b.h * 0.74, ew * 0.05, ew * 0.05);
    fill(cr, kInk);
}

// Thirteen shapes in three colourings: 39 foods, each its own.
void drawFood(cairo_t* cr, Box b, int n) {
    // Counts from 1 and goes through the shapes first, then the colourings: 1 is the first shape
    // in its first colour, 14 the same shape in its second, 39 the last shape in its third, and 40
    // starts over. A number below 1 would give a negative index, so n must be at least 1.
    const int shape = (n - 1) % 13, tone = ((n - 1) / 13) % 3;
    const Rgb tones[13][3] = {
        {{230, 50, 50}, {120, 200, 60}, {250, 210, 60}},      // apple
        {{180, 210, 70}, {230, 170, 60}, {200, 90, 60}},      // pear
        {{200, 20, 50}, {120, 40, 120}, {250, 120, 40}},      // cherries
        {{250, 220, 70}, {200, 230, 90}, {240, 150, 60}},     // banana
        {{250, 130, 30}, {230, 60, 90}, {250, 200, 80}},      // carrot
        {{250, 180, 200}, {150, 100, 60}, {250, 240, 200}},   // cake slice
        {{240, 140, 190}, {140, 200, 250}, {250, 220, 120}},  // cupcake
        {{240, 120, 170}, {120, 80, 50}, {250, 230, 110}},    // doughnut
        {{140, 60, 170}, {120, 200, 80}, {200, 60, 90}},      // grapes
        {{230, 40, 60}, {250, 150, 170}, {250, 200, 80}},     // strawberry
        {{240, 70, 90}, {250, 200, 70}, {250, 140, 100}},     // melon slice
        {{250, 230, 70}, {150, 220, 70}, {250, 160, 50}},     // citrus
        {{220, 60, 50}, {200, 160, 110}, {120, 170, 230}},    // mushroom
    };
    const Rgb c = tones[shape][tone];
    // The measures shared by the shapes: a centre, a radius of 0.42 of the shorter side, which
    // leaves a margin for outlines, and an outline that grows with the frame but is never below 1.
    const double cx = b.w / 2, cy = b.h / 2, r = b.m() * 0.42, lw = std::max(1.0, b.m() * 0.035);
    switch (shape) {
        case 0:  // apple
            // Two overlapping halves finished with fillLine() and not fillUnion(), so the outline
            // of each half also shows inside, as the fold of the fruit.
            ellipse(cr, cx - r * 0.35, cy + r * 0.1, r * 0.6, r * 0.75);
            ellipse(cr, cx + r * 0.35, cy + r * 0.1, r * 0.6, r * 0.75);
            fillLine(cr, c, lw);
            cairo_move_to(cr, cx, cy - r * 0.55);
            cairo_line_to(cr, cx + r * 0.1, cy - r * 0.95);
            stroke(cr, kBark, lw * 1.5);
            ellipse(cr, cx + r * 0.35, cy - r * 0.85, r * 0.25, r * 0.12);
            fillLine(cr, kLeaf, lw * 0.7);
            break;
        case 1:  // pear
            ellipse(cr, cx, cy + r * 0.35, r * 0.7, r * 0.6);
            ellipse(cr, cx, cy - r * 0.3, r * 0.4, r * 0.5);
            fillLine(cr, c, lw);
            cairo_move_to(cr, cx, cy - r * 0.75);
            cairo_line_to(cr, cx - r * 0.05, cy - r);
            stroke(cr, kBark, lw * 1.5);
            break;
        case 2:  // cherries
            cairo_move_to(cr, cx - r * 0.4, cy + r * 0.3);
            cairo_curve_to(cr, cx - r * 0.3, cy - r * 0.4, cx, cy - r * 0.8, cx + r * 0.1, cy - r);
            cairo_move_to(cr, cx + r * 0.45, cy + r * 0.35);
            cairo_curve_to(cr, cx + r * 0.4, cy - r * 0.3, cx + r * 0.2, cy - r * 0.8, cx + r * 0.1,
                           cy - r);
            stroke(cr, shade(kLeaf, 0.7), lw * 1.3);
            // Each cherry is filled and outlined by itself, so the right one lies in front where
            // they meet. The stalks came before them and end behind the fruit.
            ellipse(cr, cx - r * 0.45, cy + r * 0.5, r * 0.42, r * 0.42);
            fillLine(cr, c, lw);
            ellipse(cr, cx + r * 0.45, cy + r * 0.55, r * 0.42, r * 0.42);
            fillLine(cr, c, lw);
            break;
        case 3:  // banana
            cairo_move_to(cr, cx - r, cy - r * 0.4);
            cairo_curve_to(cr, cx - r * 0.6, cy + r, cx + r * 0.6, cy + r, cx + r, cy - r * 0.5);
            cairo_curve_to(cr, cx + r * 0.4, cy + r * 0.35, cx - r * 0.4, cy + r * 0.35, cx - r,
                           cy - r * 0.4);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            break;
        case 4:  // carrot
            cairo_move_to(cr, cx - r * 0.45, cy - r * 0.5);
            cairo_line_to(cr, cx + r * 0.45, cy - r * 0.5);
            cairo_line_to(cr, cx, cy + r);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            for (int k = -1; k <= 1; ++k) {
                ellipse(cr, cx + k * r * 0.22, cy - r * 0.75, r * 0.12, r * 0.28);
                fillLine(cr, kLeaf, lw * 0.7);
            }
            break;
        case 5:  // cake slice
            cairo_move_to(cr, cx - r, cy + r * 0.6);
            cairo_line_to(cr, cx + r, cy + r * 0.6);
            cairo_line_to(cr, cx + r, cy - r * 0.1);
            cairo_line_to(cr, cx - r * 0.6, cy - r * 0.6);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            cairo_rectangle(cr, cx - r * 0.9, cy + r * 0.05, r * 1.85, r * 0.15);
            fill(cr, kWhite, 0.9);
            ellipse(cr, cx + r * 0.5, cy - r * 0.4, r * 0.18, r * 0.18);
            fillLine(cr, {220, 20, 50}, lw * 0.7);
            break;
        case 6:  // cupcake
            cairo_move_to(cr, cx - r * 0.7, cy);
            cairo_line_to(cr, cx + r * 0.7, cy);
            cairo_line_to(cr, cx + r * 0.5, cy + r);
            cairo_line_to(cr, cx - r * 0.5, cy + r);
            cairo_close_path(cr);
            fillLine(cr, {210, 160, 100}, lw);
            ellipse(cr, cx, cy - r * 0.2, r * 0.85, r * 0.55);
            fillLine(cr, c, lw);
            ellipse(cr, cx, cy - r * 0.8, r * 0.18, r * 0.18);
            fillLine(cr, {220, 20, 50}, lw * 0.7);
            break;
        case 7:  // doughnut
            ellipse(cr, cx, cy, r, r * 0.85);
            fillLine(cr, {214, 160, 96}, lw);
            ellipse(cr, cx, cy - r * 0.05, r * 0.85, r * 0.68);
            fill(cr, c);
            ellipse(cr, cx, cy, r * 0.3, r * 0.25);
            // Punches the hole: with CLEAR a fill erases to transparent, so what lies behind the
            // picture shows through it. The operator has to go back to OVER, or each later shape
            // would erase too.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            break;
        case 8:  // grapes
            // Four rows of 4, 3, 2 and 1 grapes. Subtracting half of the row's last index centres
            // it: the row of four sits at -1.5, -0.5, 0.5 and 1.5 steps, and the row of three at
            // -1, 0 and 1.
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 4 - row; ++k) {
                    ellipse(cr, cx + (k - (3 - row) / 2.0) * r * 0.45,
                            cy - r * 0.45 + row * r * 0.4, r * 0.26, r * 0.26);
                    fillLine(cr, c, lw * 0.8);
                }
            break;
        case 9:  // strawberry
            cairo_move_to(cr, cx, cy + r);
            cairo_curve_to(cr, cx - r * 1.2, cy + r * 0.2, cx - r * 0.8, cy - r * 0.7, cx,
                           cy - r * 0.55);
            cairo_curve_to(cr, cx + r * 0.8, cy - r * 0.7, cx + r * 1.2, cy + r * 0.2, cx, cy + r);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            star(cr, cx, cy - r * 0.6, r * 0.35, 5, 0.4);
            fill(cr, kLeaf);
            for (int k = 0; k < 6; ++k) {
                const int row = k / 3;
                ellipse(cr, cx + ((k % 3) - 1) * r * 0.35, cy + row * r * 0.4, r * 0.05, r * 0.07);
                fill(cr, {255, 240, 150});
            }
            break;
        case 10:  // melon slice
            cairo_move_to(cr, cx - r, cy - r * 0.3);
            // Going from kPi down to 0 leads through kPi / 2, which is below the centre, so the
            // slice hangs under its straight edge. The pink flesh repeats the shape at 0.85 of the
            // radius and leaves the rind as a border.
            cairo_arc_negative(cr, cx, cy - r * 0.3, r, kPi, 0);
            cairo_close_path(cr);
            fillLine(cr, {90, 170, 70}, lw);
            cairo_move_to(cr, cx - r * 0.85, cy - r * 0.3);
            cairo_arc_negative(cr, cx, cy - r * 0.3, r * 0.85, kPi, 0);
            cairo_close_path(cr);
            fill(cr, c);
            for (int k = -1; k <= 1; ++k) {
                ellipse(cr, cx + k * r * 0.35, cy + r * 0.1, r * 0.05, r * 0.08);
                fill(cr, kInk);
            }
            break;
        case 11:  // citrus
            ellipse(cr, cx, cy, r, r);
            fillLine(cr, c, lw);
            ellipse(cr, cx, cy, r * 0.75, r * 0.75);
            fill(cr, mix(c, kWhite, 0.45));
            // Three lines across would do the same; here six spokes start at the centre, and the
            // last colour is the peel's own, over a paler disc.
            for (int k = 0; k < 6; ++k) {
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + r * 0.75 * std::cos(k * kPi / 3),
                              cy + r * 0.75 * std::sin(k * kPi / 3));
            }
            stroke(cr, c, lw);
            break;
        default:  // mushroom
            cairo_rectangle(cr, cx - r * 0.25, cy, r * 0.5, r * 0.9);
            fillLine(cr, {250, 240, 220}, lw);
            cairo_move_to(cr, cx - r, cy + r * 0.1);
            cairo_curve_to(cr, cx - r, cy - r * 1.1, cx + r, cy - r * 1.1, cx + r, cy + r * 0.1);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            for (int k = -1; k <= 1; ++k) {
                ellipse(cr, cx + k * r * 0.45, cy - r * 0.4 + std::abs(k) * r * 0.2, r * 0.13,
                        r * 0.1);
                fill(cr, kWhite);
            }
            break;
    }
    // A small gloss common to all the shapes, on the upper left where the light falls in the other
    // pictures too.
    shine(cr, cx - r * 0.35, cy - r * 0.3, r * 0.14, r * 0.1, 0.5);
}

void drawCandy(cairo_t* cr, Box b, int look) {
    static const Rgb kLooks[] = {{240, 70, 110},  {250, 170, 40}, {120, 200, 80}, {90, 150, 240},
                                 {180, 100, 220}, {250, 220, 70}, {60, 200, 200}, {240, 110, 60}};
    // Eight colours, counted from 1 and used in turn: look 9 is look 1 again, and anything below 1
    // takes the first.
    const Rgb c = kLooks[(std::max(1, look) - 1) % 8];
    const double cx = b.w / 2, cy = b.h / 2, rx = b.w * 0.24, ry = b.h * 0.4;
    // Both ends of the wrapper come first, their points reaching under the sweet, whose oval then
    // covers them.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, cx + side * rx * 0.8, cy);
        cairo_line_to(cr, cx + side * b.w * 0.48, cy - b.h * 0.38);
        cairo_line_to(cr, cx + side * b.w * 0.48, cy + b.h * 0.38);
        cairo_close_path(cr);
        fillLine(cr, mix(c, kWhite, 0.35), std::max(1.0, b.m() * 0.06));
    }
    ellipse(cr, cx, cy, rx, ry);
    fillLine(cr, c, std::max(1.0, b.m() * 0.06));
    cairo_move_to(cr, cx - rx * 0.5, cy - ry * 0.7);
    cairo_line_to(cr, cx + rx * 0.2, cy + ry * 0.8);
    stroke(cr, kWhite, std::max(1.0, b.m() * 0.1), 0.7);
}
void drawCandyIcon(cairo_t* cr, Box b) {
    // A wrapped candy across the middle of a square icon.
    cairo_save(cr);
    // The candy gets the full width but only the middle 60% of the height, since drawCandy()
    // stretches with its box and would look swollen in a square.
    cairo_translate(cr, 0, b.h * 0.2);
    drawCandy(cr, {b.w, b.h * 0.6}, 1);
    cairo_restore(cr);
}

void gemPath(cairo_t* cr, double cx, double cy, double r) {
    // Adds a cut gem to the path: a flat top, the widest line at 0.3 r above the centre, a tip at
    // 0.9 r below it. The shape is wider than high, and (cx, cy) is not quite its middle.
    cairo_move_to(cr, cx - r, cy - r * 0.3);
    cairo_line_to(cr, cx - r * 0.55, cy - r * 0.75);
    cairo_line_to(cr, cx + r * 0.55, cy - r * 0.75);
    cairo_line_to(cr, cx + r, cy - r * 0.3);
    cairo_line_to(cr, cx, cy + r * 0.9);
    cairo_close_path(cr);
}
void drawGem(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    gemPath(cr, cx, cy, r);
    fillLine(cr, c, std::max(1.0, r * 0.08), 0.55);
    // The facets run between corners used in gemPath(): the widest line, and two edges down to the
    // tip. If the outline changes, these have to change with it. The translucent triangle at the
    // top left is the light on one facet.
    cairo_move_to(cr, cx - r, cy - r * 0.3);
    cairo_line_to(cr, cx + r, cy - r * 0.3);
    cairo_move_to(cr, cx - r * 0.4, cy - r * 0.3);
    cairo_line_to(cr, cx, cy + r * 0.9);
    cairo_line_to(cr, cx + r * 0.4, cy - r * 0.3);
    stroke(cr, mix(c, kWhite, 0.5), std::max(0.8, r * 0.05));
    cairo_move_to(cr, cx - r * 0.55, cy - r * 0.75);
    cairo_line_to(cr, cx - r * 0.2, cy - r * 0.3);
    cairo_line_to(cr, cx + r * 0.1, cy - r * 0.75);
    cairo_close_path(cr);
    fill(cr, kWhite, 0.5);
}
void drawRuby(cairo_t* cr, Box b, bool pile) {
    const Rgb red{226, 30, 72};
    if (!pile) {
        drawGem(cr, b.w / 2, b.h * 0.52, b.m() * 0.46, red);
        return;
    }
    // Two gems at the back and a larger one in front; the front one comes last because it overlaps
    // both.
    drawGem(cr, b.w * 0.32, b.h * 0.6, b.m() * 0.28, red);
    drawGem(cr, b.w * 0.68, b.h * 0.6, b.m() * 0.28, red);
    drawGem(cr, b.w * 0.5, b.h * 0.42, b.m() * 0.32, red);
}

void drawSeed(cairo_t* cr, Box b) {
    // Pointed at the top and round below. The size follows the shorter side and the place follows
    // the box's middle, so a caller can move the seed down by passing a taller box, as the sprout
    // food does.
    const double cx = b.w / 2, r = b.m() * 0.4;
    cairo_move_to(cr, cx, b.h / 2 - r * 1.1);
    cairo_curve_to(cr, cx + r * 1.1, b.h / 2, cx + r * 0.8, b.h / 2 + r, cx, b.h / 2 + r);
    cairo_curve_to(cr, cx - r * 0.8, b.h / 2 + r, cx - r * 1.1, b.h / 2, cx, b.h / 2 - r * 1.1);
    cairo_close_path(cr);
    fillLine(cr, {176, 120, 60}, std::max(1.0, r * 0.08));
    shine(cr, cx - r * 0.3, b.h / 2, r * 0.15, r * 0.3, 0.5);
}
void drawSeedling(cairo_t* cr, Box b) {
    ellipse(cr, b.w / 2, b.h * 0.82, b.w * 0.4, b.h * 0.14);
    fillLine(cr, {150, 98, 58}, b.lw());
    cairo_save(cr);
    // The sprout is lifted by 0.15 of the height, which puts the foot of its stem at 0.85, inside
    // the mound of soil drawn around 0.82.
    cairo_translate(cr, 0, -b.h * 0.15);
    drawSprout(cr, {b.w, b.h}, false);
    cairo_restore(cr);
}
void drawEther(cairo_t* cr, Box b) {
    // A drop in the frame's middle square: in a wide frame (the income bubble's experience
    // icon, 200 x 40) a drop stretched to the whole width read as a smear.
    if (b.w > b.h * 1.2) {
        // Calls itself with a square box, where the test above can't hold, so it goes one level
        // deep and no further. In a 200 x 40 frame the origin moves by (200 - 40) / 2 = 80 and the
        // drop is drawn 40 x 40.
        cairo_save(cr);
        cairo_translate(cr, (b.w - b.h) / 2, 0);
        drawEther(cr, {b.h, b.h});
        cairo_restore(cr);
        return;
    }
    radialGlow(cr, b.w / 2, b.h / 2, b.m() * 0.5, {200, 150, 255}, 0.7);
    cairo_move_to(cr, b.w / 2, b.h * 0.12);
    cairo_curve_to(cr, b.w * 0.85, b.h * 0.5, b.w * 0.75, b.h * 0.88, b.w / 2, b.h * 0.88);
    cairo_curve_to(cr, b.w * 0.25, b.h * 0.88, b.w * 0.15, b.h * 0.5, b.w / 2, b.h * 0.12);
    cairo_close_path(cr);
    fillLine(cr, {150, 80, 230}, b.lw());
    star(cr, b.w * 0.45, b.h * 0.6, b.m() * 0.12, 4, 0.35);
    fill(cr, kWhite, 0.9);
}

// Declared ahead for the tickets and badges, whose signs are glyphs. The default ink, white, is
// set here and holds for every call that names none.
void drawGlyph(cairo_t* cr, Box b, int g, Rgb ink = kWhite);

void drawTicket(cairo_t* cr, Box b, Rgb c, int g) {
    const double x = b.w * 0.08, y = b.h * 0.2, w = b.w * 0.84, h = b.h * 0.6;
    roundRect(cr, x, y, w, h, h * 0.15);
    // A circle on the middle of each short side. They belong to the same path as the rectangle,
    // which matters for the fill below.
    for (int side : {0, 1}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + side * w, y + h / 2, h * 0.15, 0, 2 * kPi);
    }
    // With this rule an area covered twice stays empty, so the part of each circle that lies
    // inside the rectangle becomes a notch. Under the normal rule the circles would be filled like
    // the rest. The normal rule has to return afterwards, because shapes built from overlapping
    // puffs would otherwise get holes.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillLine(cr, c, std::max(1.0, b.m() * 0.05));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_save(cr);
    // The sign gets the middle of the ticket: 0.4 of the width and half of the height.
    cairo_translate(cr, b.w * 0.3, b.h * 0.25);
    drawGlyph(cr, {b.w * 0.4, b.h * 0.5}, g);
    cairo_restore(cr);
}

// The round badge of a booster, with the glyph g in its middle. A function of the same name
// without g draws something else, the red alert disc; the number of arguments decides which one is
// called.
void drawBadge(cairo_t* cr, Box b, int g) {
    const double r = b.m() * 0.46;
    ellipse(cr, b.w / 2, b.h / 2, r, r);
    fillLine(cr, {250, 150, 40}, std::max(1.0, r * 0.1), 0.7);
    ellipse(cr, b.w / 2, b.h / 2, r * 0.78, r * 0.78);
    fill(cr, {255, 190, 70});
    cairo_save(cr);
    // A square of 1.2 r centred in the disc. Its half diagonal is 0.85 r, and the glyph fills only
    // the inner part of its box, so the sign stays within the lighter disc.
    cairo_translate(cr, b.w / 2 - r * 0.6, b.h / 2 - r * 0.6);
    drawGlyph(cr, {r * 1.2, r * 1.2}, g);
    cairo_restore(cr);
}
void drawBerry(cairo_t* cr, Box b) {
    const double r = b.m() * 0.34;
    ellipse(cr, b.w / 2, b.h * 0.58, r, r);
    fillLine(cr, {236, 80, 150}, std::max(1.0, r * 0.1));
    // Five thin points set on the upper edge of the berry serve as its leaves.
    star(cr, b.w / 2, b.h * 0.58 - r, r * 0.5, 5, 0.4);
    fill(cr, kLeaf);
    shine(cr, b.w / 2 - r * 0.35, b.h * 0.5, r * 0.2, r * 0.15, 0.6);
}
void drawMagnifier(cairo_t* cr, Box b) {
    const double r = b.m() * 0.28;
    // The handle first: the lens covers the end that points to its centre. The glyph for the lens
    // calls this function, so the two are the same picture.
    cairo_move_to(cr, b.w * 0.58, b.h * 0.58);
    cairo_line_to(cr, b.w * 0.9, b.h * 0.9);
    stroke(cr, kBark, r * 0.45);
    ellipse(cr, b.w * 0.4, b.h * 0.4, r, r);
    fillLine(cr, {190, 230, 250}, r * 0.25, 0.45);
    shine(cr, b.w * 0.33, b.h * 0.33, r * 0.3, r * 0.2, 0.8);
}
void drawTopHat(cairo_t* cr, Box b, Rgb c) {
    // Brim, then the tube over its back half, then the red band on the tube. The gift hat and the
    // declared top hats build on this drawing and place their additions by its shares.
    ellipse(cr, b.w / 2, b.h * 0.82, b.w * 0.46, b.h * 0.12);
    fillLine(cr, c, b.lw());
    roundRect(cr, b.w * 0.24, b.h * 0.15, b.w * 0.52, b.h * 0.68, b.w * 0.06);
    fillLine(cr, c, b.lw());
    cairo_rectangle(cr, b.w * 0.24, b.h * 0.6, b.w * 0.52, b.h * 0.1);
    fill(cr, {230, 60, 80});
}
void drawCap(cairo_t* cr, Box b, Rgb c, int n) {
    // The remainder of n by 4 picks one of three shapes: 0 a top hat, 2 a cone, 1 and 3 the round
    // cap with a peak. Callers that want a certain shape pass 1 or 2 directly.
    if (n % 4 == 0) {
        drawTopHat(cr, b, c);
        return;
    }
    if (n % 4 == 2) {  // a cone with a pompom
        cairo_move_to(cr, b.w * 0.12, b.h * 0.9);
        cairo_line_to(cr, b.w * 0.5, b.h * 0.12);
        cairo_line_to(cr, b.w * 0.88, b.h * 0.9);
        cairo_close_path(cr);
        fillLine(cr, c, b.lw());
        ellipse(cr, b.w / 2, b.h * 0.12, b.m() * 0.1, b.m() * 0.1);
        fillLine(cr, kWhite, b.lw() * 0.6, 0.7);
        return;
    }
    // A round cap with a peak.
    cairo_move_to(cr, b.w * 0.12, b.h * 0.75);
    cairo_curve_to(cr, b.w * 0.12, b.h * 0.05, b.w * 0.88, b.h * 0.05, b.w * 0.88, b.h * 0.75);
    cairo_close_path(cr);
    fillLine(cr, c, b.lw());
    ellipse(cr, b.w * 0.62, b.h * 0.78, b.w * 0.36, b.h * 0.1);
    fillLine(cr, shade(c, 0.8), b.lw());
}
void drawGlasses(cairo_t* cr, Box b, Rgb c) {
    // The radius is limited by both sides of the frame. At 100 x 50 it is 19, the lenses stand at
    // 26 and 74, and the bridge spans from 45 to 55, between their inner edges.
    const double r = std::min(b.w * 0.2, b.h * 0.38);
    for (int side : {-1, 1}) {
        ellipse(cr, b.w / 2 + side * b.w * 0.24, b.h / 2, r, r);
        // The glass is see-through so that the eyes of the wearer stay visible, and the path is
        // kept for the rim. The rim uses the frame's colour, not a shade of the glass.
        paint(cr, {200, 236, 250}, 0.6);
        cairo_fill_preserve(cr);
        stroke(cr, c, std::max(1.5, r * 0.28));
    }
    cairo_move_to(cr, b.w / 2 - b.w * 0.24 + r, b.h / 2);
    cairo_curve_to(cr, b.w * 0.45, b.h * 0.4, b.w * 0.55, b.h * 0.4, b.w / 2 + b.w * 0.24 - r,
                   b.h / 2);
    stroke(cr, c, std::max(1.5, r * 0.22));
}
void drawCloth(cairo_t* cr, Box b, std::string_view name) {
    std::string cloth(name);
    // The frame worn and the frame in the menu have to show one garment, so the tint is taken from
    // the name without "_menu". The number that picks the hat's shape is read from that shorter
    // name too.
    if (const size_t at = cloth.rfind("_menu"); at != std::string::npos) cloth.erase(at);
    const Rgb c = panelTint(cloth);
    if (clothIsHat(cloth))
        drawCap(cr, b, shade(c, 0.9), numberAt(cloth, 0, 2));
    else
        drawGlasses(cr, b, shade(c, 0.7));
    if (has(name, "vip")) {
        star(cr, b.w * 0.8, b.h * 0.2, b.m() * 0.14);
        fill(cr, kGold);
    }
}

// ---------------------------------------------------------------- foods and clothes by their names

void heartPath(cairo_t* cr, double cx, double cy, double r) {
    // Adds a heart to the path, its tip pointing down at 0.9 r below (cx, cy) and the notch at
    // 0.45 r above. Whoever calls it decides on the fill; the clover leaves and the heart glasses
    // use it.
    cairo_move_to(cr, cx, cy + r * 0.9);
    cairo_curve_to(cr, cx - r * 1.6, cy - r * 0.1, cx - r * 0.6, cy - r * 1.3, cx, cy - r * 0.45);
    cairo_curve_to(cr, cx + r * 0.6, cy - r * 1.3, cx + r * 1.6, cy - r * 0.1, cx, cy + r * 0.9);
    cairo_close_path(cr);
}
void dropPath(cairo_t* cr, double cx, double cy, double r) {
    // Adds a drop to the path: the point at 1.1 r above the centre, the round part below it. It
    // serves for a food, for amber and, very small, for tears.
    cairo_move_to(cr, cx, cy - r * 1.1);
    cairo_curve_to(cr, cx + r * 0.3, cy - r * 0.5, cx + r * 0.9, cy, cx + r * 0.9, cy + r * 0.35);
    cairo_curve_to(cr, cx + r * 0.9, cy + r * 0.9, cx - r * 0.9, cy + r * 0.9, cx - r * 0.9,
                   cy + r * 0.35);
    cairo_curve_to(cr, cx - r * 0.9, cy, cx - r * 0.3, cy - r * 0.5, cx, cy - r * 1.1);
    cairo_close_path(cr);
}
void leafAt(cairo_t* cr, double x, double y, double len, double angle, Rgb c, double lw) {
    // Draws a leaf whose stalk end is at (x, y) and whose tip lies len away in the direction of
    // angle: 0 points right, -kPi / 2 up. The turn is undone before the fill, which does no harm,
    // as the path keeps the places it was given.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, len * 0.3, -len * 0.35, len * 0.8, -len * 0.3, len, 0);
    cairo_curve_to(cr, len * 0.8, len * 0.3, len * 0.3, len * 0.35, 0, 0);
    cairo_close_path(cr);
    cairo_restore(cr);
    fillLine(cr, c, lw, 0.65);
}
// A cake of layers: sponge, cream between, icing on top with a cherry.
void drawLayerCake(cairo_t* cr, double cx, double cy, double r, Rgb icing, double lw, bool crown) {
    // Width and height of the sponge in shares of r. The point (cx, cy) isn't its middle: the top
    // lies 0.3 of the height above cy, which leaves room for a cherry or crown above.
    const double w = r * 1.7, h = r * 1.1, x = cx - w / 2, y = cy - h * 0.3;
    roundRect(cr, x, y, w, h, r * 0.12);
    fillLine(cr, {236, 190, 120}, lw);
    // The cream is set in by one line width at both ends, so it doesn't paint over the outline of
    // the sponge.
    cairo_rectangle(cr, x + lw, y + h * 0.45, w - 2 * lw, h * 0.14);
    fill(cr, {255, 248, 236});
    cairo_move_to(cr, x, y + h * 0.25);
    cairo_line_to(cr, x, y + r * 0.05);
    cairo_curve_to(cr, x, y - r * 0.2, x + w, y - r * 0.2, x + w, y + r * 0.05);
    cairo_line_to(cr, x + w, y + h * 0.25);
    // The lower edge of the icing, drawn back from right to left as five drips. For i = 4 the
    // curve goes from x + w to x + 0.8 w, pulled down by control points at 0.45 of the height; i =
    // 0 ends at x, where the path closes up the left side.
    for (int i = 4; i >= 0; --i)
        cairo_curve_to(cr, x + w * (i + 0.8) / 5, y + h * 0.45, x + w * (i + 0.2) / 5, y + h * 0.45,
                       x + w * i / 5, y + h * 0.25);
    cairo_close_path(cr);
    fillLine(cr, icing, lw);
    if (crown) {
        // The lower edge of the gold crown, a little above the sponge, where the icing bulges up.
        const double t = y - r * 0.15;
        cairo_move_to(cr, cx - r * 0.4, t);
        cairo_line_to(cr, cx - r * 0.45, t - r * 0.45);
        cairo_line_to(cr, cx - r * 0.2, t - r * 0.22);
        cairo_line_to(cr, cx, t - r * 0.55);
        cairo_line_to(cr, cx + r * 0.2, t - r * 0.22);
        cairo_line_to(cr, cx + r * 0.45, t - r * 0.45);
        cairo_line_to(cr, cx + r * 0.4, t);
        cairo_close_path(cr);
        fillLine(cr, kGold, lw);
    } else {
        ellipse(cr, cx, y - r * 0.22, r * 0.2, r * 0.2);
        fillLine(cr, {220, 20, 50}, lw * 0.8);
    }
}

void drawFoodItem(cairo_t* cr, Box b, std::string_view frame) {
    // Looks up what the frame has to show: a look, a colour and a noun. The switch below draws the
    // look, and a few looks also read the noun to choose between two versions. A frame without an
    // entry is drawn as the first one in the table.
    const FoodPicture* f = foodPicture(frame);
    if (!f) f = &kFoodPictures[0];
    const Rgb c = f->colour;
    const double cx = b.w / 2, cy = b.h / 2, r = b.m() * 0.42, lw = std::max(1.0, b.m() * 0.035);
    switch (f->look) {
        case FoodLook::Beet:  // a round root with a tail and leaves
            // Three leaves in a fan, half a radian apart around straight up. They are drawn before
            // the root, which hides their lower ends.
            for (int k = -1; k <= 1; ++k)
                leafAt(cr, cx + k * r * 0.1, cy - r * 0.35, r * 0.75, -kPi / 2 + k * 0.5, kLeaf,
                       lw);
            cairo_move_to(cr, cx, cy + r);
            cairo_curve_to(cr, cx - r * 0.2, cy + r * 0.7, cx - r * 0.8, cy + r * 0.5,
                           cx - r * 0.75, cy);
            cairo_curve_to(cr, cx - r * 0.7, cy - r * 0.55, cx + r * 0.7, cy - r * 0.55,
                           cx + r * 0.75, cy);
            cairo_curve_to(cr, cx + r * 0.8, cy + r * 0.5, cx + r * 0.2, cy + r * 0.7, cx, cy + r);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            break;
        case FoodLook::Drop:  // a glossy drop
            dropPath(cr, cx, cy, r);
            fillLine(cr, c, lw, 0.7);
            shine(cr, cx - r * 0.35, cy + r * 0.1, r * 0.14, r * 0.25, 0.6);
            break;
        case FoodLook::Jar: {  // a jam jar: glass, red jam, a checked lid
            roundRect(cr, cx - r * 0.65, cy - r * 0.45, r * 1.3, r * 1.4, r * 0.25);
            fillLine(cr, c, lw);
            roundRect(cr, cx - r * 0.75, cy - r * 0.85, r * 1.5, r * 0.45, r * 0.1);
            fillLine(cr, {250, 250, 250}, lw);
            // Four small squares, in the upper and the lower half of the lid in turn, make the
            // checks. They form one path and are filled together.
            for (int k = 0; k < 4; ++k) {
                cairo_rectangle(cr, cx - r * 0.75 + k * r * 0.375,
                                cy - r * 0.85 + (k % 2) * r * 0.22, r * 0.19, r * 0.22);
            }
            fill(cr, {230, 50, 60});
            roundRect(cr, cx - r * 0.4, cy, r * 0.8, r * 0.5, r * 0.08);
            fillLine(cr, {255, 244, 214}, lw * 0.6);
            break;
        }
        case FoodLook::Clover:  // three heart leaves on a stem
            cairo_move_to(cr, cx, cy + r * 0.1);
            cairo_curve_to(cr, cx, cy + r * 0.6, cx + r * 0.2, cy + r * 0.8, cx + r * 0.3, cy + r);
            stroke(cr, shade(c, 0.7), lw * 1.6);
            for (int k = 0; k < 3; ++k) {
                const double a = -kPi / 2 + (k - 1) * 2.1;
                cairo_save(cr);
                cairo_translate(cr, cx + std::cos(a) * r * 0.42, cy + std::sin(a) * r * 0.42);
                cairo_rotate(cr, a + kPi / 2 + kPi);
                heartPath(cr, 0, 0, r * 0.42);
                cairo_restore(cr);
                fillLine(cr, c, lw);
            }
            break;
        case FoodLook::Nut:  // a hazelnut under caramel
            // The nut, then the caramel as a cap whose lower edge curves up in the middle,
            // following the round nut.
            ellipse(cr, cx, cy + r * 0.15, r * 0.75, r * 0.8);
            fillLine(cr, c, lw);
            cairo_move_to(cr, cx - r * 0.8, cy - r * 0.1);
            cairo_curve_to(cr, cx - r * 0.7, cy - r * 0.9, cx + r * 0.7, cy - r * 0.9, cx + r * 0.8,
                           cy - r * 0.1);
            cairo_curve_to(cr, cx + r * 0.3, cy - r * 0.3, cx - r * 0.3, cy - r * 0.3, cx - r * 0.8,
                           cy - r * 0.1);
            cairo_close_path(cr);
            fillLine(cr, {230, 160, 60}, lw);
            break;
        case FoodLook::Tart:   // an open tart full of fruit
        case FoodLook::Pie: {  // a pie with a lattice over cherries
            // Both are the same crust and filling seen at an angle; only the top differs, a
            // lattice for the pie and three pieces of fruit for the tart.
            const bool pie = f->look == FoodLook::Pie;
            ellipse(cr, cx, cy + r * 0.2, r, r * 0.55);
            fillLine(cr, {214, 160, 96}, lw);
            ellipse(cr, cx, cy + r * 0.12, r * 0.8, r * 0.4);
            fill(cr, c);
            if (pie) {
                // The strips are longer than the filling is wide and get cut to its oval by the
                // clip. The oval has to be added again for that, since filling it cleared the
                // path. The clip ends with the restore, so the next shapes aren't cut.
                cairo_save(cr);
                ellipse(cr, cx, cy + r * 0.12, r * 0.8, r * 0.4);
                cairo_clip(cr);
                for (int k = -3; k <= 3; ++k) {
                    cairo_move_to(cr, cx + k * r * 0.25 - r * 0.4, cy - r * 0.4);
                    cairo_line_to(cr, cx + k * r * 0.25 + r * 0.4, cy + r * 0.6);
                    cairo_move_to(cr, cx + k * r * 0.25 + r * 0.4, cy - r * 0.4);
                    cairo_line_to(cr, cx + k * r * 0.25 - r * 0.4, cy + r * 0.6);
                }
                stroke(cr, {236, 190, 120}, lw * 1.6);
                cairo_restore(cr);
            } else {
                for (int k = -1; k <= 1; ++k) {
                    ellipse(cr, cx + k * r * 0.4, cy + r * 0.08 + std::abs(k) * r * 0.05, r * 0.2,
                            r * 0.16);
                    fillLine(cr, shade(c, 0.8), lw * 0.6);
                }
            }
            break;
        }
        case FoodLook::Leaf:  // two mint leaves with veins
            // Two leaves from nearby points at different angles; the second lies in front and is
            // greener. The line of the vein follows the first.
            leafAt(cr, cx - r * 0.8, cy + r * 0.5, r * 1.5, -0.7, c, lw);
            leafAt(cr, cx - r * 0.3, cy + r * 0.8, r * 1.2, -1.3, mix(c, kLeaf, 0.5), lw);
            cairo_move_to(cr, cx - r * 0.8, cy + r * 0.5);
            cairo_line_to(cr, cx + r * 0.3, cy - r * 0.45);
            stroke(cr, shade(c, 0.7), lw * 0.8);
            break;
        case FoodLook::Cake:
            // The noun decides the top: "royal cake" gets the crown, any other cake the cherry.
            drawLayerCake(cr, cx, cy + r * 0.15, r, c, lw, f->noun == "royal cake");
            break;
        case FoodLook::Melon:  // a round melon with stripes and a slice cut out
            ellipse(cr, cx, cy, r, r * 0.85);
            fillLine(cr, c, lw);
            // Five stripes that bow outwards from the middle one, which is straight. The outer
            // ones start lower and end higher, so they stay within the round of the melon.
            for (int k = -2; k <= 2; ++k) {
                cairo_move_to(cr, cx + k * r * 0.35, cy - r * 0.8 + std::abs(k) * r * 0.15);
                cairo_curve_to(cr, cx + k * r * 0.5, cy - r * 0.2, cx + k * r * 0.5, cy + r * 0.2,
                               cx + k * r * 0.35, cy + r * 0.8 - std::abs(k) * r * 0.15);
            }
            stroke(cr, shade(c, 0.78), lw);
            break;
        case FoodLook::CandyCorn: {  // the three-band kernel
            cairo_save(cr);
            cairo_move_to(cr, cx, cy - r);
            cairo_curve_to(cr, cx + r * 0.5, cy - r * 0.4, cx + r * 0.85, cy + r * 0.6,
                           cx + r * 0.7, cy + r * 0.85);
            cairo_curve_to(cr, cx + r * 0.3, cy + r * 1.0, cx - r * 0.3, cy + r * 1.0, cx - r * 0.7,
                           cy + r * 0.85);
            cairo_curve_to(cr, cx - r * 0.85, cy + r * 0.6, cx - r * 0.5, cy - r * 0.4, cx, cy - r);
            cairo_close_path(cr);
            // Clipping clears the path, so it is copied first. The bands are plain rectangles
            // across the frame, cut to the kernel by the clip; the outline is stroked from the
            // copy after the restore, because inside the clip its outer half would be lost.
            cairo_path_t* p = cairo_copy_path(cr);
            cairo_clip(cr);
            cairo_rectangle(cr, 0, 0, b.w, b.h);
            fill(cr, {250, 214, 60});
            cairo_rectangle(cr, 0, cy - r * 0.35, b.w, r * 0.7);
            fill(cr, c);
            cairo_rectangle(cr, 0, cy - r * 1.2, b.w, r * 0.55);
            fill(cr, {255, 252, 240});
            cairo_restore(cr);
            cairo_append_path(cr, p);
            cairo_path_destroy(p);
            stroke(cr, shade(c, 0.6), lw);
            break;
        }
        case FoodLook::Roll: {  // a rolled sponge seen from its end: a spiral of filling
            const bool rainbow = f->noun == "rainbow roll";
            ellipse(cr, cx, cy, r * 0.95, r * 0.85);
            fillLine(cr, rainbow ? Rgb{250, 240, 220} : Rgb{214, 160, 96}, lw);
            // With no point in the path, the first cairo_line_to() acts as a move, so the loop
            // needs no special start.
            cairo_new_path(cr);
            // Two and a half turns in steps of 0.2 radians. The radius grows evenly from 0.08 r to
            // 0.83 r, so the spiral stays inside the sponge, and its height is flattened as the
            // sponge's is.
            for (double t = 0; t < 5 * kPi; t += 0.2) {
                const double rr = r * 0.08 + r * 0.75 * t / (5 * kPi);
                cairo_line_to(cr, cx + std::cos(t) * rr, cy + std::sin(t) * rr * 0.9);
            }
            if (rainbow) {
                stroke(cr, {240, 80, 140}, lw * 2.2);
            } else {
                stroke(cr, c, lw * 2.4);
            }
            break;
        }
        case FoodLook::Crumble:  // a bowl of crumble with a pear on top
            // The bowl comes first and the crumbs lie along its rim, each overlapping the one
            // before; the pear is set on top of them.
            cairo_move_to(cr, cx - r, cy);
            cairo_curve_to(cr, cx - r, cy + r * 1.1, cx + r, cy + r * 1.1, cx + r, cy);
            cairo_close_path(cr);
            fillLine(cr, {120, 170, 230}, lw);
            for (int k = 0; k < 7; ++k) {
                ellipse(cr, cx - r * 0.8 + k * r * 0.27, cy - r * 0.05 * (k % 2), r * 0.17,
                        r * 0.12);
                fillLine(cr, {220, 170, 100}, lw * 0.5);
            }
            ellipse(cr, cx + r * 0.1, cy - r * 0.35, r * 0.32, r * 0.3);
            ellipse(cr, cx + r * 0.1, cy - r * 0.7, r * 0.2, r * 0.22);
            fillLine(cr, c, lw);
            break;
        case FoodLook::Honeycomb:  // hexagon cells, honey in some
            for (int k = 0; k < 7; ++k) {
                // Six cells around one: for k = 6 the distance is 0 and the cell is the centre. A
                // cell with corners at 0.33 r has its flat sides at 0.286 r, so neighbours need
                // 0.572 r between their centres. The 0.58 r used here leaves a hair's breadth
                // between them.
                const double a = k * kPi / 3, d = k == 6 ? 0 : r * 0.58;
                const double hx = cx + std::cos(a) * d, hy = cy + std::sin(a) * d;
                cairo_new_sub_path(cr);
                for (int s = 0; s < 6; ++s)
                    cairo_line_to(cr, hx + std::cos(kPi / 6 + s * kPi / 3) * r * 0.33,
                                  hy + std::sin(kPi / 6 + s * kPi / 3) * r * 0.33);
                cairo_close_path(cr);
                fillLine(cr, k % 2 ? c : mix(c, kWhite, 0.4), lw, 0.65);
            }
            break;
        case FoodLook::Brittle:   // a slab of toffee full of nuts
        case FoodLook::Toffee: {  // wrapped toffee squares
            // Both are toffee-coloured pieces, but wrapped toffee leaves the case early with its
            // two squares, and what follows is only for the slab with nuts.
            if (f->look == FoodLook::Toffee) {
                for (int k = 0; k < 2; ++k) {
                    const double x = cx - r * 0.95 + k * r * 0.95, y = cy - r * 0.35 + k * r * 0.3;
                    roundRect(cr, x, y, r * 0.9, r * 0.7, r * 0.12);
                    fillLine(cr, c, lw);
                    shine(cr, x + r * 0.25, y + r * 0.2, r * 0.15, r * 0.08, 0.5);
                }
                break;
            }
            cairo_move_to(cr, cx - r, cy - r * 0.3);
            cairo_line_to(cr, cx + r * 0.6, cy - r * 0.6);
            cairo_line_to(cr, cx + r, cy + r * 0.2);
            cairo_line_to(cr, cx - r * 0.3, cy + r * 0.7);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            for (int k = 0; k < 5; ++k) {
                ellipse(cr, cx - r * 0.55 + k * r * 0.3, cy - r * 0.1 + (k % 2) * r * 0.25,
                        r * 0.12, r * 0.09);
                fillLine(cr, {150, 90, 40}, lw * 0.5);
            }
            break;
        }
        case FoodLook::Puff:  // a round choux bun split by cream
            // Lower half, cream, upper half: each layer covers part of the one before, so the
            // cream shows only as a band between them.
            ellipse(cr, cx, cy + r * 0.3, r * 0.9, r * 0.5);
            fillLine(cr, c, lw);
            ellipse(cr, cx, cy, r * 0.85, r * 0.22);
            fillLine(cr, kWhite, lw, 0.75);
            ellipse(cr, cx, cy - r * 0.3, r * 0.8, r * 0.45);
            fillLine(cr, c, lw);
            for (int k = -1; k <= 1; ++k) {
                ellipse(cr, cx + k * r * 0.3, cy - r * 0.55, r * 0.06, r * 0.06);
                fill(cr, kWhite);
            }
            break;
        case FoodLook::Jelly:  // a wobbly jelly with a rose on top
            cairo_move_to(cr, cx - r * 0.9, cy + r * 0.8);
            cairo_curve_to(cr, cx - r * 0.8, cy - r * 0.2, cx - r * 0.6, cy - r * 0.6, cx,
                           cy - r * 0.6);
            cairo_curve_to(cr, cx + r * 0.6, cy - r * 0.6, cx + r * 0.8, cy - r * 0.2, cx + r * 0.9,
                           cy + r * 0.8);
            cairo_close_path(cr);
            // Almost opaque, so the ground shines through a little. The plate is drawn afterwards
            // and hides the straight lower edge of the jelly.
            fillLine(cr, c, lw, 0.65, 0.95);
            ellipse(cr, cx, cy + r * 0.8, r * 1.0, r * 0.18);
            fillLine(cr, {250, 250, 250}, lw);
            ellipse(cr, cx, cy - r * 0.7, r * 0.2, r * 0.16);
            fillLine(cr, {230, 40, 90}, lw * 0.7);
            shine(cr, cx - r * 0.45, cy, r * 0.12, r * 0.3, 0.5);
            break;
        case FoodLook::Bun:  // a round bun with a vanilla swirl
            ellipse(cr, cx, cy + r * 0.1, r * 0.95, r * 0.75);
            fillLine(cr, c, lw);
            cairo_new_path(cr);
            // Two turns from the centre out to 0.6 r, flattened like the bun.
            for (double t = 0; t < 4 * kPi; t += 0.2) {
                const double rr = r * 0.6 * t / (4 * kPi);
                cairo_line_to(cr, cx + std::cos(t) * rr, cy + r * 0.1 + std::sin(t) * rr * 0.75);
            }
            stroke(cr, {214, 160, 96}, lw * 1.2);
            break;
        case FoodLook::Bean:  // an oval cocoa bean with its seam
            cairo_save(cr);
            // Origin and tilt are set for the whole bean, so its seam is given in upright
            // coordinates and leans along with it.
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, -0.5);
            ellipse(cr, 0, 0, r * 0.6, r * 0.95);
            fillLine(cr, c, lw);
            cairo_move_to(cr, 0, -r * 0.85);
            cairo_curve_to(cr, r * 0.25, -r * 0.3, -r * 0.25, r * 0.3, 0, r * 0.85);
            stroke(cr, shade(c, 0.6), lw * 1.2);
            cairo_restore(cr);
            break;
        case FoodLook::Snap:  // a ginger biscuit: a round cookie, crackled, with crumbs
            ellipse(cr, cx, cy, r * 0.95, r * 0.9);
            fillLine(cr, c, lw);
            for (int k = 0; k < 4; ++k) {
                // Cracks at steps of 1.6 radians, a bit more than a quarter turn, each bent by
                // 0.3, so they look broken and not like a cross.
                const double a = k * 1.6;
                cairo_move_to(cr, cx + std::cos(a) * r * 0.15, cy + std::sin(a) * r * 0.15);
                cairo_line_to(cr, cx + std::cos(a + 0.3) * r * 0.6,
                              cy + std::sin(a + 0.3) * r * 0.6);
            }
            stroke(cr, shade(c, 0.7), lw);
            break;
        case FoodLook::RiceCake:  // a white rice cake wrapped in a nori band
            ellipse(cr, cx, cy, r * 0.8, r * 0.9);
            fillLine(cr, c, lw, 0.7);
            cairo_rectangle(cr, cx - r * 0.8, cy + r * 0.1, r * 1.6, r * 0.5);
            fill(cr, {40, 70, 50});
            break;
        case FoodLook::Marshmallow:  // two soft cylinders
            for (int k = 0; k < 2; ++k) {
                const double x = cx - r * 0.9 + k * r * 0.8, y = cy - r * 0.5 + k * r * 0.35;
                roundRect(cr, x, y, r * 1.0, r * 0.8, r * 0.3);
                fillLine(cr, k ? kWhite : c, lw, 0.75);
            }
            break;
        case FoodLook::Salad:  // a bowl of fruit pieces
            // The fruit is drawn before the bowl, whose body then hides the lower part of each
            // piece.
            for (int k = 0; k < 4; ++k) {
                static const Rgb kFruit[] = {
                    {230, 50, 50}, {250, 200, 60}, {120, 200, 60}, {250, 140, 40}};
                ellipse(cr, cx - r * 0.55 + k * r * 0.36, cy - r * 0.05 - (k % 2) * r * 0.2,
                        r * 0.24, r * 0.22);
                fillLine(cr, kFruit[k], lw * 0.7);
            }
            cairo_move_to(cr, cx - r, cy);
            cairo_curve_to(cr, cx - r, cy + r * 1.1, cx + r, cy + r * 1.1, cx + r, cy);
            cairo_close_path(cr);
            fillLine(cr, {250, 250, 250}, lw);
            break;
        case FoodLook::Pudding:  // a dark round pudding with white icing and berries
            ellipse(cr, cx, cy + r * 0.15, r * 0.9, r * 0.8);
            fillLine(cr, c, lw);
            cairo_move_to(cr, cx - r * 0.8, cy - r * 0.15);
            cairo_curve_to(cr, cx - r * 0.6, cy - r * 0.85, cx + r * 0.6, cy - r * 0.85,
                           cx + r * 0.8, cy - r * 0.15);
            // The lower edge of the icing runs back from right to left, and every second point
            // hangs 0.2 r lower, which gives it its drips.
            for (int k = 4; k >= 0; --k)
                cairo_line_to(cr, cx - r * 0.8 + k * r * 0.4, cy - r * 0.15 + (k % 2) * r * 0.2);
            cairo_close_path(cr);
            fillLine(cr, kWhite, lw, 0.75);
            for (int k = -1; k <= 1; k += 2) {
                ellipse(cr, cx + k * r * 0.12, cy - r * 0.62, r * 0.13, r * 0.13);
                fillLine(cr, {200, 30, 50}, lw * 0.6);
            }
            break;
        case FoodLook::StarFruit:
            star(cr, cx, cy, r, 5, 0.55);
            fillLine(cr, c, lw);
            star(cr, cx, cy, r * 0.35, 5, 0.55);
            fill(cr, mix(c, kWhite, 0.5));
            break;
        case FoodLook::Nectar:  // a flask of nectar
            // Neck, glass, nectar and cork, in this order. The nectar's oval is smaller and sits
            // lower than the glass around it, which leaves an empty space at the top.
            roundRect(cr, cx - r * 0.18, cy - r, r * 0.36, r * 0.5, r * 0.05);
            fillLine(cr, {200, 230, 250}, lw);
            ellipse(cr, cx, cy + r * 0.25, r * 0.7, r * 0.7);
            fillLine(cr, {220, 240, 255}, lw, 0.6);
            ellipse(cr, cx, cy + r * 0.38, r * 0.58, r * 0.5);
            fill(cr, c);
            roundRect(cr, cx - r * 0.22, cy - r * 1.1, r * 0.44, r * 0.2, r * 0.05);
            fillLine(cr, kBark, lw * 0.6);
            break;
        case FoodLook::Cheese:  // a wedge with holes
            cairo_move_to(cr, cx - r, cy + r * 0.6);
            cairo_line_to(cr, cx + r, cy + r * 0.6);
            cairo_line_to(cr, cx + r, cy - r * 0.1);
            cairo_line_to(cr, cx - r, cy - r * 0.6);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            for (int k = 0; k < 3; ++k) {
                ellipse(cr, cx - r * 0.5 + k * r * 0.5, cy + r * (0.25 - 0.15 * (k % 2)), r * 0.13,
                        r * 0.11);
                fill(cr, shade(c, 0.8));
            }
            break;
        case FoodLook::Berry:  // a cluster of frosty berries
            for (int k = 0; k < 3; ++k) {
                // The comparison counts as 0 or 1, so only the middle berry is raised, by 0.4 r.
                // Its highlight uses the same term in order to move with it.
                ellipse(cr, cx + (k - 1) * r * 0.5, cy + r * 0.25 - (k == 1) * r * 0.4, r * 0.42,
                        r * 0.42);
                fillLine(cr, c, lw);
                shine(cr, cx + (k - 1) * r * 0.5 - r * 0.15, cy + r * 0.1 - (k == 1) * r * 0.4,
                      r * 0.1, r * 0.08, 0.8);
            }
            leafAt(cr, cx, cy - r * 0.55, r * 0.6, -0.8, kLeaf, lw);
            break;
        case FoodLook::CottonCandy:  // a puff of candy floss on a stick
            cairo_move_to(cr, cx, cy + r);
            cairo_line_to(cr, cx, cy + r * 0.2);
            stroke(cr, {240, 230, 210}, lw * 2);
            ellipse(cr, cx, cy - r * 0.2, r * 0.7, r * 0.55);
            fillLine(cr, c, lw, 0.75);
            ellipse(cr, cx + r * 0.3, cy - r * 0.35, r * 0.4, r * 0.35);
            fillLine(cr, mix(c, kWhite, 0.5), lw, 0.75);
            break;
        case FoodLook::Pear:  // a glowing pear
            // The light must come first: it spreads over the middle of the frame and would wash
            // the pear out if it lay on top. The two ovals are then joined into one outline.
            radialGlow(cr, cx, cy, r * 1.2, {255, 250, 180}, 0.7);
            ellipse(cr, cx, cy + r * 0.35, r * 0.68, r * 0.58);
            ellipse(cr, cx, cy - r * 0.25, r * 0.4, r * 0.5);
            fillUnion(cr, c, lw, 0.65);
            cairo_move_to(cr, cx, cy - r * 0.7);
            cairo_line_to(cr, cx + r * 0.05, cy - r);
            stroke(cr, kBark, lw * 1.5);
            break;
        case FoodLook::Crystal:  // sugar crystals
            for (int k = 0; k < 3; ++k) {
                const double x = cx + (k - 1) * r * 0.55, y = cy + r * 0.2 - (k == 1) * r * 0.35;
                // The crystal in the middle is larger and stands higher than the two beside it.
                const double s = r * (k == 1 ? 0.55 : 0.42);
                cairo_move_to(cr, x, y - s);
                cairo_line_to(cr, x + s * 0.6, y);
                cairo_line_to(cr, x, y + s);
                cairo_line_to(cr, x - s * 0.6, y);
                cairo_close_path(cr);
                fillLine(cr, c, lw, 0.6);
            }
            break;
        case FoodLook::Fig: {  // a fig: a rounded teardrop with its stalk; golden glows
            // Only the entry whose noun is exactly "fig" glows; another fig with a longer noun is
            // drawn without the light.
            if (f->noun == "fig") radialGlow(cr, cx, cy, r * 1.2, {255, 240, 150}, 0.6);
            cairo_move_to(cr, cx, cy - r * 0.9);
            cairo_curve_to(cr, cx + r * 0.3, cy - r * 0.4, cx + r * 0.9, cy, cx + r * 0.8,
                           cy + r * 0.45);
            cairo_curve_to(cr, cx + r * 0.6, cy + r, cx - r * 0.6, cy + r, cx - r * 0.8,
                           cy + r * 0.45);
            cairo_curve_to(cr, cx - r * 0.9, cy, cx - r * 0.3, cy - r * 0.4, cx, cy - r * 0.9);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            cairo_move_to(cr, cx, cy - r * 0.85);
            cairo_line_to(cr, cx + r * 0.1, cy - r * 1.05);
            stroke(cr, kLeaf, lw * 1.5);
            break;
        }
        case FoodLook::Sprout:  // two leaves out of a seed
            // A box 1.3 times as high puts the middle of the seed at 0.65 of the frame's height,
            // which makes room for the leaves above it.
            drawSeed(cr, {b.w, b.h * 1.3});
            leafAt(cr, cx, cy - r * 0.2, r * 0.8, -2.4, c, lw);
            leafAt(cr, cx, cy - r * 0.2, r * 0.8, -0.7, c, lw);
            break;
        case FoodLook::Blossom:  // a five-petal blossom
            // Petals at steps of 72 degrees from the top. Each is outlined by itself and overlaps
            // the one before, and the yellow centre covers the place where they meet.
            for (int i = 0; i < 5; ++i) {
                const double a = -kPi / 2 + i * 2 * kPi / 5;
                ellipse(cr, cx + std::cos(a) * r * 0.5, cy + std::sin(a) * r * 0.5, r * 0.42,
                        r * 0.42);
                fillLine(cr, c, lw, 0.7);
            }
            ellipse(cr, cx, cy, r * 0.3, r * 0.3);
            fillLine(cr, {255, 220, 60}, lw);
            break;
    }
    // The shared gloss is left out for the pear and the fig.
    if (f->look != FoodLook::Pear && f->look != FoodLook::Fig)
        shine(cr, cx - r * 0.35, cy - r * 0.3, r * 0.12, r * 0.08, 0.45);
}

// Glasses by look: two lenses of a shape, or one, or a band across both eyes.
void lensPath(cairo_t* cr, ClothLook look, double x, double y, double r) {
    // Adds the outline of one lens around (x, y) to the path and draws nothing: drawGlassesLook()
    // fills it with glass and strokes the rim on the same path. A look without a shape of its own,
    // such as the monocle, gets a circle.
    switch (look) {
        case ClothLook::StarGlasses:
            star(cr, x, y, r * 1.2, 5, 0.5);
            break;
        case ClothLook::HeartGlasses:
            heartPath(cr, x, y, r);
            break;
        case ClothLook::SquareGlasses:
            roundRect(cr, x - r, y - r * 0.8, r * 2, r * 1.6, r * 0.2);
            break;
        case ClothLook::CatEye:
            cairo_move_to(cr, x - r, y - r * 0.6);
            cairo_curve_to(cr, x, y - r * 0.4, x + r * 0.6, y - r * 1.0, x + r * 1.1, y - r * 0.9);
            cairo_curve_to(cr, x + r, y + r, x - r, y + r, x - r, y - r * 0.6);
            cairo_close_path(cr);
            break;
        case ClothLook::DiamondGlasses:
            cairo_move_to(cr, x, y - r);
            cairo_line_to(cr, x + r, y);
            cairo_line_to(cr, x, y + r);
            cairo_line_to(cr, x - r, y);
            cairo_close_path(cr);
            break;
        case ClothLook::DragonEyes:
            ellipse(cr, x, y, r, r * 0.7);
            break;
        case ClothLook::Sunglasses:
            cairo_move_to(cr, x - r, y - r * 0.6);
            cairo_line_to(cr, x + r, y - r * 0.6);
            cairo_curve_to(cr, x + r, y + r * 0.6, x + r * 0.3, y + r * 0.9, x, y + r * 0.9);
            cairo_curve_to(cr, x - r * 0.6, y + r * 0.9, x - r, y + r * 0.4, x - r, y - r * 0.6);
            cairo_close_path(cr);
            break;
        default:
            ellipse(cr, x, y, r, r);
            break;
    }
}
void drawGlassesLook(cairo_t* cr, Box b, const ClothPicture& p) {
    const Rgb c = p.colour;
    // The lens radius is limited by the width and by the height, so two lenses with their rims fit
    // side by side in wide and in narrow frames.
    const double cy = b.h / 2, r = std::min(b.w * 0.2, b.h * 0.36), lw = std::max(1.5, r * 0.22);
    // The glass is dark and nearly opaque for sunglasses, yellow for dragon eyes and pale blue for
    // the rest, and lets the eyes behind it show.
    const Rgb lens = p.look == ClothLook::Sunglasses   ? Rgb{40, 40, 60}
                     : p.look == ClothLook::DragonEyes ? Rgb{250, 220, 60}
                                                       : Rgb{200, 236, 250};
    const double lensAlpha = p.look == ClothLook::Sunglasses ? 0.95 : 0.7;
    // Visor and mask are one piece and leave the function early; lenses, bridge and chain don't
    // apply to them. Their band dips at the outer ends and rises in the middle of its lower edge,
    // where the nose is.
    if (p.look == ClothLook::Visor || p.look == ClothLook::Mask) {
        // One band across both eyes.
        cairo_move_to(cr, b.w * 0.06, cy - r * 0.7);
        cairo_curve_to(cr, b.w * 0.3, cy - r * 1.1, b.w * 0.7, cy - r * 1.1, b.w * 0.94,
                       cy - r * 0.7);
        cairo_curve_to(cr, b.w * 0.9, cy + r * 0.9, b.w * 0.6, cy + r * 0.6, b.w / 2, cy + r * 0.3);
        cairo_curve_to(cr, b.w * 0.4, cy + r * 0.6, b.w * 0.1, cy + r * 0.9, b.w * 0.06,
                       cy - r * 0.7);
        cairo_close_path(cr);
        if (p.look == ClothLook::Mask) {
            fillLine(cr, c, lw * 0.6);
            for (int side : {-1, 1}) {
                ellipse(cr, b.w / 2 + side * b.w * 0.2, cy - r * 0.1, r * 0.45, r * 0.3);
                fill(cr, {30, 20, 40});
            }
        } else {
            // A visor is see-through and a mask is not, so the mask has dark eye holes drawn on it
            // while the visor gets a gloss and, if its noun has "star" in it, a star.
            paint(cr, c, 0.75);
            cairo_fill_preserve(cr);
            stroke(cr, shade(c, 0.6), lw * 0.6);
            if (has(p.noun, "star")) {
                star(cr, b.w / 2, cy - r * 0.3, r * 0.45);
                fill(cr, kWhite);
            }
            shine(cr, b.w * 0.3, cy - r * 0.5, r * 0.5, r * 0.12, 0.6);
        }
        return;
    }
    if (p.look == ClothLook::Goggles) {
        // The strap runs from edge to edge of the frame and is drawn before the lenses, which
        // cover its middle.
        cairo_move_to(cr, 0, cy);
        cairo_line_to(cr, b.w, cy);
        stroke(cr, shade(c, 0.7), r * 0.5);
    }
    const int lenses = p.look == ClothLook::Monocle ? 1 : 2;
    for (int i = 0; i < lenses; ++i) {
        // A pair stands at 0.26 and 0.74 of the width, a single lens at 0.62, which is over one
        // eye and leaves the left side for its chain.
        const double x = lenses == 1 ? b.w * 0.62 : b.w / 2 + (i ? 1 : -1) * b.w * 0.24;
        lensPath(cr, p.look, x, cy, r);
        paint(cr, lens, lensAlpha);
        cairo_fill_preserve(cr);
        stroke(cr, c, p.look == ClothLook::Goggles ? lw * 1.8 : lw);
        if (p.look == ClothLook::DragonEyes) {
            // The slit pupil of a dragon: narrow, upright, and drawn over the glass but under the
            // gloss.
            ellipse(cr, x, cy, r * 0.15, r * 0.6);
            fill(cr, {30, 20, 20});
        }
        shine(cr, x - r * 0.35, cy - r * 0.3, r * 0.22, r * 0.14, 0.7);
    }
    // The chain hangs from the lower rim of the monocle to the left. With one lens there is
    // nothing to bridge, so the function ends here.
    if (lenses == 1) {
        cairo_move_to(cr, b.w * 0.62 - r * 0.5, cy + r * 0.85);
        cairo_curve_to(cr, b.w * 0.4, cy + r * 1.3, b.w * 0.3, cy + r * 0.6, b.w * 0.2, cy + r);
        stroke(cr, c, lw * 0.4);
        return;
    }
    // The bridge starts at 0.9 r from each lens centre, just inside the rims, so no gap shows even
    // for lenses that aren't round. Goggles go without, as their strap already joins them.
    if (p.look != ClothLook::Goggles) {
        cairo_move_to(cr, b.w / 2 - b.w * 0.24 + r * 0.9, cy - r * 0.1);
        cairo_curve_to(cr, b.w * 0.45, cy - r * 0.4, b.w * 0.55, cy - r * 0.4,
                       b.w / 2 + b.w * 0.24 - r * 0.9, cy - r * 0.1);
        stroke(cr, c, lw * 0.8);
    }
    if (p.look == ClothLook::OperaGlasses) {
        cairo_move_to(cr, b.w * 0.74, cy + r);
        cairo_line_to(cr, b.w * 0.86, b.h * 0.98);
        stroke(cr, c, lw);
    }
}

void crownPath(cairo_t* cr, double x, double y, double w, double h) {
    // Adds a crown to the path, filling the box (x, y, w, h): the middle point reaches the top,
    // the outer two stop at a quarter of the height and the dips between them at 0.55. Both the
    // hat and the gold drawCrown() use it.
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y + h * 0.25);
    cairo_line_to(cr, x + w * 0.25, y + h * 0.55);
    cairo_line_to(cr, x + w * 0.5, y);
    cairo_line_to(cr, x + w * 0.75, y + h * 0.55);
    cairo_line_to(cr, x + w, y + h * 0.25);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
}
void drawHatLook(cairo_t* cr, Box b, const ClothPicture& p) {
    // Draws the declared hats, each in the colour of its entry. Where two hats share a build they
    // share a case, and flags choose the shares that differ. A look not listed gets the round cap.
    const Rgb c = p.colour;
    const double w = b.w, h = b.h, lw = b.lw();
    switch (p.look) {
        case ClothLook::StrawHat:
        case ClothLook::Sombrero:
        case ClothLook::CowboyHat: {
            const bool som = p.look == ClothLook::Sombrero, cow = p.look == ClothLook::CowboyHat;
            // The brim, curled up at both ends for the cowboy hat.
            cairo_move_to(cr, w * 0.02, h * (cow ? 0.55 : 0.75));
            cairo_curve_to(cr, w * 0.2, h * 0.95, w * 0.8, h * 0.95, w * 0.98,
                           h * (cow ? 0.55 : 0.75));
            cairo_curve_to(cr, w * 0.8, h * 0.75, w * 0.2, h * 0.75, w * 0.02,
                           h * (cow ? 0.55 : 0.75));
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            cairo_move_to(cr, w * 0.3, h * 0.78);
            cairo_curve_to(cr, w * 0.28, h * (som ? 0.0 : 0.2), w * 0.72, h * (som ? 0.0 : 0.2),
                           w * 0.7, h * 0.78);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            cairo_rectangle(cr, w * 0.3, h * 0.62, w * 0.4, h * 0.1);
            fill(cr, som ? Rgb{230, 50, 60} : cow ? shade(c, 0.6) : Rgb{230, 70, 70});
            if (p.look == ClothLook::StrawHat) {
                for (int k = 1; k < 4; ++k) {
                    cairo_move_to(cr, w * (0.1 + 0.2 * k), h * 0.8);
                    cairo_line_to(cr, w * (0.12 + 0.2 * k), h * 0.88);
                }
                stroke(cr, shade(c, 0.75), lw * 0.6);
            }
            break;
        }
        case ClothLook::FlowerCrown:
            cairo_move_to(cr, w * 0.06, h * 0.62);
            cairo_curve_to(cr, w * 0.3, h * 0.85, w * 0.7, h * 0.85, w * 0.94, h * 0.62);
            stroke(cr, kLeaf, lw * 1.6);
            for (int k = 0; k < 5; ++k) {
                // The height of a blossom follows a sine over t, lowest in the middle at t = 0.5,
                // so the five sit along the sagging vine drawn before. They alternate between the
                // entry's colour and yellow.
                const double t = k / 4.0, x = w * (0.12 + 0.76 * t);
                const double y = h * (0.62 + 0.16 * std::sin(t * kPi)) - h * 0.12;
                const Rgb petal = k % 2 ? Rgb{255, 220, 80} : c;
                for (int i = 0; i < 5; ++i) {
                    const double a = i * 2 * kPi / 5;
                    ellipse(cr, x + std::cos(a) * w * 0.05, y + std::sin(a) * w * 0.05, w * 0.05,
                            w * 0.05);
                    fillLine(cr, petal, lw * 0.4, 0.7);
                }
                ellipse(cr, x, y, w * 0.035, w * 0.035);
                fill(cr, {255, 250, 230});
            }
            break;
        case ClothLook::Beanie:
            cairo_move_to(cr, w * 0.1, h * 0.75);
            cairo_curve_to(cr, w * 0.1, h * 0.1, w * 0.9, h * 0.1, w * 0.9, h * 0.75);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            // The turned-up edge overlaps the lower end of the cap and hides its straight cut.
            roundRect(cr, w * 0.07, h * 0.66, w * 0.86, h * 0.22, h * 0.06);
            fillLine(cr, shade(c, 0.85), lw);
            ellipse(cr, w / 2, h * 0.16, b.m() * 0.12, b.m() * 0.12);
            fillLine(cr, kWhite, lw, 0.7);
            break;
        case ClothLook::TopHat:
            drawTopHat(cr, b, c);
            // The star goes by the frame's name and not by its noun: only frames with "vip" or
            // "rare" in their name get it.
            if (has(p.frame, "vip") || has(p.frame, "rare")) {
                star(cr, w / 2, h * 0.4, b.m() * 0.14);
                fill(cr, kGold);
            }
            break;
        case ClothLook::PartyHat:
        case ClothLook::WizardHat: {
            const bool wiz = p.look == ClothLook::WizardHat;
            if (wiz) {
                ellipse(cr, w / 2, h * 0.85, w * 0.46, h * 0.1);
                fillLine(cr, c, lw);
            }
            // One cone for both hats. The wizard's has its tip bent to 0.62 of the width and a
            // brim behind it; the party hat's tip stays in the middle and gets dots and a pompom.
            cairo_move_to(cr, w * (wiz ? 0.22 : 0.2), h * 0.88);
            cairo_curve_to(cr, w * 0.4, h * 0.5, w * 0.45, h * 0.3, w * (wiz ? 0.62 : 0.5),
                           h * 0.04);
            cairo_curve_to(cr, w * 0.6, h * 0.4, w * 0.7, h * 0.6, w * (wiz ? 0.78 : 0.8),
                           h * 0.88);
            cairo_close_path(cr);
            fillLine(cr, c, lw);
            if (wiz) {
                star(cr, w * 0.48, h * 0.55, b.m() * 0.1);
                star(cr, w * 0.6, h * 0.3, b.m() * 0.07);
                fill(cr, kGold);
            } else {
                for (int k = 0; k < 3; ++k) {
                    ellipse(cr, w * (0.4 + 0.1 * k), h * (0.7 - 0.2 * k), b.m() * 0.05,
                            b.m() * 0.05);
                    fill(cr, k % 2 ? Rgb{255, 220, 60} : kWhite);
                }
                ellipse(cr, w / 2, h * 0.14, b.m() * 0.09, b.m() * 0.09);
                fillLine(cr, {255, 220, 60}, lw * 0.6);
            }
            break;
        }
        case ClothLook::Beret:
            ellipse(cr, w / 2, h * 0.55, w * 0.46, h * 0.28);
            fillLine(cr, c, lw);
            cairo_move_to(cr, w * 0.5, h * 0.28);
            cairo_line_to(cr, w * 0.55, h * 0.14);
            stroke(cr, shade(c, 0.7), lw * 1.5);
            break;
        case ClothLook::Crown: {
            crownPath(cr, w * 0.1, h * 0.15, w * 0.8, h * 0.7);
            fillLine(cr, c, lw, 0.65);
            // A crown counts as royal by its noun or by "vip" in its frame name. Then its three
            // jewels are red and a fourth sits on the top; otherwise only the middle one is red
            // and the outer two are blue.
            const bool royal = has(p.noun, "royal") || has(p.frame, "vip");
            for (int k = 0; k < 3; ++k) {
                ellipse(cr, w * (0.3 + 0.2 * k), h * 0.7, b.m() * 0.06, b.m() * 0.06);
                fill(cr, k == 1 || royal ? Rgb{226, 30, 72} : Rgb{70, 130, 230});
            }
            if (royal) {
                ellipse(cr, w / 2, h * 0.12, b.m() * 0.07, b.m() * 0.07);
                fillLine(cr, {226, 30, 72}, lw * 0.6);
            }
            break;
        }
        case ClothLook::ChefHat:
            roundRect(cr, w * 0.25, h * 0.5, w * 0.5, h * 0.4, h * 0.04);
            fillLine(cr, c, lw, 0.75);
            for (int k = 0; k < 3; ++k) {
                // The three puffs of the cap, the middle one higher. They are only gathered in the
                // loop and finished as one shape after it, over the upper end of the band.
                ellipse(cr, w * (0.3 + 0.2 * k), h * 0.35 - (k == 1) * h * 0.1, w * 0.2, h * 0.22);
            }
            fillUnion(cr, c, lw, 0.75);
            break;
        case ClothLook::PirateHat:
            cairo_move_to(cr, w * 0.04, h * 0.75);
            cairo_curve_to(cr, w * 0.2, h * 0.1, w * 0.8, h * 0.1, w * 0.96, h * 0.75);
            cairo_curve_to(cr, w * 0.7, h * 0.6, w * 0.3, h * 0.6, w * 0.04, h * 0.75);
            cairo_close_path(cr);
            fillLine(cr, c, lw, 0.4);
            ellipse(cr, w / 2, h * 0.45, b.m() * 0.1, b.m() * 0.09);
            fill(cr, kWhite);
            cairo_move_to(cr, w * 0.42, h * 0.58);
            cairo_line_to(cr, w * 0.58, h * 0.66);
            cairo_move_to(cr, w * 0.58, h * 0.58);
            cairo_line_to(cr, w * 0.42, h * 0.66);
            stroke(cr, kWhite, lw);
            break;
        case ClothLook::Helmet: {
            const bool viking = has(p.noun, "viking");
            // The horns come before the shell, which hides their roots. A helmet without them gets
            // an eye slit and a red plume instead of the gold band.
            if (viking)
                for (int side : {-1, 1}) {
                    cairo_move_to(cr, w / 2 + side * w * 0.3, h * 0.55);
                    cairo_curve_to(cr, w / 2 + side * w * 0.45, h * 0.5, w / 2 + side * w * 0.5,
                                   h * 0.3, w / 2 + side * w * 0.42, h * 0.05);
                    cairo_curve_to(cr, w / 2 + side * w * 0.38, h * 0.3, w / 2 + side * w * 0.3,
                                   h * 0.38, w / 2 + side * w * 0.2, h * 0.42);
                    cairo_close_path(cr);
                    fillLine(cr, {250, 240, 220}, lw);
                }
            cairo_move_to(cr, w * 0.18, h * 0.9);
            cairo_curve_to(cr, w * 0.15, h * 0.15, w * 0.85, h * 0.15, w * 0.82, h * 0.9);
            cairo_close_path(cr);
            fillLine(cr, c, lw, 0.55);
            if (viking) {
                cairo_rectangle(cr, w * 0.18, h * 0.72, w * 0.64, h * 0.1);
                fill(cr, kGold);
            } else {
                cairo_rectangle(cr, w * 0.3, h * 0.6, w * 0.4, h * 0.06);
                fill(cr, {40, 40, 50});
                cairo_move_to(cr, w / 2, h * 0.22);
                cairo_curve_to(cr, w * 0.6, h * 0.0, w * 0.75, h * 0.05, w * 0.8, h * 0.1);
                stroke(cr, {220, 50, 60}, lw * 2);
            }
            shine(cr, w * 0.38, h * 0.35, w * 0.08, h * 0.05, 0.6);
            break;
        }
        case ClothLook::Cap:
            drawCap(cr, b, c, 1);
            break;
        case ClothLook::BunnyEars:
            for (int side : {-1, 1}) {
                // The pink inside of each ear is a narrower oval within the outer one; the hair
                // band at the end covers the feet of both.
                ellipse(cr, w / 2 + side * w * 0.2, h * 0.45, w * 0.12, h * 0.42);
                fillLine(cr, c, lw, 0.7);
                ellipse(cr, w / 2 + side * w * 0.2, h * 0.47, w * 0.06, h * 0.32);
                fill(cr, {255, 180, 200});
            }
            cairo_move_to(cr, w * 0.15, h * 0.92);
            cairo_curve_to(cr, w * 0.3, h * 0.78, w * 0.7, h * 0.78, w * 0.85, h * 0.92);
            stroke(cr, {240, 80, 140}, lw * 1.5);
            break;
        case ClothLook::JesterHat:
            for (int side : {-1, 1}) {
                cairo_move_to(cr, w / 2, h * 0.8);
                cairo_curve_to(cr, w / 2 + side * w * 0.1, h * 0.3, w / 2 + side * w * 0.3, h * 0.1,
                               w / 2 + side * w * 0.44, h * 0.3);
                cairo_curve_to(cr, w / 2 + side * w * 0.35, h * 0.5, w / 2 + side * w * 0.3,
                               h * 0.7, w / 2 + side * w * 0.3, h * 0.85);
                cairo_close_path(cr);
                // The left half takes the entry's colour and the right half is always gold, with a
                // bell at each tip. The band closes the lower ends of both.
                fillLine(cr, side < 0 ? c : Rgb{250, 200, 40}, lw);
                ellipse(cr, w / 2 + side * w * 0.44, h * 0.32, b.m() * 0.07, b.m() * 0.07);
                fillLine(cr, kGold, lw * 0.6);
            }
            roundRect(cr, w * 0.18, h * 0.78, w * 0.64, h * 0.14, h * 0.05);
            fillLine(cr, shade(c, 0.8), lw);
            break;
        case ClothLook::FeatherCap:
            drawCap(cr, b, c, 1);
            // The feather is a leaf turned to point up and slightly to the left, with its foot on
            // the dome of the cap.
            leafAt(cr, w * 0.32, h * 0.5, b.m() * 0.42, -1.9, {240, 80, 60}, lw * 0.6);
            break;
        case ClothLook::Bow:
            for (int side : {-1, 1}) {
                // Each loop starts at the centre, and the knot drawn last covers the point where
                // they meet.
                cairo_move_to(cr, w / 2, h / 2);
                cairo_line_to(cr, w / 2 + side * w * 0.45, h * 0.2);
                cairo_curve_to(cr, w / 2 + side * w * 0.5, h * 0.5, w / 2 + side * w * 0.5, h * 0.6,
                               w / 2 + side * w * 0.45, h * 0.8);
                cairo_close_path(cr);
                fillLine(cr, c, lw);
            }
            ellipse(cr, w / 2, h / 2, b.m() * 0.12, b.m() * 0.14);
            fillLine(cr, shade(c, 0.85), lw);
            break;
        case ClothLook::Antlers:
            for (int side : {-1, 1}) {
                // Three strokes to an antler: the beam and two tines that start on it. Both
                // antlers are gathered in one path and stroked together, so no joint shows where a
                // tine leaves the beam.
                cairo_move_to(cr, w / 2 + side * w * 0.12, h * 0.95);
                cairo_curve_to(cr, w / 2 + side * w * 0.2, h * 0.5, w / 2 + side * w * 0.35,
                               h * 0.3, w / 2 + side * w * 0.4, h * 0.05);
                cairo_move_to(cr, w / 2 + side * w * 0.22, h * 0.55);
                cairo_line_to(cr, w / 2 + side * w * 0.45, h * 0.45);
                cairo_move_to(cr, w / 2 + side * w * 0.3, h * 0.35);
                cairo_line_to(cr, w / 2 + side * w * 0.2, h * 0.12);
            }
            stroke(cr, c, std::max(2.0, b.m() * 0.09));
            break;
        case ClothLook::Halo:
            radialGlow(cr, w / 2, h / 2, b.m() * 0.5, {255, 250, 200}, 0.5);
            // The ring is stroked twice, a darker line of 0.14 of the shorter side under a lighter
            // one of 0.09, which leaves a rim of 0.025 on either side. The oval has to be added
            // again, since the first stroke cleared it.
            ellipse(cr, w / 2, h / 2, w * 0.4, h * 0.2);
            stroke(cr, shade(c, 0.8), b.m() * 0.14);
            ellipse(cr, w / 2, h / 2, w * 0.4, h * 0.2);
            stroke(cr, c, b.m() * 0.09);
            break;
        case ClothLook::GiftHat:
            drawTopHat(cr, b, c);
            // The ribbon runs down the tube of the top hat, so its place and height repeat those
            // used in drawTopHat().
            cairo_rectangle(cr, w * 0.45, h * 0.15, w * 0.1, h * 0.68);
            fill(cr, kGold);
            for (int side : {-1, 1}) {
                ellipse(cr, w / 2 + side * w * 0.1, h * 0.12, w * 0.1, h * 0.07);
                fillLine(cr, kGold, lw * 0.6);
            }
            break;
        default:
            drawCap(cr, b, c, 1);
            break;
    }
}

void drawClothItem(cairo_t* cr, Box b, std::string_view name) {
    // A garment with a declared picture is drawn by its look; for any other name drawCloth()
    // guesses hat or glasses and a tint from the name alone. Both ways end in a drawing, so no
    // garment frame stays empty.
    const ClothPicture* p = clothPicture(name);
    if (!p) {
        drawCloth(cr, b, name);
        return;
    }
    if (clothLookIsHat(p->look))
        drawHatLook(cr, b, *p);
    else
        drawGlassesLook(cr, b, *p);
}

// Declared ahead because drawArtifact() builds its pictures from them while their bodies stand
// further down, among the scenery and the figures.
void drawFigure(cairo_t* cr, Box b, Rgb c, int mood);
void drawStone(cairo_t* cr, Box b);
void drawBranch(cairo_t* cr, Box b);
void drawRainbow(cairo_t* cr, Box b);
void drawCloud(cairo_t* cr, Box b);
void drawCrown(cairo_t* cr, double x, double y, double w, double h, double lw);

// Draws `draw` into the box (x, y, w, h) of the current one.
template <class Draw>
void inBox(cairo_t* cr, double x, double y, double w, double h, Draw draw) {
    // Moves the origin but neither scales nor clips: the drawing learns its size from the Box and
    // has to fit itself into it. The restore puts back the origin and also the line style the
    // drawing may have set.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    draw(Box{w, h});
    cairo_restore(cr);
}
// A beet's root, its tail at the bottom, without leaves.
void beetPath(cairo_t* cr, double cx, double cy, double r) {
    // Adds the root to the path and leaves the colour to the caller, so the same beet can be stone
    // in the statue and glowing in the lamp. The leaves are drawn before it by each caller.
    cairo_move_to(cr, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.2, cy + r * 0.7, cx - r * 0.8, cy + r * 0.5, cx - r * 0.75, cy);
    cairo_curve_to(cr, cx - r * 0.7, cy - r * 0.55, cx + r * 0.7, cy - r * 0.55, cx + r * 0.75, cy);
    cairo_curve_to(cr, cx + r * 0.8, cy + r * 0.5, cx + r * 0.2, cy + r * 0.7, cx, cy + r);
    cairo_close_path(cr);
}
// Colours shared between artifacts: the stone of both statues, the red of lamp and rocket, and the
// rope.
constexpr Rgb kCandyStone{214, 196, 204};
constexpr Rgb kBeet{170, 40, 90};
constexpr Rgb kRope{214, 176, 110};
// A stone plinth across the bottom fifth of the box.
void plinth(cairo_t* cr, Box b) {
    // The wide foot first, then a narrower step on top that overlaps it. What stands on it should
    // end near 0.72 of the height, where the step begins.
    roundRect(cr, b.w * 0.16, b.h * 0.8, b.w * 0.68, b.h * 0.16, b.h * 0.03);
    fillLine(cr, {170, 150, 140}, b.lw());
    roundRect(cr, b.w * 0.24, b.h * 0.72, b.w * 0.52, b.h * 0.1, b.h * 0.02);
    fillLine(cr, {190, 172, 162}, b.lw());
}

void drawArtifact(cairo_t* cr, Box b, std::string_view name) {
    // Draws the picture declared for the frame's name. Several looks are put together from other
    // drawings of this set, placed with inBox(), so changing the figure, the stone, the branch,
    // the cloud or the rainbow changes these artifacts too.
    const ArtifactPicture* p = artifactPicture(name);
    const double w = b.w, h = b.h, cx = w / 2, lw = b.lw();
    if (!p) {  // a collection sign with no item of its own: a gem on a plinth
        roundRect(cr, w * 0.2, h * 0.75, w * 0.6, h * 0.2, h * 0.04);
        fillLine(cr, {170, 140, 110}, lw);
        // The tint comes from the name, so two signs without a picture of their own can still
        // differ in the colour of the gem.
        drawGem(cr, cx, h * 0.45, b.m() * 0.34, panelTint(name));
        return;
    }
    switch (p->look) {
        case ArtifactLook::Ancestor:  // a buddy carved in candy stone, on a plinth
            plinth(cr, b);
            // The figure of a happy buddy in stone colour. Its box ends at 0.74 of the height, so
            // its feet stand on the plinth.
            inBox(cr, w * 0.14, h * 0.04, w * 0.72, h * 0.7,
                  [&](Box s) { drawFigure(cr, s, kCandyStone, 0); });
            break;
        case ArtifactLook::BeetStatue: {  // a beet carved in stone, high on a column
            roundRect(cr, w * 0.26, h * 0.88, w * 0.48, h * 0.09, h * 0.02);
            fillLine(cr, {170, 150, 140}, lw);
            cairo_rectangle(cr, w * 0.36, h * 0.58, w * 0.28, h * 0.31);
            fillLine(cr, {190, 172, 162}, lw);
            // Two grooves at a third and two thirds of the column: it is 0.28 of the width, and
            // 0.093 is a third of that.
            for (int k = 1; k <= 2; ++k) {
                cairo_move_to(cr, w * (0.36 + 0.093 * k), h * 0.62);
                cairo_line_to(cr, w * (0.36 + 0.093 * k), h * 0.85);
            }
            stroke(cr, {160, 142, 132}, lw * 0.6);
            roundRect(cr, w * 0.3, h * 0.54, w * 0.4, h * 0.06, h * 0.02);
            fillLine(cr, {170, 150, 140}, lw);
            // Limited by width and height, so the beet neither leaves a narrow frame nor sinks
            // into the column in a low one.
            const double r = std::min(w * 0.38, h * 0.22);
            for (int k = -1; k <= 1; ++k)
                leafAt(cr, cx + k * r * 0.1, h * 0.32 - r * 0.35, r * 0.8, -kPi / 2 + k * 0.5,
                       mix(kCandyStone, kLeaf, 0.35), lw);
            beetPath(cr, cx, h * 0.32 + r * 0.2, r);
            fillLine(cr, kCandyStone, lw);
            shine(cr, cx - r * 0.35, h * 0.32 + r * 0.1, r * 0.12, r * 0.22, 0.6);
            break;
        }
        case ArtifactLook::Factory: {  // a honey house: chimney with smoke, a honeycomb sign
            const Rgb wall{240, 200, 110}, roof{200, 110, 50};
            // The chimney goes down to half of the height, where the roof drawn later covers its
            // foot. The puffs of smoke rise to the right and get larger as they go.
            cairo_rectangle(cr, w * 0.62, h * 0.2, w * 0.12, h * 0.3);
            fillLine(cr, {170, 90, 60}, lw);
            for (int k = 0; k < 3; ++k) {
                ellipse(cr, w * (0.7 + 0.06 * k), h * (0.14 - 0.05 * k), w * (0.07 + 0.02 * k),
                        w * (0.06 + 0.02 * k));
                fill(cr, {236, 236, 240}, 0.9);
            }
            cairo_rectangle(cr, w * 0.12, h * 0.48, w * 0.76, h * 0.46);
            fillLine(cr, wall, lw);
            cairo_move_to(cr, w * 0.04, h * 0.5);
            cairo_line_to(cr, w * 0.5, h * 0.26);
            cairo_line_to(cr, w * 0.96, h * 0.5);
            cairo_close_path(cr);
            fillLine(cr, roof, lw);
            roundRect(cr, w * 0.42, h * 0.72, w * 0.16, h * 0.22, w * 0.04);
            fillLine(cr, {150, 90, 50}, lw);
            for (int side : {-1, 1}) {  // honeycomb windows
                const double hx = cx + side * w * 0.24, hy = h * 0.66, r = w * 0.09;
                // The ternary picks the cairo function: the first corner moves there and the other
                // five draw lines. The six corners are 60 degrees apart.
                for (int k = 0; k < 6; ++k) {
                    const double a = kPi / 3 * k;
                    (k ? cairo_line_to : cairo_move_to)(cr, hx + r * std::cos(a),
                                                        hy + r * std::sin(a));
                }
                cairo_close_path(cr);
                fillLine(cr, {250, 180, 40}, lw);
            }
            break;
        }
        case ArtifactLook::Flag: {  // a red flag with a gold star on a pole in a mound
            // Mound, pole, knob, cloth, star: the cloth starts at the right edge of the pole. Its
            // upper and lower edges use the same wave, so it seems to blow as one piece.
            ellipse(cr, w * 0.3, h * 0.95, w * 0.22, h * 0.05);
            fillLine(cr, {120, 180, 70}, lw);
            roundRect(cr, w * 0.24, h * 0.06, w * 0.07, h * 0.9, w * 0.03);
            fillLine(cr, kBark, lw);
            ellipse(cr, w * 0.275, h * 0.06, w * 0.07, w * 0.07);
            fillLine(cr, kGold, lw);
            const Rgb red{220, 50, 60};
            cairo_move_to(cr, w * 0.31, h * 0.12);
            cairo_curve_to(cr, w * 0.5, h * 0.06, w * 0.7, h * 0.2, w * 0.94, h * 0.12);
            cairo_line_to(cr, w * 0.94, h * 0.48);
            cairo_curve_to(cr, w * 0.7, h * 0.56, w * 0.5, h * 0.42, w * 0.31, h * 0.48);
            cairo_close_path(cr);
            fillLine(cr, red, lw);
            star(cr, w * 0.62, h * 0.3, w * 0.13);
            fillLine(cr, kGold, lw * 0.7);
            break;
        }
        case ArtifactLook::Fountain: {  // a basin, a column, a bowl, jets of water and candies
            const Rgb water{110, 190, 240}, bowl{200, 190, 220};
            // The jets are drawn first, from above the bowl down both sides to the basin, so the
            // basin covers their ends. Column and bowl follow, and the sweets lie over the water
            // at the top.
            for (int side : {-1, 1}) {
                cairo_move_to(cr, cx, h * 0.2);
                cairo_curve_to(cr, cx + side * w * 0.3, h * 0.0, cx + side * w * 0.42, h * 0.3,
                               cx + side * w * 0.4, h * 0.62);
            }
            stroke(cr, water, std::max(1.5, w * 0.05));
            ellipse(cr, cx, h * 0.8, w * 0.46, h * 0.14);
            fillLine(cr, bowl, lw);
            ellipse(cr, cx, h * 0.76, w * 0.36, h * 0.07);
            fill(cr, water);
            cairo_rectangle(cr, cx - w * 0.06, h * 0.36, w * 0.12, h * 0.4);
            fillLine(cr, bowl, lw);
            ellipse(cr, cx, h * 0.36, w * 0.26, h * 0.07);
            fillLine(cr, bowl, lw);
            const Rgb candies[] = {{240, 80, 120}, {250, 200, 50}, {120, 200, 90}};
            for (int k = 0; k < 3; ++k) {
                ellipse(cr, cx + (k - 1) * w * 0.3, h * (0.16 + 0.06 * (k % 2)), w * 0.06,
                        w * 0.06);
                fillLine(cr, candies[k], lw * 0.7);
            }
            break;
        }
        case ArtifactLook::Rainbow:  // the arch of bands standing on two clouds
            inBox(cr, 0, h * 0.2, w, h * 0.66, [&](Box s) { drawRainbow(cr, s); });
            // The clouds are centred 0.3 of the width to either side, each 0.38 wide, and come
            // after the arch to hide its feet.
            for (int side : {-1, 1})
                inBox(cr, cx + side * w * 0.3 - w * 0.19, h * 0.7, w * 0.38, h * 0.26,
                      [&](Box s) { drawCloud(cr, s); });
            break;
        case ArtifactLook::BeetLamp: {  // a lamp post whose lamp is a glowing beet
            // The light lies behind post and beet. The beet itself is mixed almost half with pale
            // yellow and gets a bright spot in its middle, so it looks lit from inside.
            radialGlow(cr, cx, h * 0.3, w * 0.48, {255, 240, 150}, 0.7);
            roundRect(cr, cx - w * 0.05, h * 0.5, w * 0.1, h * 0.4, w * 0.03);
            fillLine(cr, {90, 90, 110}, lw);
            roundRect(cr, cx - w * 0.22, h * 0.88, w * 0.44, h * 0.08, h * 0.02);
            fillLine(cr, {90, 90, 110}, lw);
            const double r = std::min(w * 0.3, h * 0.22);
            for (int k = -1; k <= 1; ++k)
                leafAt(cr, cx + k * r * 0.1, h * 0.3 - r * 0.35, r * 0.7, -kPi / 2 + k * 0.5, kLeaf,
                       lw);
            beetPath(cr, cx, h * 0.3 + r * 0.1, r);
            fillLine(cr, mix(kBeet, {255, 220, 120}, 0.45), lw);
            ellipse(cr, cx, h * 0.3 + r * 0.05, r * 0.35, r * 0.3);
            fill(cr, {255, 250, 200}, 0.8);
            break;
        }
        case ArtifactLook::BeetRocket: {  // a beet on its tail as a rocket, flying up
            const double top = h * 0.04, bot = h * 0.74, bw = w * 0.3;
            // Fins and flame are drawn before the body, which covers their inner ends. Their
            // corners therefore reach further in than one can see.
            for (int side : {-1, 1}) {  // fins
                cairo_move_to(cr, cx + side * bw * 0.8, h * 0.5);
                cairo_line_to(cr, cx + side * w * 0.46, h * 0.8);
                cairo_line_to(cr, cx + side * bw * 0.5, h * 0.72);
                cairo_close_path(cr);
                fillLine(cr, kLeaf, lw);
            }
            cairo_move_to(cr, cx - w * 0.12, bot);  // the flame
            cairo_curve_to(cr, cx - w * 0.14, h * 0.86, cx - w * 0.04, h * 0.9, cx, h * 0.98);
            cairo_curve_to(cr, cx + w * 0.04, h * 0.9, cx + w * 0.14, h * 0.86, cx + w * 0.12, bot);
            cairo_close_path(cr);
            fillLine(cr, {250, 160, 40}, lw, 0.8);
            cairo_move_to(cr, cx, top);  // the body: the beet's tail is the nose
            cairo_curve_to(cr, cx + bw * 0.3, h * 0.2, cx + bw, h * 0.35, cx + bw, h * 0.55);
            cairo_curve_to(cr, cx + bw, h * 0.7, cx + bw * 0.6, bot, cx, bot);
            cairo_curve_to(cr, cx - bw * 0.6, bot, cx - bw, h * 0.7, cx - bw, h * 0.55);
            cairo_curve_to(cr, cx - bw, h * 0.35, cx - bw * 0.3, h * 0.2, cx, top);
            cairo_close_path(cr);
            fillLine(cr, kBeet, lw);
            ellipse(cr, cx, h * 0.48, w * 0.1, w * 0.1);
            fillLine(cr, {170, 220, 250}, lw);
            shine(cr, cx - bw * 0.55, h * 0.55, bw * 0.12, h * 0.08, 0.5);
            break;
        }
        case ArtifactLook::PineCone: {  // an egg-shaped cone of overlapping scales, lying aslant
            const double r = b.m() * 0.34, cy = h * 0.5;
            cairo_save(cr);
            // Turns the whole cone about its centre: the origin goes to the centre, the turn is
            // made, and the origin goes back. After that the cone is described as if it stood
            // upright. Stalk, body and scales share the turn.
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, 0.7);
            cairo_translate(cr, -cx, -cy);
            cairo_move_to(cr, cx, cy - r * 1.25);  // its stalk
            cairo_line_to(cr, cx, cy - r * 1.5);
            stroke(cr, kBark, lw * 1.6);
            cairo_move_to(cr, cx, cy - r * 1.25);
            cairo_curve_to(cr, cx + r * 0.9, cy - r * 0.9, cx + r * 0.95, cy + r * 0.6, cx,
                           cy + r * 1.2);
            cairo_curve_to(cr, cx - r * 0.95, cy + r * 0.6, cx - r * 0.9, cy - r * 0.9, cx,
                           cy - r * 1.25);
            cairo_close_path(cr);
            fillLine(cr, {160, 100, 50}, lw);
            for (int row = 0; row < 4; ++row) {
                const double y = cy - r * 0.7 + row * r * 0.5;
                // Two scales in the first and the last row and three between, as the cone narrows
                // at both ends. Subtracting half of the last index centres a row: two sit at
                // +-0.275 r, three at -0.55 r, 0 and +0.55 r.
                const int n = row == 0 || row == 3 ? 2 : 3;
                for (int k = 0; k < n; ++k) {
                    const double x = cx + (k - (n - 1) / 2.0) * r * 0.55;
                    cairo_move_to(cr, x - r * 0.26, y);
                    cairo_curve_to(cr, x - r * 0.2, y + r * 0.3, x + r * 0.2, y + r * 0.3,
                                   x + r * 0.26, y);
                }
            }
            stroke(cr, {110, 64, 30}, lw);
            cairo_restore(cr);
            break;
        }
        case ArtifactLook::Stone:  // a wide grey pebble
            inBox(cr, w * 0.04, h * 0.4, w * 0.92, h * 0.54, [&](Box s) { drawStone(cr, s); });
            break;
        case ArtifactLook::Leaf:  // one broad leaf on its stalk, tip up and right
            leafAt(cr, w * 0.14, h * 0.86, b.m() * 1.0, -kPi / 4, kLeaf, lw);
            // The midrib begins below the leaf as its stalk and runs along the diagonal. It ends
            // 0.6 of the shorter side to the right and up, about 0.85 of the leaf's length, so it
            // stops short of the tip.
            cairo_move_to(cr, w * 0.06, h * 0.94);
            cairo_line_to(cr, w * 0.14 + b.m() * 0.6, h * 0.86 - b.m() * 0.6);
            stroke(cr, shade(kLeaf, 0.65), lw);
            break;
        case ArtifactLook::Crystal:
            drawGem(cr, cx, h * 0.48, b.m() * 0.42, {150, 210, 250});
            break;
        case ArtifactLook::Amber: {  // a honey drop with a shine
            const double r = b.m() * 0.38;
            dropPath(cr, cx, h * 0.52, r);
            fillLine(cr, {240, 150, 30}, lw, 0.65);
            shine(cr, cx - r * 0.35, h * 0.52 + r * 0.1, r * 0.14, r * 0.25, 0.6);
            break;
        }
        case ArtifactLook::BubbleGum: {  // a wrapped stick of gum and a pink bubble blown big
            const Rgb pink{250, 120, 180};
            roundRect(cr, w * 0.06, h * 0.7, w * 0.62, h * 0.22, h * 0.04);
            fillLine(cr, {140, 200, 240}, lw);
            cairo_rectangle(cr, w * 0.28, h * 0.7, w * 0.16, h * 0.22);
            fillLine(cr, pink, lw);
            const double r = b.m() * 0.33, bx = w * 0.6, by = h * 0.4;
            ellipse(cr, bx, by, r, r);
            // Slightly see-through, so the gum wrapper behind it shows faintly.
            fillLine(cr, pink, lw, 0.7, 0.9);
            shine(cr, bx - r * 0.4, by - r * 0.4, r * 0.22, r * 0.14, 0.8);
            ellipse(cr, bx + r * 0.35, by + r * 0.4, r * 0.08, r * 0.08);
            fill(cr, kWhite, 0.7);
            break;
        }
        case ArtifactLook::Stick:  // a forked stick with a leaf at one twig
            inBox(cr, 0, 0, w, h, [&](Box s) { drawBranch(cr, s); });
            break;
        case ArtifactLook::Rope: {  // a coil of rope, its end trailing out
            const double cy = h * 0.55;
            // Four rings, each smaller and a little higher than the one below, make the coil. A
            // ring is stroked twice, dark and wide, then light and narrow, so each turn keeps a
            // dark edge. The path is needed twice, because a stroke clears it.
            for (int k = 0; k < 4; ++k) {
                ellipse(cr, cx, cy - k * h * 0.04, w * (0.4 - k * 0.08), h * (0.22 - k * 0.04));
                stroke(cr, shade(kRope, 0.6), std::max(2.0, b.m() * 0.11));
                ellipse(cr, cx, cy - k * h * 0.04, w * (0.4 - k * 0.08), h * (0.22 - k * 0.04));
                stroke(cr, kRope, std::max(1.2, b.m() * 0.07));
            }
            // The loose end starts at the right edge of the largest ring, drawn in the same two
            // passes so that it looks like the same rope.
            cairo_move_to(cr, cx + w * 0.4, cy);
            cairo_curve_to(cr, cx + w * 0.46, cy + h * 0.2, cx + w * 0.2, cy + h * 0.3, cx,
                           h * 0.94);
            stroke(cr, shade(kRope, 0.6), std::max(2.0, b.m() * 0.11));
            cairo_move_to(cr, cx + w * 0.4, cy);
            cairo_curve_to(cr, cx + w * 0.46, cy + h * 0.2, cx + w * 0.2, cy + h * 0.3, cx,
                           h * 0.94);
            stroke(cr, kRope, std::max(1.2, b.m() * 0.07));
            break;
        }
        case ArtifactLook::Crown:
            drawCrown(cr, w * 0.1, h * 0.14, w * 0.8, h * 0.64, lw);
            break;
    }
}
void drawLaurel(cairo_t* cr, Box b, std::string_view name) {
    // The first word found in the name decides: gold, then silver, then brown. Without any of them
    // the wreath is green.
    const Rgb c = has(name, "gold")     ? kGold
                  : has(name, "silver") ? Rgb{200, 206, 216}
                  : has(name, "brown")  ? Rgb{180, 110, 60}
                                        : kLeaf;
    for (int side : {-1, 1})
        for (int i = 0; i < 5; ++i) {
            // The angle goes from 0.55 to 0.91 of kPi. The first leaf lies near the middle at 0.84
            // of the height, the last one 0.40 of the width to the side at about 0.35, so each
            // side climbs from the bottom up and leaves the top open. The cosine is negative here,
            // and the factor -0.42 turns it back to a positive distance.
            const double a = kPi * (0.55 + 0.09 * i);
            const double x = b.w / 2 + side * std::cos(a) * b.w * -0.42,
                         y = b.h * 0.15 + std::sin(a) * b.h * 0.7;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            // Leans each leaf along the curve, mirrored for the other side.
            cairo_rotate(cr, side * (a - kPi / 2));
            ellipse(cr, 0, 0, b.w * 0.06, b.h * 0.13);
            cairo_restore(cr);
            fillLine(cr, c, 1, 0.65);
        }
}
void drawRibbon(cairo_t* cr, Box b, std::string_view name) {
    // The colour follows the first word found in the name; without one of the four the ribbon is
    // gold.
    const Rgb c = has(name, "blue")        ? Rgb{70, 130, 230}
                  : has(name, "purple")    ? Rgb{150, 80, 210}
                  : has(name, "red")       ? Rgb{220, 50, 60}
                  : has(name, "turquoise") ? Rgb{40, 200, 190}
                                           : kGold;
    // A band across the full width, with a notch of 0.14 cut into both ends.
    cairo_move_to(cr, 0, b.h * 0.2);
    cairo_line_to(cr, b.w * 0.14, b.h * 0.5);
    cairo_line_to(cr, 0, b.h * 0.8);
    cairo_line_to(cr, b.w, b.h * 0.8);
    cairo_line_to(cr, b.w * 0.86, b.h * 0.5);
    cairo_line_to(cr, b.w, b.h * 0.2);
    cairo_close_path(cr);
    fillLine(cr, c, std::max(1.0, b.h * 0.06));
}
void drawHeart(cairo_t* cr, Box b, Rgb c) {
    const double cx = b.w / 2;
    // Drawn in shares of width and height, so it stretches with the frame, unlike heartPath(),
    // which keeps its proportions.
    cairo_move_to(cr, cx, b.h * 0.9);
    cairo_curve_to(cr, b.w * -0.1, b.h * 0.45, b.w * 0.2, b.h * 0.0, cx, b.h * 0.3);
    cairo_curve_to(cr, b.w * 0.8, b.h * 0.0, b.w * 1.1, b.h * 0.45, cx, b.h * 0.9);
    cairo_close_path(cr);
    fillLine(cr, c, b.lw());
}
// The badge on a button with something waiting behind it: a red disc in a white ring, a white
// "!" in its middle.
void drawBadge(cairo_t* cr, Box b) {
    // The disc leaves 4% of the shorter side on each side for the white ring, half of which lies
    // outside it. The bar and the dot of the sign share one width, so they keep their proportion
    // at small sizes.
    const double r = b.m() * 0.46, cx = b.w / 2, cy = b.h / 2;
    ellipse(cr, cx, cy, r, r);
    paint(cr, {226, 36, 48});
    cairo_fill_preserve(cr);
    paint(cr, kWhite);
    cairo_set_line_width(cr, std::max(1.0, r * 0.16));
    cairo_stroke(cr);
    const double w = std::max(1.5, r * 0.26);
    cairo_move_to(cr, cx, cy - r * 0.5);
    cairo_line_to(cr, cx, cy + r * 0.12);
    stroke(cr, kWhite, w);
    ellipse(cr, cx, cy + r * 0.46, w * 0.6, w * 0.6);
    fill(cr, kWhite);
}
void drawClock(cairo_t* cr, Box b, Rgb face, Rgb ink) {
    // The centre lies at 0.54 of the height, a little below the middle; callers that need it
    // centred have to allow for that. The hands form one line from twelve through the centre to
    // the lower right.
    const double r = b.m() * 0.42;
    ellipse(cr, b.w / 2, b.h * 0.54, r, r);
    fillLine(cr, face, std::max(1.0, r * 0.14), 0.55);
    cairo_move_to(cr, b.w / 2, b.h * 0.54 - r * 0.65);
    cairo_line_to(cr, b.w / 2, b.h * 0.54);
    cairo_line_to(cr, b.w / 2 + r * 0.45, b.h * 0.54 + r * 0.2);
    stroke(cr, ink, std::max(1.0, r * 0.14));
}

// A deep rounded plate in a dark shade of the name's colour, with a light rim: white numbers read
// on it at well over 3:1 whatever the colour. The skip-time button carries a gold disc with a
// clock at its right end, clear of its countdown, which starts 8 units from the left.
void drawPlate(cairo_t* cr, Box b, std::string_view name, bool skip) {
    const Rgb tint = panelTint(name);
    // The frame line is 2.5 wide and centred 1.5 from the edge, so it ends 0.25 inside the frame
    // and isn't cut. The corners grow with the height up to a radius of 14.
    const double in = 1.5, r = std::min(b.h * 0.3, 14.0);
    roundRect(cr, in, in, b.w - 2 * in, b.h - 2 * in, r);
    paint(cr, shade(tint, 0.36));
    cairo_fill_preserve(cr);
    paint(cr, mix(tint, kWhite, 0.3));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // A faint gloss along the top, above where the numbers stand.
    roundRect(cr, in + 5, in + 3, b.w - 2 * in - 10, (b.h - 2 * in) * 0.22, r * 0.5);
    fill(cr, kWhite, 0.1);
    if (skip) {
        // For a plate of 150 x 40 the disc is 31.2 wide and starts at x = 150 - 1.5 - 4 - 31.2 =
        // 113.3, so a countdown has the space to the left of that.
        const double d = b.h * 0.78;
        cairo_save(cr);
        cairo_translate(cr, b.w - in - 4 - d, (b.h - d) / 2);
        ellipse(cr, d / 2, d / 2, d / 2, d / 2);
        fillLine(cr, kGold, std::max(1.0, d * 0.05), 0.7);
        // The lower box corrects the clock's offset: its centre lies at 0.54 * 0.92 = 0.497 of d,
        // the middle of the disc.
        drawClock(cr, {d, d * 0.92}, kWhite, kInk);
        cairo_restore(cr);
    }
}

// ---------------------------------------------------------------- scenery

void drawDrum(cairo_t* cr, Box b, int style) {
    static const Rgb kStyles[] = {
        {220, 60, 60}, {60, 120, 220}, {80, 180, 90}, {160, 90, 210}, {240, 180, 40}};
    // Five colours in turn, counted from 1: style 6 is style 1 again, and values below 1 take the
    // first.
    const Rgb c = kStyles[(std::max(1, style) - 1) % 5];
    const double x = b.w * 0.1, w = b.w * 0.8, top = b.h * 0.3, bottom = b.h * 0.9;
    const double ry = w * 0.18;
    // The shell has straight sides and a rounded bottom. Its upper edge is a plain line, which the
    // oval of the drumhead covers at the end.
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, bottom);
    cairo_curve_to(cr, x, bottom + ry * 1.3, x + w, bottom + ry * 1.3, x + w, bottom);
    cairo_line_to(cr, x + w, top);
    cairo_close_path(cr);
    fillLine(cr, c, b.lw());
    // Zigzag cords around the shell.
    cairo_move_to(cr, x, top + (bottom - top) * 0.2);
    // Eight straight pieces, up and down in turn between 0.2 and 0.8 of the shell's height. The
    // first point repeats the move before the loop.
    for (int i = 0; i <= 8; ++i)
        cairo_line_to(cr, x + w * i / 8.0, top + (bottom - top) * (i % 2 ? 0.8 : 0.2));
    stroke(cr, {250, 236, 200}, std::max(1.5, b.m() * 0.025));
    ellipse(cr, x + w / 2, top, w / 2, ry);
    fillLine(cr, {246, 226, 186}, b.lw(), 0.7);
    ellipse(cr, x + w / 2, top - ry * 0.1, w * 0.3, ry * 0.5);
    fill(cr, kWhite, 0.35);
}
void drawNote(cairo_t* cr, Box b, int n) {
    static const Rgb kNotes[] = {{250, 90, 140}, {90, 170, 250}, {250, 200, 60}};
    const Rgb c = kNotes[(std::max(1, n) - 1) % 3];
    const double r = b.m() * 0.2;
    // Two notes, the second further right and a tenth of the height higher. Their stems end at 0.2
    // and 0.1 of the height, the very points the beam below connects; moving one means moving the
    // other.
    for (int k = 0; k < 2; ++k) {
        ellipse(cr, b.w * (0.3 + 0.35 * k), b.h * (0.75 - 0.1 * k), r * 1.2, r * 0.9);
        fillLine(cr, c, b.lw() * 0.7);
        cairo_move_to(cr, b.w * (0.3 + 0.35 * k) + r * 1.1, b.h * (0.75 - 0.1 * k));
        cairo_line_to(cr, b.w * (0.3 + 0.35 * k) + r * 1.1, b.h * (0.2 - 0.1 * k));
        stroke(cr, shade(c, 0.7), b.lw());
    }
    cairo_move_to(cr, b.w * 0.3 + r * 1.1, b.h * 0.2);
    cairo_line_to(cr, b.w * 0.65 + r * 1.1, b.h * 0.1);
    stroke(cr, shade(c, 0.7), b.lw() * 2);
}

void drawHouseFloor(cairo_t* cr, Box b, int type, int floor) {
    // Type 1 is a wooden house with a red roof, any other type a blue one. The wall reaches up to
    // 0.22 of the height, under the roof.
    const Rgb wall = type == 1 ? Rgb{214, 150, 92} : Rgb{150, 176, 220};
    roundRect(cr, b.w * 0.08, b.h * 0.22, b.w * 0.84, b.h * 0.76, 6);
    fillLine(cr, wall, b.lw() * 0.5);
    cairo_move_to(cr, 0, b.h * 0.3);
    cairo_line_to(cr, b.w / 2, 0);
    cairo_line_to(cr, b.w, b.h * 0.3);
    cairo_close_path(cr);
    fillLine(cr, type == 1 ? Rgb{200, 70, 60} : Rgb{80, 90, 170}, b.lw() * 0.5);
    // The ground floor has one window, to make room for the door on its right. Other floors have
    // two, at 0.22 and 0.60 of the width.
    const int windows = floor == 1 ? 1 : 2;
    for (int i = 0; i < windows; ++i) {
        const double wx = b.w * (windows == 1 ? 0.2 : 0.22 + 0.38 * i);
        roundRect(cr, wx, b.h * 0.42, b.w * 0.2, b.h * 0.26, 4);
        fillLine(cr, {255, 236, 150}, b.lw() * 0.4);
    }
    if (floor == 1) {
        roundRect(cr, b.w * 0.56, b.h * 0.48, b.w * 0.22, b.h * 0.5, 6);
        fillLine(cr, kBark, b.lw() * 0.4);
    }
}
void drawBush(cairo_t* cr, Box b, Rgb c) {
    // Each entry is a centre and a radius, in shares of the frame. The puffs overlap and are
    // finished as one outline.
    const double puffs[][3] = {{0.25, 0.62, 0.3}, {0.5, 0.45, 0.38}, {0.75, 0.62, 0.3}};
    for (const auto& p : puffs) ellipse(cr, b.w * p[0], b.h * p[1], b.w * p[2], b.h * p[2] * 1.1);
    fillUnion(cr, c, b.lw() * 0.6, 0.7);
}
void drawCloud(cairo_t* cr, Box b) {
    // Four puffs, joined like those of the bush but with a pale rim, so the cloud has soft edges.
    // The rainbow artifact stands on two of these.
    const double puffs[][3] = {
        {0.25, 0.6, 0.22}, {0.45, 0.42, 0.28}, {0.68, 0.5, 0.25}, {0.5, 0.66, 0.3}};
    for (const auto& p : puffs) ellipse(cr, b.w * p[0], b.h * p[1], b.w * p[2], b.h * p[2] * 1.4);
    fillUnion(cr, kWhite, b.lw() * 0.5, 0.85);
}
void drawFog(cairo_t* cr, Box b) {
    // Clear at the top, thick from 0.4 of the height on. The fill covers the whole frame, so it
    // has no edge at the sides and several can stand next to each other.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.4, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.95);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}
void drawSun(cairo_t* cr, Box b) {
    const double r = b.m() * 0.3;
    // Glow, rays, disc: the disc comes last and is smaller than the start of the rays, which
    // leaves a gap between them. The rays end at 1.5 r, that is 0.45 of the shorter side, and so
    // stay within the frame.
    radialGlow(cr, b.w / 2, b.h / 2, b.m() * 0.5, {255, 230, 120}, 0.6);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        cairo_move_to(cr, b.w / 2 + std::cos(a) * r * 1.1, b.h / 2 + std::sin(a) * r * 1.1);
        cairo_line_to(cr, b.w / 2 + std::cos(a) * r * 1.5, b.h / 2 + std::sin(a) * r * 1.5);
    }
    stroke(cr, {250, 190, 40}, r * 0.15);
    ellipse(cr, b.w / 2, b.h / 2, r, r);
    fillLine(cr, {255, 214, 60}, r * 0.08, 0.8);
}
void drawGlow(cairo_t* cr, Box b) {
    // White in the middle, slightly yellow further out. The last stop keeps its colour and only
    // loses its opacity; fading to black would leave a dirty rim.
    fadingOval(cr, b.w / 2, b.h / 2, b.w / 2, b.h / 2,
               {{0, 1, 1, 1, 0.9}, {0.4, 1, 1, 0.9, 0.45}, {1, 1, 1, 0.9, 0}});
}
void drawSparkle(cairo_t* cr, Box b) {
    star(cr, b.w / 2, b.h / 2, b.m() * 0.48, 4, 0.25);
    fill(cr, kWhite, 0.95);
}
// A white glove, its finger up and to the left, where the rig puts the point it shows.
void drawPointer(cairo_t* cr, Box b) {
    cairo_save(cr);
    // The hand is built upright around the frame's centre and turned by 0.6 radians to the left.
    // The restore comes before the finish, which is fine because the path is already fixed, and
    // finger and palm then get one common outline.
    cairo_translate(cr, b.w / 2, b.h / 2);
    cairo_rotate(cr, -0.6);
    const double s = b.m() * 0.5;
    roundRect(cr, -s * 0.16, -s * 0.95, s * 0.32, s * 0.9, s * 0.16);
    roundRect(cr, -s * 0.45, -s * 0.2, s * 0.9, s * 0.85, s * 0.3);
    cairo_restore(cr);
    fillUnion(cr, kWhite, b.lw() * 0.6, 0.45);
}
void drawRing(cairo_t* cr, Box b) {
    // Only a line, so the middle of the ring stays clear.
    ellipse(cr, b.w / 2, b.h / 2, b.w * 0.42, b.h * 0.42);
    stroke(cr, kWhite, b.m() * 0.1, 0.9);
}

void drawStone(cairo_t* cr, Box b) {
    // A flat base and a lopsided top, so it reads as a lump and not as a ball. The stone artifact
    // draws this in a low, wide box.
    cairo_move_to(cr, b.w * 0.05, b.h * 0.9);
    cairo_curve_to(cr, b.w * 0.0, b.h * 0.3, b.w * 0.3, b.h * 0.05, b.w * 0.55, b.h * 0.08);
    cairo_curve_to(cr, b.w * 0.9, b.h * 0.1, b.w * 1.0, b.h * 0.5, b.w * 0.95, b.h * 0.9);
    cairo_close_path(cr);
    fillLine(cr, {160, 160, 170}, b.lw());
    shine(cr, b.w * 0.4, b.h * 0.3, b.w * 0.15, b.h * 0.08, 0.4);
}
void drawBranch(cairo_t* cr, Box b) {
    // Main branch and twig are one path and get one stroke. The leaf sits at the end of the twig.
    // The stick artifact is this same drawing.
    cairo_move_to(cr, b.w * 0.08, b.h * 0.85);
    cairo_curve_to(cr, b.w * 0.4, b.h * 0.6, b.w * 0.6, b.h * 0.5, b.w * 0.92, b.h * 0.2);
    cairo_move_to(cr, b.w * 0.5, b.h * 0.56);
    cairo_line_to(cr, b.w * 0.55, b.h * 0.12);
    stroke(cr, kBark, std::max(2.0, b.m() * 0.14));
    ellipse(cr, b.w * 0.58, b.h * 0.12, b.m() * 0.1, b.m() * 0.06);
    fill(cr, kLeaf);
}
void drawMound(cairo_t* cr, Box b) {
    // Earth as a hill over the full width, then grass as a crescent on its top. The crescent is
    // left open; the fill closes it.
    cairo_move_to(cr, 0, b.h);
    cairo_curve_to(cr, b.w * 0.1, b.h * 0.05, b.w * 0.9, b.h * 0.05, b.w, b.h);
    cairo_close_path(cr);
    fillLine(cr, {150, 104, 64}, b.lw() * 0.6);
    cairo_move_to(cr, b.w * 0.08, b.h * 0.6);
    cairo_curve_to(cr, b.w * 0.2, b.h * 0.1, b.w * 0.8, b.h * 0.1, b.w * 0.92, b.h * 0.6);
    cairo_curve_to(cr, b.w * 0.7, b.h * 0.4, b.w * 0.3, b.h * 0.4, b.w * 0.08, b.h * 0.6);
    fill(cr, kLeaf);
}
void drawFlower(cairo_t* cr, Box b) {
    // Five petals in shares of width and height, so in a wide frame the flower is wide too. The
    // yellow centre covers their inner ends.
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * kPi / 5;
        ellipse(cr, b.w / 2 + std::cos(a) * b.w * 0.24, b.h / 2 + std::sin(a) * b.h * 0.24,
                b.w * 0.18, b.h * 0.18);
        fillLine(cr, {250, 130, 180}, 1);
    }
    ellipse(cr, b.w / 2, b.h / 2, b.w * 0.14, b.h * 0.14);
    fill(cr, {255, 220, 60});
}
// Food number 5 is shape 4 in the first colouring: the orange carrot.
void drawCarrot(cairo_t* cr, Box b) { drawFood(cr, b, 5); }
void drawRock(cairo_t* cr, Box b, int look) {
    // The look's number is turned into a name to get a tint, of which 35% is mixed into grey.
    // Rocks with different numbers thus differ a little in colour but keep the same build.
    const Rgb base = mix(Rgb{150, 140, 130}, panelTint("blocker_" + std::to_string(look)), 0.35);
    const double rocks[][4] = {{0.3, 0.72, 0.3, 0.24},
                               {0.7, 0.74, 0.28, 0.22},
                               {0.5, 0.5, 0.34, 0.3},
                               {0.28, 0.36, 0.2, 0.18},
                               {0.72, 0.38, 0.2, 0.17}};
    // Each rock is finished by itself, so the later ones lie in front. Its highlight is measured
    // by its own radii and stays inside it.
    for (const auto& r : rocks) {
        ellipse(cr, b.w * r[0], b.h * r[1], b.w * r[2], b.h * r[3]);
        fillLine(cr, base, b.lw() * 0.5, 0.65);
        shine(cr, b.w * (r[0] - r[2] * 0.3), b.h * (r[1] - r[3] * 0.4), b.w * r[2] * 0.3,
              b.h * r[3] * 0.15, 0.3);
    }
    // Creepers over the rocks.
    cairo_move_to(cr, b.w * 0.15, b.h * 0.5);
    cairo_curve_to(cr, b.w * 0.4, b.h * 0.3, b.w * 0.6, b.h * 0.7, b.w * 0.85, b.h * 0.45);
    stroke(cr, shade(kLeaf, 0.8), std::max(2.0, b.m() * 0.025));
}
void drawRainbow(cairo_t* cr, Box b) {
    const Rgb bands[] = {{240, 60, 60}, {250, 150, 40}, {250, 220, 60},
                         {90, 200, 80}, {70, 140, 230}, {150, 90, 210}};
    // Six bands from the outside in, radii 0.95, 0.88 and so on in shares of the height. The step
    // of 0.07 equals the line width, so at the top of the arch neighbouring bands touch without a
    // gap. The centre is on the lower edge of the frame, so only the upper half is drawn.
    for (int i = 0; i < 6; ++i) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, b.w / 2, b.h);
        cairo_scale(cr, b.w / 2, b.h);
        cairo_arc(cr, 0, 0, 0.95 - i * 0.07, kPi, 2 * kPi);
        // The scale is undone before the stroke. Stroked under it, the bands would be thick at the
        // sides and thin at the top wherever the frame isn't twice as wide as high.
        cairo_restore(cr);
        stroke(cr, bands[i], b.h * 0.07);
    }
}
void drawPlanet(cairo_t* cr, Box b, std::string_view name) {
    // Any "2" in the name gives the purple planet, everything else the blue one.
    const Rgb c = has(name, "2") ? Rgb{170, 110, 220} : Rgb{90, 170, 230};
    const double r = b.m() * 0.34;
    ellipse(cr, b.w / 2, b.h / 2, r, r);
    fillLine(cr, c, b.lw());
    shine(cr, b.w / 2 - r * 0.35, b.h / 2 - r * 0.35, r * 0.3, r * 0.2, 0.4);
    // The ring is drawn as a whole oval in front of the planet; no part of it passes behind.
    ellipse(cr, b.w / 2, b.h / 2, r * 1.45, r * 0.35);
    stroke(cr, mix(c, kWhite, 0.5), std::max(1.5, r * 0.1));
}
void drawMapRow(cairo_t* cr, Box b, int kind) {
    // The ground has the meadow colour of the strip with the same number, so the map and the
    // meadow agree. The path enters and leaves at half the height, so rows set side by side
    // continue it.
    const StripLook l = stripLook(kind);
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    fill(cr, l.meadow);
    cairo_move_to(cr, 0, b.h * 0.5);
    cairo_curve_to(cr, b.w * 0.3, b.h * 0.1, b.w * 0.7, b.h * 0.9, b.w, b.h * 0.5);
    stroke(cr, {230, 200, 140}, std::max(1.0, b.h * 0.08));
}
void drawMapBand(cairo_t* cr, Box b, int kind) {
    // Goes from nothing at the top to the full meadow colour at the bottom, and so blends a row
    // into what lies above it. Both stops have the same colour and differ only in opacity, which
    // keeps the fade free of grey.
    const StripLook l = stripLook(kind);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.h);
    cairo_pattern_add_color_stop_rgba(g, 0, l.meadow.r / 255.0, l.meadow.g / 255.0,
                                      l.meadow.b / 255.0, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, l.meadow.r / 255.0, l.meadow.g / 255.0,
                                      l.meadow.b / 255.0, 1);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}
void drawLandmark(cairo_t* cr, Box b, std::string_view name) {
    cairo_move_to(cr, 0, b.h);
    cairo_curve_to(cr, b.w * 0.2, b.h * 0.4, b.w * 0.8, b.h * 0.4, b.w, b.h);
    cairo_close_path(cr);
    fillLine(cr, shade(kLeaf, 0.9), b.lw() * 0.5);
    cairo_save(cr);
    // A tree of stage 4, which has six fruits, in a box of 0.4 by 0.75 of the frame. Its foot
    // stands at 0.75 of the height, in front of the hill, whose top is at 0.55 in the middle. The
    // crown's tint comes from the name and tells landmarks apart.
    cairo_translate(cr, b.w * 0.3, 0);
    drawTree(cr, {b.w * 0.4, b.h * 0.75}, panelTint(name), 4);
    cairo_restore(cr);
}
void drawPin(cairo_t* cr, Box b) {
    cairo_move_to(cr, b.w / 2, b.h * 0.95);
    cairo_curve_to(cr, b.w * -0.1, b.h * 0.4, b.w * 0.1, b.h * 0.02, b.w / 2, b.h * 0.04);
    cairo_curve_to(cr, b.w * 0.9, b.h * 0.02, b.w * 1.1, b.h * 0.4, b.w / 2, b.h * 0.95);
    cairo_close_path(cr);
    fillLine(cr, {230, 60, 70}, b.lw());
    // Both radii use the width, so the hole stays round in a frame of any shape.
    ellipse(cr, b.w / 2, b.h * 0.36, b.w * 0.18, b.w * 0.18);
    fill(cr, kWhite);
}
void drawMapPoint(cairo_t* cr, Box b) {
    ellipse(cr, b.w / 2, b.h / 2, b.w * 0.4, b.h * 0.4);
    fillLine(cr, {200, 200, 210}, b.lw(), 0.6);
}
void drawMapFlag(cairo_t* cr, Box b, std::string_view name) {
    // The flag comes in two frames. The one with "bottom" in its name is only the mound it stands
    // on; the other is pole and cloth, gold when "active" and green otherwise.
    if (has(name, "bottom")) {
        ellipse(cr, b.w / 2, b.h / 2, b.w * 0.46, b.h * 0.4);
        fillLine(cr, {150, 104, 64}, b.lw());
        return;
    }
    cairo_move_to(cr, b.w * 0.3, b.h * 0.95);
    cairo_line_to(cr, b.w * 0.3, b.h * 0.08);
    stroke(cr, kBark, std::max(1.5, b.w * 0.06));
    cairo_move_to(cr, b.w * 0.3, b.h * 0.1);
    cairo_line_to(cr, b.w * 0.9, b.h * 0.25);
    cairo_line_to(cr, b.w * 0.3, b.h * 0.45);
    cairo_close_path(cr);
    fillLine(cr, has(name, "active") ? kGold : Rgb{90, 200, 90}, b.lw());
}

// Gift boxes keep their named colour: the red, blue and green looks differ by name.
void drawBoxBody(cairo_t* cr, Box b, std::string_view name) {
    const Rgb c = panelTint(name);
    // Set in by half a unit, so that a one-unit outline falls on whole pixels and isn't cut at the
    // frame.
    roundRect(cr, 0.5, 0.5, b.w - 1, b.h - 1, b.m() * 0.08);
    fillLine(cr, c, b.lw() * 0.6);
    // The box's side in shadow, its front lit.
    cairo_rectangle(cr, b.w * 0.62, b.lw(), b.w * 0.38 - b.lw(), b.h - 2 * b.lw());
    fill(cr, shade(c, 0.85));
    // A thin veil over the front and the side: white at the top, turning into a light shadow at
    // the bottom. It is set in by the line width in order to leave the outline alone.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.12);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, b.lw(), b.lw(), b.w - 2 * b.lw(), b.h - 2 * b.lw());
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The ribbon takes the middle 16% of the width. The cap uses the same shares, so the two
    // pieces of ribbon line up when the cap lies on a box of the same width.
    cairo_rectangle(cr, b.w * 0.42, 0, b.w * 0.16, b.h);
    fill(cr, kGold);
}
void drawBoxCap(cairo_t* cr, Box b, std::string_view name) {
    const Rgb c = panelTint(name);
    roundRect(cr, 0.5, b.h * 0.2, b.w - 1, b.h * 0.78, b.m() * 0.12);
    // A little lighter than the body, so the cap stands out from it; shade() stops at 255 for
    // bright tints. The upper fifth of the frame stays empty.
    fillLine(cr, shade(c, 1.05), b.lw() * 0.6);
    cairo_rectangle(cr, b.w * 0.42, b.h * 0.2, b.w * 0.16, b.h * 0.78);
    fill(cr, kGold);
}
void drawBoxRibbon(cairo_t* cr, Box b, std::string_view name) {
    // One loop of the bow. The piece with "_l" in its name starts at its right edge and swings to
    // the left, the other one is its mirror image, so put side by side they meet in the middle.
    const bool left = has(name, "_l");
    cairo_move_to(cr, left ? b.w : 0, b.h * 0.7);
    cairo_curve_to(cr, left ? -b.w * 0.3 : b.w * 1.3, b.h * 0.9, left ? -b.w * 0.2 : b.w * 1.2,
                   b.h * 0.0, left ? b.w : 0, b.h * 0.5);
    cairo_close_path(cr);
    fillLine(cr, kGold, b.lw() * 0.6);
}
void drawGiftBox(cairo_t* cr, Box b, std::string_view name) {
    drawBoxBody(cr, {b.w * 0.8, b.h * 0.6}, name);
    (void)cr;
    cairo_save(cr);
    cairo_translate(cr, b.w * 0.1, b.h * 0.35);
    drawBoxBody(cr, {b.w * 0.8, b.h * 0.6}, name);
    cairo_restore(cr);
    // The cap is 0.92 of the width against the body's 0.8, so it sticks out by 0.06 on each side.
    // Its plate reaches from about 0.24 to 0.42 of the height and covers the upper edge of the
    // body, which lies at 0.35.
    cairo_save(cr);
    cairo_translate(cr, b.w * 0.04, b.h * 0.2);
    drawBoxCap(cr, {b.w * 0.92, b.h * 0.22}, name);
    cairo_restore(cr);
    for (int side : {-1, 1}) {
        ellipse(cr, b.w / 2 + side * b.w * 0.12, b.h * 0.14, b.w * 0.12, b.h * 0.08);
        fillLine(cr, kGold, b.lw() * 0.6);
    }
}

// ---------------------------------------------------------------- glyphs

void drawGlyph(cairo_t* cr, Box b, int g, Rgb ink) {
    // Signs are given in units of r around the centre, so -1 to 1 is about the room they have. For
    // a box of 100 x 100 r is 36 and the line about 10 wide. The ink may be any colour; the darker
    // edge is derived from it and keeps a light sign readable on a light ground.
    const double cx = b.w / 2, cy = b.h / 2, r = b.m() * 0.36, lw = std::max(1.5, r * 0.28);
    const Rgb edge = shade(ink, 0.35);
    // Adds a line through the points to the path and leaves it open, ready for outlined(), or for
    // cairo_close_path() and solid(). Each call starts a new piece, so several can be gathered
    // into one sign.
    auto line = [&](std::initializer_list<std::pair<double, double>> pts) {
        bool first = true;
        for (auto [x, y] : pts) {
            if (first)
                cairo_move_to(cr, cx + x * r, cy + y * r);
            else
                cairo_line_to(cr, cx + x * r, cy + y * r);
            first = false;
        }
    };
    // For signs made of lines: a half transparent dark stroke, 2 units wider, under the ink gives
    // an edge of one unit on each side. The path is copied because the first stroke clears it.
    auto outlined = [&](double width) {
        cairo_path_t* p = cairo_copy_path(cr);
        stroke(cr, edge, width + 2, 0.5);
        cairo_append_path(cr, p);
        cairo_path_destroy(p);
        stroke(cr, ink, width);
    };
    // For signs made of areas: the ink as fill, with a thin dark outline.
    auto solid = [&] { fillLine(cr, ink, std::max(1.0, lw * 0.3), 0.45); };
    switch (g) {
        case glyph::Cross:
            line({{-0.7, -0.7}, {0.7, 0.7}});
            line({{0.7, -0.7}, {-0.7, 0.7}});
            outlined(lw);
            break;
        case glyph::ArrowLeft:
        case glyph::ArrowRight:
        case glyph::ArrowUp: {
            // All three arrows are the one pointing right, turned about the centre: half a turn
            // for left, a quarter back for up. The restore comes before the stroke, as the turned
            // path stays where it is.
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, g == glyph::ArrowLeft ? kPi : g == glyph::ArrowUp ? -kPi / 2 : 0);
            cairo_translate(cr, -cx, -cy);
            line({{-0.8, 0}, {0.7, 0}});
            line({{0.1, -0.6}, {0.75, 0}, {0.1, 0.6}});
            cairo_restore(cr);
            outlined(lw);
            break;
        }
        case glyph::Gear:
            // Eight blunt teeth: a star whose inner corners lie at 0.72 of the outer ones. The
            // disc in the middle is the hole, painted in the edge colour and not cut out.
            star(cr, cx, cy, r, 8, 0.72);
            solid();
            ellipse(cr, cx, cy, r * 0.32, r * 0.32);
            fill(cr, edge);
            break;
        case glyph::Map:
            line({{-0.9, -0.6},
                  {-0.3, -0.8},
                  {0.3, -0.6},
                  {0.9, -0.8},
                  {0.9, 0.6},
                  {0.3, 0.8},
                  {-0.3, 0.6},
                  {-0.9, 0.8}});
            cairo_close_path(cr);
            solid();
            ellipse(cr, cx + r * 0.2, cy - r * 0.1, r * 0.2, r * 0.2);
            fill(cr, {230, 60, 70});
            break;
        case glyph::Bag:
            roundRect(cr, cx - r * 0.8, cy - r * 0.35, r * 1.6, r * 1.2, r * 0.2);
            solid();
            // The handle is the upper half of a circle, starting on the upper edge of the bag. It
            // begins on an empty path, as solid() has cleared it, so no line leads to it.
            cairo_arc(cr, cx, cy - r * 0.35, r * 0.45, kPi, 2 * kPi);
            outlined(lw * 0.6);
            break;
        case glyph::Apple:
            ellipse(cr, cx - r * 0.3, cy + r * 0.1, r * 0.55, r * 0.7);
            ellipse(cr, cx + r * 0.3, cy + r * 0.1, r * 0.55, r * 0.7);
            solid();
            line({{0, -0.55}, {0.15, -0.95}});
            outlined(lw * 0.5);
            break;
        case glyph::Hat:
            ellipse(cr, cx, cy + r * 0.6, r, r * 0.25);
            solid();
            roundRect(cr, cx - r * 0.55, cy - r * 0.8, r * 1.1, r * 1.4, r * 0.15);
            solid();
            break;
        case glyph::Egg:
            eggPath(cr, cx, cy - r, r * 1.6, r * 2);
            solid();
            break;
        case glyph::Bolt:
            line({{0.2, -1}, {-0.55, 0.1}, {0, 0.1}, {-0.2, 1}, {0.55, -0.15}, {0, -0.15}});
            cairo_close_path(cr);
            solid();
            break;
        case glyph::List:
            // Three rows, each a line with a dot to its left. The dots are tiny circles stroked
            // along with the lines, and the wide stroke closes them.
            for (int i = -1; i <= 1; ++i) {
                line({{-0.35, i * 0.55}, {0.8, i * 0.55}});
                ellipse(cr, cx - r * 0.7, cy + i * r * 0.55, r * 0.12, r * 0.12);
            }
            outlined(lw * 0.7);
            break;
        case glyph::Cup:
            line({{-0.7, -0.8},
                  {0.7, -0.8},
                  {0.5, 0.1},
                  {0.15, 0.3},
                  {0.15, 0.6},
                  {0.5, 0.85},
                  {-0.5, 0.85},
                  {-0.15, 0.6},
                  {-0.15, 0.3},
                  {-0.5, 0.1}});
            cairo_close_path(cr);
            solid();
            break;
        case glyph::Calendar:
            roundRect(cr, cx - r * 0.85, cy - r * 0.7, r * 1.7, r * 1.6, r * 0.2);
            solid();
            cairo_rectangle(cr, cx - r * 0.85, cy - r * 0.7, r * 1.7, r * 0.45);
            fill(cr, {230, 70, 70});
            break;
        case glyph::Question:
            // The hook is an arc that starts at the left, runs over the top and ends at the lower
            // right; a short line continues it downwards. The dot is filled afterwards, as a
            // stroke would make it a ring.
            cairo_arc(cr, cx, cy - r * 0.35, r * 0.45, kPi * 1.1, kPi * 2.4);
            line({{0.1, 0.1}, {0, 0.35}});
            outlined(lw);
            ellipse(cr, cx, cy + r * 0.8, lw * 0.55, lw * 0.55);
            fill(cr, ink);
            break;
        case glyph::Gem:
            // The blend depends only on the red channel of the ink. White ink stays white with a
            // share of 0; an ink with less red is mixed half with ruby red.
            drawGem(cr, cx, cy, r, mix(ink, Rgb{226, 30, 72}, ink.r == 255 ? 0.0 : 0.5));
            break;
        case glyph::Grid:
            for (int i = 0; i < 4; ++i)
                roundRect(cr, cx + (i % 2 ? 0.1 : -0.85) * r, cy + (i / 2 ? 0.1 : -0.85) * r,
                          r * 0.75, r * 0.75, r * 0.15);
            solid();
            break;
        case glyph::Crown:
            line({{-0.9, 0.6},
                  {-0.9, -0.5},
                  {-0.45, 0},
                  {0, -0.8},
                  {0.45, 0},
                  {0.9, -0.5},
                  {0.9, 0.6}});
            cairo_close_path(cr);
            solid();
            break;
        case glyph::Play:
            line({{-0.5, -0.8}, {0.8, 0}, {-0.5, 0.8}});
            cairo_close_path(cr);
            solid();
            break;
        case glyph::Note:
        case glyph::NoteOff:
            // The sign for sound switched off is the same note; the red line that marks it is
            // added after the switch. Speaker, bell and bulb do likewise.
            ellipse(cr, cx - r * 0.35, cy + r * 0.55, r * 0.35, r * 0.28);
            solid();
            line({{-0.02, 0.55}, {-0.02, -0.85}, {0.6, -0.6}});
            outlined(lw * 0.6);
            break;
        case glyph::Speaker:
        case glyph::SpeakerOff:
            line({{-0.8, -0.3}, {-0.35, -0.3}, {0.2, -0.8}, {0.2, 0.8}, {-0.35, 0.3}, {-0.8, 0.3}});
            cairo_close_path(cr);
            solid();
            // Only the speaker that is on sends out a wave; the silent one gets the red line
            // instead.
            if (g == glyph::Speaker) {
                cairo_arc(cr, cx + r * 0.2, cy, r * 0.6, -0.8, 0.8);
                outlined(lw * 0.5);
            }
            break;
        case glyph::Bell:
        case glyph::BellOff:
            line({{-0.7, 0.5}, {-0.5, -0.2}});
            cairo_curve_to(cr, cx - r * 0.5, cy - r, cx + r * 0.5, cy - r, cx + r * 0.5,
                           cy - r * 0.2);
            line({{0.5, -0.2}, {0.7, 0.5}});
            cairo_close_path(cr);
            solid();
            ellipse(cr, cx, cy + r * 0.7, r * 0.2, r * 0.18);
            fill(cr, ink);
            break;
        case glyph::Bulb:
        case glyph::BulbOff:
            ellipse(cr, cx, cy - r * 0.2, r * 0.6, r * 0.6);
            solid();
            cairo_rectangle(cr, cx - r * 0.3, cy + r * 0.35, r * 0.6, r * 0.45);
            fill(cr, shade(ink, 0.75));
            break;
        case glyph::Globe:
            ellipse(cr, cx, cy, r * 0.9, r * 0.9);
            solid();
            // A narrow oval and a line across the disc stand for a meridian and the equator. They
            // are one path and are stroked once, in the edge colour.
            ellipse(cr, cx, cy, r * 0.4, r * 0.9);
            line({{-0.9, 0}, {0.9, 0}});
            stroke(cr, edge, lw * 0.35);
            break;
        case glyph::Times2:
            line({{-0.85, -0.35}, {-0.25, 0.35}});
            line({{-0.25, -0.35}, {-0.85, 0.35}});
            outlined(lw * 0.6);
            cairo_move_to(cr, cx + r * 0.05, cy - r * 0.3);
            cairo_curve_to(cr, cx + r * 0.1, cy - r * 0.8, cx + r * 0.9, cy - r * 0.8, cx + r * 0.8,
                           cy - r * 0.2);
            line({{0.8, -0.2}, {0.05, 0.6}, {0.9, 0.6}});
            outlined(lw * 0.6);
            break;
        case glyph::Lens:
            // Uses the whole box and colours of its own, so ink and r have no effect on this sign.
            drawMagnifier(cr, b);
            break;
        case glyph::Pot:
            roundRect(cr, cx - r * 0.8, cy - r * 0.2, r * 1.6, r * 1.0, r * 0.3);
            solid();
            line({{-1, -0.2}, {1, -0.2}});
            outlined(lw * 0.5);
            for (int i = -1; i <= 1; ++i) line({{i * 0.4, -0.45}, {i * 0.4 + 0.1, -0.9}});
            stroke(cr, ink, lw * 0.35, 0.8);
            break;
        case glyph::Swap:
            // Two arrows in opposite directions, one above the other. Both lie in one path, so
            // their dark edges don't cover each other's ink.
            line({{-0.8, -0.35}, {0.7, -0.35}});
            line({{0.35, -0.7}, {0.75, -0.35}, {0.35, 0}});
            line({{0.8, 0.4}, {-0.7, 0.4}});
            line({{-0.35, 0.05}, {-0.75, 0.4}, {-0.35, 0.75}});
            outlined(lw * 0.6);
            break;
        case glyph::Clock:
            // The ink serves as the face and the dark edge as the hands, so the clock stays
            // readable in any ink.
            drawClock(cr, b, ink, edge);
            break;
        default:
            break;
    }
    // The four switched-off signs share this red line from the lower left to the upper right. It
    // has to come after the switch in order to lie over the sign.
    if (g == glyph::NoteOff || g == glyph::SpeakerOff || g == glyph::BellOff ||
        g == glyph::BulbOff) {
        line({{-0.9, 0.9}, {0.9, -0.9}});
        stroke(cr, {230, 50, 60}, lw * 0.7);
    }
}

// ---------------------------------------------------------------- window pieces and pictures

// A light piece: white fill, a soft grey rim, a faint shade along the bottom, so a tint colours it
// and its edges still read on a white window.
constexpr Rgb kPieceRim{178, 178, 190};
void lightFill(cairo_t* cr, double lw, Rgb fillColour = kWhite) {
    // Works on the current path and clears it, like fillLine(), but the rim is the fixed light
    // grey and not a shade of the fill. Tinting by multiplying then gives the tint itself inside
    // and a darker shade of it at the edge.
    paint(cr, fillColour);
    cairo_fill_preserve(cr);
    paint(cr, kPieceRim);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
}

void drawPiece(cairo_t* cr, Box b, int which) {
    // The line is never below 1.5 units, and in places its middle half a line plus half a unit
    // from the edge, so the outside of the rim ends half a unit inside the frame. At 40 x 40 that
    // is lw = 2, in = 1.5 and r = 18.
    const double lw = std::max(1.5, b.m() * 0.05), in = lw / 2 + 0.5;
    const double r = std::min(b.h / 2 - in, 18.0);
    switch (which) {
        case piece::Left:  // rounded on the left, running on past the right edge
            // Ends that join another piece run out of the frame, so neither rim nor corner shows
            // there and the pieces meet without a seam. At 40 x 40 the shape starts at 1.5 and
            // ends at 77.5, far beyond the right edge. The other joining pieces use the same idea.
            roundRect(cr, in, in, b.w + r * 2, b.h - 2 * in, r);
            lightFill(cr, lw);
            break;
        case piece::Right:
            // The mirror image: it starts 2 r left of the frame and ends at b.w - in. The radius
            // is also limited by the width, so a narrow end piece keeps its curve inside the
            // frame.
            roundRect(cr, -r * 2, in, b.w + r * 2 - in, b.h - 2 * in, std::min(r, b.w - in));
            lightFill(cr, lw);
            break;
        case piece::Middle:
            // Only the upper and lower edges lie in the frame; the sides are a line width outside
            // it.
            cairo_rectangle(cr, -lw, in, b.w + 2 * lw, b.h - 2 * in);
            lightFill(cr, lw);
            break;
        case piece::Top: {
            // The top of an upright bubble, as round as its width allows but not taller than the
            // frame. Its lower end lies two radii below the frame.
            const double rr = std::min(b.w / 2 - in, b.h - in);
            roundRect(cr, in, in, b.w - 2 * in, b.h + rr * 2, rr);
            lightFill(cr, lw);
            break;
        }
        case piece::MiddleV:
            cairo_rectangle(cr, in, -lw, b.w - 2 * in, b.h + 2 * lw);
            lightFill(cr, lw);
            break;
        case piece::Bottom: {
            // The bubble's bottom edge, and its tail pointing down in the middle: a short tail,
            // so a text centred on the bubble's middle keeps its room above this rim.
            const double body = b.h * 0.75, rr = std::min(body - in, 14.0);
            cairo_move_to(cr, in, -lw);
            cairo_line_to(cr, in, body - rr);
            // The negative arc goes from the left side to the bottom, against the clock, as the
            // path runs down on the left and to the right below.
            cairo_arc_negative(cr, in + rr, body - rr, rr, kPi, kPi / 2);
            cairo_line_to(cr, b.w * 0.44, body);
            cairo_line_to(cr, b.w / 2, b.h - in);
            cairo_line_to(cr, b.w * 0.56, body);
            cairo_line_to(cr, b.w - in - rr, body);
            cairo_arc_negative(cr, b.w - in - rr, body - rr, rr, kPi / 2, 0);
            cairo_line_to(cr, b.w - in, -lw);
            cairo_close_path(cr);
            lightFill(cr, lw);
            break;
        }
        case piece::Bar:
            roundRect(cr, in, in, b.w - 2 * in, b.h - 2 * in, (b.h - 2 * in) / 2);
            lightFill(cr, lw);
            // The groove inside the bar, set in by 1.5 line widths on each side and rounded to
            // half of its own height, so it stays parallel to the outer edge.
            roundRect(cr, in + lw * 1.5, in + lw * 1.5, b.w - 2 * in - lw * 3,
                      b.h - 2 * in - lw * 3, (b.h - 2 * in - lw * 3) / 2);
            fill(cr, {226, 226, 234});
            break;
        case piece::Button:
            roundRect(cr, in, in, b.w - 2 * in, b.h - 2 * in, b.h * 0.28);
            lightFill(cr, lw);
            roundRect(cr, in + lw, b.h * 0.62, b.w - 2 * in - 2 * lw, b.h * 0.3, b.h * 0.2);
            fill(cr, {236, 236, 242});
            break;
        case piece::Border:
            // Two lines and no fill, so the button beneath shows through: a white frame, and a
            // thin grey one on its inside.
            roundRect(cr, lw, lw, b.w - 2 * lw, b.h - 2 * lw, b.h * 0.28);
            stroke(cr, kWhite, lw * 2);
            roundRect(cr, lw * 2.2, lw * 2.2, b.w - 4.4 * lw, b.h - 4.4 * lw, b.h * 0.24);
            stroke(cr, kPieceRim, std::max(1.0, lw * 0.4));
            break;
        case piece::RibbonBand:
        case piece::RibbonEnd: {
            const Rgb red{214, 44, 70};
            const double y0 = b.h * 0.18, y1 = b.h * 0.82;
            if (which == piece::RibbonBand) {
                cairo_rectangle(cr, -lw, y0, b.w + 2 * lw, y1 - y0);
            } else {  // the notched tail at the right
                // Pieces of one ribbon: the band runs over both edges, the end runs over the left
                // one only and is notched to 0.6 of the width on the right. Both use the same
                // upper and lower edge, so they fit together.
                cairo_move_to(cr, -lw, y0);
                cairo_line_to(cr, b.w - in, y0);
                cairo_line_to(cr, b.w * 0.6, b.h / 2);
                cairo_line_to(cr, b.w - in, y1);
                cairo_line_to(cr, -lw, y1);
                cairo_close_path(cr);
            }
            fillLine(cr, red, lw);
            // The gloss stops at half the width on the end piece, before the notch begins.
            cairo_rectangle(cr, -lw, y0 + (y1 - y0) * 0.15,
                            b.w * (which == piece::RibbonEnd ? 0.5 : 1) + lw, (y1 - y0) * 0.08);
            fill(cr, kWhite, 0.35);
            break;
        }
        case piece::GoldLeft:
        case piece::GoldRight: {
            const bool left = which == piece::GoldLeft;
            // Each half is one end of a long pill. The left one starts at in and runs on beyond
            // the frame, the right one starts at -b.w and ends at b.w - in, so the straight parts
            // meet in the middle.
            roundRect(cr, left ? in : -b.w, in, b.w * 2 - in, b.h - 2 * in, (b.h - 2 * in) / 2);
            fillLine(cr, kGold, lw, 0.7);
            roundRect(cr, left ? in + lw * 2 : -b.w, b.h * 0.14, b.w * 2, b.h * 0.22, b.h * 0.1);
            fill(cr, kWhite, 0.35);
            break;
        }
        default:
            break;
    }
}

void drawSpeech(cairo_t* cr, Box b, bool gold) {
    // The line is stroked twice as wide and its inner half covered by the fill, so in leaves room
    // for the outer half. The body takes 80% of the height and the tail the rest.
    const double lw = std::max(1.5, b.m() * 0.035), in = lw + 0.5;
    const double body = b.h * 0.8, r = b.m() * 0.2;
    roundRect(cr, in, in, b.w - 2 * in, body - in, r);
    cairo_move_to(cr, b.w * 0.38, body - lw);
    cairo_line_to(cr, b.w * 0.5, b.h - in);
    cairo_line_to(cr, b.w * 0.62, body - lw);
    cairo_close_path(cr);
    // Kept for the second pass, because the stroke clears the path. The rim may be gold or grey
    // here, which is why fillUnion(), with its shade of the fill, isn't used.
    cairo_path_t* p = cairo_copy_path(cr);
    stroke(cr, gold ? kGold : kPieceRim, lw * 2);
    cairo_append_path(cr, p);
    cairo_path_destroy(p);
    fill(cr, kWhite);
    // A faint gloss at the top.
    roundRect(cr, in + r * 0.5, in + lw * 1.5, b.w - 2 * in - r, body * 0.16, r * 0.5);
    fill(cr, {236, 240, 250}, 0.7);
}

void drawFigure(cairo_t* cr, Box b, Rgb c, int mood) {
    // Body, eyes, cheeks and mouth in one, standing on two feet, as on the meadow.
    const double w = b.w, h = b.h;
    // The body keeps its proportions in any frame and leaves room for the feet. At 100 x 100 it is
    // 80 wide and 82 high, from (10, 4); the feet end at about 91. Everything on the body is
    // measured by bw and bh, so the face doesn't stretch with the frame.
    const double bw = std::min(w * 0.92, h * 0.8), bh = std::min(h * 0.82, bw * 1.12);
    const double x = (w - bw) / 2, y = h * 0.04;
    const double lw = std::max(1.0, bw * 0.035);
    // Feet and ears come before the body, which hides where they are attached.
    for (int side : {-1, 1}) {  // feet
        ellipse(cr, w / 2 + side * bw * 0.22, y + bh * 0.98, bw * 0.18, bh * 0.08);
        fillLine(cr, shade(c, 0.85), lw, 0.55);
    }
    for (int side : {-1, 1}) {  // ears
        ellipse(cr, w / 2 + side * bw * 0.3, y + bh * 0.1, bw * 0.12, bw * 0.12);
        fillLine(cr, c, lw, 0.55);
    }
    cairo_move_to(cr, w / 2, y + bh * 0.04);
    cairo_curve_to(cr, x + bw * 1.02, y + bh * 0.04, x + bw, y + bh * 0.98, w / 2, y + bh * 0.97);
    cairo_curve_to(cr, x, y + bh * 0.98, x - bw * 0.02, y + bh * 0.04, w / 2, y + bh * 0.04);
    cairo_close_path(cr);
    fillLine(cr, c, lw, 0.55);
    ellipse(cr, w / 2, y + bh * 0.74, bw * 0.26, bh * 0.17);
    fill(cr, mix(c, kWhite, 0.45));
    // The moods: 1 is sad, with tears and a mouth turned down; 2 is the old man; any other value
    // gives the friendly face. The beard comes before the eyes and replaces the mouth.
    if (mood == 2) {  // the old man: a white beard and brows, a walking stick
        cairo_move_to(cr, w / 2 - bw * 0.3, y + bh * 0.55);
        cairo_curve_to(cr, w / 2 - bw * 0.3, y + bh * 0.95, w / 2 + bw * 0.3, y + bh * 0.95,
                       w / 2 + bw * 0.3, y + bh * 0.55);
        cairo_curve_to(cr, w / 2 + bw * 0.1, y + bh * 0.65, w / 2 - bw * 0.1, y + bh * 0.65,
                       w / 2 - bw * 0.3, y + bh * 0.55);
        cairo_close_path(cr);
        fillLine(cr, {248, 248, 248}, lw, 0.7);
        cairo_move_to(cr, x + bw * 0.98, y + bh * 0.3);
        cairo_line_to(cr, x + bw * 0.98, h * 0.99);
        stroke(cr, kBark, std::max(2.0, bw * 0.05));
    }
    const double ey = y + bh * 0.38, er = bw * 0.1;
    for (int side : {-1, 1}) {
        const double ex = w / 2 + side * bw * 0.17;
        // The old man's eyes are closed: two arcs and white brows. The rest of the loop, with open
        // eyes, cheeks and tears, is skipped for him.
        if (mood == 2) {
            cairo_move_to(cr, ex - er, ey);
            cairo_curve_to(cr, ex - er * 0.5, ey + er * 0.6, ex + er * 0.5, ey + er * 0.6, ex + er,
                           ey);
            stroke(cr, kInk, lw * 1.2);
            cairo_move_to(cr, ex - er * 1.2, ey - er * 0.9);
            cairo_line_to(cr, ex + er * 1.2, ey - er * 1.2 + side * er * 0.3);
            stroke(cr, kWhite, lw * 2);
            continue;
        }
        ellipse(cr, ex, ey, er, er * 1.2);
        fillLine(cr, kWhite, lw * 0.8, 0.3);
        ellipse(cr, ex + er * 0.1, ey + er * 0.15, er * 0.6, er * 0.75);
        fill(cr, {30, 24, 40});
        shine(cr, ex - er * 0.2, ey - er * 0.25, er * 0.25, er * 0.25, 0.95);
        ellipse(cr, w / 2 + side * bw * 0.3, y + bh * 0.52, bw * 0.07, bh * 0.035);
        fill(cr, {255, 170, 190}, 0.8);
        if (mood == 1) {  // tears
            // A tear sits below the outer corner of each eye. It is drawn within the loop, after
            // the cheek, so it runs over it.
            dropPath(cr, ex + side * er * 0.6, ey + er * 2.2, er * 0.5);
            fillLine(cr, {120, 200, 250}, lw * 0.5, 0.7);
        }
    }
    const double my = y + bh * 0.56;
    if (mood == 1) {  // a sad mouth
        cairo_move_to(cr, w / 2 - bw * 0.1, my + bh * 0.04);
        cairo_curve_to(cr, w / 2 - bw * 0.05, my - bh * 0.02, w / 2 + bw * 0.05, my - bh * 0.02,
                       w / 2 + bw * 0.1, my + bh * 0.04);
        stroke(cr, {120, 30, 50}, lw * 1.2);
    } else if (mood != 2) {
        // The friendly mouth, an open smile closed by a straight upper edge. Mood 2 gets none, as
        // the beard lies there.
        cairo_move_to(cr, w / 2 - bw * 0.12, my);
        cairo_curve_to(cr, w / 2 - bw * 0.06, my + bh * 0.08, w / 2 + bw * 0.06, my + bh * 0.08,
                       w / 2 + bw * 0.12, my);
        cairo_close_path(cr);
        fillLine(cr, {120, 30, 50}, lw * 0.6, 0.7);
    }
    shine(cr, x + bw * 0.3, y + bh * 0.2, bw * 0.1, bh * 0.06, 0.35);
}

void drawFigurePart(cairo_t* cr, Box b, Rgb c, int part) {
    // Single parts of the figure for frames that are put together elsewhere: 1 a hand, 2 a foot, 3
    // a mouth, anything else an eye. The colour matters only for hand and foot.
    const double lw = std::max(1.0, b.m() * 0.05);
    switch (part) {
        case 1:  // a hand
            ellipse(cr, b.w / 2, b.h * 0.55, b.w * 0.42, b.h * 0.36);
            fillLine(cr, c, lw, 0.55);
            ellipse(cr, b.w * 0.22, b.h * 0.32, b.w * 0.12, b.h * 0.16);
            fillLine(cr, c, lw, 0.55);
            break;
        case 2:  // a foot
            ellipse(cr, b.w / 2, b.h * 0.55, b.w * 0.45, b.h * 0.38);
            fillLine(cr, c, lw, 0.55);
            break;
        case 3:  // an open, smiling mouth
            cairo_move_to(cr, b.w * 0.08, b.h * 0.2);
            cairo_curve_to(cr, b.w * 0.2, b.h * 1.05, b.w * 0.8, b.h * 1.05, b.w * 0.92, b.h * 0.2);
            cairo_curve_to(cr, b.w * 0.6, b.h * 0.3, b.w * 0.4, b.h * 0.3, b.w * 0.08, b.h * 0.2);
            cairo_close_path(cr);
            fillLine(cr, {120, 30, 50}, lw, 0.7);
            ellipse(cr, b.w / 2, b.h * 0.72, b.w * 0.2, b.h * 0.14);
            fill(cr, {240, 110, 120});
            break;
        default:  // a big eye
            drawEye(cr, b);
            break;
    }
}

void drawComet(cairo_t* cr, Box b) {
    // The fade runs from the upper right corner, where the tail is clear, to the lower left, where
    // the star is. The star is drawn last and covers the wide end of the tail.
    cairo_pattern_t* g = cairo_pattern_create_linear(b.w, 0, 0, b.h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.8, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.8, 0.9);
    cairo_set_source(cr, g);
    cairo_move_to(cr, b.w * 0.95, b.h * 0.05);
    cairo_line_to(cr, b.w * 0.38, b.h * 0.5);
    cairo_line_to(cr, b.w * 0.5, b.h * 0.62);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    star(cr, b.w * 0.3, b.h * 0.7, b.m() * 0.26, 5, 0.45);
    fillLine(cr, {255, 230, 110}, b.lw(), 0.7);
}

void drawLandscape(cairo_t* cr, Box b, int which) {
    // Picture 1 is a meadow: the middle strip of the first background with a sun in the corner and
    // a cloud. Any other number gives an evening sky with stars.
    if (which == 1) {
        drawStrip(cr, b, 1, 2);
        drawSun(cr, {b.h * 0.5, b.h * 0.5});
        cairo_save(cr);
        cairo_translate(cr, b.w * 0.55, b.h * 0.05);
        drawCloud(cr, {b.w * 0.3, b.h * 0.18});
        cairo_restore(cr);
        return;
    }
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, b.h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.45, 0.85);
    cairo_pattern_add_color_stop_rgb(sky, 1, 1.0, 0.75, 0.6);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, b.w, b.h);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    for (int i = 0; i < 14; ++i) {
        // Places come from remainders of fixed steps, so the sky is the same on each run. The
        // stars keep to the upper 60% of the height and have three sizes in turn.
        star(cr, std::fmod(i * 97.0, b.w), std::fmod(i * 41.0, b.h * 0.6) + 6, 3 + i % 3, 4, 0.3);
        fill(cr, kWhite, 0.8);
    }
}

void drawChar(cairo_t* cr, Box b, std::string_view name) {
    // Writes the character that the frame's name stands for. The shapes of the letters come from
    // whatever font the system finds for this family, so the result depends on the fonts installed
    // where this runs.
    const std::string text = charOf(name);
    cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, b.h * 1.05);
    cairo_text_extents_t e;
    // unused
    cairo_text_extents(cr, text.c_str(), &e);
    // Fitted into the frame, inside a one-unit margin.
    const double s =
        std::min({1.0, (b.w - 3) / std::max(1.0, e.width), (b.h - 3) / std::max(1.0, e.height)});
    // The text is centred by what is really inked: the bearings tell where the ink starts relative
    // to the pen, and without them a comma or a colon would sit off the middle. The factor never
    // exceeds 1, so small signs aren't blown up. A text 34 wide in a frame 20 wide is scaled by 17
    // / 34 = 0.5.
    cairo_save(cr);
    cairo_translate(cr, b.w / 2, b.h / 2);
    cairo_scale(cr, s, s);
    cairo_move_to(cr, -e.width / 2 - e.x_bearing, -e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    cairo_restore(cr);
    // The scale is gone by now, so the outline has the same width for a shrunken character as for
    // any other. It is stroked first and the fill covers its inner half, which keeps thin letters
    // from filling up.
    cairo_path_t* p = cairo_copy_path(cr);
    stroke(cr, {90, 50, 20}, std::max(1.5, b.h * 0.12));
    cairo_append_path(cr, p);
    cairo_path_destroy(p);
    fill(cr, {255, 236, 140});
}

void drawStamp(cairo_t* cr, Box b) {
    // A green disc with a white tick. Its margin of 4% of the shorter side holds the outer half of
    // the outline.
    const double r = b.m() * 0.46;
    ellipse(cr, b.w / 2, b.h / 2, r, r);
    fillLine(cr, {60, 180, 70}, std::max(1.5, r * 0.1), 0.6);
    cairo_move_to(cr, b.w / 2 - r * 0.5, b.h / 2);
    cairo_line_to(cr, b.w / 2 - r * 0.12, b.h / 2 + r * 0.4);
    cairo_line_to(cr, b.w / 2 + r * 0.55, b.h / 2 - r * 0.4);
    stroke(cr, kWhite, std::max(2.0, r * 0.22));
}

void drawCard(cairo_t* cr, Box b, int which) {
    const double lw = std::max(1.5, b.m() * 0.035), in = lw + 0.5, r = b.m() * 0.12;
    // One rounded outline for all cards. Cards 1 and 3 stroke it and stop, so their middle stays
    // clear; the others are filled, and get a second, paler line inside. Card 2 is only slightly
    // bluer than the plain one.
    roundRect(cr, in, in, b.w - 2 * in, b.h - 2 * in, r);
    if (which == 1) {  // a frame around a friend's picture: rim only
        stroke(cr, {70, 110, 200}, lw * 2);
        return;
    }
    if (which == 3) {  // the rim a received calendar card shows over its colour
        stroke(cr, kWhite, lw * 2);
        return;
    }
    lightFill(cr, lw * 1.5, which == 2 ? Rgb{250, 250, 255} : kWhite);
    roundRect(cr, in + lw * 2, in + lw * 2, b.w - 2 * in - lw * 4, b.h - 2 * in - lw * 4, r * 0.7);
    stroke(cr, {232, 232, 240}, lw);
}

void drawBoard(cairo_t* cr, Box b) {
    const double lw = b.lw();
    // The posts first, as the board covers their upper ends. Two lines at even distances divide
    // the board into planks.
    for (int side : {-1, 1}) {
        cairo_rectangle(cr, b.w / 2 + side * b.w * 0.3 - b.w * 0.03, b.h * 0.5, b.w * 0.06,
                        b.h * 0.48);
        fillLine(cr, kBark, lw * 0.7);
    }
    roundRect(cr, b.w * 0.04, b.h * 0.06, b.w * 0.92, b.h * 0.66, b.h * 0.1);
    fillLine(cr, {222, 170, 104}, lw, 0.6);
    for (int k = 1; k < 3; ++k) {
        cairo_move_to(cr, b.w * 0.08, b.h * (0.06 + 0.22 * k));
        cairo_line_to(cr, b.w * 0.92, b.h * (0.06 + 0.22 * k));
    }
    stroke(cr, {196, 140, 80}, lw * 0.5);
}

void drawRays(cairo_t* cr, Box b) {
    const double r = b.m() * 0.5;
    // Twelve rays, 30 degrees apart and about 14 degrees wide. They are gathered in one path and
    // filled once: filled one by one, the places near the centre where they crowd would add up to
    // a brighter spot.
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        cairo_move_to(cr, b.w / 2, b.h / 2);
        cairo_line_to(cr, b.w / 2 + std::cos(a - 0.12) * r, b.h / 2 + std::sin(a - 0.12) * r);
        cairo_line_to(cr, b.w / 2 + std::cos(a + 0.12) * r, b.h / 2 + std::sin(a + 0.12) * r);
        cairo_close_path(cr);
    }
    // The fade reaches nothing at r, the end of the rays, so their straight outer edges can't be
    // seen.
    cairo_pattern_t* g = cairo_pattern_create_radial(b.w / 2, b.h / 2, 0, b.w / 2, b.h / 2, r);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.85, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.85, 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void drawSocial(cairo_t* cr, Box b, int which) {
    const Rgb blue{66, 103, 178}, pink{214, 60, 140};
    const double lw = std::max(1.0, b.m() * 0.05);
    // Head and shoulders in white: a circle, and a half disc below it, closed by a straight line.
    // The new sub-path keeps the two from being joined by a line. Several persons may overlap, as
    // they have one colour.
    auto person = [&](double cx, double cy, double s) {
        ellipse(cr, cx, cy - s * 0.45, s * 0.3, s * 0.3);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy + s * 0.55, s * 0.55, kPi, 2 * kPi);
        cairo_close_path(cr);
        fill(cr, kWhite);
    };
    if (which == 3 || which == 4) {  // the friends' mark and a title
        // The logo on a band of its own; the login picture is the content of the menu's row
        // pill: on a band it read as a second button over the row's.
        if (which == 3) {
            roundRect(cr, lw, lw, b.w - 2 * lw, b.h - 2 * lw, (b.h - 2 * lw) * 0.3);
            fillLine(cr, blue, lw);
        }
        // Both persons are measured by the height, so the mark has the same shape in short and
        // long frames.
        const double s = b.h * 0.55;
        person(b.w * 0.12 + s * 0.3, b.h * 0.48, s * 0.7);
        person(b.w * 0.12 + s * 0.9, b.h * 0.52, s * 0.6);
        if (which == 4) {
            // The login button says what it does, in the words of the logged-in row's
            // "Rating": fixed English, fitted right of the mark.
            const std::string title = "Log in";
            cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, b.h * 0.5);
            cairo_text_extents_t e;
            cairo_text_extents(cr, title.c_str(), &e);
            // The room for the text begins after the mark and ends four line widths before the
            // right edge. At 200 x 50 it runs from 65.25 to 190, 124.75 in all.
            const double left = b.w * 0.12 + s * 1.5, room = b.w - lw * 4 - left;
            // Shrinks a title that is too wide and leaves a short one as it is; the guard against
            // widths below 1 avoids a division by zero.
            const double k = std::min(1.0, room / std::max(1.0, e.width));
            cairo_save(cr);
            cairo_translate(cr, left + (room - e.width * k) / 2, b.h / 2);
            cairo_scale(cr, k, k);
            cairo_move_to(cr, -e.x_bearing, -e.height / 2 - e.y_bearing);
            cairo_text_path(cr, title.c_str());
            cairo_restore(cr);
            fill(cr, kWhite);
            return;
        }
        // Bars of decreasing length stand for the title in the logo.
        for (int k = 0; k < 3; ++k) {
            roundRect(cr, b.w * 0.12 + s * 1.6, b.h * (0.3 + 0.15 * k), b.w * (0.5 - 0.1 * k),
                      b.h * 0.09, b.h * 0.04);
            fill(cr, kWhite, 0.9);
        }
        return;
    }
    roundRect(cr, lw, lw, b.w - 2 * lw, b.h - 2 * lw, b.m() * 0.22);
    fillLine(cr, which == 2 ? pink : blue, lw);
    if (which == 2) {  // a camera
        roundRect(cr, b.w * 0.22, b.h * 0.22, b.w * 0.56, b.h * 0.56, b.m() * 0.14);
        stroke(cr, kWhite, lw * 1.6);
        ellipse(cr, b.w / 2, b.h / 2, b.m() * 0.13, b.m() * 0.13);
        stroke(cr, kWhite, lw * 1.6);
        ellipse(cr, b.w * 0.66, b.h * 0.33, b.m() * 0.03, b.m() * 0.03);
        fill(cr, kWhite);
        return;
    }
    person(b.w * 0.4, b.h * 0.5, b.m() * 0.4);
    person(b.w * 0.64, b.h * 0.54, b.m() * 0.32);
}

void drawRating(cairo_t* cr, Box b) {
    // The heart fills the frame, and the stars lie on an arc over it, from 198 to 342 degrees, so
    // the middle one is the highest at 0.22 of the height.
    drawHeart(cr, {b.w, b.h}, {236, 80, 110});
    for (int i = 0; i < 5; ++i) {
        const double a = kPi * (1.1 + 0.2 * i);
        star(cr, b.w / 2 + std::cos(a) * b.w * 0.38, b.h * 0.62 + std::sin(a) * b.h * 0.4,
             b.m() * 0.1);
        fillLine(cr, kGold, b.lw() * 0.5, 0.6);
    }
}

void drawCrown(cairo_t* cr, double x, double y, double w, double h, double lw) {
    // The gold crown with three red jewels, used for the VIP pictures and the crown artifact. The
    // jewels are round, as both their radii follow the width.
    crownPath(cr, x, y, w, h);
    fillLine(cr, kGold, lw, 0.65);
    for (int k = 0; k < 3; ++k) {
        ellipse(cr, x + w * (0.25 + 0.25 * k), y + h * 0.75, w * 0.06, w * 0.06);
        fill(cr, {226, 30, 72});
    }
}
void drawVip(cairo_t* cr, Box b, int which) {
    const Rgb purple{120, 60, 180};
    const double lw = b.lw();
    // Three pictures under one kind: 3 the tag, 1 the plate, any other number the chest.
    if (which == 3) {  // a small gold tag with a crown
        roundRect(cr, lw, lw, b.w - 2 * lw, b.h - 2 * lw, b.h * 0.3);
        fillLine(cr, purple, lw);
        drawCrown(cr, b.w * 0.3, b.h * 0.22, b.w * 0.4, b.h * 0.56, lw * 0.6);
        return;
    }
    if (which == 1) {
        // The plate the bonus strip's white amounts stand on: a deep violet oval that fades out
        // at its rim, so the strip reads across it and beyond its ends.
        fadingOval(
            cr, b.w / 2, b.h / 2, b.w / 2, b.h * 0.32,
            {{0, 0.22, 0.05, 0.34, 0.9}, {0.7, 0.22, 0.05, 0.34, 0.7}, {1, 0.22, 0.05, 0.34, 0}});
        return;
    }
    // The light is laid down before the chest.
    radialGlow(cr, b.w / 2, b.h / 2, b.m() * 0.5, {255, 230, 140}, 0.7);
    // The window's picture: a chest of gold and rubies under a crown.
    const double cw = b.m() * 1.1, ch = b.m() * 0.5, x = (b.w - cw) / 2, y = b.h * 0.45;
    roundRect(cr, x, y, cw, ch, ch * 0.1);
    fillLine(cr, {160, 90, 50}, lw);
    // Coins along the upper edge of the chest, every second one a little higher, so they look
    // heaped. Gems, metal band, lock and crown follow, each over what came before.
    for (int k = 0; k < 6; ++k) {
        ellipse(cr, x + cw * (0.15 + 0.14 * k), y - ch * 0.05 - (k % 2) * ch * 0.1, cw * 0.08,
                cw * 0.06);
        fillLine(cr, kGold, lw * 0.5, 0.7);
    }
    drawGem(cr, x + cw * 0.3, y - ch * 0.15, ch * 0.22, {226, 30, 72});
    drawGem(cr, x + cw * 0.7, y - ch * 0.12, ch * 0.2, {70, 130, 230});
    cairo_rectangle(cr, x, y + ch * 0.35, cw, ch * 0.14);
    fill(cr, kGold);
    roundRect(cr, b.w / 2 - ch * 0.12, y + ch * 0.28, ch * 0.24, ch * 0.3, ch * 0.05);
    fillLine(cr, kGold, lw * 0.6);
    drawCrown(cr, b.w / 2 - ch * 0.5, b.h * 0.08, ch, ch * 0.6, lw);
}

// Every collection element at once (what an all-resources reward adds): a heap of the elements
// themselves, each drawn as its own picture.
void drawResources(cairo_t* cr, Box b) {
    // Each element gets a square box of 2.4 r around its place. The boxes overlap, and those later
    // in the list lie in front.
    const double r = b.m() * 0.22;
    // The names have to be ones that artifactPicture() knows; an unknown name would show the gem
    // on a plinth instead.
    const std::pair<const char*, std::array<double, 2>> elements[] = {
        {"art_amber_small", {0.27, 0.66}},      {"art_crown_small", {0.73, 0.66}},
        {"art_shishko_small", {0.5, 0.7}},      {"art_stick_small", {0.36, 0.36}},
        {"art_bubble_gum_small", {0.64, 0.36}},
    };
    for (const auto& e : elements)
        inBox(cr, b.w * e.second[0] - r * 1.2, b.h * e.second[1] - r * 1.2, r * 2.4, r * 2.4,
              [&](Box s) { drawArtifact(cr, s, e.first); });
}

void drawFlask(cairo_t* cr, Box b) {
    // A narrow neck that widens to the base. The line is thick for its size, a tenth of the
    // shorter side, so the shape holds at small sizes.
    const double lw = std::max(0.8, b.m() * 0.1);
    cairo_move_to(cr, b.w * 0.35, b.h * 0.05);
    cairo_line_to(cr, b.w * 0.65, b.h * 0.05);
    cairo_line_to(cr, b.w * 0.65, b.h * 0.4);
    cairo_line_to(cr, b.w * 0.95, b.h * 0.92);
    cairo_line_to(cr, b.w * 0.05, b.h * 0.92);
    cairo_line_to(cr, b.w * 0.35, b.h * 0.4);
    cairo_close_path(cr);
    fillLine(cr, {150, 80, 230}, lw, 0.6);
}

void drawNullQuest(cairo_t* cr, Box b) {
    const double lw = std::max(1.5, b.m() * 0.04), in = lw + 0.5;
    roundRect(cr, in, in, b.w - 2 * in, b.h - 2 * in, b.m() * 0.2);
    lightFill(cr, lw);
    cairo_save(cr);
    cairo_translate(cr, b.w * 0.2, b.h * 0.2);
    // A grey question mark in the middle 60% of the empty card, in place of a quest's own picture.
    drawGlyph(cr, {b.w * 0.6, b.h * 0.6}, glyph::Question, {150, 150, 164});
    cairo_restore(cr);
}

// A button's ground: a rounded face in the button's colour, lit from above (lighter at the top,
// deeper at the bottom), with a darker rim and a gloss along its top edge.
void drawButtonGround(cairo_t* cr, Box b, Rgb c) {
    // The corner radius is at most 6 and at most a quarter of either side, so small buttons don't
    // turn into pills.
    const double r = std::min({6.0, b.w / 4, b.h / 4});
    roundRect(cr, 0, 0, b.w, b.h, r);
    // The dark shape fills the whole frame, and the lit face on top of it is one unit smaller on
    // each side. What remains visible of the first is the rim, without any stroke.
    fill(cr, shade(c, 0.62));
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.h);
    const Rgb top = mix(c, kWhite, 0.12), bottom = shade(c, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
    cairo_set_source(cr, g);
    roundRect(cr, 1, 1, b.w - 2, b.h - 2, std::max(0.0, r - 1));
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The gloss is 12% of the height but never more than 6 units, so it stays a thin edge on tall
    // buttons.
    const double band = std::min(6.0, b.h * 0.12);
    roundRect(cr, 3, 2, b.w - 6, band, band / 2);
    fill(cr, kWhite, 0.28);
}

// An achievement's medal: a gold-rimmed disc in the track's colour carrying its sign.
void drawMedal(cairo_t* cr, Box b, std::string_view name) {
    // Ties the end of a medal's name to its sign and its colour.
    struct Track {
        std::string_view id;
        int glyph;
        Rgb colour;
    };
    static constexpr Track kTracks[] = {
        {"daily", glyph::Calendar, {230, 90, 80}},      {"distance", glyph::Map, {70, 150, 220}},
        {"grow_buddys", glyph::ArrowUp, {90, 180, 80}}, {"open_buddy", glyph::Egg, {240, 150, 60}},
        {"open_dress", glyph::Hat, {160, 90, 210}},     {"open_food", glyph::Apple, {220, 70, 110}},
        {"pass_zones", glyph::Map, {60, 170, 160}},     {"scavenge", glyph::Lens, {200, 140, 60}},
        {"touch_drum", glyph::Note, {230, 70, 70}},     {"weekly", glyph::List, {90, 110, 220}},
    };
    // What a name gets that matches no track: a cup on grey blue.
    Track t{"", glyph::Cup, {120, 140, 200}};
    // Cuts off as many characters as "achiev_icon_" has, so "achiev_icon_daily" leaves "daily",
    // and compares the rest as a whole. The minimum matters for shorter names: substr() throws
    // when asked to start beyond the end. The cut goes by length alone and doesn't check what it
    // removes.
    for (const Track& k : kTracks)
        if (name.substr(std::min(name.size(), std::string_view("achiev_icon_").size())) == k.id)
            t = k;
    const double r = b.m() * 0.46;
    ellipse(cr, b.w / 2, b.h / 2, r, r);
    fillLine(cr, kGold, std::max(1.0, r * 0.08), 0.65);
    ellipse(cr, b.w / 2, b.h / 2, r * 0.8, r * 0.8);
    fill(cr, t.colour);
    shine(cr, b.w / 2 - r * 0.3, b.h / 2 - r * 0.4, r * 0.3, r * 0.16, 0.3);
    cairo_save(cr);
    // The glyph gets a square of 1.24 r, centred, which keeps it within the coloured disc of 0.8
    // r.
    cairo_translate(cr, b.w / 2 - r * 0.62, b.h / 2 - r * 0.62);
    drawGlyph(cr, {r * 1.24, r * 1.24}, t.glyph);
    cairo_restore(cr);
}
}  // namespace

bool keepsPanelGround(Kind) { return false; }

// The way in: draws the frame called name, of size w x h, with its upper left corner at the origin
// of cr. The rule says what to draw, and its param picks a version where a kind has several. The
// sheet's name matters only for bushes. It clears nothing first, so the caller provides the empty
// or prepared ground.
void drawArt(cairo_t* cr, const ArtRule& rule, std::string_view sheet, std::string_view name,
             double w, double h) {
    const Box b{w, h};
    // fillLine() sets no join of its own. With this, outlines have rounded corners from the first
    // shape on, before any stroke() has set them.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (rule.kind) {
        case Kind::Strip:
            // The first number in the name is the kind and the second the variant; a missing one
            // counts as 1.
            drawStrip(cr, b, numberAt(name, 0), numberAt(name, 1));
            break;
        case Kind::JoinStrip:
            drawJoin(cr, b, numberAt(name, 0));
            break;
        case Kind::Pattern:
            drawPattern(cr, b, numberAt(name, 0));
            break;
        case Kind::FirstPlan:
            drawFirstPlan(cr, b, numberAt(name, 0), numberAt(name, 1));
            break;
        case Kind::Signpost:
            drawSignpost(cr, b);
            break;
        case Kind::Dirt:
            drawDirt(cr, b, numberAt(name, 0));
            break;
        case Kind::Grass:
            drawGrass(cr, b, numberAt(name, 0));
            break;
        case Kind::TreeStage:
            // Only names with "tr_" carry a stage, their first number: "tr_3_s12" is stage 3. All
            // others are drawn fully grown, at stage 5 with nine fruits.
            drawTree(cr, b, treeColour(name), has(name, "tr_") ? numberAt(name, 0, 5) : 5);
            break;
        case Kind::Sprout:
            drawSprout(cr, b, rule.param == 1);
            break;
        case Kind::Eye:
            drawEye(cr, b);
            break;
        case Kind::EyeClosed:
            drawEyeClosed(cr, b);
            break;
        case Kind::ForestTree:
            drawForestTree(cr, b);
            break;
        case Kind::BuddyBody:
        // The face frame shows the same body and head in one.
        case Kind::BuddyFace:
            drawBody(cr, b);
            break;
        case Kind::BuddyHair:
            drawHair(cr, b, numberAt(name, 0));
            break;
        case Kind::BuddyHand:
            drawHand(cr, b);
            break;
        case Kind::BuddyLeg:
            drawLeg(cr, b);
            break;
        case Kind::Mouth:
            drawMouth(cr, b, name);
            break;
        case Kind::Shadow:
            drawShadow(cr, b);
            break;
        case Kind::Ghost:
            drawGhost(cr, b);
            break;
        case Kind::Egg:
            // This one name doesn't follow the pattern of the egg names, so it is given the name
            // of the egg it shows.
            drawEgg(cr, b, name == "tEgg" ? "egg_1a" : name);
            break;
        case Kind::EggMystery:
            drawEggMystery(cr, b);
            break;
        case Kind::Food:
            // The name is built anew from its number, so a frame with any prefix or ending finds
            // the food's entry. A name without a number gives "food_1".
            drawFoodItem(cr, b, "food_" + std::to_string(numberAt(name, 0)));
            break;
        case Kind::Hat:
            // Hats of this kind are always the cone with the pompom, tinted by name.
            drawCap(cr, b, panelTint(name), 2);
            break;
        case Kind::Glasses:
            drawGlasses(cr, b, shade(panelTint(name), 0.7));
            break;
        case Kind::Cloth:
            drawClothItem(cr, b, name);
            break;
        case Kind::Candy:
            drawCandy(cr, b, numberAt(name, 0, 1));
            break;
        case Kind::CandyIcon:
            drawCandyIcon(cr, b);
            break;
        case Kind::Ruby:
            drawRuby(cr, b, rule.param == 1);
            break;
        case Kind::Seed:
            drawSeed(cr, b);
            break;
        case Kind::Seedling:
            drawSeedling(cr, b);
            break;
        case Kind::Ether:
            drawEther(cr, b);
            break;
        case Kind::TicketTime:
            drawTicket(cr, b, {90, 170, 240}, glyph::Clock);
            break;
        case Kind::TicketAds:
            drawTicket(cr, b, {250, 190, 60}, glyph::Play);
            break;
        case Kind::TicketEgg:
            drawTicket(cr, b, {120, 210, 110}, glyph::Egg);
            break;
        case Kind::Booster:
            // The rule's param is the glyph to show. The alert disc further down calls the version
            // of drawBadge() without one.
            drawBadge(cr, b, rule.param);
            break;
        case Kind::Berry:
            drawBerry(cr, b);
            break;
        case Kind::Magnifier:
            drawMagnifier(cr, b);
            break;
        case Kind::TopHat:
            drawTopHat(cr, b, {60, 56, 72});
            break;
        case Kind::Artifact:
            drawArtifact(cr, b, name);
            break;
        case Kind::Laurel:
            drawLaurel(cr, b, name);
            break;
        case Kind::Ribbon:
            drawRibbon(cr, b, name);
            break;
        case Kind::Heart:
            drawHeart(cr, b, {236, 60, 90});
            break;
        case Kind::Alarm:
            drawBadge(cr, b);
            break;
        case Kind::Star:
            star(cr, w / 2, h / 2, b.m() * 0.48);
            fillLine(cr, kGold, b.lw());
            break;
        case Kind::Drum:
            drawDrum(cr, b, numberAt(name, 0, 1));
            break;
        case Kind::Note:
            drawNote(cr, b, numberAt(name, 0));
            break;
        case Kind::HouseFloor:
            drawHouseFloor(cr, b, numberAt(name, 0), numberAt(name, 1));
            break;
        case Kind::Bush:
            // Bushes on the forest mining sheet are a lighter green than the others.
            drawBush(cr, b, has(sheet, "forest_mining") ? Rgb{110, 190, 70} : Rgb{70, 160, 70});
            break;
        case Kind::Cloud:
            drawCloud(cr, b);
            break;
        case Kind::Fog:
            drawFog(cr, b);
            break;
        case Kind::Sun:
            drawSun(cr, b);
            break;
        case Kind::Glow:
            drawGlow(cr, b);
            break;
        case Kind::Sparkle:
            drawSparkle(cr, b);
            break;
        case Kind::Bubble:
            drawSpeech(cr, b, rule.param == 1);
            break;
        case Kind::Pointer:
            drawPointer(cr, b);
            break;
        case Kind::Ring:
            drawRing(cr, b);
            break;
        case Kind::Stone:
            drawStone(cr, b);
            break;
        case Kind::Branch:
            drawBranch(cr, b);
            break;
        case Kind::Mound:
            drawMound(cr, b);
            break;
        case Kind::Flower:
            drawFlower(cr, b);
            break;
        case Kind::Carrot:
            drawCarrot(cr, b);
            break;
        case Kind::Rock:
            drawRock(cr, b, numberAt(name, 0));
            break;
        case Kind::Rainbow:
            drawRainbow(cr, b);
            break;
        case Kind::Planet:
            drawPlanet(cr, b, name);
            break;
        case Kind::MapRow:
            drawMapRow(cr, b, numberAt(name, 0));
            break;
        case Kind::MapBand:
            drawMapBand(cr, b, numberAt(name, 0));
            break;
        case Kind::Landmark:
            drawLandmark(cr, b, name);
            break;
        case Kind::MapPin:
            drawPin(cr, b);
            break;
        case Kind::MapPoint:
            drawMapPoint(cr, b);
            break;
        case Kind::MapFlag:
            drawMapFlag(cr, b, name);
            break;
        case Kind::BoxBody:
            drawBoxBody(cr, b, name);
            break;
        case Kind::BoxCap:
            drawBoxCap(cr, b, name);
            break;
        case Kind::BoxRibbon:
            drawBoxRibbon(cr, b, name);
            break;
        case Kind::BoxStick:
            cairo_rectangle(cr, w * 0.3, 0, w * 0.4, h);
            fillLine(cr, kBark, 1);
            break;
        case Kind::GiftBox:
            drawGiftBox(cr, b, name);
            break;
        case Kind::Plate:
            drawPlate(cr, b, name, rule.param == 1);
            break;
        case Kind::Piece:
            drawPiece(cr, b, rule.param);
            break;
        case Kind::Figure:
            drawFigure(cr, b, figureColour(name), rule.param);
            break;
        case Kind::FigurePart:
            // The part has to match the colour of the figure it belongs to: names with "ou2" go
            // with that figure, all others with "o_body".
            drawFigurePart(cr, b,
                           has(name, "ou2") ? figureColour("ou2_ye") : figureColour("o_body"),
                           rule.param);
            break;
        case Kind::Cake:
            // Version 1 is only the cream: four humps from left to right, each lower than the one
            // before, closed along the bottom. Otherwise it is a whole layer cake with a cherry.
            if (rule.param == 1) {
                cairo_move_to(cr, w * 0.1, h * 0.9);
                for (int i = 0; i < 4; ++i)
                    cairo_curve_to(cr, w * (0.1 + 0.2 * i), h * (0.2 + 0.1 * i),
                                   w * (0.3 + 0.2 * i), h * (0.2 + 0.1 * i), w * (0.3 + 0.2 * i),
                                   h * 0.9);
                cairo_close_path(cr);
                fillLine(cr, {255, 246, 236}, b.lw(), 0.75);
            } else {
                drawLayerCake(cr, w / 2, h * 0.55, b.m() * 0.48, {250, 170, 200}, b.lw(), false);
            }
            break;
        case Kind::Comet:
            drawComet(cr, b);
            break;
        case Kind::Landscape:
            drawLandscape(cr, b, rule.param);
            break;
        case Kind::Char:
            drawChar(cr, b, name);
            break;
        case Kind::Stamp:
            drawStamp(cr, b);
            break;
        case Kind::Card:
            drawCard(cr, b, rule.param);
            break;
        case Kind::Board:
            drawBoard(cr, b);
            break;
        case Kind::Rays:
            drawRays(cr, b);
            break;
        case Kind::Social:
            drawSocial(cr, b, rule.param);
            break;
        case Kind::Rating:
            drawRating(cr, b);
            break;
        case Kind::Vip:
            drawVip(cr, b, rule.param);
            break;
        case Kind::Resources:
            drawResources(cr, b);
            break;
        case Kind::Flask:
            drawFlask(cr, b);
            break;
        case Kind::NullQuest:
            drawNullQuest(cr, b);
            break;
        case Kind::Medal:
            drawMedal(cr, b, name);
            break;
        case Kind::Glyph:
            drawButtonGround(cr, b, panelTint(name));
            // Bars and strips (a mission row's panel) keep their ground alone.
            if (w < 3 * h && h < 3 * w) {
                // The margin is 14% of the shorter side all round: at 100 x 40 it is 5.6, and the
                // sign gets a box of 88.8 x 28.8, in whose middle it centres itself.
                const double m = b.m() * 0.14;
                cairo_save(cr);
                cairo_translate(cr, m, m);
                drawGlyph(cr, {w - 2 * m, h - 2 * m}, rule.param);
                cairo_restore(cr);
            }
            break;
    }
}

}  // namespace assetgen
