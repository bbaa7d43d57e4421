// Fuzz target for ".mpd" pattern definitions: the plain node sequence, and the file form
// (compressed with the pattern key, or plain) through the loader. The first byte chooses.
#include "FuzzFile.h"

#include "base/Log.h"
#include "patterns/PatternDef.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tess::SetLogSink({}), true);
    (void)quiet;
    static TFuzzFile file;
    if (size < 1) return 0;
    tess::TPatternDefinition def;
    tess::TPatternReadResult r;
    if (data[0] & 1) r = tess::DecodePatternDefinition(std::span(data + 1, size - 1), def);
    else r = tess::LoadPatternFile(file.Hold(data + 1, size - 1), def);
    // What was read must be walkable and its pictures decodable.
    if (r.Usable())
        for (const tess::TPatternNode* node : tess::PatternNodesInFileOrder(def))
            if (tess::HasPatternImage(*node)) tess::DecodePatternImage24(*node);
    return 0;
}
