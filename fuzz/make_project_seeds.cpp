// Writes seed projects for fuzz_project into the folder given: a project with every key set,
// compressed and plain, its template, and a positional file.
#include "workspace/ProjectFile.h"
#include "workspace/ProjectTestWindows.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_project_seeds FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    auto put = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    // The window set works under this folder, and the picture listed on the next line lies inside
    // it, so every seed refers to a path under the same work folder.
    tess::test::ProjectWindows w("/tmp/tess-fuzz-project-work/");
    w.Get<tess::TMemo>(tess::TProjectWindow::Main, "mFileImages").SetLines({"/tmp/tess-fuzz-project-work/a.jpg"});
    w.Get<tess::TEdit>(tess::TProjectWindow::Main, "eCX").SetText("4");
    w.Get<tess::TEdit>(tess::TProjectWindow::Main, "eCY").SetText("3");
    // A 3 by 4 grid with one Merge call, so the saved seeds cover a grid that holds a merge as
    // well as plain cells.
    w.Grid.Resize(3, 4);
    w.Grid.Merge(0, 0, 2, 2);
    const tess::TProjectHost host = w.Host();
    // The second argument false gives the project itself; true (two lines below) gives its
    // template form.
    put("project.plain", tess::ProjectPlainText(host, false));
    put("project.compressed", tess::ProjectFileBytes(host, false));
    put("template.plain", tess::ProjectPlainText(host, true));
    std::string legacy = "/tmp/source.jpg\r\n";
    // After the source picture line comes one line per legacy key, in the order LegacyProjectKeys
    // returns them: list keys get "Key:./a.jpg", every other key the value 1, each ended by CR LF.
    for (const tess::TProjectKey* key : tess::LegacyProjectKeys())
        legacy += key->Form == tess::TValueForm::List ? std::string(key->Key) + ":./a.jpg\r\n" : std::string("1\r\n");
    put("legacy", legacy);
    return 0;
}
