// The options window "Program configuration": the user's settings that do not belong to a
// mosaic, read from and written to the settings store.
#pragma once

#include "ui/Dialogs.h"
#include "imaging/ImageOptions.h"
#include "ui/Form.h"
#include "workspace/FileAssociations.h"
#include "workspace/Platform.h"
#include "workspace/Settings.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace tess {

// What the options window works with; the program passes the real services, tests their own.
struct TOptionsEnvironment {
    TSettingsStore* Settings = nullptr;
    IDialogs* Dialogs = nullptr;
    TDesktopFolders Desktop;
    std::string ProgramPath;
    std::string CacheFolder;                 // the private cache folder holding signature caches
    std::int64_t MemoryKB = 0;               // physical memory, capped at 2,000,000
    std::function<bool(int)> SetPriority;    // process priority 1..3; SetProcessPriority by default
    TCommandRunner Run;                      // RunCommand by default
};
// The services of this computer and user.
TOptionsEnvironment SystemOptionsEnvironment(TSettingsStore& settings, IDialogs& dialogs);

// Copies the stored TIFF compression, JPEG quality and progressive choice into `options`; the
// other settings stay as they are.
void ApplyWriterSettings(TUserSettings settings, TImageIoOptions& options);

class TfmOptions : public TForm {
public:
    explicit TfmOptions(TOptionsEnvironment env);

    // Runs once when the program starts: fills every control from its setting, writes the
    // values the first start must write, applies the priority and the writers' settings, and
    // associates the file types when that was never decided.
    void FormCreate();

    // Called when undo is switched on or off (the main window shows or hides its undo buttons).
    std::function<void(bool visible)> OnUndoButtonsVisible;
    // Attaches the undo history's "Clear now"; the button stays disabled until then.
    void SetClearUndoHandler(std::function<void()> handler);
    // Attaches the language files' update; the button stays disabled until then.
    void SetUpdateLanguageHandler(std::function<void()> handler);

    // The program's image reading and writing settings as stored (updated at start and when the
    // window closes). A render takes a copy into its context when it starts.
    const TImageIoOptions& ImageIo() const { return imageIo_; }

    // The priority buttons
    TSpeedButton sbPriorityLow{"sbPriorityLow"};
    TSpeedButton sbPriorityNormal{"sbPriorityNormal"};
    TSpeedButton sbPriorityHigh{"sbPriorityHigh"};
    TCheckBox cbUseExternalView{"cbUseExternalView"};
    TCheckBox cbProgressPreview{"cbProgressPreview"};
    TCheckBox cbInMemoryRender{"cbInMemoryRender"};
    TCheckBox cbAssociate{"cbAssociate"};
    TButton Button3{"Button3"}; // clears the association
    TEdit eRandomSeed{"eRandomSeed"};
    TButton bRandom{"bRandom"};
    TButton bUpdateLang{"bUpdateLang"};

    TRadioGroup rgTiffCompress{"rgTiffCompress"};
    TTrackBar tbJpeg{"tbJpeg"};
    TCheckBox cbProgressive{"cbProgressive"};

    TTrackBar tbCache{"tbCache"};
    TCheckBox cbClearCellCacheOnShut{"cbClearCellCacheOnShut"};
    TButton Button2{"Button2"}; // clears the signature cache

    TCheckBox cbUndoRedo{"cbUndoRedo"};
    TCheckBox cbUndoRedoReset{"cbUndoRedoReset"};
    TCheckBox cbUndoRedoPreview{"cbUndoRedoPreview"};
    TButton bClearUndo{"bClearUndo"};

    TComboBox cbSeparator{"cbSeparator"};
    TTrackBar tbGridSize{"tbGridSize"};

    TButton Button1{"Button1"}; // Close

    // The default random seed shown until a project sets another.
    static constexpr const char* DefaultRandomSeed = "457454724";

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void bRandomClick();
    void PriorityClick(int level);
    void Associate();
    void WriteBack();

    TOptionsEnvironment env_;
    TUserSettings settings_;
    TImageIoOptions imageIo_;
    std::function<void()> clearUndo_;
    std::function<void()> updateLanguage_;
    std::mt19937 random_;
};

} // namespace tess
