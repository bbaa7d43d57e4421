/*
 * Connects the main window's New, Open, Save and template commands to project loading and saving,
 * and keeps a recent-projects list in the settings store and in a fixed set of File menu items.
 * Every load or save gets a fresh TProjectHost from Host(), which passes on the registered
 * windows, the filling grid and the hooks. OpenFile first runs New, which loads the new-mosaic
 * template, and then loads the chosen file over it. After the load it handles outputs outside the
 * folders, loads the source image, recalculates the size and resizes the filling grid. It also
 * parses the program's command line.
 */
#include "windows/main/ProjectCommands.h"

#include "base/WorkFolder.h"
#include "patterns/FillingGrid.h"
#include "workspace/Settings.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"
#include "windows/main/fm_SourceCorrect.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tess {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char keeps bytes above 127 out of toupper's undefined negative range.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Settings keys are numbered from 1, for example "Recent_Project_1".
std::string RecentName(int i) { return "Recent_Project_" + std::to_string(i); }

} // namespace

// Only the first two arguments are checked for FAST or RENDER, matched without case and with one
// leading '-' dropped. The file is argument 0 unless argument 0 is one of those words. For
// example, {"-render","a.mos"} sets Render and File, and {"a.mos","-fast"} sets Fast and File.
// File stays empty unless the path ends in .MOS or .MOT, in any case, and names a regular file.
TProjectCommandLine ParseProjectCommandLine(const std::vector<std::string>& arguments) {
    TProjectCommandLine out;
    auto word = [](std::string a) {
        a = Upper(a);
        if (!a.empty() && a[0] == '-') a.erase(0, 1);
        return a;
    };
    std::size_t fileAt = 0;
    for (std::size_t i = 0; i < arguments.size() && i < 2; ++i) {
        const std::string w = word(arguments[i]);
        if (w == "FAST") out.Fast = true;
        if (w == "RENDER") out.Render = true;
        if ((w == "FAST" || w == "RENDER") && i == 0) fileAt = 1;
    }
    // No arguments, or a flag with nothing after it, gives no file.
    if (fileAt >= arguments.size()) return out;
    const std::string& file = arguments[fileAt];
    const std::string ext = Upper(fs::path(file).extension().string());
    // With the error_code overload, a missing or unreadable path gives false instead of throwing.
    std::error_code ec;
    if ((ext == ".MOS" || ext == ".MOT") && fs::is_regular_file(file, ec)) out.File = file;
    return out;
}

// Empty settings entries are skipped, so recent_ stays packed. Without a settings store it starts
// empty.
TProjectCommands::TProjectCommands(TfmMainMosaic& main, IDialogs& dialogs, TSettingsStore* settings,
                                   TfmOptions* options)
    : main_(main), dialogs_(dialogs), settings_(settings), options_(options),
      definitionsFolder_(main.WorkFolder() + "Data/") {
    if (settings_)
        for (int i = 1; i <= kRecentProjects; ++i)
            if (std::string p = settings_->Get(RecentName(i)); !p.empty()) recent_.push_back(p);
}

// A second window of the same kind replaces the first.
void TProjectCommands::AddWindow(TProjectWindow kind, TForm& form) { windows_[kind] = &form; }

// Main and Options are set after windows_ is copied, so they override anything registered under
// those kinds. Finish calls Loaded, then the CalculateSize hook, or the main window's own size
// calculation when no hook is set.
TProjectHost TProjectCommands::Host() {
    TProjectHost host;
    host.WorkFolder = main_.WorkFolder();
    host.Extras = &Extras;
    host.Windows = windows_;
    host.Windows[TProjectWindow::Main] = &main_;
    if (options_) host.Windows[TProjectWindow::Options] = options_;
    host.Grid = &main_.FillingGrid;
    host.ClearCellPresets = ClearCellPresets;
    host.SeamlessMerging = SeamlessMerging;
    host.SourceListChanged = [this](const std::vector<std::string>&) { main_.StoreRecentSources(); };
    host.Finish = [this] {
        if (Loaded) Loaded();
        if (CalculateSize)
            CalculateSize();
        else
            main_.CalculateMosaicSize();
    };
    return host;
}

