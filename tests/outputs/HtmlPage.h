// Reads back an ASCII art page the way a browser lays it out: rows of characters, each with
// the text colour and background colour it is shown in.
#pragma once

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tess {

// One laid-out character; the add lambda fills Colour from the innermost open font that sets a
// colour, and Background from the innermost open span.
struct TAsciiCell {
    std::string Text;       // the character as shown ("&#233;" kept as a reference)
    std::string Colour;     // "#rrggbb" of the innermost coloured font, "" for the body's
    std::string Background; // "#rrggbb" of the span's style rule, "" for none
};

// Rows starts with one empty row and gains one per <br>, so a page ending in <br> has an empty
// last row. When Error is set, Rows keeps what was read before the failure.
struct TParsedAsciiPage {
    std::vector<std::vector<TAsciiCell>> Rows;
    std::map<std::string, std::string> StyleRules; // class (lower case) -> colour as written
    std::string Error;                             // empty when the page is well formed
};

// Gives lower-case two-digit hex, for example (255, 0, 16) becomes "#ff0010". Each component is
// expected in 0..255 so the text fits the eight-byte buffer with its terminator.
inline std::string HexColour(int r, int g, int b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
    return buf;
}

// The cast to unsigned char keeps bytes above 0x7f from reaching tolower as negative values, which
// the C library does not accept.
inline std::string LowerText(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline TParsedAsciiPage ParseAsciiPage(const std::string& html) {
    TParsedAsciiPage page;
    const std::string start = "<!-- START MOSAIC-->", stop = "<!-- STOP MOSAIC -->";
    // Only text between the two markers is read as the mosaic. A missing marker, or a stop marker
    // before the start, gives an error and no rows.
    const std::size_t begin = html.find(start), end = html.find(stop);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        page.Error = "no mosaic markers";
        return page;
    }
    // Style rules ".uRRGGBB {  background-color: #RRGGBB}".
    for (std::size_t at = html.find(".u"); at != std::string::npos && at < begin; at = html.find(".u", at + 1)) {
        // A rule runs from its ".u" to the first '{', '#' and '}' after it, and only rules before
        // the start marker are read. For ".uFF0000 {  background-color: #FF0000}" the key is
        // "uff0000" and the value "#FF0000". If any of the three characters is missing, the scan
        // ends.
        const std::size_t brace = html.find('{', at), hash = html.find('#', at), close = html.find('}', at);
        if (brace == std::string::npos || hash == std::string::npos || close == std::string::npos) break;
        std::string name = html.substr(at + 1, brace - at - 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        page.StyleRules[LowerText(name)] = html.substr(hash, close - hash);
    }
    // The three stacks mirror the open inline tags, so a closing tag must match the tag most
    // recently opened of its kind.
    std::vector<std::string> fonts;  // colour of each open font ("" when it sets none)
    std::vector<std::string> spans;  // background of each open span
    std::vector<std::string> others; // other open inline tags
    page.Rows.emplace_back();
    // Keeps the offset and up to 40 characters of the page from that point. The main loop ends
    // once Error is no longer empty.
    const auto fail = [&](const std::string& why, std::size_t at) {
        page.Error = why + " at " + std::to_string(at) + ": " + html.substr(at, 40);
    };
    const auto add = [&](std::string text) {
        TAsciiCell cell{std::move(text), "", spans.empty() ? "" : spans.back()};
        for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
            if (!it->empty()) {
                cell.Colour = *it;
                break;
            }
        page.Rows.back().push_back(std::move(cell));
    };
    // Reading starts just past the start marker and stops at the stop marker.
    std::size_t i = begin + start.size();
    while (i < end && page.Error.empty()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t close = html.find('>', i);
            // A '>' that falls after the stop marker counts as an unclosed tag.
            if (close == std::string::npos || close > end) {
                fail("unclosed tag", i);
                break;
            }
            const std::string tag = html.substr(i + 1, close - i - 1);
            // The tag name is the text before the first space, lower-cased, so "<FONT color=...>"
            // reads as "font". A closing tag keeps its slash, as in "/font".
            const std::string name = LowerText(tag.substr(0, tag.find(' ')));
            if (name == "br") {
                page.Rows.emplace_back();
            } else if (name == "font") {
                const std::size_t colour = tag.find("color=\"#");
                // Offset 7 skips `color="` and lands on the '#', so the next seven characters are
                // "#rrggbb". A font without a colour pushes "" and leaves the colour to an outer
                // font.
                fonts.push_back(colour == std::string::npos ? "" : tag.substr(colour + 7, 7));
            } else if (name == "/font") {
                if (fonts.empty()) fail("</font> without <font>", i);
                else fonts.pop_back();
            } else if (name == "span") {
                const std::size_t cls = tag.find("class=\"");
                // The class runs up to the next quote after `class="`. It is looked up
                // lower-cased, and the span's background is lower-cased as well, unlike font
                // colours, which are kept as written.
                const std::string klass = cls == std::string::npos ? "" : tag.substr(cls + 7, tag.find('"', cls + 7) - cls - 7);
                auto rule = page.StyleRules.find(LowerText(klass));
                if (rule == page.StyleRules.end()) fail("span without a style rule", i);
                else spans.push_back(LowerText(rule->second));
            } else if (name == "/span") {
                if (spans.empty()) fail("</span> without <span>", i);
                else spans.pop_back();
            } else if (name == "center" || name == "tt" || name == "b" || name == "i" || name == "u" || name == "s") {
                others.push_back(name);
            } else if (name.size() > 1 && name[0] == '/') {
                if (others.empty() || others.back() != name.substr(1)) fail("misnested </" + name.substr(1) + ">", i);
                else others.pop_back();
            } else {
                fail("unexpected tag", i);
            }
            i = close + 1;
        } else if (c == '&') {
            const std::size_t semi = html.find(';', i);
            // An entity must end within ten characters of its '&' and before the stop marker.
            // "&nbsp;" has its ';' five characters on.
            if (semi == std::string::npos || semi > end || semi - i > 10) {
                fail("bare &", i);
                break;
            }
            const std::string entity = html.substr(i, semi - i + 1);
            // Named entities become the character they stand for. Any other entity, such as
            // "&#233;", becomes one cell holding the reference as written.
            static const std::map<std::string, std::string> named = {{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"},
                                                                     {"&amp;", "&"},  {"&quot;", "\""}, {"&#39;", "'"}};
            auto it = named.find(entity);
            add(it != named.end() ? it->second : entity);
            i = semi + 1;
        } else if (c == '>' || c == '"' || static_cast<unsigned char>(c) < 0x20) {
            // Newlines and tabs are below 0x20 too, so the mosaic must sit on one line. No break
            // is needed here, because the loop condition sees the error.
            fail("raw markup character", i);
        } else {
            add(std::string(1, c));
            ++i;
        }
    }
    // A well-formed page closes every font, span and other tag it opens.
    if (page.Error.empty() && (!fonts.empty() || !spans.empty() || !others.empty())) page.Error = "tags left open";
    return page;
}

} // namespace tess
