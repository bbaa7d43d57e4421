#include "workspace/ShippedTemplates.h"

#include "base/AtomicFile.h"
#include "base/WorkFolder.h"

#include <filesystem>

namespace tess {

// Made by the build from data/templates/ (ShippedTemplateData.cpp).
const std::vector<TShippedTemplate>& ShippedTemplateData();

const std::vector<TShippedTemplate>& ShippedTemplates() { return ShippedTemplateData(); }

bool InstallShippedTemplates(const std::string& workFolder, std::string* error, bool overwrite) {
    const std::string samples = workFolder + "Data/Samples/";
    for (const TShippedTemplate& t : ShippedTemplates()) {
        const std::string path = samples + t.Path;
        if (!overwrite && FileExists(path)) continue;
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
    }
    return true;
}

} // namespace tess
