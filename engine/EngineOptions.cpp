/*
 * Maps a CellModificationType to the number of CellImages items per file, giving 1 outside the
 * table.
 */
#include "engine/EngineOptions.h"

namespace tess {

int VariantsPerFileFor(int cellModificationType) {
    static constexpr int table[] = {1, 2, 4, 5, 6, 7, 10, 11, 21, 31, 61, 11, 21};
    if (cellModificationType < 0 || cellModificationType >= int(std::size(table))) return 1;
    return table[cellModificationType];
}

} // namespace tess
