/*
 * Records the main window's state as undo steps and brings it back through the Undo and Redo
 * buttons. MainWindowStateLines turns valued controls, page visibility and two group visibilities
 * into "key=value" lines. ApplyMainWindowState reads those lines back. TUndoCommands appends the
 * lines to the project lines and writes them as a compressed step file through TUndoHistory when a
 * render starts or the window closes. Step reads a neighbouring step file, applies its project and
 * window state, and then sets which buttons show. The history's busy flag keeps stepping from
 * nesting and blocks recording during a step, and a hover timer shows a step's picture in the
 * preview window.
 */
#include "windows/main/UndoCommands.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/WorkFolder.h"
#include "imaging/ImageWrite.h"
#include "patterns/Container.h"
#include "ui/Dialogs.h"
#include "windows/main/fm_Image.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace tess {

namespace fs = std::filesystem;

// ---- The window's state ------------------------------------------------------------------------

namespace {

constexpr std::string_view kWindowKey = "window:";
constexpr std::string_view kPageKey = "page:";
constexpr std::string_view kGroupKey = "group:";

// Backslash is doubled first, so an escaped character can never read as a separator. For example,
// "a", tab, "b" becomes "a", backslash, "t", "b", so SplitTabs treats only real tabs as field
// breaks.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A backslash followed by any character other than r, n or t yields that
// character, so two backslashes give one. A lone trailing backslash is kept as it is.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// Splits first and unescapes each piece afterwards, so escaped tabs inside a field survive. The
// result always has at least one field: empty text gives one empty string, and "10", tab, tab
// gives three fields "10", "" and "".
std::vector<std::string> SplitTabs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = text.find('\t', start);
        out.push_back(Unescape(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// The undo buttons belong to the history, not to the state it brings back.
bool KeptOutOfState(const TfmMainMosaic& f, const TControl* c) {
    // Compared by address against the form's four button members.
    return c == &f.sbUndo || c == &f.sbUndod || c == &f.sbRedo || c == &f.sbRedoD;
}

// The value fields of a control, or nothing for controls that hold no value.
std::optional<std::vector<std::string>> ValueOf(const TControl& c) {
    // Item controls record the index and the item's text, so a restore can fall back to the text
    // when the list's order has changed. Kinds not listed here give nullopt and are left out of
    // the state.
    switch (c.Kind()) {
    case TControlKind::Edit: return std::vector<std::string>{static_cast<const TEdit&>(c).Text()};
    case TControlKind::Memo: return std::vector<std::string>{static_cast<const TMemo&>(c).Text()};
    case TControlKind::CheckBox: return std::vector<std::string>{static_cast<const TCheckBox&>(c).Checked() ? "1" : "0"};
    case TControlKind::RadioButton:
        return std::vector<std::string>{static_cast<const TRadioButton&>(c).Checked() ? "1" : "0"};
    case TControlKind::ComboBox: {
        const auto& box = static_cast<const TComboBox&>(c);
        return std::vector<std::string>{std::to_string(box.ItemIndex()), box.Text()};
    }
    case TControlKind::RadioGroup:
    case TControlKind::ListBox: {
        const auto& list = static_cast<const TItemsControl&>(c);
        return std::vector<std::string>{std::to_string(list.ItemIndex()), list.SelectedText()};
    }
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit:
        return std::vector<std::string>{std::to_string(static_cast<const TRangeControl&>(c).Position())};
    case TControlKind::ColorPanel:
        return std::vector<std::string>{std::to_string(static_cast<const TColorPanel&>(c).Color())};
    case TControlKind::SpeedButton:
        return std::vector<std::string>{static_cast<const TSpeedButton&>(c).Down() ? "1" : "0"};
    case TControlKind::Label: return std::vector<std::string>{c.Caption()};
    default: return std::nullopt;
    }
}

// Sets a control to recorded value fields; true when it changed.
bool SetValue(TControl& c, const std::vector<std::string>& v) {
    // An empty field list has nothing to set and reports no change.
    if (v.empty()) return false;
    // Kept so the final comparison can report a change, which drives the repeat passes in
    // ApplyMainWindowState.
    const auto before = ValueOf(c);
    switch (c.Kind()) {
    case TControlKind::Edit: static_cast<TEdit&>(c).SetText(v[0]); break;
    case TControlKind::Memo: static_cast<TMemo&>(c).SetText(v[0]); break;
    case TControlKind::CheckBox: static_cast<TCheckBox&>(c).SetChecked(v[0] == "1"); break;
    case TControlKind::RadioButton: static_cast<TRadioButton&>(c).SetChecked(v[0] == "1"); break;
    case TControlKind::ComboBox:
    case TControlKind::RadioGroup:
    case TControlKind::ListBox: {
        auto& list = static_cast<TItemsControl&>(c);
        const std::string text = v.size() > 1 ? v[1] : std::string();
        const auto index = ParseInteger<long long>(v[0]);
        const auto& items = list.Items();
        // The recorded index is used only when it is in range and its item still has the recorded
        // text. Index -1 is accepted only for empty text or a combo box. Example: fields "3" and
        // "Oak" with items Pine, Oak, Elm, Ash: item 3 is "Ash", so chosen stays -2 and the text
        // search below finds 1.
        int chosen = -2; // -2: not found by index or text
        if (index && *index >= -1 && *index < list.Count() &&
            (*index < 0 ? text.empty() || c.Kind() == TControlKind::ComboBox : items[std::size_t(*index)] == text))
            chosen = int(*index);
        // Falls back to the first item whose text matches.
        for (std::size_t i = 0; chosen == -2 && i < items.size(); ++i)
            if (items[i] == text) chosen = int(i);
        if (c.Kind() == TControlKind::ComboBox && static_cast<TComboBox&>(c).Editable()) {
            auto& box = static_cast<TComboBox&>(c);
            // The same text is the same choice (choosing the source again would reset its
            // corrections); only where it stands in the recent list may differ.
            if (box.Text() == text) return false;
            if (chosen >= 0)
                box.SetItemIndex(chosen);
            else
                box.SetText(text);
        } else if (chosen >= -1) {
            list.SetItemIndex(chosen);
        }
        break;
    }
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit:
        // An unparsable number leaves the control unchanged. The parsed value is narrowed to int.
        if (const auto n = ParseInteger<long long>(v[0])) static_cast<TRangeControl&>(c).SetPosition(int(*n));
        break;
    case TControlKind::ColorPanel:
        if (const auto n = ParseInteger<long long>(v[0])) static_cast<TColorPanel&>(c).SetColor(std::uint32_t(*n));
        break;
    case TControlKind::SpeedButton:
        // The mode buttons' down state, without running the mode (its resets).
        static_cast<TSpeedButton&>(c).SetDown(v[0] == "1");
        break;
    case TControlKind::Label: c.SetCaption(v[0]); break;
    default: return false;
    }
    // Comparing against the earlier value means that setting a value the control already has
    // reports false.
    return ValueOf(c) != before;
}

// A control counts as on a page when its placement names one.
bool OnPage(const TControl& c) { return !c.Placement.Page.empty(); }

} // namespace

// Each control line is "window:Name=" followed by two flag characters, enabled then visible, or
// "--" for controls off the pages, and then the value fields behind tabs. For example, a checked
// page check box that is enabled but hidden gives "window:Name=10", tab, "1".
std::vector<std::string> MainWindowStateLines(const TfmMainMosaic& form) {
    std::vector<std::string> lines;
    for (const TControl* c : form.Controls()) {
        if (KeptOutOfState(form, c)) continue;
        const auto value = ValueOf(*c);
        // Controls on the pages keep whether they are enabled and shown; the tool bar's follow
        // the render and the commands attached, not the mosaic.
        if (!value && !OnPage(*c)) continue;
        std::string line = std::string(kWindowKey) + c->Name() + "=";
        line += OnPage(*c) ? std::string(c->Enabled() ? "1" : "0") + (c->Visible() ? "1" : "0") : "--";
        for (const std::string& field : value.value_or(std::vector<std::string>{})) line += "\t" + Escape(field);
        lines.push_back(std::move(line));
    }
    const auto& pages = const_cast<TfmMainMosaic&>(form).Pages().Pages();
    for (const std::string& page : pages)
        lines.push_back(std::string(kPageKey) + Escape(page) + "=" + (form.PageVisible(page) ? "1" : "0"));
    for (const char* group : {TfmMainMosaic::GroupCellProcessing, TfmMainMosaic::GroupColorPriority})
        lines.push_back(std::string(kGroupKey) + group + "=" + (form.GroupVisible(group) ? "1" : "0"));
    return lines;
}

// Lines without '=' or with other keys, such as the project's own lines, are ignored and not
// counted. Page and group visibility are applied at once in line order. Control values are
// gathered first so they can be set in repeated passes.
int ApplyMainWindowState(TfmMainMosaic& form, const TProjectText& text) {
    struct TRecorded {
        TControl* Control;
        std::string Flags;
        std::vector<std::string> Value;
    };
    std::vector<TRecorded> recorded;
    int understood = 0;
    for (const std::string& line : text.Lines()) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string_view rest = std::string_view(line).substr(eq + 1);
        if (key.substr(0, kWindowKey.size()) == kWindowKey) {
            // A name the form no longer has is skipped and not counted.
            TControl* c = form.FindControl(std::string(key.substr(kWindowKey.size())));
            if (!c || KeptOutOfState(form, c)) continue;
            std::vector<std::string> fields = SplitTabs(rest);
            // front() is valid because SplitTabs always returns at least one field.
            TRecorded r{c, fields.front(), {}};
            r.Value.assign(fields.begin() + 1, fields.end());
            recorded.push_back(std::move(r));
            ++understood;
        } else if (key.substr(0, kPageKey.size()) == kPageKey) {
            form.SetPageVisible(Unescape(key.substr(kPageKey.size())), rest == "1");
            ++understood;
        } else if (key.substr(0, kGroupKey.size()) == kGroupKey) {
            form.SetGroupVisible(std::string(key.substr(kGroupKey.size())), rest == "1");
            ++understood;
        }
    }
    // A control's handler may change others (a mosaic type sets its boxes): values are set
    // again until none changes, so each ends as recorded.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (const TRecorded& r : recorded)
            if (SetValue(*r.Control, r.Value)) changed = true;
        if (!changed) break;
    }
    // The flags are applied after every value, so the recorded enabled and visible states win over
    // whatever the value handlers set.
    for (const TRecorded& r : recorded) {
        // "--" marks a control off the pages. Any length other than two is malformed and skipped.
        if (r.Flags.size() != 2 || r.Flags == "--") continue;
        r.Control->SetEnabled(r.Flags[0] == '1');
        r.Control->SetVisible(r.Flags[1] == '1');
    }
    return understood;
}

