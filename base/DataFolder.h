// Where the program's shipped data lives (viewer pages and scripts, sample files, anything the
// program reads but never writes): in the source tree while the program runs from the folder
// it was built in, in the installed "share/tessarion" otherwise.
#pragma once

#include <string>

namespace tess {

// The facts the choice is made from; DataFolder() fills them from this build and this run.
struct TDataFolderPlaces {
    std::string Override;           // $TESSARION_DATA_DIR
    std::string ProgramFolder;      // the folder of the running program
    std::string BuildProgramFolder; // where the build put its programs
    std::string SourceDataFolder;   // the source tree's "data"
    std::string InstalledRelative;  // the installed data folder relative to the installed programs
    std::string InstalledAbsolute;  // the installed data folder at the configured prefix
};

// $TESSARION_DATA_DIR when set; the source tree's data when the program sits in its build
// folder; else the installed data folder beside the program (a moved prefix still works), else
// the one at the configured prefix. No trailing "/".
std::string ChooseDataFolder(const TDataFolderPlaces& places);
std::string DataFolder();

} // namespace tess
