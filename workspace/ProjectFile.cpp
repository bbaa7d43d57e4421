/*
 * Reads and writes project files. A file is either "key=value" lines headed by "TSF", optionally
 * compressed, or an older positional layout that is converted into such lines. Reading first turns
 * bytes into bounded lines (ReadProjectFile, ParseProject). TProjectText then indexes the first
 * line of each key and cuts overlong values, and ApplyProject runs a TApplier over ProjectKeys in
 * order. The applier sets controls of registered windows through TSlot, or keeps values in
 * TProjectExtras when a window or control is absent, and collects problems in a
 * TProjectLoadReport. Writing walks the same key list through WriteKey, joins the lines with CR LF
 * and compresses them.
 */
#include "workspace/ProjectFile.h"

#include "base/ProgramFiles.h"
#include "base/AtomicFile.h"
#include "base/Text.h"
#include "base/WorkFolder.h"
#include "patterns/Container.h"
#include "patterns/FillingGrid.h"
#include "ui/ControlText.h"
#include "ui/Form.h"
#include "base/Paths.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace fs = std::filesystem;

// ---- Values ---------------------------------------------------------------------------------

namespace {

// A whole decimal number of 32 bits, read signed or unsigned (window colours are stored both ways).
std::optional<long long> ProjectInteger(std::string_view s) {
    // The accepted range runs from INT_MIN to UINT_MAX. A colour written unsigned (4294967295) and
    // its signed form (-1) both pass; a wider number counts as not a number.
    const auto v = ParseInteger<long long>(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<unsigned>::max()) return std::nullopt;
    return v;
}

// Saturates instead of wrapping: 5,000,000,000 becomes 2147483647.
int ClampInt(long long v) {
    return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Window colours are 32-bit: a value read as unsigned is the same colour as its signed form.
std::int32_t AsColour(long long v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

// For messages: at most 60 characters plus "..." when longer. Control bytes become blanks, so a
// value cannot break a message into several lines.
std::string Quoted(std::string_view v) {
    std::string s(v.substr(0, 60));
    if (v.size() > 60) s += "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + s + "\"";
}

// Keeps the trailing slash, so "/w/a.png" gives "/w/". A name with no slash gives an empty folder
// part.
std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so text produced by a replacement is not
    // replaced again.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// One control's state seen as a number or a text, whatever kind the control is, or a value
// kept in the extras when the window has no such control.
class TSlot {
public:
    // A slot holds either a control or the extras plus a name; Slot() builds one kind or the
    // other, never both.
    TSlot(TControl* control, TProjectExtras* extras, std::string name)
        : c_(control), extras_(extras), name_(std::move(name)) {}
    bool Bound() const { return c_ != nullptr; }
    TControl* Control() const { return c_; }

    long long Number() const {
        // Unbound: the kept text read as an integer, 0 when absent or not a number.
        if (!c_) return ProjectInteger(Stored()).value_or(0);
        // The control's own number when its kind has one; otherwise its text parsed the same way.
        if (const auto n = ControlNumber(*c_)) return *n;
        return ProjectInteger(Text()).value_or(0);
    }
    void SetNumber(long long v) {
        if (!c_) return Store(std::to_string(v));
        switch (c_->Kind()) {
        case TControlKind::CheckBox: static_cast<TCheckBox*>(c_)->SetChecked(v != 0); break;
        case TControlKind::RadioButton: static_cast<TRadioButton*>(c_)->SetChecked(v != 0); break;
        case TControlKind::SpeedButton: static_cast<TSpeedButton*>(c_)->SetDown(v != 0); break;
        case TControlKind::TrackBar:
        // Positions saturate to the int range instead of wrapping.
        case TControlKind::SpinEdit: static_cast<TRangeControl*>(c_)->SetPosition(ClampInt(v)); break;
        case TControlKind::RadioGroup:
        case TControlKind::ComboBox:
        case TControlKind::ListBox: {
            auto* items = static_cast<TItemsControl*>(c_);
            // An index outside the items selects nothing (-1) rather than failing.
            items->SetItemIndex(v >= 0 && v < items->Count() ? int(v) : -1);
            break;
        }
        // The number is narrowed to its 32-bit colour pattern before the panel takes it unsigned.
        case TControlKind::ColorPanel: static_cast<TColorPanel*>(c_)->SetColor(std::uint32_t(AsColour(v))); break;
        // Other kinds, text controls among them, receive the decimal digits.
        default: SetText(std::to_string(v)); break;
        }
    }
    bool Bool() const { return Number() != 0; }
    void SetBool(bool v) { SetNumber(v ? 1 : 0); }

    std::string Text() const {
        if (!c_) return Stored();
        switch (c_->Kind()) {
        case TControlKind::Edit: return static_cast<TEdit*>(c_)->Text();
        case TControlKind::ComboBox: return static_cast<TComboBox*>(c_)->Text();
        case TControlKind::Memo: return static_cast<TMemo*>(c_)->Text();
        case TControlKind::Label: return c_->Caption();
        case TControlKind::RadioGroup:
        case TControlKind::ListBox: return static_cast<TItemsControl*>(c_)->SelectedText();
        // Numeric controls give their number as digits, so Text works for every kind.
        default: return std::to_string(Number());
        }
    }
    void SetText(const std::string& v) {
        if (!c_) return Store(v);
        switch (c_->Kind()) {
        case TControlKind::Edit: static_cast<TEdit*>(c_)->SetText(v); break;
        case TControlKind::ComboBox: static_cast<TComboBox*>(c_)->SetText(v); break;
        case TControlKind::Memo: static_cast<TMemo*>(c_)->SetText(v); break;
        case TControlKind::Label: c_->SetCaption(v); break;
        case TControlKind::RadioGroup:
        case TControlKind::ListBox: {
            auto* items = static_cast<TItemsControl*>(c_);
            const auto& list = items->Items();
            const auto it = std::find(list.begin(), list.end(), v);
            // A text that is not among the items selects nothing (-1).
            items->SetItemIndex(it == list.end() ? -1 : int(it - list.begin()));
            break;
        }
        default:
            // A text that is not a whole number leaves a numeric control unchanged.
            if (auto n = ProjectInteger(v)) SetNumber(*n);
            break;
        }
    }

    // A list control's entries (a memo's lines or a list's items); the extras keep one a line.
    std::vector<std::string> List() const {
        if (c_ && c_->Kind() == TControlKind::Memo) return static_cast<TMemo*>(c_)->Lines();
        if (c_ && c_->Kind() == TControlKind::ListBox) return static_cast<TListBox*>(c_)->Items();
        // Any other control, and the extras, keep one entry per line of their text.
        return SplitLines(Text());
    }
    void SetList(const std::vector<std::string>& entries) {
        if (c_ && c_->Kind() == TControlKind::Memo) return static_cast<TMemo*>(c_)->SetLines(entries);
        if (c_ && c_->Kind() == TControlKind::ListBox) return static_cast<TListBox*>(c_)->SetItems(entries);
        std::string joined;
        // Every entry gets its own newline, so {"a","b"} becomes "a\nb\n".
        for (const std::string& e : entries) (joined += e) += '\n';
        SetText(joined);
    }

private:
    // Reached only through unbound slots, which Slot() always gives an extras pointer.
    const std::string& Stored() const { return extras_->Get(name_); }
    void Store(const std::string& v) { extras_->Set(name_, v); }

    TControl* c_;
    TProjectExtras* extras_;
    std::string name_;
};

// The extras key for a control of an absent window: window class, a dot, then the control name.
std::string ExtraName(TProjectWindow window, const std::string& control) {
    return std::string(ProjectWindowClass(window)) + "." + control;
}

// Looks a control up in a registered window, else in the extras.
TSlot Slot(const TProjectHost& host, TProjectWindow window, const std::string& control) {
    // A registered window that lacks the named control falls back to the extras as well.
    const auto w = host.Windows.find(window);
    if (w != host.Windows.end() && w->second)
        if (TControl* c = w->second->FindControl(control)) return TSlot(c, nullptr, {});
    return TSlot(nullptr, host.Extras, ExtraName(window, control));
}
TSlot Slot(const TProjectHost& host, const TProjectKey& key) { return Slot(host, key.Window, key.Control); }

bool WindowBound(const TProjectHost& host, TProjectWindow window) {
    const auto w = host.Windows.find(window);
    return w != host.Windows.end() && w->second;
}

// Null when the window is not registered or does not implement IProjectCorrections.
IProjectCorrections* SourceCorrectWindow(const TProjectHost& host) {
    const auto w = host.Windows.find(TProjectWindow::SourceCorrect);
    return w == host.Windows.end() ? nullptr : dynamic_cast<IProjectCorrections*>(w->second);
}

// Control "rbBack" with n 2 gives "rbBack2".
std::string DigitName(const TProjectKey& key, int n) { return std::string(key.Control) + std::to_string(n); }

// The digit of the checked button among Control + Arg .. Control + Arg2; `none` when none is.
int CheckedDigit(const TProjectHost& host, const TProjectKey& key, int none) {
    // When several buttons are on, the lowest digit wins.
    for (int n = key.Arg; n <= key.Arg2; ++n)
        if (Slot(host, key.Window, DigitName(key, n)).Bool()) return n;
    return none;
}

// Checks the button of digit n; buttons kept in the extras are cleared by hand, as a real
// radio group does.
void CheckDigit(const TProjectHost& host, const TProjectKey& key, int n) {
    // A digit outside Arg..Arg2 changes nothing.
    if (n < key.Arg || n > key.Arg2) return;
    for (int d = key.Arg; d <= key.Arg2; ++d) {
        TSlot s = Slot(host, key.Window, DigitName(key, d));
        // Bound buttons are not cleared here: a real group unchecks its other buttons itself.
        if (d == n)
            s.SetBool(true);
        else if (!s.Bound())
            s.SetBool(false);
    }
}

// The thumbnail wizard's copies of main window settings, set only while that window exists.
struct TWizardCopy {
    const char* Key;
    const char* MainControl;
    const char* WizardControl;
};
// When a key is read and the wizard window exists, each matching entry copies a main control to
// the wizard. "btyrb" has three entries, one per button.
const TWizardCopy kWizardCopies[] = {
    {"backcolor", "pBackgound", "pBackgound"},    {"btyrb", "rbBack0", "rbBack0"},
    {"btyrb", "rbBack2", "rbBack2"},              {"btyrb", "rbBack3", "rbBack3"},
    {"strbim", "cbStretchBackImage", "cbStretchBackImage"},
    {"thumbdir", "eThumbDir", "eThumbDir"},       {"fixaspect", "cbFixAspect", "cbFixAspect"},
    {"fixasptbs", "cbCellAspectBorders", "cbCellAspectBorders"},
    {"aspga", "tbAspectGap", "tbAspectGap"},
};

} // namespace

// ---- Paths ----------------------------------------------------------------------------------

std::string ProjectPathToRelative(const std::string& path, const std::string& workFolder) {
    // The work folder is taken to end in "/". With work "/w/", "/w/img/a.png" becomes
    // "./img/a.png", because the substring starts at the slash. Paths not under the folder, paths
    // of two characters or fewer, and one-character folders are returned unchanged.
    if (path.size() > 2 && workFolder.size() > 1 && StartsWith(path, workFolder))
        return "." + path.substr(workFolder.size() - 1);
    return path;
}

std::optional<std::string> ProjectPathToAbsolute(const std::string& value, const std::string& workFolder,
                                                 bool windowsFile, std::string* problem) {
    // Backslashes become slashes only for files judged Windows-written, so ".\img\a.png" reads as
    // "./img/a.png".
    std::string v = windowsFile ? ReplaceAll(value, "\\", "/") : value;
    // Only values longer than two characters that start with "." are treated as relative;
    // everything else is returned unchanged.
    if (v.size() <= 2 || v[0] != '.') return v;
    std::string rest = v.substr(1);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    // Lexical normalising resolves ".." segments. "./a/../../x" becomes "../x" and is refused;
    // "./img/./a.png" becomes "img/a.png".
    const fs::path normal = fs::path(rest).lexically_normal();
    const std::string n = normal.generic_string();
    if (normal.is_absolute() || n == ".." || StartsWith(n, "../")) {
        if (problem) *problem = "the path " + Quoted(value) + " leads out of the work folder";
        return std::nullopt;
    }
    // A value naming the work folder itself ("./.") gives the work folder.
    return workFolder + (n == "." ? std::string() : n);
}

bool PathInsideFolder(const std::string& path, const std::string& folder) {
    // Canonically: a project named by a relative path, a work folder given relatively, ".."
    // and links all judge a place the same way.
    return PathInsideFolderCanonical(path, folder);
}

// ---- The text of a file ---------------------------------------------------------------------

const char* ProjectVariantName(TProjectVariant variant) {
    switch (variant) {
    case TProjectVariant::Compressed: return "compressed";
    case TProjectVariant::Plain: return "plain";
    case TProjectVariant::Legacy: return "legacy";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

namespace {

bool LooksLikeWindowsPath(std::string_view v) {
    // Either a ".\" start or a drive form such as "C:\" marks Windows paths.
    if (StartsWith(v, ".\\")) return true;
    return v.size() > 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':' && v[2] == '\\';
}

// The keyed lines of a positional file: its first line is the source, then one value a line
// in the legacy order; lists are runs of "IC:", "ICC:" and "CC:" lines.
std::vector<std::string> LegacyToKeyLines(const std::vector<std::string>& in) {
    // The converted lines begin with "TSF" and "source=", so they index like a plain keyed file.
    std::vector<std::string> out;
    out.push_back("TSF");
    std::size_t i = 0;
    // An empty file still gets a "source=" line with nothing after it.
    out.push_back("source=" + (in.empty() ? std::string() : in[0]));
    i = 1;
    for (const TProjectKey* key : LegacyProjectKeys()) {
        // A list key takes every following line with its prefix, numbering them from 0. "IC:a" and
        // "IC:b" become "IC0:=a" and "IC1:=b"; with no such line, nothing is added for the key.
        if (key->Form == TValueForm::List) {
            const std::string prefix = std::string(key->Key) + ":";
            std::size_t n = 0;
            while (i < in.size() && StartsWith(in[i], prefix)) {
                out.push_back(std::string(key->Key) + std::to_string(n++) + ":=" + in[i].substr(prefix.size()));
                ++i;
            }
            continue;
        }
        // A file shorter than the legacy order ends the conversion, so the later keys are missing.
        if (i >= in.size()) break;
        out.push_back(std::string(key->Key) + "=" + in[i++]);
    }
    return out;
}

} // namespace

std::size_t MaxProjectValueLength(std::string_view key) {
    // The grid keys are bounded by the grid cell limit, and the sizes by twice that limit.
    if (key == "FillingGridValues") return std::size_t(kMaxGridCells);
    if (key == "FillingGridValuesSizes") return 2 * std::size_t(kMaxGridCells);
    if (key == "Fillinggroupsfiles") return kMaxProjectGroupText;
    if (key == "charstext" || key == "fotrtx") return kMaxProjectMemoText;
    // One more than a field takes, so that the field's own check reports the cut.
    return kMaxProjectFieldText + 1;
}

// Each key=value line is checked against its key's bound. An overlong value is cut and its key
// kept in cut_. emplace keeps an existing entry, so a repeated key is indexed at its first line.
// windowsPaths_ turns on at the first value that looks like a Windows path and never turns off.
TProjectText::TProjectText(TProjectVariant variant, std::vector<std::string> lines)
    : variant_(variant), lines_(std::move(lines)) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto eq = lines_[i].find('=');
        if (eq == std::string::npos) continue;
        const std::size_t most = MaxProjectValueLength(std::string_view(lines_[i]).substr(0, eq));
        if (lines_[i].size() - eq - 1 > most) {
            // Releases the memory of a value that was cut, which may have been very large.
            lines_[i].resize(eq + 1 + most);
            lines_[i].shrink_to_fit();
            cut_.push_back(lines_[i].substr(0, eq));
        }
        const std::string_view line = lines_[i];
        // The key is all text before the first '='. A list entry "IC0:=x" is indexed under "IC0:".
        first_.emplace(std::string(line.substr(0, eq)), i);
        if (!windowsPaths_ && LooksLikeWindowsPath(line.substr(eq + 1))) windowsPaths_ = true;
    }
}

std::optional<std::size_t> TProjectText::LineOf(std::string_view key) const {
    const auto it = first_.find(std::string(key));
    if (it == first_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> TProjectText::Value(std::string_view key) const {
    const auto line = LineOf(key);
    if (!line) return std::nullopt;
    // Safe to skip key plus '=', because the index matched exactly the text before '=' on that
    // line.
    return std::string_view(lines_[*line]).substr(key.size() + 1);
}

std::vector<std::pair<std::string, std::string>> TProjectText::Pairs() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : lines_) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            // Lines without '=' become keys with empty values, except the header and blank lines.
            if (line != "TSF" && !line.empty()) out.emplace_back(line, std::string());
            continue;
        }
        out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

namespace {

// The longest line kept while a file is split: the longest value of any key, with room for
// the key. Each key's own bound applies once the line is known (TProjectText).
constexpr std::size_t kMaxProjectLine = kMaxProjectGroupText + 1024;

std::vector<std::string> BoundedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Accepts LF and CR LF endings. A final newline adds no empty last line, because the loop
        // stops at the end of the text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The general cut happens here; TProjectText then applies the key's own bound.
        lines.emplace_back(line.substr(0, kMaxProjectLine));
        start = end + 1;
    }
    return lines;
}

std::optional<TProjectText> FromLines(std::vector<std::string> lines) {
    // A first line "TSF" marks the keyed form. Anything else, including an empty file, is
    // converted as legacy.
    if (!lines.empty() && lines[0] == "TSF") return TProjectText(TProjectVariant::Plain, std::move(lines));
    return TProjectText(TProjectVariant::Legacy, LegacyToKeyLines(lines));
}

} // namespace

