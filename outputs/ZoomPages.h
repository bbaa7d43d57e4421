// The viewer page beside a pyramid: a template from the program's data folder with its
// placeholders filled, and the viewer's scripts copied next to it (Leaflet and a small
// tile-layer script of our own for each format).
//
// Every value that comes from a file name is escaped for the place it lands in: names in
// URLs are percent-encoded, then everything is HTML-escaped.
#pragma once

#include "imaging/FastDIB.h"
#include "outputs/ZoomPyramid.h"

#include <string>
#include <vector>

namespace tess {

// The "zoom" folder of the program's data folder (see base/DataFolder.h).
std::string ZoomTemplateFolder();
// Leaflet's script and style sheet: the data folder's "leaflet" copy, else Debian's.
std::string LeafletFolder();

// The choices of the zoom view size list and their pixel sizes ("fullscreen" is 900 x 700).
const std::vector<std::string>& ZoomViewSizes();
void ZoomViewSize(int index, int& width, int& height);
constexpr int kDefaultZoomViewSize = 3; // "700x500"

struct TZoomPageOptions {
    int ViewSize = kDefaultZoomViewSize;
    TColor PageBackground = 0; // window colours
    TColor ZoomBackground = 0;
    std::string TemplateFolder; // empty: ZoomTemplateFolder()
};

std::string HtmlEscape(const std::string& text);
// Every character beyond ASCII as a numeric character reference ("&#233;"), so a page reads the
// same whatever code page it declares. Text is taken as UTF-8; a byte that does not start a
// well-formed UTF-8 sequence is taken as Latin-1, as older picture metadata often is.
std::string NonAsciiAsReferences(const std::string& text);
// One path segment for a URL: everything but unreserved characters as %XX.
std::string PercentEncodeSegment(const std::string& text);
// "#RRGGBB" of a window colour.
std::string HtmlColour(TColor colour);
// The page text's colour on a background: dark unless the background is near #0F0F0F.
std::string TextColourFor(TColor background);

// The templates with their placeholders filled.
std::string FillDeepZoomTemplate(const std::string& text, const std::string& name, int width, int height,
                                 int tileSize, bool png, const TZoomPageOptions& page);
std::string FillOpenZoomTemplate(std::string text, const std::string& name, int width, int height, int tileSize,
                                 bool png, const TZoomPageOptions& page);

// Writes {folder}/index.htm and the viewer's files for a pyramid made with `zoom`. Returns the
// page's path, or empty with why set (the pyramid stays as it is).
std::string WriteZoomPage(const std::string& folder, const std::string& name, int width, int height,
                          const TZoomOptions& zoom, const TZoomPageOptions& page, std::string& why);

} // namespace tess
