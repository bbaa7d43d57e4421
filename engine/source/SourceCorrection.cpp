/*
 * Keeps one process-wide corrections pointer; it stays null until SetSourceCorrection stores one,
 * and storing null clears it.
 */
#include "engine/source/SourceCorrection.h"

namespace tess {

namespace {
ISourceCorrection* current = nullptr;
} // namespace

ISourceCorrection* SourceCorrection() { return current; }
void SetSourceCorrection(ISourceCorrection* corrections) { current = corrections; }

} // namespace tess