// ---- The commands ------------------------------------------------------------------------------

TUndoCommands::TUndoCommands(TfmMainMosaic& main, TfmOptions& options, TfmImage& preview, TUndoEnvironment env)
    : main_(main), options_(options), preview_(preview), env_(std::move(env)), history_(main.WorkFolder() + "Undo/") {
    // Both buttons of each pair run the same handler.
    AttachCommand(main_.sbUndo, [this] { sbUndoClick(); });
    AttachCommand(main_.sbUndod, [this] { sbUndoClick(); });
    AttachCommand(main_.sbRedo, [this] { sbRedoClick(); });
    AttachCommand(main_.sbRedoD, [this] { sbRedoClick(); });
    main_.TimerUndoRedo.OnTimer = [this] { TimerUndoRedoTimer(); };
    // Closing the window records a last step, which RestoreNewest can bring back at the next
    // start.
    main_.OnClosing = [this] {
        if (history_.Recording()) RecordSnapshot();
    };
    // Step writes its loading text into panel 0, so that panel must exist.
    if (main_.StatusBar.PanelCount() == 0) main_.StatusBar.AddPanel();
    // The recording follows "Enable Undo/Redo" when the options are read and when they close.
    options_.OnUndoButtonsVisible = [this](bool) { FollowOptions(); };
    options_.SetClearUndoHandler([this] { ClearHistory(); });
    history_.SetRecording(options_.cbUndoRedo.Checked());
}

