// Placing tiles into the target: masked and keyed composites, drop shadows, seam feathering
// and tiled fills.
//
// Positions (row r0, column c0) are bitmap rows and columns of the destination (row 0 at the
// bottom) where the tile's row 0, column 0 lands. Destination pixels outside the destination
// are skipped, or wrap around when settings.seamless is on. Tiles, textures and destinations
// are 24-bit pictures. Masks are either index masks (1, 4 or 8 bits: index 0 inside, any
// other index excludes the pixel) or grey masks (24-bit: the red byte is the value, 255
// excludes the pixel, smaller values mix more of the tile). Mask pixels beyond the mask's size
// count as inside. An empty mask (0 x 0) is no mask.
#pragma once

#include "imaging/FastDIB.h"
#include "imaging/PatternDrawSettings.h"

namespace tess {

// Grey mask: m = red byte; 255 skips, else every channel = Blend(tile, destination, Pct255[m]).
// Index mask: the tile pixel is copied where the index is 0.
void CompositeMasked(TFastDIB& dest, const TFastDIB& tile, const TFastDIB& mask, int r0, int c0,
                     const PatternDrawSettings& settings = {});

// The picture through the cell's mask, optionally through a texture whose red byte gives the
// mix (weakened by `weaken` percent points). With pattern rotation the tile, mask and texture
// are turned first (the caller's bitmaps are not changed).
void CompositeTile(TFastDIB& dest, const TFastDIB& tile, const TFastDIB& mask, int weaken, bool useMask,
                   bool textured, const TFastDIB& texture, int r0, int c0, const PatternDrawSettings& settings = {});

// Tile pixels not excluded by the mask and not within `tolerance` of the key colour (every
// channel) are drawn: mixed as Blend(destination, tile, 100 - percent), or copied for percent 0.
void CompositeKeyed(const TFastDIB& mask, TFastDIB& dest, const TFastDIB& tile, int percent, int r0, int c0,
                    int tolerance, TColor key, const PatternDrawSettings& settings = {});

// Copies the tile where the mask includes the pixel; where it excludes it the channels become
// Blend(destination, tile, percent) (copied for percent 0).
void CompositeRemainder(const TFastDIB& tile, TFastDIB& dest, const TFastDIB& mask, int percent, int r0, int c0,
                        const PatternDrawSettings& settings = {});

// Drop shadow: every tile pixel whose red byte is not 255 darkens the destination channel v to
// v - Trunc((100 - percent) * 0.01 * (255 - tile channel)), not below 0. The tile is shifted by
// the settings' shift percentages of its size (right and down as displayed).
void DarkenOverlay(const TFastDIB& tile, TFastDIB& dest, int percent, int r0, int c0,
                   const PatternDrawSettings& settings = {});

// Softens the left seam (at column c0) and the top seam (at row r0 + tile height) of a tile just
// drawn at (r0, c0). Type 1, 2, 3: small, medium, large merge; anything else: an automatic
// width from the tile size.
void FeatherSeams(TFastDIB& bmp, const TFastDIB& tile, int type, int r0, int c0);

// Draws the tile at every surface position (x, y) with x = x0, x0 + tile width, ... below
// `width` and y = y0, y0 + tile height, ... below `height` (y counted from the top).
void TileFill(TFastDIB& dest, const TFastDIB& tile, int x0, int height, int width, int y0);

} // namespace tess