std::optional<TProjectText> ParseProject(std::string_view bytes, std::string* error) {
    if (IsCompressed(bytes)) {
        std::string text;
        // Expansion is limited to kMaxProjectBytes; its error text is passed on in the message.
        if (auto r = ExpandText(bytes, DefaultLockKeys().Project, text, kMaxProjectBytes); !r) {
            if (error) *error = "the compressed project cannot be expanded: " + r.Error;
            return std::nullopt;
        }
        // Compressed text is always taken as keyed, without the "TSF" check.
        return TProjectText(TProjectVariant::Compressed, BoundedLines(text));
    }
    return FromLines(BoundedLines(bytes));
}

std::optional<TProjectText> ReadProjectFile(const std::string& path, std::string* error) {
    std::string why;
    // The reason for a refused or failed open comes back in why.
    std::FILE* f = OpenRegularFileStream(path, &why);
    if (!f) {
        if (error) *error = why;
        return std::nullopt;
    }
    struct stat st {};
    // The size is checked from fstat before any data is read. If fstat fails this check is
    // skipped, and the limits on reading below still apply.
    const bool tooLarge = ::fstat(::fileno(f), &st) == 0 && std::uint64_t(st.st_size) > kMaxProjectBytes;
    char head[4] = {};
    // Four bytes are enough for IsCompressed. A shorter file gives fewer bytes, and nothing at all
    // is read once the file is too large.
    const std::size_t headSize = tooLarge ? 0 : std::fread(head, 1, sizeof head, f);
    if (tooLarge) {
        std::fclose(f);
        if (error) *error = "the file is far too large for a project";
        return std::nullopt;
    }
    // A compressed file is expanded whole; a plain one is read a line at a time, each line no
    // longer than any value may be, so a huge field is never held in full.
    if (IsCompressed(std::string_view(head, headSize))) {
        std::string bytes(head, headSize);
        char buffer[65536];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) {
            // Reading stops once the next chunk would pass kMaxProjectBytes; what was gathered so
            // far goes to ParseProject.
            if (bytes.size() + n > kMaxProjectBytes) break;
            bytes.append(buffer, n);
        }
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            if (error) *error = "the file could not be read";
            return std::nullopt;
        }
        return ParseProject(bytes, error);
    }
    // Rewinding puts the header bytes back into the first line.
    std::rewind(f);
    std::vector<std::string> lines;
    std::uint64_t read = 0;
    // Each line is bound by its key's longest value as it is read.
    const auto bound = [](std::string_view start) {
        const auto eq = start.find('=');
        // A line without '=' (the header, legacy values) is bound by kMaxProjectLine. A keyed line
        // gets its key, '=' and the key's longest value; "fotrtx=" allows 7 + kMaxProjectMemoText.
        return eq == std::string_view::npos ? kMaxProjectLine : eq + 1 + MaxProjectValueLength(start.substr(0, eq));
    };
    const bool complete = ReadLines(f, bound, [&](std::string_view line, bool) {
        // The +1 counts the newline. Returning false makes ReadLines stop once the total passes
        // the limit.
        read += line.size() + 1;
        lines.emplace_back(line);
        return read <= kMaxProjectBytes;
    });
    std::fclose(f);
    // complete is false both after a read error and after the callback's stop; read tells the two
    // apart in the message.
    if (!complete || read > kMaxProjectBytes) {
        if (error) *error = read > kMaxProjectBytes ? "the file is far too large for a project" : "the file could not be read";
        return std::nullopt;
    }
    return FromLines(std::move(lines));
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

