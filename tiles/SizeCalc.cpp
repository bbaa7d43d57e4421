#include "tiles/SizeCalc.h"

#include "base/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tess {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

double ToReal(const std::string& s) {
    if (s.empty()) return 0;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return 0;
    return v;
}

double Fraction(const std::string& s) {
    const auto slash = s.find('/');
    if (slash == std::string::npos) return ToReal(s);
    const double den = ToReal(s.substr(slash + 1));
    return den == 0 ? 0 : ToReal(s.substr(0, slash)) / den;
}

} // namespace

int ReadUnitCode(const std::string& text) {
    const std::string t = Lower(Trim(text));
    struct Word {
        const char* word;
        int code;
    };
    static const Word words[] = {{"no gap", -1}, {"in", 0},   {"f", 1},    {"y", 2},  {"mm", 3}, {"cm", 4},
                                 {"m", 5},       {"dpi", 6},  {"pix", 7},  {"''", 0}, {"'", 1}};
    for (const Word& w : words) {
        // Only the first place a word appears counts, and only when it is not the very start.
        const auto at = t.find(w.word);
        if (at != std::string::npos && at >= 1) return w.code;
    }
    return -1;
}

double MmPerUnit(int unit) {
    switch (unit) {
    case kUnitInch: return 25.4;
    case kUnitFoot: return 304.8;
    case kUnitYard: return 914.4;
    case kUnitCm: return 10;
    case kUnitM: return 1000;
    case kUnitPixels: return 999;
    default: return 1;
    }
}

bool IsLengthText(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    const auto digit = [&t](std::size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); };
    return digit(0) || ((t[0] == '.' || t[0] == ',') && digit(1));
}

double ReadLength(const std::string& text, double dpi) {
    const std::string t = Trim(text);
    int unit = ReadUnitCode(t);
    if (unit < 0) unit = kUnitMm;

    // The number: blanks between digits are skipped (so "1 234" is 1234); a blank before
    // anything else ends it. Where a blank was skipped before a fraction, the part before the
    // blank is the whole number of a mixed number ("1 1/2" is 1.5).
    std::string number;
    std::size_t lastBlank = std::string::npos; // where in `number` the last skipped blank was
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == ' ') {
            if (i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
                lastBlank = number.size();
                continue;
            }
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '.' || c == '/') number += c;
    }
    std::replace(number.begin(), number.end(), ',', '.');

    double value;
    const auto slash = number.find('/');
    if (slash != std::string::npos && lastBlank != std::string::npos && lastBlank > 0 && lastBlank <= slash)
        value = ToReal(number.substr(0, lastBlank)) + Fraction(number.substr(lastBlank));
    else
        value = Fraction(number);

    if (unit == kUnitPixels) return dpi > 0 ? value / (dpi / 25.4) : 0;
    return value * MmPerUnit(unit);
}

std::optional<std::pair<double, double>> PaperSize(const std::string& caption) {
    struct Paper {
        const char* name;
        double w, h;
    };
    // Longer names first where one begins with another ("A1" / "A0" and "2A0", "4A0" are safe;
    // "B1" and "B0" too), so that a caption takes the most precise name.
    static const Paper papers[] = {
        {"A6", 105, 148},   {"A5", 148, 210},     {"B5", 182, 257},     {"Letter", 216, 279}, {"A4", 210, 297},
        {"B4", 250, 353},   {"A3", 297, 420},     {"B3", 353, 500},     {"A2", 420, 594},     {"B2", 500, 707},
        {"A1", 594, 840},   {"B1", 707, 1000},    {"A0", 840, 1188},    {"B0", 1000, 1414},   {"2A0", 1189, 1682},
        {"4A0", 1682, 2378}, {"Legal", 216, 356}, {"Ledger", 432, 279},
    };
    for (const Paper& p : papers)
        if (caption.rfind(p.name, 0) == 0) return std::make_pair(p.w, p.h);
    if (caption.rfind("Custom ", 0) == 0) return std::make_pair(432.0, 279.0);
    return std::nullopt;
}

int RecommendDpi(double l) {
    if (l <= 36) return 300;
    if (l <= 72) return 200;
    if (l <= 100) return 150;
    if (l <= 300) return 100;
    if (l <= 500) return 75;
    if (l <= 800) return 50;
    return 25;
}

} // namespace tess
