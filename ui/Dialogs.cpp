/*
 * Each call appends a Log entry before answering, so a test sees what was asked and in what order,
 * including asks that got a default or a cancel. Open, save and folder dialogs share the single
 * PathAnswers queue. For example, a queue of "a.mos" then nothing gives the next OpenFile "a.mos"
 * and the SaveFile after it a cancel, whichever dialog comes first.
 */
#include "ui/Dialogs.h"

#include "base/Translate.h"

namespace tess {

// Keeps Log order. For PickColor entries the text is always empty, so only their count tells
// anything.
std::vector<std::string> TScriptedDialogs::Texts(Kind kind) const {
    std::vector<std::string> out;
    for (const Shown& s : Log)
        if (s.What == kind) out.push_back(s.Text);
    return out;
}

void TScriptedDialogs::ShowError(const std::string& text) { Log.push_back({Kind::Error, TranslateMessage(text)}); }

void TScriptedDialogs::ShowInformation(const std::string& text) { Log.push_back({Kind::Information, TranslateMessage(text)}); }

bool TScriptedDialogs::AskYesNo(const std::string& text) {
    Log.push_back({Kind::Question, TranslateMessage(text)});
    // The question is logged before the answer is taken, so questions answered by DefaultYesNo
    // still appear in Log.
    if (YesNoAnswers.empty()) return DefaultYesNo;
    bool a = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return a;
}

// A queued empty optional is returned as it is, so a test can script a cancel in the middle of a
// sequence.
std::optional<std::string> TScriptedDialogs::NextPath() {
    if (PathAnswers.empty()) return std::nullopt;
    auto a = PathAnswers.front();
    PathAnswers.pop_front();
    return a;
}

std::optional<std::string> TScriptedDialogs::OpenFile(const TFileDialogOptions& options) {
    Log.push_back({Kind::OpenFile, options.Title});
    return NextPath();
}

std::optional<std::vector<std::string>> TScriptedDialogs::OpenFiles(const TFileDialogOptions& options) {
    Log.push_back({Kind::OpenFiles, options.Title});
    if (MultiPathAnswers.empty()) return std::nullopt;
    auto a = MultiPathAnswers.front();
    MultiPathAnswers.pop_front();
    return a;
}

std::optional<std::string> TScriptedDialogs::SaveFile(const TFileDialogOptions& options) {
    Log.push_back({Kind::SaveFile, options.Title});
    return NextPath();
}

std::optional<std::string> TScriptedDialogs::SelectFolder(const std::string&, const std::string& startFolder) {
    Log.push_back({Kind::SelectFolder, startFolder});
    return NextPath();
}

std::optional<std::uint32_t> TScriptedDialogs::PickColor(std::uint32_t) {
    Log.push_back({Kind::PickColor, {}});
    if (ColorAnswers.empty()) return std::nullopt;
    auto a = ColorAnswers.front();
    ColorAnswers.pop_front();
    return a;
}

std::optional<TFontChoice> TScriptedDialogs::PickFont(const TFontChoice& current) {
    Log.push_back({Kind::PickFont, current.Name});
    // Log keeps only the face name, so the whole starting font is kept here for tests that check
    // size or style.
    FontsOffered.push_back(current);
    if (FontAnswers.empty()) return std::nullopt;
    auto a = FontAnswers.front();
    FontAnswers.pop_front();
    return a;
}

} // namespace tess
