// The real message boxes and file, folder, colour and font dialogs of the desktop program.
#pragma once

#include "ui/Dialogs.h"

#include <functional>
#include <string>

class QWidget;

namespace tess {

// Where a file or folder dialog starts: the folder the window asks for when it exists, else the
// folder last used for that kind of file, else the nearest folder above the one asked for that
// exists (never the folder the program happened to start in).
std::string DialogStartFolder(const std::string& asked, const std::string& lastUsed);

class TQtDialogs : public IDialogs {
public:
    // Boxes open in front of the parent's window (may be null).
    explicit TQtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    // Keeps the folder last used for each kind of file dialog (by its title) across starts.
    void RememberFolders(std::function<std::string(const std::string& kind)> get,
                         std::function<void(const std::string& kind, const std::string& folder)> set) {
        getFolder_ = std::move(get);
        setFolder_ = std::move(set);
    }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> OpenFile(const TFileDialogOptions& options) override;
    std::optional<std::vector<std::string>> OpenFiles(const TFileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override;
    std::optional<std::string> SelectFolder(const std::string& title, const std::string& startFolder) override;
    std::optional<std::uint32_t> PickColor(std::uint32_t current) override;
    std::optional<TFontChoice> PickFont(const TFontChoice& current) override;

private:
    std::string StartFolder(const std::string& title, const std::string& asked) const;
    void Used(const std::string& title, const std::string& path, bool isFolder);
    // The window a dialog belongs to: the one the user works in (a tool window asking for a
    // file keeps its place in front of the main window), else the parent.
    QWidget* Owner() const;
    QWidget* parent_;
    std::function<std::string(const std::string&)> getFolder_;
    std::function<void(const std::string&, const std::string&)> setFolder_;
};

} // namespace tess
