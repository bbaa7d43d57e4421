// The interface in other languages.
//
// A language file (".lng" in the work folder, one per language, named after it: German.lng)
// is an INI text with two sections: "Translations" holds one display text of a window per
// line under the key window + "." + control + "." + property ("fmMainMosaic.miFile.Caption"),
// "Messages" the translation of each message under its English text. Line breaks are written
// as the separator ("||"), tabs as "~", and "=" inside messages as "@".
//
// Only display texts are ever set from a file: captions of windows, controls, pages, groups
// and menu items, hints, the items of radio groups and of drop-down lists whose choice is kept
// by its index, and the title row of tables. Edit texts, memo lines, file names and anything a
// project keeps stay as they are, whatever a file says. The windows are found by walking every
// form that exists (TForm::AllForms), so a new window is translated without being listed.
#pragma once

#include "ui/Form.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TSettingsStore;

// An INI text with sections and "key=value" lines. Keys are found without regard to case.
// Reading refuses, line by line, what it cannot trust and says so in Problems: lines longer
// than kMaxLine bytes, text that is not UTF-8, control characters, entries past kMaxEntries.
class TLanguageFile {
public:
    static constexpr std::size_t kMaxFileSize = 8u << 20;
    static constexpr std::size_t kMaxLine = 16384;
    static constexpr std::size_t kMaxEntries = 50000;

    // False when the file is missing, unreadable or too large (Problems says why).
    bool Load(const std::string& path);
    void Parse(std::string_view text);
    // The file's text with CR LF line ends.
    std::string Text() const;
    bool Save(const std::string& path, std::string* error = nullptr) const;

    const std::string* Find(const std::string& section, const std::string& key) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Remove(const std::string& section, const std::string& key);
    // Removes every entry of the section whose key is one of these, in one pass (removing
    // them one by one would rebuild the section's index for each).
    void Remove(const std::string& section, const std::vector<std::string>& keys);
    std::vector<std::string> Keys(const std::string& section) const;

    std::vector<std::string> Problems;

private:
    struct Section {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Entries;
        std::map<std::string, std::size_t> Index; // lower-case key → entry
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    std::vector<Section> sections_;
    std::size_t entries_ = 0;
};

// Line breaks → separator, tab → "~", and for messages "=" → "@".
std::string EncodeLanguageText(const std::string& text, const std::string& separator, bool message);
// The reverse; line breaks become `lineBreak`.
std::string DecodeLanguageText(const std::string& value, const std::string& separator, bool message,
                               const std::string& lineBreak = "\n");
// A text made only of ". ,-/\><=@#$%^&*+:;" (the empty text and menu separators too) is
// never written.
bool IsBlankLanguageText(const std::string& text);

// One display text of a window: where it is and how it is read and set.
struct TDisplayText {
    std::string Key; // "fmMainMosaic.miFile.Caption"
    bool IsList = false;
    std::function<std::vector<std::string>()> Get;
    std::function<void(const std::vector<std::string>&)> Set;
};
// Every display text of a form, in a fixed order.
std::vector<TDisplayText> DisplayTextsOf(TForm& form);

// The messages the program passes through the translation, in English.
const std::vector<std::string>& LanguageMessageList();
// The keys never written nor applied: values that hold user data or computed numbers.
const std::vector<std::string>& DefaultHiddenStrings();

class TLanguage {
public:
    explicit TLanguage(std::string workFolder);
    ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    const std::string& WorkFolder() const { return work_; }

    // The file in use (empty: English, as the program is written).
    const std::string& LanguageFile() const { return languageFile_; }
    // Reads the file and applies it to every window; false (nothing changed) when it cannot be
    // read. An empty name goes back to English.
    bool SetLanguageFile(const std::string& path);
    // What was refused while reading and applying the current file.
    const std::vector<std::string>& Problems() const { return problems_; }

    // Keys to apply (empty: every key); keys never written nor applied.
    std::vector<std::string> Properties;
    std::vector<std::string> HiddenStrings;
    std::function<void()> OnBeforeTranslation;
    std::function<void()> OnAfterTranslation;
    // May change a value before it is set.
    std::function<void(const std::string& key, const std::string& oldValue, std::string& newValue)> OnTranslate;

    // The text standing for a line break ("||"); a blank value becomes ",".
    const std::string& Separator() const { return separator_; }
    void SetSeparator(const std::string& separator);

    // Sets every window's display texts from the current file (English where it has none).
    void Apply();
    void ApplyTo(TForm& form);

    // The current language's text for an English message.
    std::string Translate(const std::string& message);

    // Writes a language file from the program's English texts and messages: every text in
    // overwrite mode, only the missing ones in merge mode. False when it could not be saved.
    bool Write(const std::string& path, bool overwrite, std::string* error = nullptr);

    // work folder + name + ".lng": applied when it exists. False (nothing changed) when the
    // name is not a plain file name or the file is missing.
    bool Choose(const std::string& name);
    // The languages of the work folder other than English, sorted.
    std::vector<std::string> Available() const;
    // Every language file of the work folder merged with the current texts.
    void UpdateFiles();

    // Makes this the translation of messages (base/Translate.h) and of windows shown later.
    void Install();

    // Three-letter language codes of the system ("DEU", "DES") → language name ("German").
    static std::string LanguageOfCode(const std::string& code);
    // The code of the user's locale (LC_ALL, LC_MESSAGES, LANG): "de_CH.UTF-8" → "DES".
    static std::string SystemLanguageCode();

private:
    struct Slot {
        std::string English;
        std::vector<std::string> Shown;
    };
    void Remember(TDisplayText& text, const std::vector<std::string>& current);
    void ReadMessages(const TLanguageFile& file);
    bool Hidden(const std::string& key) const;
    bool Wanted(const std::string& key) const;

    std::string work_;
    std::string languageFile_;
    std::string separator_ = "||";
    TLanguageFile file_;
    std::vector<std::string> problems_;
    // The English texts as the program made them, and what was last set, by key.
    std::map<std::string, std::vector<std::string>> english_;
    std::map<std::string, std::vector<std::string>> shown_;
    // Messages: English (encoded, lower case) → translation (encoded).
    mutable std::mutex messagesMutex_;
    std::map<std::string, std::string> messages_;
    std::set<std::string> seenMessages_;
    bool installed_ = false;
};

// Copies the shipped language files (data/lang) the work folder does not have yet; a user's
// edited file stays.
void InstallShippedLanguages(const TLanguage& language, const std::string& shippedFolder);
// At start, once every window exists: writes "English.lng" when the work folder has none and
// chooses the stored language, or the system's when none is stored.
void StartLanguage(TLanguage& language, TSettingsStore& settings);

// The "Language" menu: "English" and one item per language file of the work folder; choosing
// one applies it and stores it in the settings.
void FillLanguageMenu(TMenuItem& menu, TMenuItem& english, TLanguage& language, TSettingsStore& settings);

} // namespace tess
