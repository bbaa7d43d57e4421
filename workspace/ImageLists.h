// Image list files (".il"): the main window's cell image list saved one full path a line
// (CR LF, no header) and read back, and the list report "File_List.csv".
#pragma once

#include "ui/Dialogs.h"
#include "ui/DesktopShell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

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

// Date and time of the list report: the local time, "YYYY-MM-DD HH:MM:SS".
std::string ImageListReportStamp();

} // namespace tess
