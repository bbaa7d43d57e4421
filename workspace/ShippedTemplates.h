// The sample templates the program ships (data/templates/ in the source, built into the
// program): "New" loads "Data/Samples/Basic/_new_mosaic.mot", and the mode buttons' "Select
// template" open the folders below "Data/Samples/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

struct TShippedTemplate {
    std::string Path;       // below the work folder's "Data/Samples/", e.g. "TileMosaic/Hexagon tiles.mot"
    std::string_view Bytes; // the file as shipped (a plain project text)
};

const std::vector<TShippedTemplate>& ShippedTemplates();

// Writes every shipped template below `workFolder` + "Data/Samples/" (folders made as needed).
// A file that exists already is replaced only when it is a copy this program installed and
// nobody changed since (or with `overwrite`), so a newer version of a template arrives and a
// user's edited template stays. False with the reason when one could not be written.
bool InstallShippedTemplates(const std::string& workFolder, std::string* error = nullptr, bool overwrite = false);

} // namespace tess
