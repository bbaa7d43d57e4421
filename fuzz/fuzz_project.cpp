// Fuzz target for project files (".mos", ".mot"): compressed with the project key, plain, or
// the older positional layout. What parses is applied twice: to windows made from the key
// table (every control present) and to a host without windows (every value kept aside); the
// state is then written back out, as a save after a load does.
#include "FuzzFile.h"

#include "base/Log.h"
#include "workspace/ProjectFile.h"

#include "workspace/ProjectTestWindows.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tess::SetLogSink({}), true);
    (void)quiet;
    static TFuzzFile file;
    static const std::string work = FuzzWorkFolder("project");
    {
        tess::test::ProjectWindows windows(work);
        tess::TProjectHost host = windows.Host();
        const tess::TProjectLoadReport r = tess::LoadProject(host, file.Hold(data, size));
        (void)r.Summary();
        if (r.Read) (void)tess::ProjectFileBytes(host, false);
    }
    {
        const auto text = tess::ParseProject(std::string_view(reinterpret_cast<const char*>(data), size));
        if (text) {
            tess::test::ProjectWindows none(work, false);
            tess::TProjectHost host = none.Host();
            tess::ApplyProject(host, *text, work);
            (void)tess::ProjectPlainText(host, true);
        }
    }
    return 0;
}
