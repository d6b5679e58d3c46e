#pragma once
// Small helpers that the windows share: their sounds, their texts and the registry's sheets.

#include <initializer_list>
#include <string>
#include <string_view>

#include "game/widgets/controlwidget.h"

namespace ql::win {

// Plays a sound of the catalogue through the sound queue; nothing for an empty id.
void playSound(const std::string& id);
// A text of the text table by its path; without the table, the path's last key.
std::string text(std::initializer_list<std::string_view> path);
// Scales `o` down (never up), keeping its centre, so that it fits in `maxW` × `maxH` units:
// pictures and texts of a window's cell stay inside the cell.
void fitWithin(eng::DisplayObject& o, double maxW, double maxH);
// The sheets the registry gave a window; an empty list when it gave none.
const sheetList& sheetsOf(const widgetParams& p);

}  // namespace ql::win