void TUndoCommands::FollowOptions() {
    history_.SetRecording(options_.cbUndoRedo.Checked());
    HideButtonsWhenOff();
}

// Only hides the buttons. Recording and stepping are what show them again.
void TUndoCommands::HideButtonsWhenOff() {
    if (history_.Recording()) return;
    main_.sbUndo.SetVisible(false);
    main_.sbRedo.SetVisible(false);
}

// Redo is always hidden at start. Undo is hidden only when the options clear the history, and then
// the history locates its current position.
void TUndoCommands::Startup() {
    if (options_.cbUndoRedoReset.Checked()) {
        main_.sbUndo.SetVisible(false);
        ClearHistory();
    }
    main_.sbRedo.SetVisible(false);
    history_.FindPosition();
}

// Returns true only when Step actually landed on the newest step. Otherwise the position is set
// back to the newest step number.
bool TUndoCommands::RestoreNewest() {
    const int newest = history_.Position();
    if (!history_.Recording() || newest < 0) return false;
    // One step back from just past the newest step loads the newest.
    history_.SetPosition(newest + 1);
    Step(-1);
    if (history_.Position() == newest) return true;
    history_.SetPosition(newest);
    return false;
}

// A file that cannot be deleted is logged without stopping the clearing.
void TUndoCommands::ClearHistory() {
    std::vector<std::string> failed;
    history_.Clear(&failed);
    for (const std::string& f : failed) LogError("ClearUndo", "cannot delete " + f);
}

