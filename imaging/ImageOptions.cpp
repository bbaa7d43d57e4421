/*
 * Maps the options window's TIFF compression list item to the compression code kept in the
 * options.
 */
#include "imaging/ImageOptions.h"

namespace tess {

int TiffCompressionForItem(int item) {
    switch (item) {
    case 0: return 1;
    case 1: return 5;
    case 2: return 6;
    case 3: return 0;
    default: return -1;
    }
}

} // namespace tess
