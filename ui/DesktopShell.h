// Handing a file or a folder to the user's desktop: the picture viewer for a finished mosaic,
// the browser for a gallery page, the file manager for a folder. The desktop program answers
// through QDesktopServices with the path as one argument (never a shell command line); the
// CLI opens nothing; tests record what was asked.
#pragma once

#include <string>
#include <vector>

namespace tess {

class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;
    // Opens a file with the program the desktop chooses for it; false when that failed.
    virtual bool OpenFile(const std::string& path) = 0;
    // Shows a folder in the file manager; false when that failed.
    virtual bool OpenFolder(const std::string& path) = 0;
};

// Records every request and opens nothing.
class TRecordingShell : public IDesktopShell {
public:
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    bool OpenFile(const std::string& path) override {
        Files.push_back(path);
        return true;
    }
    bool OpenFolder(const std::string& path) override {
        Folders.push_back(path);
        return true;
    }
};

} // namespace tess
