/*
 * Helpers for the main window's size fields and labels: number formatting with digit groups, the
 * printable area of a paper, and fitting cell counts to that area. They also give the minimal
 * distance text, keep the comparison memory within a budget, and read and estimate sizes. Each
 * function works only on its arguments, so none depends on the order of calls.
 */
#include "windows/main/MainMosaicMath.h"

#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tess {

std::string FormatGrouped(long double value, int decimals, int groups) {
    const bool negative = value < 0;
    long double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Rounds half away from zero on the magnitude; the sign is added back below.
    const long double scaled = std::floor(std::fabs(value) * scale + 0.5L);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0Lf", scaled);
    std::string text = digits;
    // Pads so at least one whole digit is left, e.g. 0.05 with 2 decimals gives "5", padded to
    // "005": whole "0", fraction "05".
    if (int(text.size()) <= decimals) text.insert(0, std::size_t(decimals + 1 - int(text.size())), '0');
    std::string whole = text.substr(0, text.size() - std::size_t(decimals));
    const std::string fraction = text.substr(text.size() - std::size_t(decimals));
    for (int g = 1; g <= groups; ++g) {
        // Each blank already inserted moves the next position one to the right, hence the g - 1.
        // Example: "1234567" becomes "1234 567" at g = 1, then at = 8 - 6 - 1 = 1 gives "1 234
        // 567".
        const int at = int(whole.size()) - 3 * g - (g - 1);
        if (at <= 0) break;
        whole.insert(std::size_t(at), " ");
    }
    // A value that rounds to zero gets no "-".
    std::string out = negative && scaled != 0 ? "-" + whole : whole;
    if (decimals > 0) out += "." + fraction;
    return out;
}

TPaperArea PrintableArea(int dpi, int shortMm, int longMm, bool portrait) {
    const double s = double(dpi) * shortMm / 25.4;
    const double l = double(dpi) * longMm / 25.4;
    // Example: 300 dpi and 210 mm give s = 2480.3, so 2480 - 297 = 2183 pixels.
    const int shortSide = int(s) - int(s * 0.12);
    const int longSide = int(l) - int(l * 0.168);
    return portrait ? TPaperArea{shortSide, longSide} : TPaperArea{longSide, shortSide};
}

TCellCounts FitCellsToArea(TPaperArea area, int cellW, int cellH, double sourceAspect) {
    cellW = std::max(cellW, 1);
    cellH = std::max(cellH, 1);
    if (sourceAspect <= 0) sourceAspect = 1;
    const double cellAspect = double(cellW) / cellH;
    TCellCounts c;
    c.X = area.Width / cellW;
    // Y follows X through the aspect ratio, e.g. a 2183-wide area, 50x50 cells and aspect 1.5 give
    // X = 43 and Y = round(28.67) = 29; when that is too tall, Y is fitted to the height and X
    // follows it instead.
    c.Y = int(std::nearbyint(c.X / sourceAspect * cellAspect));
    // The 64-bit product keeps a large count times the cell height from overflowing int.
    if (std::int64_t(c.Y) * cellH > area.Height) {
        c.Y = area.Height / cellH;
        c.X = int(std::nearbyint(sourceAspect * c.Y / cellAspect));
    }
    return c;
}

std::string DistanceText(int position) {
    if (position == 0) return "0";
    // Example: position 3 gives 16 tenths, "1.6"; position 5 gives 20 tenths, "2".
    const int tenths = position * 2 + 10; // (p / 5 + 1) in tenths
    if (tenths % 10 == 0) return std::to_string(tenths / 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::int64_t CompareMemoryKB(int detail, int cellW, int cellH, std::int64_t images) {
    const std::int64_t cw = std::min(cellW, detail), ch = std::min(cellH, detail);
    // Example: detail 30, 50x50 cells and 1000 images give (30 x 30 x 4 + 100) x 1000 / 1000 =
    // 3700 KB.
    return ((cw * ch * 4 + 100) * images) / 1000;
}

int ColorDetailWithinBudget(int detail, int cellW, int cellH, std::int64_t images, std::int64_t budgetKB) {
    while (detail > 2 && CompareMemoryKB(detail, cellW, cellH, images) >= budgetKB) --detail;
    return detail;
}

bool ReadSizeField(const std::string& text, std::int64_t& value) {
    // Set first so that a false return also leaves 1.
    value = 1;
    if (text.empty()) return true;
    const auto typed = ParseDigits<std::int64_t>(text);
    if (!typed || *typed > 1'000'000'000) return false;
    value = std::max<std::int64_t>(*typed, 1);
    return true;
}

std::int64_t SizeFieldOrOne(const std::string& text) {
    std::int64_t value = 1;
    return ReadSizeField(text, value) ? value : 1;
}

std::int64_t EstimateFileSizeKB(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return 0;
    // The 128-bit product keeps width x height x 3 from overflowing before the clamp; e.g. 1000 x
    // 1000 gives 3000 KB.
    const unsigned __int128 kb = ((unsigned __int128)width * (unsigned __int128)height * 3 + 999) / 1000;
    const auto most = (unsigned __int128)std::numeric_limits<std::int64_t>::max();
    return std::int64_t(kb > most ? most : kb);
}

} // namespace tess
