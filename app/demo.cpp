/*
 * Puts a full-screen backdrop, a titled panel and a ball on the engine's stage, then hands the
 * ball to the engine's transitions and returns.
 */
#include "app/demo.h"

#include "engine/core/engine.h"

void showEngineDemo(eng::Engine& e) {
  using namespace eng;
  auto& st = e.stage();
  auto bg = newRect(&st, 0, 0, e.screen().contentWidth, e.screen().contentHeight);
  bg->setFillColor(0.55f, 0.78f, 0.45f);
  auto panel = newRoundedRect(&st, 134, 300, 500, 300, 40);
  panel->setFillColor(0.98f, 0.93f, 0.8f);
  panel->strokeWidth = 6;
  panel->strokeColor = {0.45f, 0.3f, 0.15f, 1};
  auto title = newText(&st, "Quellorn", 384, 400, "", 64, 0, TextAlign::Center);
  // The title's x is the panel's middle, 134 + 500 / 2 = 384, so it must be anchored by its
  // centre.
  title->anchorX = 0.5;
  title->setFillColor(0.35f, 0.22f, 0.1f);
  auto ball = newCircle(&st, 200, 700, 40);
  ball->setFillColor(1, 0.8f, 0.2f);
  TransitionParams p;
  p.time = 1500;
  p.iterations = 0;
  p.easing = easing::continuousLoop;
  p.props.x = 528;
  e.transitions().to(ball, p);
}