// ---- Recording ---------------------------------------------------------------------------------

std::string TUndoCommands::WriteSnapshot(const std::string& path, std::string* error) {
    TProjectHost host = env_.Host();
    std::vector<std::string> lines = ProjectLines(host, false);
    for (std::string& line : MainWindowStateLines(main_)) lines.push_back(std::move(line));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    if (!WriteFileAtomic(path, CompressText(text, DefaultLockKeys().Project), error)) return {};
    return path;
}

void TUndoCommands::RecordSnapshot() {
    // Does nothing while a step is loading, because the history is busy then.
    if (history_.Busy()) return;
    std::string failedPath;
    // failedPath is set only when the writer itself fails, so no dialog appears when Record
    // returns nothing without calling it.
    const auto written = history_.Record([&](const std::string& path, std::string* error) {
        if (!WriteSnapshot(path, error).empty()) return true;
        failedPath = path;
        return false;
    });
    if (written) {
        main_.sbUndo.SetVisible(true);
        Log("Undo " + *written);
    } else if (!failedPath.empty() && env_.Dialogs) {
        env_.Dialogs->ShowError("Error saving text to " + failedPath);
    }
}

void TUndoCommands::RenderStarting() {
    // The option is read again at each render, which also turns recording back on after
    // SequenceStarting turned it off.
    history_.SetRecording(options_.cbUndoRedo.Checked());
    if (history_.Recording()) RecordSnapshot();
}

// Records one step before the sequence, then turns recording off so its frames add none.
void TUndoCommands::SequenceStarting() {
    history_.SetRecording(options_.cbUndoRedo.Checked());
    if (history_.Recording()) RecordSnapshot();
    history_.SetRecording(false);
}

void TUndoCommands::RenderPicture(const TFastDIB& picture) {
    history_.CapturePicture(picture);
    // A render makes the cell usage known again: the commands that need it come back.
    for (TMenuItem* item : {&main_.miPriceCalculation, &main_.miTilePriceCalculation})
        if (item->OnClick) item->SetEnabled(true);
}

void TUndoCommands::RenderCellUsage(const std::string& text) {
    // The current CellUsageKnown flag is passed along with the text.
    history_.StoreCellUsage(text, main_.CellUsageKnown);
}

// ---- Stepping ----------------------------------------------------------------------------------

