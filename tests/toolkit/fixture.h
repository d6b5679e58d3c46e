/*
 * Configures an engine over the build's resource folder.
 */
#pragma once
#include "engine/core/engine.h"

namespace tkt {

inline eng::EngineConfig resConfig() {
  eng::EngineConfig c;
  c.resourceDir = QL_RES_DIR;
  // Fixed, so each run starts at the same time.
  c.unixStart = 1700000000;
  return c;
}

}  // namespace tkt
