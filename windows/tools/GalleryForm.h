// The gallery's settings as the main window's thumbnail pages show them, and the hook that
// lets a render started from the window (desktop or command line) write its gallery.
#pragma once

#include "outputs/Gallery.h"

namespace tess {

class TfmMainMosaic;
struct TRenderEnvironment;

// The window's values over `base` (which keeps what other windows set: comments, footer, home
// link, borders, watermark).
TGallerySettings GallerySettingsFromForm(const TfmMainMosaic& f, TGallerySettings base);

// A colour scheme (GalleryColourSchemes()) chosen in the window: its colours into the
// window's panels (and the copies' border colour into `borders`, when given); the background
// becomes "Color" and the border colorize slider 1.
void ApplyColourScheme(TfmMainMosaic& f, int scheme, TColor* borders);

// Every sheet rendered through `env` feeds `gallery` (which must outlive the render); its
// settings are read from the window as each sheet starts, then `adjust` may change them (the
// command line's folder). Chains any BeforeExecute already set.
void AttachGallery(TRenderEnvironment& env, const TfmMainMosaic& f, TGallery& gallery,
                   std::function<void(TGallerySettings&)> adjust = {});

} // namespace tess