// Each menu item and its speed button run the same command.
void TProjectCommands::Attach() {
    AttachCommand(main_.miNew, [this] { New(); });
    AttachCommand(main_.sbNew, [this] { New(); });
    AttachCommand(main_.miOpen, [this] { Open(); });
    AttachCommand(main_.sbOpen, [this] { Open(); });
    AttachCommand(main_.miSave, [this] { Save(); });
    AttachCommand(main_.sbSave, [this] { Save(); });
    AttachCommand(main_.miSaveAs, [this] { SaveAs(); });
    AttachCommand(main_.miSaveAsTemplate, [this] { SaveAsTemplate(); });
    AttachCommand(main_.miLoadTemplate, [this] { LoadTemplate(); });
    AttachCommand(main_.miPhotoTemplate, [this] { SelectTemplate(kPhotoTemplates, true); });
    AttachCommand(main_.miTileTemplate, [this] { SelectTemplate(kTileTemplates, true); });
    AttachCommand(main_.miTextTemplate, [this] { SelectTemplate(kTextTemplates, true); });
    AttachCommand(main_.miAsciiTemplate, [this] { SelectTemplate(kAsciiTemplates, true); });
    AttachCommand(main_.miThumbTemplate, [this] { SelectTemplate(kThumbnailTemplates, false); });
    main_.miSave.SetShortCut("Ctrl+S");
    main_.sbNew.SetHint("New|New mosaic");
    main_.sbOpen.SetHint("Open|Open mosaic definition");
    main_.sbSave.SetHint("Save|Save mosaic definition");

    // The recent projects, kept as fixed items shown while they hold a file.
    if (recentItems_.empty()) {
        // The submenu and its items are made only on the first Attach; later calls only refresh
        // them.
        TMenuItem& sub = main_.miFile.Add("miRecentProjects", "&Recent projects");
        for (int i = 0; i < kRecentProjects; ++i) {
            TMenuItem& item = sub.Add("miRecentProject" + std::to_string(i + 1), "");
            // The index is read at click time, so item i opens whatever is i-th now, and does
            // nothing past the list's end.
            item.OnClick = [this, i] {
                if (std::size_t(i) < recent_.size()) OpenFile(recent_[i]);
            };
            recentItems_.push_back(&item);
        }
    }
    RefreshRecentMenu();
}

// Used items get captions like "&1 C:/x.mos". Unused ones are hidden, and the whole submenu is
// disabled when the list is empty.
void TProjectCommands::RefreshRecentMenu() {
    for (std::size_t i = 0; i < recentItems_.size(); ++i) {
        const bool used = i < recent_.size();
        recentItems_[i]->SetCaption(used ? "&" + std::to_string(i + 1) + " " + recent_[i] : "-");
        recentItems_[i]->SetVisible(used);
    }
    if (TMenuItem* sub = main_.miFile.Find("miRecentProjects")) sub->SetEnabled(!recent_.empty());
}

// The path is made absolute and normalised, so two spellings of one file become one entry. It
// moves to the front, and the list is cut to kRecentProjects. Every key is rewritten, and keys
// past the list are set empty, so a shorter list clears old entries.
void TProjectCommands::Remember(const std::string& path) {
    std::error_code ec;
    const std::string full = fs::absolute(path, ec).lexically_normal().string();
    recent_.erase(std::remove(recent_.begin(), recent_.end(), full), recent_.end());
    recent_.insert(recent_.begin(), full);
    if (recent_.size() > std::size_t(kRecentProjects)) recent_.resize(kRecentProjects);
    if (settings_)
        for (int i = 1; i <= kRecentProjects; ++i)
            settings_->Set(RecentName(i), std::size_t(i) <= recent_.size() ? recent_[i - 1] : std::string());
    RefreshRecentMenu();
}