std::string BoolText(bool v) { return v ? "1" : "0"; }

// Line breaks of a memo as one byte 0x06 (the footer) or a blank (the text of a text mosaic).
std::string JoinBreaks(const std::string& text, std::string_view with) {
    // CR LF is replaced first, so one break becomes one separator and not two.
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", with), "\r", with), "\n", with);
}

// Appends this key's line or lines to out. Keys that need their own form are handled first, in
// order; every other key falls to the switch on its value form.
void WriteKey(const TProjectHost& host, const TProjectKey& key, bool asTemplate, std::vector<std::string>& out) {
    const std::string name = key.Key;
    auto put = [&](const std::string& value) { out.push_back(name + "=" + value); };
    const std::string& work = host.WorkFolder;

    if (key.Form == TValueForm::List) {
        // A template keeps only the "ICC" list among the lists, and drops the source below.
        if (asTemplate && name != "ICC") return;
        const std::vector<std::string> entries = Slot(host, key).List();
        // An empty list still writes "name:", so that legacy-style readers see the key.
        if (entries.empty()) out.push_back(name + ":");
        for (std::size_t i = 0; i < entries.size(); ++i)
            out.push_back(name + std::to_string(i) + ":=" + ProjectPathToRelative(entries[i], work));
        return;
    }
    if (asTemplate && name == "source") return;

    // Saved as four less than the control holds; reading adds four back. A control value of 7 is
    // written "3".
    if (name == "repetition") return put(std::to_string(Slot(host, key).Number() - 4));
    if (name == "patname") {
        // The label shows "..." until a pattern is chosen.
        const std::string caption = Slot(host, key).Text();
        // Only a caption starting with '/' is a path. "..." or any other caption saves as empty.
        return put(caption.empty() || caption[0] != '/' ? std::string() : ProjectPathToRelative(caption, work));
    }
    if (name == "deffooter") {
        // Without the window, the choice is derived from the extras' "rbOwnFooter". Writing "0"
        // for the default footer and "1" for an own footer matches ReadFooterChoice.
        const bool defaultFooter = WindowBound(host, key.Window) ? Slot(host, key).Bool()
                                                                 : !Slot(host, key.Window, "rbOwnFooter").Bool();
        return put(defaultFooter ? "0" : "1");
    }
    // Footer breaks become byte 0x06; the "fotrtx" reader turns them back into CR LF.
    if (name == "fotrtx") return put(JoinBreaks(Slot(host, key).Text(), "\x06"));
    // Text mosaic breaks become blanks and are not restored when read.
    if (name == "charstext") return put(JoinBreaks(Slot(host, key).Text(), " "));
    if (name == "correctSource") {
        // The source correction window's own flag is preferred over any control.
        if (IProjectCorrections* sc = SourceCorrectWindow(host)) return put(BoolText(sc->CorrectionsOn()));
        return put(BoolText(Slot(host, key).Bool()));
    }
    // Only a checked colour button writes a line; an unchecked one writes none.
    if (StartsWith(name, "rbColor")) {
        if (Slot(host, key).Bool()) put("1");
        return;
    }
    if (name == "FillingGridValues" || name == "GridGroupsReady" || name == "Fillinggroupsfiles" ||
        name == "FillingGridValuesSizes") {
        // Without a grid object, the text kept for the key is written back unchanged.
        if (!host.Grid) return put(Slot(host, key).Text());
        if (name == "FillingGridValues") return put(host.Grid->ValuesText());
        if (name == "GridGroupsReady") return put(BoolText(host.Grid->GroupsDefined));
        if (name == "Fillinggroupsfiles") return put(host.Grid->GroupListsText());
        return put(host.Grid->SizesText());
    }

    TSlot slot = Slot(host, key);
    switch (key.Form) {
    case TValueForm::Bool: return put(BoolText(slot.Bool()));
    case TValueForm::Int:
    case TValueForm::Trunc:
    case TValueForm::Index: return put(std::to_string(slot.Number()));
    // Normalised to signed 32 bits, so 4294967295 is written as "-1".
    case TValueForm::Colour: return put(std::to_string(AsColour(slot.Number())));
    case TValueForm::Text: return put(slot.Text());
    case TValueForm::Path: return put(ProjectPathToRelative(slot.Text(), work));
    case TValueForm::Digit:
        // With no button checked, "cellseamlessmode" writes 0 and other digit keys write their
        // first digit, Arg.
        return put(std::to_string(CheckedDigit(host, key, name == "cellseamlessmode" ? 0 : key.Arg)));
    default: return put(slot.Text());
    }
}

} // namespace

