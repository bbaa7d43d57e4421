// The real message boxes and file, folder, colour and font dialogs of the desktop program.
#pragma once

#include "ui/Dialogs.h"

class QWidget;

namespace tess {

class TQtDialogs : public IDialogs {
public:
    // Boxes open in front of the parent's window (may be null).
    explicit TQtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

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
    // The window a dialog belongs to: the one the user works in (a tool window asking for a
    // file keeps its place in front of the main window), else the parent.
    QWidget* Owner() const;
    QWidget* parent_;
};

} // namespace tess