// Without the template file, New does nothing at all. Loading is true only while LoadProject runs.
// Afterwards the project has no file name and an empty source, and the source correction window is
// told to set up its crop again.
void TProjectCommands::New() {
    const std::string path = main_.WorkFolder() + kNewMosaicTemplate;
    if (!FileExists(path)) return;
    TProjectHost host = Host();
    main_.Loading = true;
    report_ = LoadProject(host, path);
    main_.Loading = false;
    main_.SetProjectFileName("");
    main_.eSource.SetItemIndex(-1);
    main_.eSource.SetText("");
    if (auto it = windows_.find(TProjectWindow::SourceCorrect); it != windows_.end())
        if (auto* sc = dynamic_cast<TfmSourceCorrect*>(it->second)) sc->ReinitCrop = true;
}

// The dialog starts in the project's folder, or in that path itself when it ends in '/'. The file
// name is filled in only for extensions of one to four characters with the dot: "a.mos" is filled
// in, "a.backup" is not.
void TProjectCommands::Open() {
    TFileDialogOptions o;
    o.Title = "Open mosaic definition";
    o.Filter = kProjectOpenFilter;
    o.InitialDir = definitionsFolder_;
    const std::string current = main_.ProjectFileName();
    if (!current.empty()) {
        const fs::path p(current);
        o.InitialDir = current.back() == '/' ? current : p.parent_path().string() + "/";
        const std::string ext = p.extension().string();
        o.FileName = ext.empty() || ext.size() > 4 ? std::string() : p.filename().string();
    }
    const auto chosen = dialogs_.OpenFile(o);
    if (!chosen) return;
    OpenFile(*chosen);
}

// An output the decision accepts stays. Any other output puts back its Previous text when its
// key's control is an edit. An empty decision therefore puts back every output.
void TProjectCommands::DecideOutputs(const TOutputDecision& useOutput) {
    for (const TOutsideOutput& out : report_.OutsideOutputs) {
        if (useOutput && useOutput(out)) continue;
        const TProjectKey* key = FindProjectKey(out.Key);
        if (!key) continue;
        if (TControl* c = main_.FindControl(key->Control))
            if (auto* e = dynamic_cast<TEdit*>(c)) e->SetText(out.Previous);
    }
}

// Without confirmation, every outside output is put back without asking. With it, the user is
// asked about each output.
bool TProjectCommands::OpenFile(const std::string& path, bool confirmOutputs) {
    if (!confirmOutputs) return OpenFile(path, TOutputDecision{});
    return OpenFile(path, [this](const TOutsideOutput& out) {
        return dialogs_.AskYesNo("This project writes its results outside the work folder and its own folder:\r\n" +
                                 out.Path + "\r\n\r\nUse this place?");
    });
}

bool TProjectCommands::OpenFile(const std::string& path, const TOutputDecision& useOutput) {
    readError_.clear();
    if (!FileExists(path)) {
        readError_ = "the file does not exist";
        dialogs_.ShowError("Error reading text from " + path);
        return false;
    }
    // New comes first, so keys the project lacks keep the template's values.
    New();
    if (auto it = windows_.find(TProjectWindow::SourceCorrect); it != windows_.end())
        if (auto* sc = dynamic_cast<TfmSourceCorrect*>(it->second)) sc->ReinitCrop = true;
    main_.SetProjectFileName(path);
    TProjectHost host = Host();
    main_.Loading = true;
    report_ = LoadProject(host, path, &readError_);
    main_.Loading = false;
    // On a read failure the file name is cleared and false is returned. Whatever the template load
    // set stays in the window.
    if (!report_.Read) {
        main_.SetProjectFileName("");
        dialogs_.ShowError("Error reading text from " + path + (readError_.empty() ? "" : "\r\n" + readError_));
        return false;
    }
    readError_.clear();
    // A .MOT template leaves the project unnamed, so Save will ask for a name, and it is not added
    // to the recent list.
    if (Upper(fs::path(path).extension().string()) == ".MOT")
        main_.SetProjectFileName("");
    else
        Remember(path);
    DecideOutputs(useOutput);
    main_.LoadSourceImage();
    if (CalculateSize)
        CalculateSize();
    else
        main_.CalculateMosaicSize();
    ResizeGridToCells();
    // A partial load keeps what it read; the user is told what was left out.
    if (const std::string summary = report_.Summary(); !summary.empty()) {
        if (report_.Complete)
            dialogs_.ShowInformation("The project " + path + " was loaded with these changes:\r\n" + summary);
        else
            dialogs_.ShowError("The project " + path + " was loaded only in part:\r\n" + summary);
    }
    // A partial load returns false, although what it read stays loaded.
    return report_.Complete;
}

