/*
 * Keeps one global IMaterialPriorities pointer, null at start, which SetMaterialPriorities
 * replaces and MaterialPriorities returns unchanged.
 */
#include "engine/match/MaterialPriorities.h"

namespace tess {

namespace {
IMaterialPriorities* gPriorities = nullptr;
}

IMaterialPriorities* MaterialPriorities() { return gPriorities; }
void SetMaterialPriorities(IMaterialPriorities* priorities) { gPriorities = priorities; }

} // namespace tess
