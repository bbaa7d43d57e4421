/*
 * Builds and runs the "Program configuration" window. The constructor lays out the controls and
 * wires their click handlers. FormCreate runs at program start: it repairs out-of-range stored
 * values, applies the process priority, fills the controls through settings_ and computes
 * imageIo_. FormShow sets the priority buttons, and FormClose writes the controls back to the
 * store and recomputes imageIo_. The store, priority setter, command runner and folders all come
 * through TOptionsEnvironment, and env_.Settings must point to a store that outlives the window.
 */
#include "windows/main/fm_Options.h"

#include "imaging/ImageOptions.h"
#include "base/WorkFolder.h"
#include "base/Numbers.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tess {

namespace {
// Booleans are stored as the strings "1" and "0".
const char* Flag(bool on) { return on ? "1" : "0"; }
} // namespace

// Keeps pointers to the caller's settings store and dialogs, so both must outlive the returned
// environment and any window built from it.
TOptionsEnvironment SystemOptionsEnvironment(TSettingsStore& settings, IDialogs& dialogs) {
    TOptionsEnvironment env;
    env.Settings = &settings;
    env.Dialogs = &dialogs;
    env.Desktop = UserDesktopFolders();
    env.ProgramPath = ProgramPath();
    env.CacheFolder = PrivateCacheFolder();
    env.MemoryKB = PhysicalMemoryKB();
    env.SetPriority = SetProcessPriority;
    env.Run = RunCommand;
    return env;
}

// The radio group's item index is turned into a compression value by TiffCompressionForItem.
void ApplyWriterSettings(TUserSettings settings, TImageIoOptions& io) {
    io.TiffCompression = TiffCompressionForItem(settings.TiffCompressIndex());
    io.JpegQuality = settings.JpegQuality();
    io.JpegProgressive = settings.JpegProgressive();
}

