// The main window's image list commands, built on the list files: save, load, the saved
// lists box, remove one entry, show the report, open an entry.
#pragma once

#include "ui/DesktopShell.h"
#include "ui/Dialogs.h"
#include "workspace/ImageLists.h"

#include <functional>
#include <string>

namespace tess {

class TfmMainMosaic;
class TSettingsStore;

// The main window's image list commands. Attach() gives them to the window's controls:
// "Save list" (bSaveIL, bSaveIL2), "Load list" (bLoadIL), the saved lists box (cbCellList),
// "Remove file" (cellClear), "Show image list" (sbListImages) and a double click on an entry.
class TImageListCommands {
public:
    // `settings` gives the table separator (";" without one).
    TImageListCommands(TfmMainMosaic& main, IDialogs* dialogs, IDesktopShell* shell,
                       TSettingsStore* settings = nullptr);
    void Attach();

    // With an empty list says so; else the save dialog, the file, and the saved lists again.
    void SaveList();
    // The open dialog starting in "Data", then LoadListFile.
    void LoadList();
    // The entry chosen in cbCellList.
    void LoadSavedList();
    // Makes the file's existing entries the cell image list; returns what was read. Missing
    // entries are reported in one message. `fromSavedLists` also clears the cell groups and
    // applies the "Auto" repetition settings to large lists.
    TImageListRead LoadListFile(const std::string& path, bool fromSavedLists);
    // Removes the selected entry; the selection stays at its index or moves to the last one.
    void RemoveSelected();
    // Writes "File_List.csv" in the work folder and opens it.
    void ShowList();
    // Opens the selected entry with the desktop's program when the file exists.
    void OpenSelected();

    // Date and time of the report (the local time by default); tests set their own.
    std::function<std::string()> Now;

    static constexpr const char* kNoImages = "No images in list";
    static constexpr const char* kEmptyList = "Cell image list is empty !";
    static constexpr const char* kSaveError = "Error saving text to ";

private:
    void AfterListChanged();

    TfmMainMosaic& main_;
    IDialogs* dialogs_;
    IDesktopShell* shell_;
    TSettingsStore* settings_;
};

} // namespace tess
