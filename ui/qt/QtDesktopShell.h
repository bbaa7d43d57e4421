// Hands files and folders to the desktop through QDesktopServices: the path travels as one
// file URL, never through a shell command line.
#pragma once

#include "ui/DesktopShell.h"

namespace tess {

class TQtDesktopShell : public IDesktopShell {
public:
    // A path that does not exist is refused (false) without asking the desktop.
    bool OpenFile(const std::string& path) override;
    bool OpenFolder(const std::string& path) override;
};

} // namespace tess
