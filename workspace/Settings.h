// The per-user settings store: named text values, as the program has always kept them, in a
// text file of "Name=Value" lines ($XDG_CONFIG_HOME/Quorvane/Tessarion.conf).
//
// Reading a value that does not exist gives the empty string. Every write replaces the file
// through a new file renamed over the old one, so a crash mid-write leaves the previous
// settings intact. The file is read again when another process (the CLI, a second window)
// changed it. Failures are logged as "REGISTRY ERROR: GetRegPrem, <name>" or
// "REGISTRY ERROR: SetRegPrem, <name>" and never shown.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TSettingsStore {
public:
    explicit TSettingsStore(std::string path);
    const std::string& Path() const { return path_; }

    std::string Get(const std::string& name);
    // False (and logged) when the value could not be stored.
    bool Set(const std::string& name, const std::string& value);
    // Several values in one write of the file (all or none).
    bool Set(const std::vector<std::pair<std::string, std::string>>& values);

private:
    enum class LoadResult { Loaded, Missing, Failed };
    LoadResult Refresh();
    bool WriteAll();

    std::string path_;
    std::map<std::string, std::string> values_;
    struct Stamp {
        std::uint64_t inode = 0, size = 0;
        std::int64_t mtimeNs = -1;
        bool operator==(const Stamp&) const = default;
    } stamp_;
};

// The value names of the settings store.
namespace setting {
inline constexpr const char* Priority = "Priority";
inline constexpr const char* ImageCacheSize = "ImageCacheSize";
inline constexpr const char* UseExternalView = "UseExternalView";
inline constexpr const char* UsePreviewProgress = "UsePreviewProgress";
inline constexpr const char* TiffCompress = "TiffCompress";
inline constexpr const char* JpegCompress = "JpegCompress";
inline constexpr const char* JpegProgressive = "JpegProgressive";
inline constexpr const char* ClearJpegCache = "ClearJpegCache";
inline constexpr const char* RegUndoRedo = "RegUndoRedo";
inline constexpr const char* RegUndoRedoReset = "RegUndoRedoReset";
inline constexpr const char* RegUndoRedoPreview = "RegUndoRedoPreview";
inline constexpr const char* RegAssociate = "RegAssociate";
inline constexpr const char* InMemoryRender = "InMemoryRender";
inline constexpr const char* Delimiter = "Delimiter";
inline constexpr const char* GridSize = "GridSize";
inline constexpr const char* Language = "LANGUAGE";
inline constexpr const char* ShowWizard = "ShowWizardVer20";
inline constexpr const char* WaterMarkText = "WaterMarkText";
// "Source_Image_1" .. "Source_Image_40".
std::string SourceImage(int index);
} // namespace setting

// How each value reads, with its default when missing.
struct TUserSettings {
    explicit TUserSettings(TSettingsStore& s) : store(s) {}
    TSettingsStore& store;

    int Priority();                 // 1 high, 2 normal, 3 low; 2 when missing or invalid
    bool UseExternalView();         // "0" off, else on
    bool UsePreviewProgress();      // "1" or missing on
    int TiffCompressIndex();        // 0..3, PackBits (0) when missing or invalid
    int JpegQuality();              // 1..100, 100 when missing or invalid
    bool JpegProgressive();         // "0" off, else on
    bool ClearCacheOnExit();        // "1" on
    bool UndoRedo();                // "0" off, else on
    bool UndoRedoReset();           // "1" on
    bool UndoRedoPreview();         // "0" off, else on
    bool Associate();               // "0" off, else on
    bool InMemoryRender();          // "0" off, else on
    int DelimiterIndex();           // 0..8, 1 (";") when missing or invalid
    char Delimiter();               // the separator character ("TAB" is '\t')
    int GridSize();                 // 5..30, 15 when missing or invalid
    bool ShowWizard();              // "0" off, else on
};

// The separator choices of exported tables, as listed to the user.
const std::vector<std::string>& DelimiterItems();
char DelimiterChar(int index);

} // namespace tess