// Text that is not a number counts as 0, so nothing is resized. The grid is also left alone when
// either side or the cell count is out of range. Resize takes rows first.
void TProjectCommands::ResizeGridToCells() {
    const int columns = ParseInteger<int>(main_.eCX.Text()).value_or(0);
    const int rows = ParseInteger<int>(main_.eCY.Text()).value_or(0);
    if (columns < 1 || rows < 1 || columns > kMaxGridSide || rows > kMaxGridSide ||
        std::int64_t(columns) * rows > kMaxGridCells)
        return;
    main_.FillingGrid.Resize(rows, columns);
}

// The message names only the path.
bool TProjectCommands::SaveTo(const std::string& path, bool asTemplate) {
    std::string error;
    if (SaveProject(Host(), path, asTemplate, &error)) return true;
    dialogs_.ShowError("Error saving text to " + path);
    return false;
}

void TProjectCommands::Save() {
    // SaveAs sets the name and calls Save again, which then saves. Only a successful save is
    // remembered.
    if (main_.ProjectFileName().empty()) return SaveAs();
    if (SaveTo(main_.ProjectFileName(), false)) Remember(main_.ProjectFileName());
}

void TProjectCommands::SaveAs() {
    TFileDialogOptions o;
    o.Title = "Save mosaic definition";
    o.Filter = kProjectFilter;
    o.DefaultExt = "mos";
    o.InitialDir = main_.ProjectFileName().empty() ? definitionsFolder_
                                                    : fs::path(main_.ProjectFileName()).parent_path().string() + "/";
    // When the project is unnamed, the dialog's file name is empty.
    o.FileName = fs::path(main_.ProjectFileName()).filename().string();
    const auto chosen = dialogs_.SaveFile(o);
    if (!chosen) return;
    main_.SetProjectFileName(*chosen);
    Save();
}

void TProjectCommands::SaveAsTemplate() {
    TFileDialogOptions o;
    o.Title = "Save mosaic template";
    o.Filter = kTemplateFilter;
    o.DefaultExt = "mot";
    o.InitialDir = main_.WorkFolder();
    const auto chosen = dialogs_.SaveFile(o);
    if (!chosen) return;
    // A template save leaves the project name and the recent list unchanged.
    SaveTo(*chosen, true);
}

void TProjectCommands::LoadTemplate() { SelectTemplate(kSamplesFolder, true); }

void TProjectCommands::SelectTemplate(const std::string& folder, bool fixAspect) {
    const std::string previous = main_.ProjectFileName();
    // The open dialog starts in the sample folder with an empty file name box.
    main_.SetProjectFileName(main_.WorkFolder() + folder);
    TFileDialogOptions o;
    o.Title = "Open mosaic template";
    o.Filter = kProjectOpenFilter;
    o.InitialDir = main_.WorkFolder() + folder;
    const auto chosen = dialogs_.OpenFile(o);
    // On cancel the previous project name is restored.
    if (!chosen) {
        main_.SetProjectFileName(previous);
        return;
    }
    OpenFile(*chosen);
    // The aspect fix runs after OpenFile, whatever it returned. It uses the hook when one is set,
    // otherwise the main window's own.
    if (!fixAspect) return;
    if (FixAspectRatio)
        FixAspectRatio();
    else
        main_.FixAspectRatio();
}

} // namespace tess
