// Image list files (".il"): the main window's cell image list saved one full path a line
// (CR LF, no header) and read back, the list report "File_List.csv", and the main window's
// list commands built on them (save, load, the saved lists box, remove one entry, show the
// report, open an entry).
#pragma once

#include "ui/Dialogs.h"
#include "workspace/DesktopShell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TfmMainMosaic;
class TSettingsStore;

inline constexpr const char* kImageListFilter = "IMAGE LIST|*.IL";
inline constexpr const char* kImageListExt = "il";
inline constexpr const char* kImageListReportName = "File_List.csv";
// The saved lists box shows "name  |  full path".
inline constexpr const char* kSavedListSeparator = "  |  ";
// More images than this in a loaded list apply the "Auto" repetition settings.
constexpr int kAutoDistanceImages = 500;

// The file's text for a list: every path followed by CR LF.
std::string ImageListText(const std::vector<std::string>& files);
// Writes a list file in one atomic step; false with the reason.
bool SaveImageList(const std::string& path, const std::vector<std::string>& files, std::string* error = nullptr);

struct TImageListRead {
    bool Read = false;                 // the file was read
    std::string Error;                 // why not
    std::vector<std::string> Files;    // existing files, in file order (duplicates kept)
    std::vector<std::string> Missing;  // entries whose file does not exist, in file order
};
// Reads a list file: one path a line (LF or CR LF), empty lines skipped, entries whose file
// does not exist left out and reported.
TImageListRead ReadImageList(const std::string& path);

// A field of an exported table: in double quotes with quotes doubled when it holds the
// separator, a quote, a CR or an LF; unchanged otherwise.
std::string CsvField(std::string_view value, char separator);
// The list report's text. `stamp` is the date and time shown after "Date: ".
std::string ImageListReport(const std::vector<std::string>& files, char separator, const std::string& stamp);
// The saved lists entry of a list file: its name without the extension, the separator and
// the path; and the path back from an entry (the text after the separator, trimmed).
std::string SavedListEntry(const std::string& path);
std::string SavedListPath(const std::string& entry);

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