// settings_ dereferences env_.Settings, which works because env_ is declared before settings_ and
// is already moved in; a null Settings is not allowed.
TfmOptions::TfmOptions(TOptionsEnvironment env)
    : TForm("fmOptions"), env_(std::move(env)), settings_(*env_.Settings),
      random_(unsigned(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // Empty callbacks are replaced with the system versions, so later calls to SetPriority and Run
    // need no check.
    if (!env_.SetPriority) env_.SetPriority = SetProcessPriority;
    if (!env_.Run) env_.Run = RunCommand;
    SetCaption("Program configuration");
    Modal = true;

    // General
    const std::pair<TSpeedButton*, const char*> priorityButtons[] = {
        {&sbPriorityLow, "Low"}, {&sbPriorityNormal, "Normal"}, {&sbPriorityHigh, "High"}};
    // Group index 1 makes the three speed buttons exclusive, so only one stays down.
    for (auto [button, caption] : priorityButtons) {
        button->SetCaption(caption);
        button->SetGroupIndex(1);
        Add(*button, {"General", "Process priority", 0});
    }
    sbPriorityLow.SetHint("Idle priority: renders run when nothing else needs the processor");
    sbPriorityHigh.SetHint("High priority (usually needs administrator rights on Linux)");
    // Level 1 is high, 2 normal and 3 low; FormCreate and FormShow rely on this same mapping.
    sbPriorityLow.OnClick = [this] { PriorityClick(3); };
    sbPriorityNormal.OnClick = [this] { PriorityClick(2); };
    sbPriorityHigh.OnClick = [this] { PriorityClick(1); };

    cbAssociate.SetCaption("Associate .mos and .mot");
    Button3.SetCaption("Clear now");
    Button3.SetHint("Remove the association of .mos and .mot files");
    Add(cbAssociate, {"General", "Program", 0});
    Add(Button3, {"General", "Program", 0});
    cbUseExternalView.SetCaption("Use external viewer");
    Add(cbUseExternalView, {"General", "Program"});
    cbProgressPreview.SetCaption("Preview on progress");
    Add(cbProgressPreview, {"General", "Program"});
    cbInMemoryRender.SetCaption("Enable in memory mosaic render");
    Add(cbInMemoryRender, {"General", "Program"});

    eRandomSeed.SetCaption("Random Seed");
    eRandomSeed.SetText(DefaultRandomSeed);
    bRandom.SetCaption("Generate Random");
    Add(eRandomSeed, {"General", "Random", 0});
    Add(bRandom, {"General", "Random", 0});

    bUpdateLang.SetCaption("Update language files");
    // Stays disabled until SetUpdateLanguageHandler supplies a handler.
    bUpdateLang.SetEnabled(false);
    Add(bUpdateLang, {"General", "Language"});

    // Image files
    rgTiffCompress.SetCaption("TIFF Compression method");
    // The stored TiffCompress value is the index into this list, so reordering the items changes
    // what stored values mean.
    rgTiffCompress.SetItems({"PackBits", "Zip (lossless)", "Jpeg", "None"});
    rgTiffCompress.SetColumns(2);
    rgTiffCompress.SetItemIndex(0);
    Add(rgTiffCompress, {"Image files", ""});
    tbJpeg.SetCaption("JPEG save quality");
    tbJpeg.SetRange(1, 100);
    tbJpeg.ValueSuffix = " %";
    tbJpeg.SetPosition(100);
    Add(tbJpeg, {"Image files", "JPEG"});
    cbProgressive.SetCaption("Progressive");
    Add(cbProgressive, {"Image files", "JPEG"});

    // Cache
    tbCache.SetCaption("Temporary memory cache");
    tbCache.ValueSuffix = " MB";
    // This 1..1 range is a placeholder; FormCreate replaces it from physical memory.
    tbCache.SetRange(1, 1);
    Add(tbCache, {"Cache", "Memory"});
    cbClearCellCacheOnShut.SetCaption("Clear on program exit");
    Button2.SetCaption("Clear now");
    Button2.SetHint("Delete the cell image signature cache files");
    Add(cbClearCellCacheOnShut, {"Cache", "Cell image cache", 0});
    Add(Button2, {"Cache", "Cell image cache", 0});

    // Undo and redo
    cbUndoRedo.SetCaption("Enable Undo/Redo");
    cbUndoRedoReset.SetCaption("Reset on program start");
    cbUndoRedoPreview.SetCaption("Show preview");
    bClearUndo.SetCaption("Clear now");
    bClearUndo.SetHint("Delete the undo history");
    bClearUndo.SetEnabled(false);
    Add(cbUndoRedo, {"Undo/Redo", "Undo history"});
    Add(cbUndoRedoReset, {"Undo/Redo", "Undo history"});
    Add(cbUndoRedoPreview, {"Undo/Redo", "Undo history"});
    Add(bClearUndo, {"Undo/Redo", "Undo history"});

    // Export
    cbSeparator.SetCaption("Separator");
    cbSeparator.SetItems(DelimiterItems());
    cbSeparator.SetItemIndex(1);
    Add(cbSeparator, {"Export", "Exported tables"});
    tbGridSize.SetCaption("Export tile grid size");
    tbGridSize.SetRange(5, 30);
    tbGridSize.SetPosition(15);
    Add(tbGridSize, {"Export", "Exported tables"});

    Button1.SetCaption("Close");
    Button1.Default = true;
    Add(Button1);
    ActiveControl = &Button1;

    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
    bRandom.OnClick = [this] { bRandomClick(); };
    // Both handlers are optional, so each click checks for an attached handler first.
    bClearUndo.OnClick = [this] {
        if (clearUndo_) clearUndo_();
    };
    bUpdateLang.OnClick = [this] {
        if (updateLanguage_) updateLanguage_();
    };
}

void TfmOptions::SetClearUndoHandler(std::function<void()> handler) {
    clearUndo_ = std::move(handler);
    // An empty handler disables the button again.
    bClearUndo.SetEnabled(bool(clearUndo_));
}

void TfmOptions::SetUpdateLanguageHandler(std::function<void()> handler) {
    updateLanguage_ = std::move(handler);
    bUpdateLang.SetEnabled(bool(updateLanguage_));
}

void TfmOptions::FormCreate() {
    TSettingsStore& store = *env_.Settings;

    // Priority: "2" when missing, applied at start.
    int priority = ParseInteger<int>(store.Get(setting::Priority)).value_or(0);
    if (priority < 1 || priority > 3) {
        priority = 2;
        store.Set(setting::Priority, "2");
    }
    // The priority is applied at every start, not only when the user changes it.
    env_.SetPriority(priority);

    // Memory cache: limited by the physical memory, written back at every start.
    const TImageCacheLimits limits = ImageCacheLimits(env_.MemoryKB);
    // std::max keeps the track bar range valid when the memory limit comes out below 1.
    const int cache = ImageCacheSizeFromSetting(store.Get(setting::ImageCacheSize), limits);
    tbCache.SetRange(1, std::max(1, limits.Max));
    tbCache.SetPosition(cache);
    // Writing the value back means the store always holds the cache size actually in use.
    store.Set(setting::ImageCacheSize, std::to_string(cache));

    // These checks only repair the stored strings; the controls are filled below through
    // settings_. For example, JpegCompress "0" or "abc" becomes "100".
    const int jpeg = ParseInteger<int>(store.Get(setting::JpegCompress)).value_or(0);
    if (jpeg < 1 || jpeg > 100) store.Set(setting::JpegCompress, "100");
    const int grid = ParseInteger<int>(store.Get(setting::GridSize)).value_or(0);
    if (grid < 5 || grid > 30) store.Set(setting::GridSize, "15");

    cbUseExternalView.SetChecked(settings_.UseExternalView());
    cbProgressPreview.SetChecked(settings_.UsePreviewProgress());
    rgTiffCompress.SetItemIndex(settings_.TiffCompressIndex());
    tbJpeg.SetPosition(settings_.JpegQuality());
    cbProgressive.SetChecked(settings_.JpegProgressive());
    cbClearCellCacheOnShut.SetChecked(settings_.ClearCacheOnExit());
    cbUndoRedo.SetChecked(settings_.UndoRedo());
    cbUndoRedoReset.SetChecked(settings_.UndoRedoReset());
    cbUndoRedoPreview.SetChecked(settings_.UndoRedoPreview());
    cbInMemoryRender.SetChecked(settings_.InMemoryRender());
    cbSeparator.SetItemIndex(settings_.DelimiterIndex());
    tbGridSize.SetPosition(settings_.GridSize());

    // The empty check must be read before anything writes RegAssociate. When the value is empty,
    // files are associated once whatever the box shows, and WriteBack later stores "1" or "0", so
    // it is not empty at the next start.
    const bool associateUndecided = store.Get(setting::RegAssociate).empty();
    cbAssociate.SetChecked(settings_.Associate());
    if (associateUndecided) Associate();

    if (OnUndoButtonsVisible) OnUndoButtonsVisible(cbUndoRedo.Checked());
    ApplyWriterSettings(settings_, imageIo_);
}

void TfmOptions::FormShow() {
    // Any value other than 1 or 3 shows Normal.
    switch (settings_.Priority()) {
    case 1: sbPriorityHigh.SetDown(true); break;
    case 3: sbPriorityLow.SetDown(true); break;
    default: sbPriorityNormal.SetDown(true); break;
    }
}

// WriteBack runs first, so the undo callback and ApplyWriterSettings run after the store holds the
// window's values.
void TfmOptions::FormClose() {
    WriteBack();
    if (OnUndoButtonsVisible) OnUndoButtonsVisible(cbUndoRedo.Checked());
    ApplyWriterSettings(settings_, imageIo_);
}

// The priority is not written here because PriorityClick stores it immediately. The random seed is
// never stored.
void TfmOptions::WriteBack() {
    TSettingsStore& store = *env_.Settings;
    store.Set(setting::ImageCacheSize, std::to_string(tbCache.Position()));
    store.Set(setting::UseExternalView, Flag(cbUseExternalView.Checked()));
    store.Set(setting::UsePreviewProgress, Flag(cbProgressPreview.Checked()));
    store.Set(setting::TiffCompress, std::to_string(std::max(0, rgTiffCompress.ItemIndex())));
    store.Set(setting::JpegCompress, std::to_string(tbJpeg.Position()));
    store.Set(setting::JpegProgressive, Flag(cbProgressive.Checked()));
    store.Set(setting::ClearJpegCache, Flag(cbClearCellCacheOnShut.Checked()));
    store.Set(setting::RegUndoRedo, Flag(cbUndoRedo.Checked()));
    store.Set(setting::RegUndoRedoReset, Flag(cbUndoRedoReset.Checked()));
    store.Set(setting::RegUndoRedoPreview, Flag(cbUndoRedoPreview.Checked()));
    store.Set(setting::RegAssociate, Flag(cbAssociate.Checked()));
    store.Set(setting::InMemoryRender, Flag(cbInMemoryRender.Checked()));
    store.Set(setting::Delimiter, std::to_string(std::max(0, cbSeparator.ItemIndex())));
    store.Set(setting::GridSize, std::to_string(tbGridSize.Position()));
}

void TfmOptions::Associate() { AssociateFiles(env_.Desktop, env_.ProgramPath, env_.Run); }

// This repeats the association when the box is checked and stores the TIFF choice before Close,
// which then runs WriteBack again.
void TfmOptions::Button1Click() {
    if (cbAssociate.Checked()) Associate();
    env_.Settings->Set(setting::TiffCompress, std::to_string(std::max(0, rgTiffCompress.ItemIndex())));
    Close();
}

void TfmOptions::Button2Click() { ClearSignatureCache(env_.CacheFolder); }

// Unchecking the box makes WriteBack store "0" when the window closes.
void TfmOptions::Button3Click() {
    cbAssociate.SetChecked(false);
    RemoveFileAssociations(env_.Desktop, env_.Run);
}

void TfmOptions::bRandomClick() {
    // The generator is reseeded from the system clock on each click, then draws a seed between 1
    // and 10,000,000.
    random_.seed(unsigned(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> dist(1, 10000000);
    eRandomSeed.SetText(std::to_string(dist(random_)));
}

// The priority takes effect and is saved at once, without waiting for the window to close.
void TfmOptions::PriorityClick(int level) {
    env_.SetPriority(level);
    env_.Settings->Set(setting::Priority, std::to_string(level));
}

} // namespace tess
