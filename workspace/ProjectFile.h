// Mosaic project files (".mos") and templates (".mot"): every choice of the main window and
// its satellite windows as lines "key=value" under a first line "TSF", written in the order of
// the key table (ProjectKeys.h) and stored compressed in the "SPIS" container with the project
// lock key (plain text when compression fails). The reader takes the compressed text, the
// same text uncompressed, and the older positional layout without keys.
//
// A project reads and writes controls by their names through TProjectHost: each window the
// program has is registered there; the values of windows that do not exist yet are kept in
// TProjectExtras so that they survive a load and a save.
#pragma once

#include "workspace/ProjectKeys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tess {

class TForm;
class TFillingGrid;

// Files larger than this are not read as projects (a real one is a few kilobytes plus a line
// per cell image).
constexpr std::size_t kMaxProjectBytes = std::size_t(256) * 1024 * 1024;
// Entries read from one numbered list; the rest are reported.
constexpr std::size_t kMaxProjectListEntries = 1'000'000;
// Longest value a one-line text field takes; longer ones are cut and reported.
constexpr std::size_t kMaxProjectFieldText = 64 * 1024;
// Longest values of the few keys that hold more: the memo texts (a text mosaic's text, the
// gallery footer) and the filling grid's group lists; the grid's own texts take one and two
// characters a cell of the largest grid. Values are cut to these as the file is read, so a
// file of one huge line costs its line's bound, not its size several times over.
constexpr std::size_t kMaxProjectMemoText = 1024 * 1024;
constexpr std::size_t kMaxProjectGroupText = 64 * 1024 * 1024;
std::size_t MaxProjectValueLength(std::string_view key);
// The most source images the source list keeps.
constexpr int kMaxSourceListEntries = 40;

inline constexpr const char* kProjectFilter = "Mosaics|*.mos";
inline constexpr const char* kTemplateFilter = "Mosaic templates|*.mot";
inline constexpr const char* kProjectOpenFilter =
    "Mosaic definitions and templates|*.mos;*.mot;|Mosaic definition|*.mos;|Mosaic templates|*.mot;";

// Values of controls whose window is not built yet, by "WindowClass.Control"
// ("TfmText.tbFontSize" -> "12"). Lists are kept one entry a line ("\n").
class TProjectExtras {
public:
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The empty text when missing.
    const std::string& Get(const std::string& name) const;
    void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
    std::string* Slot(const std::string& name) { return &values_[name]; }
    const std::map<std::string, std::string>& Values() const { return values_; }
    void Clear() { values_.clear(); }

private:
    std::map<std::string, std::string> values_;
};

// The source correction window's state beyond its controls, as a project reads and writes it.
class IProjectCorrections {
public:
    virtual ~IProjectCorrections() = default;
    virtual bool CorrectionsOn() const = 0;
    virtual void SetCorrectionsOn(bool on) = 0;
    // The crop sliders take the project's values from their full range.
    virtual void OpenCropRanges() = 0;
    // The project set the crop: the window keeps it instead of resetting it to the source.
    virtual void KeepCrop() = 0;
};

// What a project is read into and written from.
struct TProjectHost {
    // The work folder, ending with "/": paths below it are stored as "." and the rest.
    std::string WorkFolder;
    // The windows the program has, by kind. The source correction window is recognised by
    // IProjectCorrections for its state beyond controls.
    std::map<TProjectWindow, TForm*> Windows;
    // Required: keeps the values of controls no registered window has.
    TProjectExtras* Extras = nullptr;
    // The main window's filling grid; without one its texts are kept in Extras.
    TFillingGrid* Grid = nullptr;

    // The main window's own logic, each optional:
    // after the load put the controls into the state the keys start from;
    std::function<void()> BeforeKeys;
    // the cell processing and colour priority presets to "Clear" (their handlers run);
    std::function<void()> ClearCellPresets;
    // the source list changed (to store the recent sources);
    std::function<void(const std::vector<std::string>&)> SourceListChanged;
    // seamless merging on or off with its merge level;
    std::function<void(bool on, int level)> SeamlessMerging;
    // the end of a load: slider labels, previews, the mosaic size.
    std::function<void()> Finish;
};

