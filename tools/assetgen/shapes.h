#pragma once
// Frames the game only ever tints as a plain shape (panel corners, badges, bar pieces,
// separators, rays, a tree's face). A named panel there would show its placeholder colour and label
// through every tint, so these are drawn as white shapes: the tint becomes their colour, as with
// real art.
#include <optional>
#include <string_view>

namespace assetgen {

enum class Shape {
    Disc,     // a filled circle as large as the frame
    Ring,     // the outline of that circle
    Rounded,  // a rectangle with softly rounded corners
    Fill,     // the whole frame (the stretched middle of a bar)
    Cap,      // the left end of a bar: a half-disc joined to a rectangle
    Tick,     // a check mark
    Dots,     // a row of small dots
    Ray,      // a wedge narrowing from the bottom edge to the top
    Smile,    // a crescent opening upwards (the trees' mouths)
    Deep,  // a rounded rectangle in a mid grey: its tint takes a deeper shade that white reads on
};

inline std::optional<Shape> whiteShape(std::string_view frame) {
    struct Entry {
        std::string_view name;
        Shape shape;
    };
    static constexpr Entry kShapes[] = {
        {"corners", Shape::Disc},
        {"corners2", Shape::Disc},
        {"circle_60", Shape::Disc},
        {"circle64", Shape::Disc},
        {"circ_68", Shape::Disc},
        {"ruby_shop_item_bg", Shape::Disc},
        {"bg_pok_quest", Shape::Disc},
        {"btn_circle_shop_mini", Shape::Ring},
        {"btn_color_shop_mini", Shape::Rounded},
        {"btn_menu_bg", Shape::Rounded},
        {"daily_rect_1", Shape::Rounded},
        {"daily_rect_2", Shape::Rounded},
        {"daily_rect_3", Shape::Rounded},
        {"m_panel", Shape::Rounded},
        {"sm_over", Shape::Rounded},
        {"btn_color_shop", Shape::Rounded},
        {"btn_circle_shop", Shape::Ring},
        {"circle80", Shape::Ring},
        {"krug", Shape::Ring},
        {"circ25", Shape::Disc},
        {"circ35", Shape::Disc},
        {"circ_24", Shape::Disc},
        {"circ50", Shape::Disc},
        {"circ_1", Shape::Disc},
        {"circ_20", Shape::Disc},
        {"circle150", Shape::Disc},
        {"circle_180", Shape::Disc},
        // The tree bars' fill: their white number stands on it.
        {"income_progress", Shape::Deep},
        {"pbcap", Shape::Cap},
        {"pb_blc_ray", Shape::Ray},
        {"pb_main_center", Shape::Fill},
        {"pb_main_edge", Shape::Cap},
        {"btn_ok_shop", Shape::Tick},
        {"dots", Shape::Dots},
        {"ray_progresbar", Shape::Ray},
        {"ray_quest", Shape::Ray},
        // A tree's face, cheeks and mouths take the tint of its kind.
        {"tr_face", Shape::Disc},
        {"tr_sheka", Shape::Disc},
        {"tr_mo_1", Shape::Smile},
        {"tr_mo_2", Shape::Smile},
        {"tr_mo_3", Shape::Smile},
        {"tr_mo_4", Shape::Smile},
        {"tr_mo_5", Shape::Smile},
        {"tr_mo_6", Shape::Smile},
        {"tr_mo_7", Shape::Smile},
    };
    for (const Entry& e : kShapes)
        if (e.name == frame) return e.shape;
    return std::nullopt;
}

}  // namespace assetgen
