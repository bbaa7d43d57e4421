// The widget of a thumbnail list: a list view whose model asks the control's thumbnail cache
// for the rows on screen and shows each thumbnail as it arrives.
#pragma once

#include "ui/ThumbnailList.h"

#include <QImage>

class QWidget;

namespace tess {

QWidget* MakeThumbnailListWidget(TThumbnailList& list, QWidget* parent);

// Reads a picture with Qt's readers, scaled while decoding where the format allows (JPEG),
// into a thumbnail no larger than size × size. The views' loader when the form sets none.
bool QtLoadThumbnail(const std::string& path, int size, TPaintCanvas& out);

// A canvas as a Qt image (a copy).
QImage ToQImage(const TPaintCanvas& canvas);

} // namespace tess