// The relative path form: a path inside the work folder is written "." + the rest from the
// work folder's closing "/" on ("./Data/a.jpg"); any other path is written unchanged.
std::string ProjectPathToRelative(const std::string& path, const std::string& workFolder);
// The absolute form of a stored value. A "." value is put below the work folder after its
// "." and one following separator are dropped; "\" becomes "/" only when `windowsFile` (the
// file was made on Windows). The result is normalised; a "." value that leads out of the work
// folder gives nothing (with the reason in *problem). Other values are returned unchanged.
std::optional<std::string> ProjectPathToAbsolute(const std::string& value, const std::string& workFolder,
                                                 bool windowsFile, std::string* problem = nullptr);

enum class TProjectVariant { Compressed, Plain, Legacy };
const char* ProjectVariantName(TProjectVariant variant);

// A project file's text as key lines. A legacy positional file is turned into the same key
// lines ("IC:" runs become "IC0:=", "IC1:=", ...), so one reader applies every variant.
class TProjectText {
public:
    TProjectText() = default;
    TProjectText(TProjectVariant variant, std::vector<std::string> lines);

    TProjectVariant Variant() const { return variant_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // True when the paths of the file were written on Windows ("C:\..." or ".\...").
    bool WindowsPaths() const { return windowsPaths_; }

    // The value of the first line that begins with the key and "="; nothing when there is none.
    std::optional<std::string_view> Value(std::string_view key) const;
    // The line number of that line.
    std::optional<std::size_t> LineOf(std::string_view key) const;
    // The key lines in file order (the first line "TSF" left out), as key and value.
    std::vector<std::pair<std::string, std::string>> Pairs() const;
    // The keys whose values were longer than MaxProjectValueLength and were cut to it.
    const std::vector<std::string>& CutKeys() const { return cut_; }

private:
    TProjectVariant variant_ = TProjectVariant::Plain;
    std::vector<std::string> lines_;
    std::vector<std::string> cut_;
    std::unordered_map<std::string, std::size_t> first_;
    bool windowsPaths_ = false;
};

// Turns a file's bytes into its key lines: expanded when it begins "SPIS" (an error when it
// cannot be), plain when its first line is "TSF", legacy positional otherwise.
std::optional<TProjectText> ParseProject(std::string_view bytes, std::string* error = nullptr);
// Reads a file (a regular file of at most kMaxProjectBytes) and parses it.
std::optional<TProjectText> ReadProjectFile(const std::string& path, std::string* error = nullptr);

// The lines a project writes for the host's current state, "TSF" first. A template leaves out
// "source", the cell image list and the comments.
std::vector<std::string> ProjectLines(const TProjectHost& host, bool asTemplate);
// Those lines joined with CR LF.
std::string ProjectPlainText(const TProjectHost& host, bool asTemplate);
// The bytes of the file: the text in the container, or the text itself when that fails.
std::string ProjectFileBytes(const TProjectHost& host, bool asTemplate);
// Writes the file in one atomic step; false with the reason when it could not.
bool SaveProject(const TProjectHost& host, const std::string& path, bool asTemplate, std::string* error = nullptr);

// An output path of a loaded project that lies outside the work folder and the project's
// own folder: the window asks before using it; the command line uses it only when trusted.
struct TOutsideOutput {
    std::string Key;      // "target", "thumbdir", "thmbgd"
    std::string Path;     // as loaded
    std::string Previous; // the control's text before the load
};

struct TProjectLoadReport {
    bool Read = false;      // the file was read and its text understood
    bool Complete = false;  // every key was applied
    TProjectVariant Variant = TProjectVariant::Plain;
    std::string StoppedAt;  // the key whose value ended the load early
    std::vector<std::string> Problems;           // values not used, files not found, cut lists
    std::vector<TOutsideOutput> OutsideOutputs;  // see TOutsideOutput
    // Why the project's target cannot be used (a path out of the work folder, a missing
    // folder), empty when it can: the window's target stays as it was, which a render must
    // not take for the project's.
    std::string TargetRefused;
    int CellImagesRead = 0;
    int CellImagesMissing = 0;
    // One readable text of what was not loaded (empty when everything was).
    std::string Summary() const;
};

// Applies a parsed project to the host's windows. `projectFolder` (ending "/" or empty) is the
// folder of the file, for the output path check.
TProjectLoadReport ApplyProject(TProjectHost& host, const TProjectText& text, const std::string& projectFolder);
// Reads and applies a file. A file that cannot be read or expanded changes nothing.
TProjectLoadReport LoadProject(TProjectHost& host, const std::string& path, std::string* readError = nullptr);

// True when `path` (absolute) lies inside `folder` (ending "/") after normalising both.
bool PathInsideFolder(const std::string& path, const std::string& folder);

} // namespace tess
