/*
 * Hands out the context's source corrections only while they report being switched on, otherwise
 * null.
 */
#include "engine/RenderContext.h"

#include "engine/source/SourceCorrection.h"

namespace tess {

ISourceCorrection* TRenderContext::ActiveSourceCorrection() const {
    return SourceCorrection && SourceCorrection->CorrectionsOn() ? SourceCorrection : nullptr;
}

} // namespace tess
