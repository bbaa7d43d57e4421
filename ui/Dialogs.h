// Message boxes and file, folder, colour and font dialogs as an interface a form calls.
// The desktop program shows real ones (ui/qt), the CLI answers from its flags, tests script
// the answers (TScriptedDialogs).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tess {

struct TFileDialogOptions {
    std::string Title;
    // "Description|*.a;*.b|Other|*.c": pairs of a description and ";"-separated patterns.
    std::string Filter;
    std::string InitialDir;
    std::string FileName;
    // Added to a chosen name that has no extension ("mos").
    std::string DefaultExt;
    // Save dialogs: ask before replacing an existing file.
    bool OverwritePrompt = true;
};

// A font as a font dialog shows it: face, size in points and style. (The colour is chosen
// with PickColor: not every desktop's font dialog offers one.)
struct TFontChoice {
    std::string Name;
    int Size = 10; // points
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TFontChoice&) const = default;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // An error message with an OK button.
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Each returns the chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> OpenFile(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::vector<std::string>> OpenFiles(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> SaveFile(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> SelectFolder(const std::string& title, const std::string& startFolder) = 0;
    // Colours in the window packing (red | green << 8 | blue << 16).
    virtual std::optional<std::uint32_t> PickColor(std::uint32_t current) = 0;
    // A font dialog starting at `current`. A front end without one (the command line) cancels.
    virtual std::optional<TFontChoice> PickFont(const TFontChoice& current) {
        (void)current;
        return std::nullopt;
    }
};

// Every implementation shows a message's text through TranslateMessage (base/Translate.h), so
// the forms pass their English texts.
//
// Answers from queues filled in advance and records everything asked (messages as shown). When a queue is empty,
// questions get DefaultYesNo and dialogs are cancelled.
class TScriptedDialogs : public IDialogs {
public:
    enum class Kind { Error, Information, Question, OpenFile, OpenFiles, SaveFile, SelectFolder, PickColor, PickFont };
    struct Shown {
        Kind What;
        std::string Text; // message text, dialog title, or the folder a folder dialog started in
    };

    std::deque<bool> YesNoAnswers;
    std::deque<std::optional<std::string>> PathAnswers;               // open, save, folder
    std::deque<std::optional<std::vector<std::string>>> MultiPathAnswers; // open several
    std::deque<std::optional<std::uint32_t>> ColorAnswers;
    std::deque<std::optional<TFontChoice>> FontAnswers;
    std::vector<TFontChoice> FontsOffered; // the font each font dialog started at
    bool DefaultYesNo = false;
    std::vector<Shown> Log;

    // The texts shown of one kind, in order.
    std::vector<std::string> Texts(Kind kind) const;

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
    std::optional<std::string> NextPath();
};

} // namespace tess