void TUndoCommands::Step(int d) {
    // BeginBusy fails when a step is already running. The TEnd guard ends the busy state on every
    // return and on exceptions.
    if (!history_.BeginBusy()) return;
    struct TEnd {
        TUndoHistory& h;
        ~TEnd() { h.EndBusy(); }
    } end{history_};
    // Undo needs a current step (position 0 or more). Redo may start from -1.
    if (!history_.Recording() || !(d == 1 || history_.Position() >= 0)) return;

    const int from = history_.Position();
    std::vector<std::string> skipped;
    // A step file that exists but cannot be read is passed over like a missing one.
    std::optional<TProjectText> text;
    // On success, this fills text for the load below. A missing file returns false quietly, while
    // an unreadable one is also noted for the report.
    auto readable = [&](int n) {
        const std::string path = history_.SnapshotFile(n);
        if (!FileExists(path)) return false;
        std::string why;
        text = ReadProjectFile(path, &why);
        if (text) return true;
        skipped.push_back(path + (why.empty() ? "" : " (" + why + ")"));
        return false;
    };
    // Example with position 5 and Undo: if 4 and 3 are missing and 2 is readable, step 2 loads,
    // provided that lies within kUndoGapSearch further tries. The search stops before going below
    // 0.
    int n = from + d;
    bool found = n >= 0 && readable(n);
    // Look past missing numbers; step 0 is a step like the others.
    for (int tries = 0; !found && tries < kUndoGapSearch; ++tries) {
        n += d;
        if (n < 0) break;
        found = readable(n);
    }
    TSpeedButton& pressed = d < 0 ? main_.sbUndo : main_.sbRedo;
    if (found) {
        history_.SetPosition(n);
        main_.CellUsageKnown = false;
        // The pressed button stays down and the status text shows while the load runs.
        // ProcessMessages lets both paint first.
        pressed.SetDown(true);
        main_.StatusBar.SetPanelText(0, kLoading);
        if (env_.ProcessMessages) env_.ProcessMessages();
        try {
            TProjectHost host = env_.Host();
            // Loading is true only around the two apply calls. The catch also resets it, so a
            // failed load never leaves it set.
            main_.Loading = true;
            ApplyProject(host, *text, history_.Folder());
            ApplyMainWindowState(main_, *text);
            main_.Loading = false;
            main_.LoadSourceImage();
            main_.CalculateMosaicSize();
            main_.ResizeFillingGrid();
            (d < 0 ? main_.sbRedo : main_.sbUndo).SetVisible(true);
        } catch (const std::exception& e) {
            main_.Loading = false;
            LogError("Undo", e.what());
        }
        pressed.SetDown(false);
        main_.StatusBar.SetPanelText(0, "");
        // Cell usage is unknown after a step, so the price commands wait for the next render.
        for (TMenuItem* item : {&main_.miPriceCalculation, &main_.miTilePriceCalculation}) item->SetEnabled(false);
        if (history_.Position() == 0) main_.sbUndo.SetVisible(false);
        // Redo stays while a later step lies within its reach across a gap.
        bool later = false;
        // Looks up to kUndoGapSearch+1 numbers ahead, the same reach as the forward search: one
        // direct try plus kUndoGapSearch more. Only existence is checked here.
        for (int k = 1; k <= kUndoGapSearch + 1 && !later; ++k)
            later = FileExists(history_.SnapshotFile(history_.Position() + k));
        if (!later) main_.sbRedo.SetVisible(false);
        if (env_.ProcessMessages) env_.ProcessMessages();
    } else {
        // Nothing to bring back that way: the window keeps its step.
        history_.SetPosition(from);
        pressed.SetVisible(false);
    }
    // Skipped files are reported even when another step was found and loaded.
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& s : skipped) names += "\r\n" + s;
        Log(std::string(kDamagedStep) + names);
        if (env_.Dialogs) env_.Dialogs->ShowError(kDamagedStep + names);
    }
}

// The timer is stopped and the preview closed first, so the hover picture does not stay over the
// step being loaded.
void TUndoCommands::sbUndoClick() {
    main_.CellUsageKnown = false;
    main_.TimerUndoRedo.SetEnabled(false);
    preview_.Close();
    Step(-1);
}

void TUndoCommands::sbRedoClick() {
    main_.CellUsageKnown = false;
    main_.TimerUndoRedo.SetEnabled(false);
    preview_.Close();
    Step(+1);
}

// ---- The preview -------------------------------------------------------------------------------

void TUndoCommands::sbUndoMouseMove() { main_.TimerUndoRedo.SetEnabled(true); }
// Hovering either button starts the timer, and TimerUndoRedoTimer decides whether a picture shows.
void TUndoCommands::sbRedoMouseMove() { main_.TimerUndoRedo.SetEnabled(true); }

// Moving onto this panel cancels a pending preview and closes a shown one.
void TUndoCommands::Panel10MouseMove() {
    main_.TimerUndoRedo.SetEnabled(false);
    preview_.Close();
}

void TUndoCommands::TimerUndoRedoTimer() {
    // The timer fires once per hover. The preview then also needs the option set, the main window
    // active (assumed when no check is given) and a pointer check provided.
    main_.TimerUndoRedo.SetEnabled(false);
    if (!options_.cbUndoRedoPreview.Checked()) return;
    if (env_.MainWindowActive && !env_.MainWindowActive()) return;
    if (!env_.PointerOn) return;
    // The pointer's position becomes the anchor where the preview window is shown.
    if (const auto p = env_.PointerOn(main_.sbUndo)) {
        anchorX_ = p->X, anchorY_ = p->Y;
        UndoShowImage(-1);
    }
    if (const auto p = env_.PointerOn(main_.sbRedo)) {
        anchorX_ = p->X, anchorY_ = p->Y;
        UndoShowImage(+1);
    }
}

void TUndoCommands::UndoShowImage(int offset) {
    // Offset -1 shows the step before the current position, +1 the step after it.
    const std::string file = history_.PictureFile(history_.Position() + offset);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    // A file of a few bytes is what an interrupted write leaves: the old picture stays.
    if (fs::file_size(file, ec) > 10 && !ec) {
        if (!preview_.LoadPicture(file)) Log("Error loading file: " + file + "(UndoShowImage)");
    }
    preview_.ShowAt(anchorX_, anchorY_);
}

} // namespace tess
