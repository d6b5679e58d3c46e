#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

struct Point {
    double x = 0, y = 0;
};

// Axis-aligned bounds in some coordinate space.
struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool contains(double x, double y) const {
        return x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    }
    bool empty() const { return xMax < xMin || yMax < yMin; }
    static Bounds none() { return {1e300, 1e300, -1e300, -1e300}; }
    void add(double x, double y) {
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(b.xMin, b.yMin);
        add(b.xMax, b.yMax);
    }
    Bounds intersect(const Bounds& b) const {
        return {std::max(xMin, b.xMin), std::max(yMin, b.yMin), std::min(xMax, b.xMax),
                std::min(yMax, b.yMax)};
    }
};

// Colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine fromTRS(double x, double y, double rotationDeg, double sx, double sy) {
        Affine m;
        if (rotationDeg == 0) {
            m.a = sx;
            m.d = sy;
        } else {
            double r = rotationDeg * 3.14159265358979323846 / 180.0;
            double cs = std::cos(r), sn = std::sin(r);
            m.a = cs * sx;
            m.b = sn * sx;
            m.c = -sn * sy;
            m.d = cs * sy;
        }
        m.tx = x;
        m.ty = y;
        return m;
    }
    // this * o: apply o first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    Affine inverse() const {
        double det = a * d - b * c;
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        double id = 1.0 / det;
        Affine m{d * id, -b * id, -c * id, a * id, 0, 0};
        m.tx = -(m.a * tx + m.c * ty);
        m.ty = -(m.b * tx + m.d * ty);
        return m;
    }
    Bounds mapBounds(const Bounds& r) const {
        Bounds out = Bounds::none();
        for (auto [x, y] : {Point{r.xMin, r.yMin}, Point{r.xMax, r.yMin}, Point{r.xMin, r.yMax},
                            Point{r.xMax, r.yMax}}) {
            Point p = apply(x, y);
            out.add(p.x, p.y);
        }
        return out;
    }
};

// Erase takes the source's alpha away from what lies beneath and leaves its colour as it is
// (colours are stored unmultiplied): drawn into a canvas texture it punches a transparent hole.
enum class BlendMode : uint8_t { Normal, Add, Multiply, Screen, Erase };

}  // namespace eng
