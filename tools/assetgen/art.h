#pragma once
// Drawn placeholder art: each classified frame is drawn by its kind with cairo, anti-aliased,
// into its rectangle of a sheet at 1x or 2x.
#include <cairo.h>

#include <string_view>

#include "tools/assetgen/art_kinds.h"

namespace assetgen {

// Whether the kind is drawn over the frame's named panel ground (buttons and HUD icons keep
// their ground and trade the label for a glyph).
bool keepsPanelGround(Kind kind);

// Draws the frame `name` of `sheet`, classified by `rule`, in the box (0, 0, w, h) of `cr`, in
// frame units (the caller scales for 2x).
void drawArt(cairo_t* cr, const ArtRule& rule, std::string_view sheet, std::string_view name,
             double w, double h);

}  // namespace assetgen
