#pragma once
// The start-up: runs once when the app launches, fills the registry, defines the global helpers'
// state, loads the modules in their fixed order, and 3000 ms later hands over to the consent
// check or the loading scene. After that it takes no further part, except for the listeners it
// registers (frame dispatch, unhandled errors, the back key, the exit save).

#include <string>
#include <vector>

#include "engine/io/json.h"

namespace eng {
class Engine;
struct KeyEvent;
}  // namespace eng

namespace ql {

// Runs the sixteen start-up steps on `e`, once per engine (a fresh registry replaces the
// previous one).
void start(eng::Engine& e);

// The steps run so far, "1" to "16", in the order they ran (also logged as "start-up: N ...").
const std::vector<std::string>& startupSteps();

// The back-key rule: on platforms with a back key, a key-up of "back" runs `onKeyBack` when set,
// else the scene clean-up and an exit. True when the key was handled.
bool onKeyEvent(const eng::KeyEvent& e);

// True once the main scene's session start has run in this process (the time away was paid):
// from then on a stop saves the game; before it nothing of the run needs saving.
bool sessionStarted();
void markSessionStarted();

// The save files this run has written so far, as the log names them ("dovevedid.json and
// settings.json"); empty when nothing reached the disk.
std::string savedThisRun();

// Writes the settings and the inventory held in memory (the main scene does its own on exit).
void saveInMemory();

// At the end of a run: 0 when the save files reached the disk, else 1 after one log line that
// says why (a save file could not be read, so nothing was saved; or the last save failed).
int saveStatus();

// The native bridge's unpacking result, handled 100 ms later: {status} or {progress}.
void winphone_unzip(const eng::Json& event);

}  // namespace ql
