// The picture copies the gallery pages show: resized to fit the page's picture box, stamped
// with a text or logo watermark, framed with border lines, turned grey when asked, saved as a
// JPEG. And the information page listing a JPEG's EXIF and IPTC data.
#pragma once

#include "imaging/FastDIB.h"
#include "outputs/Gallery.h"

#include <string>
#include <vector>

namespace tess {

struct TCopySettings {
    bool ResizeImages = true;
    int BoxWidth = 600, BoxHeight = 400;
    TGalleryWatermark Watermark;
    TGalleryBorders Borders;
    bool Grayscale = false;
    int JpegQuality = 90;
};

// The size a w x h picture gets in the box: scaled by max(h / box height, w / box width), so
// small pictures are enlarged; each side at least 1.
void FitThumbSize(int w, int h, int boxWidth, int boxHeight, int& newWidth, int& newHeight);
// The picture resized to the new size; when it shrinks by more than half in either direction,
// first to w / 1.8 x h / 1.8 and then to the new size.
void ResizeThumbBitmap(TFastDIB& bmp, int newWidth, int newHeight);
// Frame lines LineWidth pixels wide on every side.
void DrawThumbBorder(TFastDIB& bmp, const TGalleryBorders& borders);
// The watermark blended in place.
void Thumb_AddWaterText(TFastDIB& bmp, const TGalleryWatermark& w);
void Thumb_AddWaterLogo(TFastDIB& bmp, const TGalleryWatermark& w);
// Makes one page copy; false when the source cannot be read or the copy cannot be written.
bool ResizeThumbImage(const std::string& source, const std::string& destination, const TCopySettings& s);

// The information list of a JPEG: heading lines and "name: value" lines. Empty for other
// files and pictures without metadata.
std::vector<std::string> ExifInfoLines(const std::string& source, bool summaryOnly);
// What became of one file a gallery writes: written; nothing to write (a picture without
// metadata has no info page); an existing page left alone because this program did not write
// it; or a write that failed (a full disk, an unwritable folder).
enum class TGalleryWrite { Written, Nothing, Kept, Failed };

// Writes the info page for the source showing `shownPicture` (a path relative to the page's
// folder, already in link form).
TGalleryWrite WriteExifPage(const std::string& source, const std::string& pageFile, const std::string& shownPicture,
                            bool summaryOnly);
// The page for a given list (public for tests).
std::string ExifPageText(const std::vector<std::string>& lines, const std::string& pageName,
                         const std::string& shownPicture);

} // namespace tess
