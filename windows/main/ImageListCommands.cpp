/*
 * Ties the image list commands to the main window's controls and carries them out on its cell
 * image list, mFileImages. Attach must run once the window's controls exist. Every command that
 * changes the list then goes through AfterListChanged, so listeners, the cell count and the mosaic
 * size follow. Files are written and read with the workspace list helpers; errors are logged and
 * shown through the optional dialogs. The report and single entries are opened through the
 * optional desktop shell.
 */
#include "windows/main/ImageListCommands.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "windows/main/fm_MainMosaic.h"
#include "workspace/Settings.h"

#include <algorithm>

namespace tess {

namespace {

// How many missing names a message lists before it only counts the rest.
constexpr std::size_t kMissingNamesShown = 10;

} // namespace

// ---- Commands ------------------------------------------------------------------------------

TImageListCommands::TImageListCommands(TfmMainMosaic& main, IDialogs* dialogs, IDesktopShell* shell,
                                       TSettingsStore* settings)
    : Now(ImageListReportStamp), main_(main), dialogs_(dialogs), shell_(shell), settings_(settings) {}

void TImageListCommands::Attach() {
    // The save buttons stay enabled only while the list has entries (UpdateCellCount).
    main_.bSaveIL.OnClick = [this] { SaveList(); };
    main_.bSaveIL2.OnClick = [this] { SaveList(); };
    main_.bLoadIL.OnClick = [this] { LoadList(); };
    main_.cellClear.OnClick = [this] { RemoveSelected(); };
    main_.sbListImages.OnClick = [this] { ShowList(); };
    main_.bLoadIL.SetEnabled(true);
    main_.cellClear.SetEnabled(true);
    main_.sbListImages.SetEnabled(true);
    main_.cbCellList.OnChange = [this] { LoadSavedList(); };
    main_.mFileImages.OnDblClick = [this] { OpenSelected(); };
    // Called last so that the save buttons' state and the count match the list the window holds
    // now.
    main_.UpdateCellCount();
}

// Listeners hear of the change first; then the count label and the mosaic size are worked out from
// the new list.
void TImageListCommands::AfterListChanged() {
    main_.CellListChanged().Emit();
    main_.UpdateCellCount();
    main_.CalculateMosaicSize();
}

void TImageListCommands::SaveList() {
    // The empty check comes before the dialogs check, so the message is shown whenever dialogs
    // exist, and nothing is saved either way.
    if (main_.mFileImages.Count() == 0) {
        if (dialogs_) dialogs_->ShowInformation(kNoImages);
        return;
    }
    if (!dialogs_) return;
    TFileDialogOptions o;
    o.Title = "Save image list";
    o.Filter = kImageListFilter;
    o.DefaultExt = kImageListExt;
    o.InitialDir = main_.WorkFolder() + "Data/";
    o.OverwritePrompt = true;
    const auto file = dialogs_->SaveFile(o);
    // A cancelled dialog or an empty name saves nothing.
    if (!file || file->empty()) return;
    if (std::string error; !SaveImageList(*file, main_.CellImageFiles(), &error)) {
        LogError("SaveImageList", error);
        dialogs_->ShowError(std::string(kSaveError) + *file);
        return;
    }
    // The saved lists box is scanned again so that a list saved in its folder shows up there.
    main_.ScanSavedImageLists();
}

void TImageListCommands::LoadList() {
    if (!dialogs_) return;
    TFileDialogOptions o;
    o.Title = "Load image list";
    o.Filter = kImageListFilter;
    o.DefaultExt = kImageListExt;
    o.InitialDir = main_.WorkFolder() + "Data/";
    const auto file = dialogs_->OpenFile(o);
    // A cancelled dialog, or a chosen path that is not a regular file, loads nothing.
    if (!file || !IsRegularFile(*file)) return;
    LoadListFile(*file, false);
}

void TImageListCommands::LoadSavedList() {
    // With no entry chosen in the box there is nothing to load.
    if (main_.cbCellList.ItemIndex() < 0) return;
    const std::string path = SavedListPath(main_.cbCellList.SelectedText());
    if (!IsRegularFile(path)) return;
    LoadListFile(path, true);
}

TImageListRead TImageListCommands::LoadListFile(const std::string& path, bool fromSavedLists) {
    TImageListRead r = ReadImageList(path);
    // A file that cannot be read leaves the current list untouched and returns the failed read.
    if (!r.Read) {
        LogError("LoadImageList", path + ": " + r.Error);
        if (dialogs_) dialogs_->ShowError("Cannot read the image list " + path);
        return r;
    }
    main_.mFileImages.SetItems(r.Files);
    // The first entry is selected, or none when the file held no existing entries.
    main_.mFileImages.SetItemIndex(r.Files.empty() ? -1 : 0);
    if (fromSavedLists && main_.OnClearCellGroups) main_.OnClearCellGroups();
    AfterListChanged();
    // Auto distance runs only from the saved lists box, only while the field holds exactly "0",
    // and only for more than kAutoDistanceImages entries; the size is worked out again because the
    // distance changed.
    if (fromSavedLists && main_.eMinCellDistance.Text() == "0" && main_.mFileImages.Count() > kAutoDistanceImages) {
        main_.AutoDistance();
        main_.CalculateMosaicSize();
    }
    if (!r.Missing.empty()) {
        std::string text = std::to_string(r.Missing.size()) + " files of the list were not found and were left out:";
        // Example: 13 missing files list the first 10 names and end with "... and 3 more".
        for (std::size_t i = 0; i < r.Missing.size() && i < kMissingNamesShown; ++i) text += "\n" + r.Missing[i];
        if (r.Missing.size() > kMissingNamesShown)
            text += "\n... and " + std::to_string(r.Missing.size() - kMissingNamesShown) + " more";
        Log("Image list " + path + ": " + std::to_string(r.Missing.size()) + " missing files left out");
        if (dialogs_) dialogs_->ShowInformation(text);
    }
    return r;
}

void TImageListCommands::RemoveSelected() {
    const int index = main_.mFileImages.ItemIndex();
    if (index < 0) return;
    std::vector<std::string> items = main_.mFileImages.Items();
    if (dialogs_) {
        const std::string question = "Remove %s from the cell image list? (The file stays on disk.)";
        std::string text = TranslateMessage(question);
        // A translation that lost the "%s" would leave the replace below nothing to find, so the
        // English question is used instead.
        if (text.find("%s") == std::string::npos) text = question;
        const std::string& path = items[std::size_t(index)];
        // Only the name after the last "/" is shown; a path with no "/" gives npos + 1 = 0, so the
        // whole path is shown.
        text.replace(text.find("%s"), 2, "\"" + path.substr(path.find_last_of('/') + 1) + "\"");
        // Answering no keeps the list; without dialogs the entry is removed without asking.
        if (!dialogs_->AskYesNo(text)) return;
    }
    items.erase(items.begin() + index);
    main_.mFileImages.SetItems(items);
    // Example: removing index 3 of 4 entries leaves 3 and selects index 2; removing the only entry
    // gives -1, no selection.
    main_.mFileImages.SetItemIndex(std::min(index, int(items.size()) - 1));
    AfterListChanged();
}

void TImageListCommands::ShowList() {
    const auto& files = main_.CellImageFiles();
    if (files.empty()) {
        if (dialogs_) dialogs_->ShowInformation(kEmptyList);
        return;
    }
    char separator = ';';
    // Without a settings store the separator stays ";".
    if (settings_) separator = TUserSettings(*settings_).Delimiter();
    const std::string name = main_.WorkFolder() + kImageListReportName;
    // An empty Now falls back to ImageListReportStamp.
    if (std::string error; !WriteFileAtomic(name, ImageListReport(files, separator, Now ? Now() : ImageListReportStamp()), &error)) {
        LogError("ShowImageList", error);
        if (dialogs_) dialogs_->ShowError(std::string(kSaveError) + name);
        return;
    }
    // Without a shell the report is written but not opened.
    if (shell_) shell_->OpenFile(name);
}

void TImageListCommands::OpenSelected() {
    const std::string file = main_.mFileImages.SelectedText();
    // An empty selection or a file that is no longer there opens nothing.
    if (!IsRegularFile(file)) return;
    if (shell_) shell_->OpenFile(file);
}

} // namespace tess
