// Reads a written page back as a browser's tokenizer would: the tags with their attributes
// (entities decoded) and the text between them (entities decoded). Anything a browser would
// take as markup that we did not mean (a stray "<" or a quote breaking out of an attribute)
// shows up as an extra tag or attribute, so tests can assert on what a reader sees.
#pragma once

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tess::test {

// One opening or closing tag as the parser found it. Attribute names are lower case and values are
// decoded.
struct TTag {
    std::string Name; // lower case; "/x" for end tags
    std::map<std::string, std::string> Attributes;
};

struct TPage {
    // The tags in the order they appear in the page.
    std::vector<TTag> Tags;
    std::string Text;    // all text between tags, entities decoded
    std::string Error;   // empty when the page tokenised cleanly
};

// Decimal references of up to 9 characters from '&' to ';' become UTF-8, and the six listed names
// become their text. Anything else, hexadecimal references and unknown names included, is copied
// as it stands. For example, "&#233;" gives code 233, written as 0xC3 0xA9.
inline std::string DecodeEntities(const std::string& s) {
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}, {"nbsp", " "}};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            const std::size_t semi = s.find(';', i);
            // The digit check keeps "&#;" and "&#x..;" out of this branch.
            if (semi != std::string::npos && semi - i <= 9 && s[i + 1] == '#' && semi > i + 2 &&
                std::isdigit(static_cast<unsigned char>(s[i + 2]))) {
                // A numeric reference, written back as UTF-8.
                const unsigned long code = std::stoul(s.substr(i + 2, semi - i - 2));
                // UTF-8 uses 1, 2, 3 or 4 bytes below 0x80, 0x800 and 0x10000, and above them.
                if (code < 0x80) out += static_cast<char>(code);
                else if (code < 0x800) out += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
                else if (code < 0x10000)
                    out += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                            static_cast<char>(0x80 | (code & 0x3F))};
                else
                    out += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                            static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
                // This stops on the ';'; the loop's ++i then steps past it.
                i = semi;
                continue;
            }
            // The longest listed name, "&quot;", spans 5 characters from '&' to ';', so 6 is
            // enough.
            if (semi != std::string::npos && semi - i <= 6) {
                auto it = named.find(s.substr(i + 1, semi - i - 1));
                if (it != named.end()) {
                    out += it->second;
                    i = semi;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// Reads in binary so that bytes come back unchanged. A file that cannot be opened gives an empty
// string.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Walks the page in one pass: text runs, comments, "<!" declarations and tags. The first unclosed
// comment or tag sets Error and returns what was parsed so far.
inline TPage ParsePage(const std::string& html) {
    TPage page;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = html.find('<', i);
            // Text runs are joined with nothing between them, so a phrase can be searched for
            // across tags.
            page.Text += DecodeEntities(html.substr(i, next == std::string::npos ? std::string::npos : next - i));
            i = next == std::string::npos ? html.size() : next;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", i + 4);
            if (end == std::string::npos) {
                page.Error = "unclosed comment";
                return page;
            }
            i = end + 3;
            continue;
        }
        // A declaration such as a doctype is skipped up to the next '>'.
        if (html.compare(i, 2, "<!") == 0) {
            i = html.find('>', i) + 1;
            continue;
        }
        // A tag: its name, then attributes name="value" / name=value / name.
        std::size_t j = i + 1;
        TTag tag;
        // The tag name runs to whitespace or '>', so an end tag keeps its slash, as in "/p".
        while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) && html[j] != '>')
            tag.Name += char(std::tolower(static_cast<unsigned char>(html[j++])));
        for (;;) {
            while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
            if (j >= html.size()) {
                page.Error = "unclosed tag";
                return page;
            }
            if (html[j] == '>') {
                ++j;
                break;
            }
            std::string name;
            // An attribute name ends at whitespace, '=' or '>'. An attribute with no '=' gets an
            // empty value.
            while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) && html[j] != '=' &&
                   html[j] != '>')
                name += char(std::tolower(static_cast<unsigned char>(html[j++])));
            std::string value;
            if (j < html.size() && html[j] == '=') {
                ++j;
                // A quoted value runs to the same quote, so a '>' inside it does not end the tag.
                // An unquoted value ends at whitespace or '>'.
                if (html[j] == '"' || html[j] == '\'') {
                    const char q = html[j];
                    const std::size_t end = html.find(q, j + 1);
                    value = html.substr(j + 1, end - j - 1);
                    j = end + 1;
                } else {
                    while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) && html[j] != '>')
                        value += html[j++];
                }
            }
            // A repeated attribute records an error but parsing goes on, and the later value wins.
            // A quote breaking out of a value shows up this way.
            if (tag.Attributes.count(name)) page.Error = "attribute given twice: " + name + " in <" + tag.Name + ">";
            tag.Attributes[name] = DecodeEntities(value);
        }
        page.Tags.push_back(std::move(tag));
        // The next text or tag starts right after the '>'.
        i = j;
    }
    return page;
}

// Turns each "%XX" of two hex digits into its byte, for example "a%20b" into "a b". Other
// characters are copied.
inline std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace tess::test