std::vector<std::string> ProjectLines(const TProjectHost& host, bool asTemplate) {
    // The "TSF" header lets the reader recognise the keyed form.
    std::vector<std::string> out{"TSF"};
    for (const TProjectKey& key : ProjectKeys()) WriteKey(host, key, asTemplate, out);
    return out;
}

std::string ProjectPlainText(const TProjectHost& host, bool asTemplate) {
    std::string text;
    const std::vector<std::string> lines = ProjectLines(host, asTemplate);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // CR LF goes between lines, with none after the last.
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string ProjectFileBytes(const TProjectHost& host, bool asTemplate) {
    // Saved files are always compressed, with the project's lock key.
    return CompressText(ProjectPlainText(host, asTemplate), DefaultLockKeys().Project);
}

bool SaveProject(const TProjectHost& host, const std::string& path, bool asTemplate, std::string* error) {
    // The whole file is written through WriteFileAtomic, which fills error when it fails.
    return WriteFileAtomic(path, ProjectFileBytes(host, asTemplate), error);
}

// ---- Reading --------------------------------------------------------------------------------

std::string TProjectLoadReport::Summary() const {
    std::string s;
    // The stop notice comes first, then one problem per line; the trailing newline is removed, and
    // nothing to report gives an empty text.
    if (!StoppedAt.empty())
        s += "The project was read up to \"" + StoppedAt + "\"; the settings after it were not loaded.\n";
    for (const std::string& p : Problems) s += p + "\n";
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

namespace {

// Raised by a value that ends the load.
struct TStop {
    std::string Key;
    std::string Why;
};

class TApplier {
public:
    TApplier(TProjectHost& host, const TProjectText& text, const std::string& projectFolder,
             TProjectLoadReport& report)
        : host_(host), text_(text), projectFolder_(projectFolder), report_(report) {}

    // StartState resets, the keys are applied in ProjectKeys order, then FinishState. Order
    // matters: some keys read controls earlier keys set, such as the grid reading eCX and eCY. A
    // TStop out of ApplyKey skips FinishState, so Complete stays false.
    void Run() {
        StartState();
        for (const TProjectKey& key : ProjectKeys()) {
            // In a legacy file, "ers" is the last key read; every key after it is skipped.
            if (Legacy() && PastLegacy(key)) continue;
            ApplyKey(key);
        }
        FinishState();
    }

private:
    bool Legacy() const { return text_.Variant() == TProjectVariant::Legacy; }
    // Depends on the keys being visited in order, once per run: after "ers" every call returns
    // true.
    bool PastLegacy(const TProjectKey& key) {
        if (std::string_view(key.Key) == "ers") legacyDone_ = true;
        else if (legacyDone_) return true;
        return false;
    }

    // Copies the view out of the text; a missing key gives nullopt.
    std::optional<std::string> Value(const TProjectKey& key) const {
        auto v = text_.Value(key.Key);
        if (!v) return std::nullopt;
        return std::string(*v);
    }
    void Problem(std::string text) { report_.Problems.push_back(std::move(text)); }
    void NotNumber(const TProjectKey& key, const std::string& v) {
        Problem("\"" + std::string(key.Key) + "\": " + Quoted(v) + " is not a whole number; the setting was kept");
    }

    // Makes a stored path absolute; a path leading out of the work folder gives "".
    std::string Absolute(const std::string& value) {
        // The reason is added to the report here, so callers need not report it again.
        std::string why;
        auto p = ProjectPathToAbsolute(value, host_.WorkFolder, text_.WindowsPaths(), &why);
        if (!p) {
            Problem(why);
            return {};
        }
        return *p;
    }

    std::string FieldText(const TProjectKey& key, std::string v) {
        // Cuts one-line fields and reports it. MaxProjectValueLength allows one more character, so
        // this check sees the cut.
        if (v.size() > kMaxProjectFieldText) {
            v.resize(kMaxProjectFieldText);
            Problem("\"" + std::string(key.Key) + "\": the text was cut to " + std::to_string(kMaxProjectFieldText) +
                    " characters");
        }
        return v;
    }

    // Digit keys check a button, Text keys take the decimal digits, Colour keys are narrowed to 32
    // bits, and the rest are set as numbers.
    void Apply(const TProjectKey& key, long long v) {
        TSlot slot = Slot(host_, key);
        switch (key.Form) {
        case TValueForm::Bool: return slot.SetBool(v != 0);
        case TValueForm::Colour: return slot.SetNumber(AsColour(v));
        case TValueForm::Digit: return CheckDigit(host_, key, ClampInt(v));
        case TValueForm::Text: return slot.SetText(std::to_string(v));
        default: return slot.SetNumber(v);
        }
    }

    // Resets controls a file may not mention to known values before any key is read. The combo
    // resets happen only for bound controls, so no extras entries are made for them.
    void StartState() {
        auto main = [&](const char* name) { return Slot(host_, TProjectWindow::Main, name); };
        if (TSlot s = main("cbFillPresets"); s.Bound()) s.SetNumber(-1);
        if (TSlot s = Slot(host_, TProjectWindow::SourceCorrect, "cbProcessing"); s.Bound()) s.SetNumber(1);
        if (TSlot s = main("cbProcessing"); s.Bound()) s.SetNumber(1);
        // These main controls are set even without the window, so the extras hold a value for
        // them.
        main("cbCellModification").SetNumber(0);
        main("cbUseSizeMask").SetBool(false);
        main("cbNegativeSizeMask").SetBool(false);
        main("tbPatternErode").SetNumber(0);
        main("cbRandomGap").SetBool(false);
        // Checks digit 1 of "cellseamlessmode" and tells the host that seamless merging is off,
        // with 1.
        CheckDigit(host_, *FindProjectKey("cellseamlessmode"), 1);
        if (host_.SeamlessMerging) host_.SeamlessMerging(false, 1);
        // Host callbacks are optional; each one is called only when set.
        if (host_.BeforeKeys) host_.BeforeKeys();
    }

    void FinishState() {
        auto main = [&](const char* name) { return Slot(host_, TProjectWindow::Main, name); };
        main("cbFastRender").SetBool(false);
        // The host's Finish runs first. The counts read are then written back, and Finish runs a
        // second time only when a count was read.
        if (host_.Finish) host_.Finish();
        // The cell counts read from the file win over what the size calculation made of them.
        if (cx_) main("eCX").SetText(*cx_);
        if (cy_) main("eCY").SetText(*cy_);
        if (host_.Finish && (cx_ || cy_)) host_.Finish();
        // -1 leaves the colour scheme list with no selection.
        if (TSlot s = main("cbColorScheme"); s.Bound()) s.SetNumber(-1);
        // Reached only when no TStop was thrown.
        report_.Complete = true;
    }

    void ApplyKey(const TProjectKey& key) {
        // v is empty when the key is missing; number is nullopt both for a missing key and for
        // text that is not a whole number.
        const std::optional<std::string> value = Value(key);
        const std::string v = value.value_or(std::string());
        const auto number = ProjectInteger(v);
        TSlot slot = Slot(host_, key);
        switch (key.Rule) {
        case TReadRule::Required:
            // A missing or non-integer Required value ends the load through TStop.
            if (!number) throw TStop{key.Key, value ? "not a whole number" : "missing"};
            Apply(key, *number);
            break;
        // One sets on only for "1", so a missing key turns it off. NonZero turns off only for "0",
        // so a missing key turns it on.
        case TReadRule::One: slot.SetBool(v == "1"); break;
        case TReadRule::NonZero: slot.SetBool(v != "0"); break;
        // Present leaves a missing key alone. A present value that is not a number is reported,
        // and Arg is applied instead.
        case TReadRule::Present:
            if (!value) break;
            if (!number) NotNumber(key, v);
            Apply(key, number.value_or(key.Arg));
            break;
        case TReadRule::IfInteger:
            if (!value) break;
            if (!number) {
                NotNumber(key, v);
                break;
            }
            Apply(key, *number);
            break;
        case TReadRule::Default:
            // Arg is always applied first and a valid number then replaces it, so a missing or bad
            // value leaves Arg.
            Apply(key, key.Arg);
            if (value && !number) NotNumber(key, v);
            if (number) Apply(key, *number);
            break;
        // A missing key sets an empty text.
        case TReadRule::AsRead: slot.SetText(FieldText(key, v)); break;
        case TReadRule::WhenPresent:
            if (value) slot.SetText(FieldText(key, v));
            break;
        case TReadRule::PresentOne:
            if (value) slot.SetBool(v == "1");
            break;
        // Only "1" changes anything, and these rules never uncheck.
        case TReadRule::OneChecks:
        case TReadRule::AddsOnly:
            if (v == "1") slot.SetBool(true);
            break;
        case TReadRule::NotRead: break;
        case TReadRule::Special: ApplySpecial(key, value, number); break;
        }
        // The texts are taken after the key's rule ran, so FinishState restores what the file gave
        // even after Finish recalculates.
        if (std::string_view(key.Key) == "eCX") cx_ = slot.Text();
        if (std::string_view(key.Key) == "eCY") cy_ = slot.Text();
        // Runs for every key, present or not.
        CopyToWizard(key);
    }

    void CopyToWizard(const TProjectKey& key) {
        if (!WindowBound(host_, TProjectWindow::WizardThumb)) return;
        for (const TWizardCopy& c : kWizardCopies) {
            if (std::string_view(c.Key) != key.Key) continue;
            TSlot from = Slot(host_, TProjectWindow::Main, c.MainControl);
            TSlot to = Slot(host_, TProjectWindow::WizardThumb, c.WizardControl);
            // The wizard copy goes only to bound wizard controls, never into the extras.
            if (!to.Bound()) continue;
            // Path and text forms copy text; all other forms copy the number.
            if (key.Form == TValueForm::Path || key.Form == TValueForm::Text)
                to.SetText(from.Text());
            else
                to.SetNumber(from.Number());
        }
    }

    // A path value kept only when its file exists.
    void KeepWhenExists(const TProjectKey& key, const std::optional<std::string>& value) {
        // A missing or empty value leaves the slot. A refused path comes back as "", whose problem
        // Absolute has already added.
        if (!value || value->empty()) return;
        const std::string path = Absolute(*value);
        if (IsRegularFile(path))
            Slot(host_, key).SetText(path);
        else if (!path.empty())
            Problem("\"" + std::string(key.Key) + "\": the file " + Quoted(path) + " was not found");
    }
    // A "use" box cleared when the file of its path slot does not exist.
    void ClearWithoutFile(const TProjectKey& key, const char* fileControl) {
        // Only ever clears the box; a file that exists leaves the box as its key set it.
        if (!IsRegularFile(Slot(host_, TProjectWindow::Main, fileControl).Text())) Slot(host_, key).SetBool(false);
    }
    // An output folder or file: checked against the work folder and the project's folder.
    void SetOutput(const TProjectKey& key, const std::string& path) {
        // The slot takes the path in every case. A non-empty path outside both the work folder and
        // the project folder is listed with its previous value in OutsideOutputs.
        TSlot slot = Slot(host_, key);
        const std::string previous = slot.Text();
        slot.SetText(path);
        if (path.empty() || PathInsideFolder(path, host_.WorkFolder) || PathInsideFolder(path, projectFolder_)) return;
        report_.OutsideOutputs.push_back({key.Key, path, previous});
    }

    void ReadCellImages(const TProjectKey& key) {
        // The list starts at the line of "IC0:". A file with only "IC:" has no such line.
        const auto first = text_.LineOf("IC0:");
        if (!first) return; // "IC:" alone: the list stays as it is
        const std::vector<std::string>& lines = text_.Lines();
        TSlot slot = Slot(host_, key);
        std::vector<std::string> entries;
        // substr(5) skips "IC0:=". A first value of six characters or fewer keeps the current
        // entries and appends to them; a longer one replaces them.
        const std::string_view firstValue = std::string_view(lines[*first]).substr(5);
        if (firstValue.size() <= 6) entries = slot.List();
        std::size_t line = *first;
        // Entries must stand on consecutive lines numbered IC1, IC2 and so on. A gap, a
        // misnumbered line or an empty value ends the list.
        for (std::size_t n = 0;; ++n) {
            if (n > 0) {
                ++line;
                const std::string prefix = "IC" + std::to_string(n) + ":=";
                if (line >= lines.size() || !StartsWith(lines[line], prefix)) break;
            }
            // The path is the text after ":=".
            const std::string_view raw = std::string_view(lines[line]).substr(lines[line].find(":=") + 2);
            if (raw.empty()) break;
            // At most kMaxProjectListEntries entries are taken; reaching the limit is reported.
            if (n >= kMaxProjectListEntries) {
                Problem("only the first " + std::to_string(kMaxProjectListEntries) + " cell images were read");
                break;
            }
            const std::string path = Absolute(std::string(raw));
            // A name that is there but is no regular file (a device, a FIFO) is kept: the render
            // cannot read it, and counts and names it with the other unreadable cell images.
            struct stat st {};
            // Anything that exists and is not a folder counts as read. A path refused by Absolute
            // counts as missing.
            if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                entries.push_back(path);
                ++report_.CellImagesRead;
            } else {
                ++report_.CellImagesMissing;
            }
        }
        // The total missing is reported once, after the loop.
        if (report_.CellImagesMissing)
            Problem(std::to_string(report_.CellImagesMissing) + " cell images of the project were not found");
        // The list is replaced even when every image was missing.
        slot.SetList(entries);
    }

    // Colour-mask images and comments: entries looked up anywhere in the file.
    void ReadNumberedAnywhere(const TProjectKey& key, bool checkFiles) {
        const std::string name = key.Key;
        // Entries are found by key, so they may stand anywhere in the file. Numbering must run on
        // from 0 without gaps, and an empty or missing "0:" entry leaves the list untouched.
        const auto first = text_.Value(name + "0:");
        if (!first || first->empty()) return;
        std::vector<std::string> entries;
        int missing = 0;
        for (std::size_t n = 0;; ++n) {
            const auto v = text_.Value(name + std::to_string(n) + ":");
            if (!v || v->empty()) break;
            if (n >= kMaxProjectListEntries) {
                Problem("\"" + name + "\": only the first " + std::to_string(kMaxProjectListEntries) +
                        " entries were read");
                break;
            }
            std::string entry(*v);
            if (!checkFiles) {
                // A comment is "path=comment": only the path part is a path.
                const auto eq = entry.find('=');
                // Example: "./a.png=sky" becomes "/w/a.png=sky". An entry whose path is refused is
                // dropped, not counted.
                std::string path = Absolute(entry.substr(0, eq));
                if (path.empty()) continue;
                entries.push_back(path + (eq == std::string::npos ? std::string() : entry.substr(eq)));
                continue;
            }
            // Images that are not regular files are counted and reported together after the loop.
            const std::string path = Absolute(entry);
            if (IsRegularFile(path))
                entries.push_back(path);
            else
                ++missing;
        }
        if (missing) Problem("\"" + name + "\": " + std::to_string(missing) + " images were not found");
        Slot(host_, key).SetList(entries);
    }

    void ReadSource(const TProjectKey& key, const std::optional<std::string>& value) {
        if (!value || value->empty()) return;
        const std::string path = Absolute(*value);
        // sourceExists_ decides whether the crop keys are read at all.
        sourceExists_ = IsRegularFile(path);
        if (!sourceExists_) {
            if (!path.empty()) Problem("the source image " + Quoted(path) + " was not found");
            return;
        }
        TSlot slot = Slot(host_, key);
        // An unbound slot or a control that is not a combo simply takes the path as text.
        auto* combo = slot.Control() && slot.Control()->Kind() == TControlKind::ComboBox
                          ? static_cast<TComboBox*>(slot.Control())
                          : nullptr;
        if (!combo) return slot.SetText(path);
        std::vector<std::string> items = combo->Items();
        const auto it = std::find(items.begin(), items.end(), path);
        // A path already in the list is selected where it stands.
        if (it != items.end()) return combo->SetItemIndex(int(it - items.begin()));
        // A new path goes first and the list is cut to kMaxSourceListEntries. The host hears of
        // the new list before the first item is selected.
        items.insert(items.begin(), path);
        if (items.size() > std::size_t(kMaxSourceListEntries)) items.resize(kMaxSourceListEntries);
        combo->SetItems(items);
        if (host_.SourceListChanged) host_.SourceListChanged(items);
        combo->SetItemIndex(0);
    }

    void ReadPattern(const TProjectKey& key, const std::optional<std::string>& value) {
        if (!value || value->empty()) return;
        const std::string path = Absolute(*value);
        if (!IsRegularFile(path)) {
            if (!path.empty()) Problem("the pattern definition " + Quoted(path) + " was not found");
            return;
        }
        auto upper = [](std::string s) {
            for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        // A case-blind substring test: the path must contain the work folder plus "Pat". With work
        // "/w/", "/w/pat/x" passes.
        if (upper(path).find(upper(host_.WorkFolder + "Pat")) == std::string::npos) {
            Problem("the pattern definition " + Quoted(path) + " is not in the work folder's \"Pat\" folder");
            return;
        }
        const std::string fileName = fs::path(path).filename().string();
        TSlot list = Slot(host_, TProjectWindow::Main, "listPatterns");
        // With the window, the file name must be an item of the list; then the path is set and the
        // item selected. Without it, both are kept in the extras.
        if (list.Bound()) {
            auto* items = dynamic_cast<TItemsControl*>(list.Control());
            if (!items) return;
            const auto& names = items->Items();
            const auto it = std::find(names.begin(), names.end(), fileName);
            if (it == names.end()) {
                Problem("the pattern definition " + Quoted(fileName) + " is not in the pattern list");
                return;
            }
            Slot(host_, key).SetText(path);
            items->SetItemIndex(int(it - names.begin()));
            return;
        }
        Slot(host_, key).SetText(path);
        list.SetText(fileName);
    }

    void ReadMinDistance(const TProjectKey& key, const std::string& v, bool present) {
        TSlot field = Slot(host_, key);
        TSlot slider = Slot(host_, TProjectWindow::Main, "tbDistance");
        // The field keeps the text as read; the slider is derived from it.
        field.SetText(FieldText(key, v));
        slider.SetNumber(0);
        // Legacy values are whole steps a, giving a slider of 5a - 5: a value of 3 gives 10. A
        // value of 0 or less leaves 0.
        if (Legacy()) {
            if (auto a = ProjectInteger(v); a && *a > 0) slider.SetNumber(*a * 5 - 5);
            return;
        }
        double d = 0;
        const char* end = v.data() + v.size();
        // The whole text must parse as a finite number. "", "2.5x" and "inf" fail; they are
        // reported only when the value is present and not empty.
        auto [p, ec] = std::from_chars(v.data(), end, d);
        if (ec != std::errc() || p != end || !std::isfinite(d)) {
            if (present && !v.empty()) Problem("\"mindist\": " + Quoted(v) + " is not a number; the distance is 0");
            d = 0;
        }
        if (d > 0) {
            // The cap keeps the slider arithmetic within long long.
            d = std::min(d, 1e9);
            // Five slider steps per unit, counted from 1. For d = 2.4: whole 1, frac 0.4, so 5 + 2
            // = 7. The 0.001 keeps 0.4 * 5 from truncating to 1. For d = 0.6: whole is 0 and the
            // slider is 3.
            const double whole = std::trunc(d - 1);
            const double frac = d - std::trunc(d);
            slider.SetNumber((long long)(whole) * 5 + (long long)(std::trunc(frac * 5 + 0.001)));
        }
    }

    void ReadCrop(const TProjectKey& key, const std::optional<long long>& number) {
        // Crop keys are ignored unless the source image was found.
        if (!sourceExists_) return;
        IProjectCorrections* sc = SourceCorrectWindow(host_);
        // The crop ranges are opened once, at the first crop key, even when its value is missing.
        if (!cropOpened_) {
            cropOpened_ = true;
            if (sc) sc->OpenCropRanges();
        }
        if (!number) return;
        Slot(host_, key).SetNumber(*number);
        if (sc) sc->KeepCrop();
    }

    void ReadFillingGrid(const TProjectKey& key, const std::optional<std::string>& value) {
        if (!value) return;
        const std::string name = key.Key;
        // Without a grid object the text is only kept.
        if (!host_.Grid) return Slot(host_, key).SetText(*value);
        TFillingGrid& grid = *host_.Grid;
        if (name == "GridGroupsReady") {
            grid.GroupsDefined = *value == "1";
            return;
        }
        if (name == "Fillinggroupsfiles") {
            // SetGroupListsText may change GroupsDefined, so the flag read from "GridGroupsReady"
            // is put back.
            const bool ready = grid.GroupsDefined;
            grid.SetGroupListsText(*value);
            grid.GroupsDefined = ready;
            return;
        }
        // The grid takes the mosaic's cell counts before its cells are handed over.
        const auto columns = ProjectInteger(Slot(host_, TProjectWindow::Main, "eCX").Text());
        const auto rows = ProjectInteger(Slot(host_, TProjectWindow::Main, "eCY").Text());
        // Each side must lie in 1..kMaxGridSide, and their product must not exceed kMaxGridCells.
        if (!columns || !rows || *columns < 1 || *rows < 1 || *columns > kMaxGridSide || *rows > kMaxGridSide ||
            *columns * *rows > kMaxGridCells) {
            Problem("\"" + name + "\": Not valid grid file ! (the cell counts do not make a grid)");
            return;
        }
        grid.Resize(int(*rows), int(*columns));
        // The setters return a fault text, or nothing when the value was taken.
        const auto fault = name == "FillingGridValues" ? grid.SetValuesText(*value) : grid.SetSizesText(*value);
        if (fault) Problem("\"" + name + "\": Not valid grid file ! (" + *fault + ")");
    }

    // What the handler of a special key is given.
    struct TSpecial {
        // These refer to ApplySpecial's arguments and are valid only during one handler call.
        const TProjectKey& Key;
        const std::optional<std::string>& Value;
        const std::optional<long long>& Number;
        std::string V; // the value, "" when missing
        TSlot Slot;    // the key's control
        // The number a key must hold; anything else ends the load.
        long long Required() const {
            // The same stop as the Required rule in ApplyKey.
            if (!Number) throw TStop{Key.Key, Value ? "not a whole number" : "missing"};
            return *Number;
        }
    };
    using TSpecialRead = void (*)(TApplier&, const TSpecial&);

    TSlot Main(const char* control) const { return Slot(host_, TProjectWindow::Main, control); }

    void ReadTarget(const TSpecial& s) {
        // An empty value leaves the target as it was.
        if (s.V.empty()) return;
        std::string why;
        const auto path = ProjectPathToAbsolute(s.V, host_.WorkFolder, text_.WindowsPaths(), &why);
        // The target is accepted only when it could be made absolute and its folder exists.
        if (path && !path->empty() && IsFolder(FolderPart(*path))) return SetOutput(s.Key, *path);
        // When the path itself was refused, why already holds that reason; otherwise it names the
        // missing folder.
        if (path) why = "the folder of " + Quoted(*path) + " does not exist";
        report_.TargetRefused = "\"target\": " + why;
        Problem(report_.TargetRefused);
    }
    void ReadThumbnailFolder(const TSpecial& s) {
        if (!s.Value || s.V.empty()) return;
        // Absolute reports a refused path and gives "" for it.
        const std::string path = Absolute(s.V);
        // A thumbnail folder that is not there is left as it was, as the window does.
        if (IsFolder(path)) SetOutput(s.Key, path);
    }
    void ReadSeed(const TSpecial& s) {
        TSlot slot = s.Slot;
        // A seed from the file is cut if needed; a non-empty one ends here.
        slot.SetText(FieldText(s.Key, s.V));
        if (!slot.Text().empty()) return;
        TSlot button = Slot(host_, TProjectWindow::Options, "bRandom");
        // With no seed, the options window's random button is clicked when present. Otherwise a
        // random number below 1,000,000,000 is used.
        if (button.Bound() && button.Control()->Kind() == TControlKind::Button)
            return static_cast<TButton*>(button.Control())->Click();
        std::random_device device;
        slot.SetText(std::to_string(device() % 1000000000u));
    }
    void ReadFooterChoice(const TSpecial& s) {
        const TProjectWindow w = s.Key.Window;
        // "0" picks the default footer and "1" an own footer; any other value changes nothing.
        // Without the window, the other button in the extras is cleared.
        if (s.V == "0") {
            Slot(host_, w, "rbDefaultFooter").SetBool(true);
            if (!WindowBound(host_, w)) Slot(host_, w, "rbOwnFooter").SetBool(false);
        } else if (s.V == "1") {
            Slot(host_, w, "rbOwnFooter").SetBool(true);
            if (!WindowBound(host_, w)) Slot(host_, w, "rbDefaultFooter").SetBool(false);
        }
    }
    void ReadCorrectionsOn(const TSpecial& s) {
        const bool on = s.V == "1";
        if (IProjectCorrections* sc = SourceCorrectWindow(host_))
            sc->SetCorrectionsOn(on);
        else
            TSlot(s.Slot).SetBool(on);
        // The main window's label shows only while corrections are on.
        if (TSlot label = Main("lSourceCorrection"); label.Bound()) label.Control()->SetVisible(on);
    }
    void ReadSeamlessMode(const TSpecial& s) {
        // "1" checks digit 1 with merging off. "2" to "4" check that digit with merging on and the
        // digit less one, so "3" gives (true, 2). Number is set, since these texts parse.
        if (s.V == "1") {
            CheckDigit(host_, s.Key, 1);
            if (host_.SeamlessMerging) host_.SeamlessMerging(false, 1);
        } else if (s.V == "2" || s.V == "3" || s.V == "4") {
            CheckDigit(host_, s.Key, int(*s.Number));
            if (host_.SeamlessMerging) host_.SeamlessMerging(true, int(*s.Number) - 1);
        }
    }

    // Every key whose reading does not fit a plain rule (TReadRule::Special), with its
    // handler; the crop keys ("proccrop...") are read by ReadCrop.
    static const std::map<std::string_view, TSpecialRead>& SpecialReads() {
        using A = TApplier;
        using S = const TSpecial&;
        // Captureless lambdas convert to function pointers; shared handlers are built once and
        // reused for several keys.
        static const TSpecialRead keepWhenExists = [](A& a, S s) { a.KeepWhenExists(s.Key, s.Value); };
        static const TSpecialRead fillingGrid = [](A& a, S s) { a.ReadFillingGrid(s.Key, s.Value); };
        static const TSpecialRead thumbnailFolder = [](A& a, S s) { a.ReadThumbnailFolder(s); };
        static const TSpecialRead fontName = [](A& a, S s) {
            // Values containing '<' or "can r" are ignored; only a present value is set.
            if (s.Value && s.V.find('<') == std::string::npos && s.V.find("can r") == std::string::npos)
                TSlot(s.Slot).SetText(a.FieldText(s.Key, s.V));
        };
        static const TSpecialRead charSet = [](A&, S s) {
            TSlot slot = s.Slot;
            // "chars0" is checked first. "1" checks and "0" or a missing value clears, so any
            // other value leaves "chars0" checked and the others as they were.
            if (std::string_view(s.Key.Key) == "chars0") slot.SetBool(true);
            if (s.V == "1") slot.SetBool(true);
            else if (s.V == "0" || !s.Value) slot.SetBool(false);
        };
        // Keys are string literals, so the string_view keys stay valid for the whole run.
        static const std::map<std::string_view, TSpecialRead> reads = {
            {"source", [](A& a, S s) { a.ReadSource(s.Key, s.Value); }},
            {"rs",
             [](A& a, S s) {
                 TSlot(s.Slot).SetBool(s.Required() != 0);
                 // When the box is on and the filling type is 0, the type is moved to 1.
                 if (s.Slot.Bool() && a.Main("rgCellFillingType").Number() == 0) a.Main("rgCellFillingType").SetNumber(1);
             }},
            {"IC", [](A& a, S s) { a.ReadCellImages(s.Key); }},
            {"ICC", [](A& a, S s) { a.ReadNumberedAnywhere(s.Key, true); }},
            {"CC", [](A& a, S s) { a.ReadNumberedAnywhere(s.Key, false); }},
            {"target", [](A& a, S s) { a.ReadTarget(s); }},
            {"thumbdir", thumbnailFolder},
            {"thmbgd", thumbnailFolder},
            {"sizes", [](A&, S s) { TSlot(s.Slot).SetNumber(0); }},
            {"portrait",
             [](A& a, S s) {
                 // "1" checks portrait; anything else checks landscape. Without the window, the
                 // portrait entry in the extras is cleared by hand.
                 if (s.V == "1") return a.Main("rbPortrait").SetBool(true);
                 a.Main("rbLandscape").SetBool(true);
                 if (!a.Main("rbLandscape").Bound()) a.Main("rbPortrait").SetBool(false);
             }},
            {"patname", [](A& a, S s) { a.ReadPattern(s.Key, s.Value); }},
            {"repetition", [](A&, S s) { TSlot(s.Slot).SetNumber(s.Required() + 4); }},
            {"repetition2",
             [](A&, S s) {
                 // Ignored when missing; present but not a number ends the load.
                 if (s.Value) TSlot(s.Slot).SetNumber(s.Required());
             }},
            {"globaldist",
             [](A& a, S s) {
                 // Nonzero checks the box. Zero checks the local distance button, or clears the
                 // box when that button is not bound.
                 if (s.Required() != 0) return TSlot(s.Slot).SetBool(true);
                 a.Main("rgUseLocalDistance").SetBool(true);
                 if (!a.Main("rgUseLocalDistance").Bound()) TSlot(s.Slot).SetBool(false);
             }},
            {"backcolor", [](A&, S s) { TSlot(s.Slot).SetNumber(AsColour(s.Required())); }},
            {"seed", [](A& a, S s) { a.ReadSeed(s); }},
            {"mindist", [](A& a, S s) { a.ReadMinDistance(s.Key, s.V, s.Value.has_value()); }},
            {"alphamask", keepWhenExists},
            {"bamaf", keepWhenExists},
            {"clrmsk", keepWhenExists},
            {"bimfi", keepWhenExists},
            {"aspif", keepWhenExists},
            {"usealpha",
             [](A& a, S s) {
                 // Set only when present; then cleared below unless the file describes a text
                 // mosaic.
                 if (s.Value) TSlot(s.Slot).SetBool(s.V == "1");
                 // A text mosaic cuts its letters through the glyphs the render makes: it names
                 // no mask file, and its letters must not be lost for want of one.
                 if (a.text_.Value("usechars") == "1" || a.text_.Value("cellfill") == "5") return;
                 a.ClearWithoutFile(s.Key, "eAlphaMask");
             }},
            {"ucma",
             [](A& a, S s) {
                 TSlot(s.Slot).SetBool(s.V == "1");
                 a.ClearWithoutFile(s.Key, "eColorMask");
             }},
            {"btyrb",
             [](A& a, S s) {
                 if (!s.Value) return;
                 long long n = s.Number.value_or(0);
                 if (!s.Number) a.NotNumber(s.Key, s.V);
                 // A legacy 4 is read as digit 3.
                 if (a.Legacy() && n == 4) n = 3;
                 CheckDigit(a.host_, s.Key, ClampInt(n));
             }},
            {"thfna",
             [](A& a, S s) {
                 // Kept only when the value contains "htm".
                 if (s.Value && s.V.find("htm") != std::string::npos) TSlot(s.Slot).SetText(a.FieldText(s.Key, s.V));
             }},
            {"deffooter", [](A& a, S s) { a.ReadFooterChoice(s); }},
            {"fotrtx",
             [](A&, S s) {
                 // Byte 0x06 turns back into CR LF, undoing the writer's JoinBreaks.
                 if (s.Value) TSlot(s.Slot).SetText(ReplaceAll(s.V, "\x06", "\r\n"));
             }},
            {"watertype",
             [](A&, S s) {
                 // Only "0" and "1" are taken; both parse, so the number is present.
                 if (s.V == "0" || s.V == "1") TSlot(s.Slot).SetNumber(*s.Number);
             }},
            {"charstext",
             [](A&, S s) {
                 if (s.Value) TSlot(s.Slot).SetText(s.V);
             }},
            {"chrfn", fontName},
            {"chrfnascii", fontName},
            {"chrfsi",
             [](A& a, S s) {
                 if (!s.Value) return;
                 if (!s.Number) return a.NotNumber(s.Key, s.V);
                 TSlot(s.Slot).SetNumber(*s.Number);
                 // The size also goes to the ASCII window's slider.
                 Slot(a.host_, TProjectWindow::Ascii, "tbFontSize").SetNumber(*s.Number);
             }},
            {"ascrtxt",
             [](A& a, S s) {
                 // Values of one character or fewer are ignored.
                 if (s.V.size() > 1) TSlot(s.Slot).SetText(a.FieldText(s.Key, s.V));
             }},
            {"atimo",
             [](A& a, S s) {
                 // Read from the file text rather than a control, so the result does not depend on
                 // the key order. The box is on only when the aspect file exists and the value is
                 // "1".
                 const auto aspectFile = a.text_.Value("aspif");
                 const std::string path = aspectFile ? a.Absolute(std::string(*aspectFile)) : std::string();
                 TSlot(s.Slot).SetBool(IsRegularFile(path) && s.V == "1");
             }},
            {"chars0", charSet},
            {"chars1", charSet},
            {"chars2", charSet},
            {"exd",
             [](A&, S s) {
                 // Reset to 0 first; only "0", "1" and "2" then set the value.
                 TSlot(s.Slot).SetNumber(0);
                 if (s.V == "0" || s.V == "1" || s.V == "2") TSlot(s.Slot).SetNumber(*s.Number);
             }},
            {"proccellsharpen",
             [](A& a, S s) {
                 // The presets are cleared even when the key is missing.
                 a.ClearPresets();
                 if (!s.Value) return;
                 if (!s.Number) return a.NotNumber(s.Key, s.V);
                 TSlot(s.Slot).SetNumber(*s.Number);
             }},
            {"dithermode",
             [](A& a, S s) {
                 // Digit 0 is checked first; an out-of-range number is ignored by CheckDigit,
                 // which leaves 0.
                 CheckDigit(a.host_, s.Key, 0);
                 if (s.Number) CheckDigit(a.host_, s.Key, ClampInt(*s.Number));
             }},
            {"correctSource", [](A& a, S s) { a.ReadCorrectionsOn(s); }},
            {"FillingGridValues", fillingGrid},
            {"GridGroupsReady", fillingGrid},
            {"Fillinggroupsfiles", fillingGrid},
            {"FillingGridValuesSizes", fillingGrid},
            {"prioritymask",
             [](A& a, S s) {
                 // Cleared first, so a mask that is missing or not found leaves the field empty.
                 TSlot(s.Slot).SetText("");
                 a.KeepWhenExists(s.Key, s.Value);
             }},
            {"useprioritymask",
             [](A& a, S s) {
                 if (s.Value) TSlot(s.Slot).SetBool(s.V == "1");
                 a.ClearWithoutFile(s.Key, "ePriorityMask");
             }},
            {"sizemask",
             [](A& a, S s) {
                 TSlot(s.Slot).SetText("");
                 // The size mask is always unticked here; "usesizemask" may tick it again later.
                 a.Main("cbUseSizeMask").SetBool(false);
                 a.KeepWhenExists(s.Key, s.Value);
             }},
            {"usesizemask",
             [](A& a, S s) {
                 if (s.Value) TSlot(s.Slot).SetBool(s.V == "1");
                 a.ClearWithoutFile(s.Key, "eSizeMask");
             }},
            {"cellseamlessmode", [](A& a, S s) { a.ReadSeamlessMode(s); }},
        };
        return reads;
    }

    void ApplySpecial(const TProjectKey& key, const std::optional<std::string>& value,
                      const std::optional<long long>& number) {
        const std::string_view name = key.Key;
        // Crop keys are matched by prefix and are not in the map.
        if (StartsWith(name, "proccrop")) return ReadCrop(key, number);
        const TSpecial special{key, value, number, value.value_or(std::string()), Slot(host_, key)};
        const auto& reads = SpecialReads();
        const auto it = reads.find(name);
        // Every Special key needs a map entry. A missing one throws logic_error, which
        // ApplyProject does not catch.
        if (it == reads.end()) throw std::logic_error("no reader for the project key " + std::string(name));
        it->second(*this, special);
    }

    // The cell processing and colour priority presets go to "Clear" with their handlers, then
    // both lists show their empty first item without running them again.
    void ClearPresets() {
        // The host's handler clears the presets; without one, the "Clear" item is selected by
        // hand.
        if (host_.ClearCellPresets) host_.ClearCellPresets();
        for (const char* name : {"cbProcessing", "cbRenderingcolorPriority"}) {
            TSlot s = Slot(host_, TProjectWindow::Main, name);
            auto* combo = s.Bound() && s.Control()->Kind() == TControlKind::ComboBox
                              ? static_cast<TComboBox*>(s.Control())
                              : nullptr;
            if (!combo) continue;
            if (!host_.ClearCellPresets) {
                const auto& items = combo->Items();
                const auto it = std::find(items.begin(), items.end(), "Clear");
                if (it != items.end()) combo->SetItemIndex(int(it - items.begin()));
            }
            // The handler is taken off, so selecting item 0 runs nothing, and then put back.
            TNotifyEvent handler = std::move(combo->OnChange);
            combo->OnChange = nullptr;
            combo->SetItemIndex(0);
            combo->OnChange = std::move(handler);
        }
    }

    // References to caller-owned objects: the applier must not outlive the host, the text or the
    // report.
    TProjectHost& host_;
    const TProjectText& text_;
    std::string projectFolder_;
    TProjectLoadReport& report_;
    bool legacyDone_ = false;
    bool sourceExists_ = false;
    bool cropOpened_ = false;
    // The eCX and eCY texts after their keys; they stay unset when those keys are not reached.
    std::optional<std::string> cx_, cy_;
};

} // namespace

// Read is true even when the load stops early; Complete tells whether it ran to the end.
TProjectLoadReport ApplyProject(TProjectHost& host, const TProjectText& text, const std::string& projectFolder) {
    TProjectLoadReport report;
    report.Read = true;
    report.Variant = text.Variant();
    TApplier applier(host, text, projectFolder, report);
    // Values cut as they were read; a field's own check reports those of one-line fields.
    for (const std::string& key : text.CutKeys())
        if (MaxProjectValueLength(key) != kMaxProjectFieldText + 1)
            report.Problems.push_back("\"" + key + "\": the value was cut to " +
                                      std::to_string(MaxProjectValueLength(key)) + " characters");
    try {
        // Only TStop is caught; any other exception leaves this function.
        applier.Run();
    } catch (const TStop& stop) {
        // What was set so far stays; the finishing steps are left out.
        report.StoppedAt = stop.Key;
        // The stop notice is placed before every other problem.
        report.Problems.insert(report.Problems.begin(),
                               "\"" + stop.Key + "\" is " + stop.Why + ", so the project was not read to its end");
    }
    return report;
}

// A file that cannot be read gives a report with Read false and the reason as its only problem.
TProjectLoadReport LoadProject(TProjectHost& host, const std::string& path, std::string* readError) {
    std::string why;
    const auto text = ReadProjectFile(path, &why);
    if (!text) {
        if (readError) *readError = why;
        TProjectLoadReport report;
        report.Problems.push_back(why);
        return report;
    }
    // The project's own folder however the file was named ("p.mos" in the current folder,
    // a relative or an absolute path, through a link).
    std::string folder = CanonicalPath(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return ApplyProject(host, *text, folder);
}

// An unknown name gives a reference to one static empty string, valid after the call returns.
const std::string& TProjectExtras::Get(const std::string& name) const {
    static const std::string empty;
    const auto it = values_.find(name);
    return it == values_.end() ? empty : it->second;
}

} // namespace tess
