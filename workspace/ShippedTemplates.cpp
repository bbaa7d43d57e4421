#include "workspace/ShippedTemplates.h"

#include "base/AtomicFile.h"
#include "base/Checksum.h"
#include "base/WorkFolder.h"
#include "base/ReadFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace tess {

// Made by the build from data/templates/ (ShippedTemplateData.cpp).
const std::vector<TShippedTemplate>& ShippedTemplateData();

const std::vector<TShippedTemplate>& ShippedTemplates() { return ShippedTemplateData(); }

namespace {

// The record of the copies this program installed: "checksum path" a line. A copy that still
// has the checksum it was installed with was never edited, so a newer shipped version may
// replace it; an edited one stays the user's.
constexpr const char* kInstalledRecord = ".installed";

// Earlier shipped versions, installed before the record was kept: replaced when found unchanged.
struct TEarlier {
    const char* Path;
    std::uint32_t Checksum;
};
constexpr TEarlier kEarlierVersions[] = {
    {"AsciiArt/ASCII art.mot", 0xB0015A2C},         {"Basic/Gradient mosaic.mot", 0x514EDE07},
    {"Basic/_new_mosaic.mot", 0x9D7CB322},          {"Photo mosaics/Photo mosaic.mot", 0x4550F978},
    {"TextMosaic/Text mosaic.mot", 0x10BF285A},     {"Thumbnails/Thumbnail gallery.mot", 0xFD70C098},
    {"TileMosaic/Hexagon tiles.mot", 0xE7D7B2C7},
};

std::uint32_t ChecksumOf(std::string_view bytes) { return TChecksum::Of(bytes.data(), bytes.size()); }

std::optional<std::uint32_t> FileChecksum(const std::string& path) {
    const TFileText file = ReadWholeFile(path);
    if (!file) return std::nullopt;
    return ChecksumOf(file.Text);
}

std::map<std::string, std::uint32_t> ReadRecord(const std::string& path) {
    std::map<std::string, std::uint32_t> record;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) continue;
        try {
            record[line.substr(blank + 1)] = std::uint32_t(std::stoul(line.substr(0, blank), nullptr, 16));
        } catch (...) {
        }
    }
    return record;
}

bool Untouched(const std::string& relative, std::uint32_t current, const std::map<std::string, std::uint32_t>& record) {
    if (const auto it = record.find(relative); it != record.end()) return it->second == current;
    for (const TEarlier& e : kEarlierVersions)
        if (relative == e.Path && current == e.Checksum) return true;
    return false;
}

} // namespace

bool InstallShippedTemplates(const std::string& workFolder, std::string* error, bool overwrite) {
    const std::string samples = workFolder + "Data/Samples/";
    std::map<std::string, std::uint32_t> record = ReadRecord(samples + kInstalledRecord);
    bool recordChanged = false;
    for (const TShippedTemplate& t : ShippedTemplates()) {
        const std::string path = samples + t.Path;
        const std::uint32_t shipped = ChecksumOf(t.Bytes);
        if (!overwrite && FileExists(path)) {
            const std::optional<std::uint32_t> current = FileChecksum(path);
            // Ours and up to date, or the user's own: left as it is.
            if (!current || *current == shipped || !Untouched(t.Path, *current, record)) continue;
        }
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (!MakeFolders(folder)) {
            if (error) *error = "cannot make the folder " + folder;
            return false;
        }
        std::string why;
        if (!WriteFileAtomic(path, t.Bytes, &why)) {
            if (error) *error = path + ": " + why;
            return false;
        }
        record[t.Path] = shipped;
        recordChanged = true;
    }
    if (recordChanged) {
        std::ostringstream text;
        for (const auto& [relative, checksum] : record) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", checksum);
            text << hex << ' ' << relative << '\n';
        }
        if (std::string why; !WriteFileAtomic(samples + kInstalledRecord, text.str(), &why)) {
            if (error) *error = samples + kInstalledRecord + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace tess
