#pragma once
namespace eng { class Engine; }

// A small scene that shows the engine at work until the game's own start-up takes over.
void showEngineDemo(eng::Engine& e);
