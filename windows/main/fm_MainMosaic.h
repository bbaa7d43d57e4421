// The main window: every choice of a render (source, cell images, size, mosaic type and the
// options on its pages) as controls named as the program has always named them, so that the
// project file, undo snapshots and `tessarion-cli render --control NAME=VALUE` find them by
// name. The window's own logic (start-up, modes, size calculation, shortcuts, adding cell
// images) lives here as member functions; the render command and the project file build on
// these controls from their own files.
#pragma once

#include "patterns/FillingGrid.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/ThumbnailList.h"
#include "ui/DesktopShell.h"
#include "workspace/Settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TfmOptions;
class TFastDIB;
class TLanguage;

// The file dialog filter of cell pictures (every window that adds cell images uses it).
extern const char* const kCellImageFilter;

// Gives a command its action and enables it (commands of windows and features built
// elsewhere stay disabled until then, never a dead click).
inline void AttachCommand(TMenuItem& item, std::function<void()> onClick) {
    item.OnClick = std::move(onClick);
    item.SetEnabled(true);
}
inline void AttachCommand(TSpeedButton& button, std::function<void()> onClick) {
    button.OnClick = std::move(onClick);
    button.SetEnabled(true);
}

// What the main window needs from the computer; the program passes the real services, tests
// their own. Empty fields take the system's: the work folder of WorkFolder(), the physical
// memory of PhysicalMemoryKB(); without dialogs or shell those commands do nothing.
struct TMainMosaicServices {
    IDialogs* Dialogs = nullptr;
    IDesktopShell* Shell = nullptr;
    std::string WorkFolder;     // ends with "/"
    std::int64_t MemoryKB = 0;  // physical memory, capped at 2,000,000
};

class TfmMainMosaic : public TForm {
public:
    // `options` is shown by the "Program configuration" command; `cacheFolder` is where the
    // cell image signature caches live (cleared at exit when the settings ask for it).
    TfmMainMosaic(TfmOptions& options, TSettingsStore& settings, std::string cacheFolder,
                  TMainMosaicServices services = {});

    // ---- Page captions (tabs) --------------------------------------------------------------
    static constexpr const char* PageSource = "Source Image";
    static constexpr const char* PageCells = "Cell Images";
    static constexpr const char* PageSize = "Mosaic Size";
    static constexpr const char* PageFilling = "Filling";
    static constexpr const char* PageCellOptions = "Cell Options";
    static constexpr const char* PageColorize = "Colorize";
    static constexpr const char* PageBorders = "Borders";
    static constexpr const char* PagePattern = "Pattern";
    static constexpr const char* PageMasking = "Masking";
    static constexpr const char* PageBackground = "Background";
    static constexpr const char* PageOutput = "Output";
    static constexpr const char* PageThumbnail = "Thumbnail";
    static constexpr const char* PageThumbImages = "Thumb Images";
    // Group boxes that modes show and hide.
    static constexpr const char* GroupCellProcessing = "Cell images processing";
    static constexpr const char* GroupColorPriority = "Rendering Color priority";

    // ---- Menus -------------------------------------------------------------------------------
    TMenuItem& miFile;
    TMenuItem& miNew;
    TMenuItem& miOpen;
    TMenuItem& miSave;
    TMenuItem& miSaveAs;
    TMenuItem& miSaveAsTemplate;
    TMenuItem& miLoadTemplate;
    TMenuItem& miFileSeparator;
    TMenuItem& miExit;
    TMenuItem& miRender;
    TMenuItem& miFullSize;       // divisor 1, Fast render cleared
    TMenuItem& miFastRender;     // divisor 1, Fast render checked
    TMenuItem& miHalfSize;       // divisor 2, Fast render checked
    TMenuItem& miQuarterSize;    // divisor 4, Fast render checked
    TMenuItem& miEighthSize;     // divisor 8, Fast render checked
    TMenuItem& miSixteenthSize;  // divisor 16, Fast render unchanged
    TMenuItem& miView;
    TMenuItem& miViewMosaic;
    TMenuItem& miViewThumbnail;
    TMenuItem& miViewFolder;
    TMenuItem& miTools;
    TMenuItem& miOptions;
    // Satellite windows, project and render commands: disabled until attached (AttachCommand).
    TMenuItem& miGradient;
    TMenuItem& miGridEditor;
    TMenuItem& miPatternEditor;
    TMenuItem& miCalculator;
    TMenuItem& miMaterialEditor;
    TMenuItem& miPriceCalculation;
    TMenuItem& miPhotoWizard;
    TMenuItem& miThumbWizard;
    TMenuItem& miTextOptions;
    TMenuItem& miAsciiOptions;
    TMenuItem& miHtmlAscii;
    // The interface language: "English", then one item per language file (workspace/Language).
    TMenuItem& miLanguage;
    TMenuItem& EnglishLanguage;

    // Pop-up ("arrow") menus of the mode buttons; PopupMenuOf gives a button's menu.
    TMenuItem pmPhotoMode{"pmPhotoMode"};
    TMenuItem& miPhotoWizardPopup;   // "Photo Mosaic Wizard"
    TMenuItem& miPhotoTemplate;      // "Select template"
    TMenuItem& miPhotoCalculator;    // "Size calculator" (paper page)
    TMenuItem pmTileMode{"pmTileMode"};
    TMenuItem& miTileTemplate;
    TMenuItem& miTileCalculator;     // "Size calculator" (physical tile page)
    TMenuItem& miLoadTilePalette;    // "Load Tile palette"
    TMenuItem& miSelectGrout;        // "Select grout"
    TMenuItem& miTileMaterialEditor; // "Material Editor"
    TMenuItem& miTilePriceCalculation; // "Price calculation"
    TMenuItem pmThumbMode{"pmThumbMode"};
    TMenuItem& miThumbWizardPopup;   // "Thumbnail Wizard"
    TMenuItem& miThumbTemplate;
    TMenuItem pmTextMode{"pmTextMode"};
    TMenuItem& miTextTemplate;
    TMenuItem& miInsertText;         // "Insert text"
    TMenuItem pmAsciiMode{"pmAsciiMode"};
    TMenuItem& miAsciiTemplate;
    TMenuItem& miAsciiArtOptions;    // "ASCII art Options"
    TMenuItem& miRenderHtmlAscii;    // "Render HTML ASCII art"

    // ---- Tool bar (outside the pages) --------------------------------------------------------
    TSpeedButton sbNew{"sbNew"};
    TSpeedButton sbOpen{"sbOpen"};
    TSpeedButton sbSave{"sbSave"};
    TSpeedButton sbPhotoMode{"sbPhotoMode"};
    TSpeedButton sbTileMode{"sbTileMode"};
    TSpeedButton sbThumbMode{"sbThumbMode"};
    TSpeedButton sbTextMode{"sbTextMode"};
    TSpeedButton sbAsciiMode{"sbAsciiMode"};
    TSpeedButton sbExpert{"sbExpert"};
    TSpeedButton sbStart{"sbStart"};        // the render command (full size)
    TSpeedButton sbShowMosaic{"sbShowMosaic"};
    TSpeedButton sbThumbnail{"sbThumbnail"};
    TSpeedButton sbShowDir{"sbShowDir"};
    // Undo and Redo: each lies over its "No" button at the same place; hiding it uncovers the
    // "No" button, which runs the same command (UndoCommands.h gives them their actions).
    TSpeedButton sbUndod{"sbUndod"};
    TSpeedButton sbUndo{"sbUndo"};
    TSpeedButton sbRedoD{"sbRedoD"};
    TSpeedButton sbRedo{"sbRedo"};
    // Resting on Undo or Redo for this long shows the picture of the step it would bring back.
    TTimer TimerUndoRedo{"TimerUndoRedo"};
    TMenuItem* PopupMenuOf(const TSpeedButton& button);

    // ---- Source Image ------------------------------------------------------------------------
    TComboBox eSource{"eSource"};           // the source file; its items are the recent sources
    TButton bSource{"bSource"};
    TButton bSourceCorrect{"bSourceCorrect"};
    TButton bReset{"bReset"};
    TLabel lSourceCorrection{"lSourceCorrection"};
    TPaintBox pSourceIMG{"pSourceIMG"};
    TLabel lWidthSource{"lWidthSource"};
    TLabel lRatioSource{"lRatioSource"};
    TButton bFixAspectRatio{"bFixAspectRatio"};
    TCheckBox cbUseRandomSource{"cbUseRandomSource"};
    TRadioGroup rgCellFillingType{"rgCellFillingType"};
    TLabel pCellFillingInfo{"pCellFillingInfo"};

    // ---- Cell Images -------------------------------------------------------------------------
    TThumbnailList mFileImages{"mFileImages"}; // the cell image files, in render order
    TButton BAddImages{"BAddImages"};
    TButton bAddDir{"bAddDir"};
    TCheckBox cbIncludeSubDirs{"cbIncludeSubDirs"};
    TButton bLoadPallete{"bLoadPallete"};
    TButton bRemoveAll{"bRemoveAll"};
    TButton cellClear{"cellClear"};         // "Remove file": the selected entry (ImageLists.h)
    TLabel lCellCount{"lCellCount"};
    TLabel lCellImages{"lCellImages"};
    TComboBox cbCellList{"cbCellList"};
    TButton bLoadIL{"bLoadIL"};
    TButton bSaveIL{"bSaveIL"};
    TButton bSaveIL2{"bSaveIL2"};
    TButton sbListImages{"sbListImages"};   // "Show image list" (ImageLists.h)

    // ---- Mosaic Size -------------------------------------------------------------------------
    TEdit eCX{"eCX"};
    TEdit eCY{"eCY"};
    TEdit eCW{"eCW"};
    TEdit eCH{"eCH"};
    TComboBox cbSizes{"cbSizes"};
    TComboBox cbResolutions{"cbResolutions"};
    TComboBox cbImgSizes{"cbImgSizes"};
    TRadioButton rbPortrait{"rbPortrait"};
    TRadioButton rbLandscape{"rbLandscape"};
    TCheckBox cbFixImageSize{"cbFixImageSize"};
    TLabel lImgPixSize{"lImgPixSize"};
    TLabel lWidth{"lWidth"};
    TLabel lHeight{"lHeight"};
    TLabel lCells{"lCells"};
    TLabel lFileSize{"lFileSize"};
    TLabel lFileSizeinch{"lFileSizeinch"};
    TLabel lFileSizeCm{"lFileSizeCm"};
    TLabel lFileSizeM{"lFileSizeM"};
    TLabel lPrintDPI{"lPrintDPI"};
    TLabel lRatio{"lRatio"};
    TLabel lAspectSource2{"lAspectSource2"};
    // Cell recognition quality
    TTrackBar tbColorDetail{"tbColorDetail"};
    TLabel lColorDetail{"lColorDetail"};
    TLabel lCompareMemSize{"lCompareMemSize"};
    TButton Button1{"Button1"};             // recognition quality "Auto"
    TCheckBox cbMultiresolution{"cbMultiresolution"};
    TCheckBox cbSourceColorFix{"cbSourceColorFix"};
    TCheckBox cbBorderCompare{"cbBorderCompare"};
    TCheckBox cbColorSpace{"cbColorSpace"};  // "Force cell images"

    // ---- Filling -----------------------------------------------------------------------------
    TComboBox cbFillPresets{"cbFillPresets"};
    TTrackBar tbRepetition{"tbRepetition"};
    TRadioButton rgUseGlobalDistance{"rgUseGlobalDistance"};
    TRadioButton rgUseLocalDistance{"rgUseLocalDistance"};
    TEdit eMaxCellRepeat{"eMaxCellRepeat"};
    TButton bMinimalCellRepeat{"bMinimalCellRepeat"};
    TButton boptimalCellRepeat{"boptimalCellRepeat"};
    TButton bopHighCellRepeat{"bopHighCellRepeat"};
    TButton bopMaxCellRepeat{"bopMaxCellRepeat"};
    TEdit eMinCellDistance{"eMinCellDistance"};
    TTrackBar tbDistance{"tbDistance"};
    TButton bDistance14{"bDistance14"};
    TButton bDistance6{"bDistance6"};
    TButton bDistance7{"bDistance7"};
    TButton bDistance8{"bDistance8"};
    TButton bAutodistance{"bAutodistance"};
    TTrackBar tbCellImageRandomize{"tbCellImageRandomize"};
    TComboBox cbFillingOrder{"cbFillingOrder"};
    TCheckBox cbForce{"cbForce"};
    TComboBox cbForceMode{"cbForceMode"};
    TCheckBox cbFastRender{"cbFastRender"};
    TCheckBox cbRefinePlacement{"cbRefinePlacement"};
    TTrackBar tbRefineStrength{"tbRefineStrength"};
    TCheckBox cbIgnoreBlack{"cbIgnoreBlack"};
    TCheckBox cbIgnoreBlackSource{"cbIgnoreBlackSource"};
    TCheckBox cbIgnoreWhiteSource{"cbIgnoreWhiteSource"};
    // Colour comparison and the rendering colour priority
    TRadioButton rbColorBasic{"rbColorBasic"};
    TRadioButton rbColorFast{"rbColorFast"};
    TRadioButton rbColorSlow{"rbColorSlow"};
    TComboBox cbRenderingcolorPriority{"cbRenderingcolorPriority"};
    TTrackBar TrackBarRed{"TrackBarRed"};
    TTrackBar TrackBarGreen{"TrackBarGreen"};
    TTrackBar TrackBarBlue{"TrackBarBlue"};
    TTrackBar TrackBarGray{"TrackBarGray"};
    TCheckBox CbRed{"CbRed"};
    TCheckBox cbGreen{"cbGreen"};
    TCheckBox cbBlue{"cbBlue"};
    TCheckBox cbGray{"cbGray"};

    // ---- Cell Options ------------------------------------------------------------------------
    TCheckBox cbCrop{"cbCrop"};
    TComboBox cbCropMode{"cbCropMode"};
    TCheckBox cbStretchCellImages{"cbStretchCellImages"};
    TComboBox cbStretchAspectRatio{"cbStretchAspectRatio"};
    TComboBox cbCellModification{"cbCellModification"};
    TCheckBox cbModificationDuplicates{"cbModificationDuplicates"};
    TCheckBox cbCellAlphaMask{"cbCellAlphaMask"};
    TComboBox cbPhotoType{"cbPhotoType"};
    TCheckBox cbBWMode{"cbBWMode"};
    // Cell images processing
    TComboBox cbProcessing{"cbProcessing"};
    TTrackBar TrackBarSharpen{"TrackBarSharpen"};
    TTrackBar tbSaturation{"tbSaturation"};
    TTrackBar tbContrast{"tbContrast"};
    TTrackBar tbBrightness{"tbBrightness"};
    TTrackBar tbGamma{"tbGamma"};
    TTrackBar tbRed{"tbRed"};
    TTrackBar tbgreen{"tbgreen"};
    TTrackBar tbblue{"tbblue"};
    TCheckBox cbCellGrayscale{"cbCellGrayscale"};

    // ---- Colorize ----------------------------------------------------------------------------
    TCheckBox chColorizeSingle{"chColorizeSingle"};
    TTrackBar tbColorIntSingle{"tbColorIntSingle"};
    TCheckBox bRelativeSingle{"bRelativeSingle"};
    TCheckBox cbAdaptiveSingle{"cbAdaptiveSingle"};
    TCheckBox cbColorRevert{"cbColorRevert"};
    TCheckBox chColorizeDetail{"chColorizeDetail"};
    TTrackBar tbColorInt{"tbColorInt"};
    TCheckBox bRelativeDetail{"bRelativeDetail"};
    TCheckBox cbAdaptiveDetail{"cbAdaptiveDetail"};
    TCheckBox cbColorRevertDetail{"cbColorRevertDetail"};

    // ---- Borders -----------------------------------------------------------------------------
    TCheckBox cbUseBorders{"cbUseBorders"};
    TTrackBar tbBorderWidth{"tbBorderWidth"};
    TColorPanel pBorderColor{"pBorderColor"};
    TTrackBar tbBorderAvg{"tbBorderAvg"};
    TTrackBar tbBorderTrans{"tbBorderTrans"};
    TCheckBox cbBlur{"cbBlur"};
    TCheckBox cbBorderResize{"cbBorderResize"};
    TCheckBox cbAntialias{"cbAntialias"};
    TCheckBox cbShadows{"cbShadows"};
    TTrackBar tbShadowX{"tbShadowX"};
    TTrackBar tbShadowY{"tbShadowY"};
    TTrackBar tbShadowSize{"tbShadowSize"};
    TTrackBar tbShadowBlur{"tbShadowBlur"};
    TCheckBox cbSeamless{"cbSeamless"};
    TRadioButton rbSeam1{"rbSeam1"};
    TRadioButton rbSeam2{"rbSeam2"};
    TRadioButton rbSeam3{"rbSeam3"};
    TRadioButton rbSeam4{"rbSeam4"};

    // ---- Pattern -----------------------------------------------------------------------------
    TListBox listPatterns{"listPatterns"};
    TLabel lPatternName{"lPatternName"};    // the pattern definition file (full path)
    TPaintBox pbPattern{"pbPattern"};
    TButton bSelectPattern{"bSelectPattern"};
    TButton bPatternEditor{"bPatternEditor"};
    TButton bPatternTest{"bPatternTest"};
    TButton bSelectBasicPattern{"bSelectBasicPattern"};
    TButton bSelectTiledPatter{"bSelectTiledPatter"};
    TButton bResetPatternOptions{"bResetPatternOptions"};
    TSpinEdit tbPatternErode{"tbPatternErode"};
    TCheckBox cbRandomGap{"cbRandomGap"};
    TSpinEdit tbCompressCells{"tbCompressCells"};
    TCheckBox cbCropToShape{"cbCropToShape"};
    TSpinEdit TrackBarPos{"TrackBarPos"};
    TCheckBox cbHorizontal{"cbHorizontal"};
    TSpinEdit TrackBarRotate{"TrackBarRotate"};
    TComboBox cbRotate{"cbRotate"};

    // ---- Masking -----------------------------------------------------------------------------
    TCheckBox cbUseAlphaMask{"cbUseAlphaMask"};
    TEdit eAlphaMask{"eAlphaMask"};           // alpha mask image file
    TButton bAlphaMask{"bAlphaMask"};
    TRadioGroup rgAlphaMaskColor{"rgAlphaMaskColor"};
    TTrackBar tbAlphaMaskTransparent{"tbAlphaMaskTransparent"};
    TCheckBox cbAlphaMaskStretch{"cbAlphaMaskStretch"};
    TRadioButton rbUseBackground0{"rbUseBackground0"};
    TRadioButton rbUseBackground1{"rbUseBackground1"};
    TRadioButton rbUseBackground2{"rbUseBackground2"};
    TRadioButton rbUseBackground3{"rbUseBackground3"};
    TEdit eAlphaBackground{"eAlphaBackground"}; // image shown through the mask (type "Image")
    TButton bAlphaBackground{"bAlphaBackground"};
    TCheckBox cbUseColorMask{"cbUseColorMask"};
    TEdit eColorMask{"eColorMask"};           // colour mask image file
    TButton bColorMask{"bColorMask"};
    TColorPanel pColorMaskColor{"pColorMaskColor"};
    TTrackBar tbColorMaskTolerance{"tbColorMaskTolerance"};
    TTrackBar tbColorMaskTransparent{"tbColorMaskTransparent"};
    TCheckBox cbColorMaskStretch{"cbColorMaskStretch"};
    TCheckBox cbUsePriorityMask{"cbUsePriorityMask"};
    TEdit ePriorityMask{"ePriorityMask"};     // priority mask image file
    TButton bPriorityMask{"bPriorityMask"};
    TCheckBox cbNegativePriorityMask{"cbNegativePriorityMask"};
    TCheckBox cbPriorityMaskColor{"cbPriorityMaskColor"};
    TCheckBox cbPriorityApplyforColorization{"cbPriorityApplyforColorization"};
    TCheckBox cbPrioritySourceImage{"cbPrioritySourceImage"};
    TCheckBox cbUseSizeMask{"cbUseSizeMask"};
    TEdit eSizeMask{"eSizeMask"};             // size mask image file
    TButton bSizeMask{"bSizeMask"};
    TCheckBox cbNegativeSizeMask{"cbNegativeSizeMask"};

    // ---- Background --------------------------------------------------------------------------
    TRadioButton rbBack0{"rbBack0"};
    TRadioButton rbBack1{"rbBack1"};
    TRadioButton rbBack2{"rbBack2"};
    TRadioButton rbBack3{"rbBack3"};
    TRadioButton rbBack4{"rbBack4"};
    TColorPanel pBackgound{"pBackgound"};
    TEdit eBackgroundImage{"eBackgroundImage"}; // background picture (Image, Tiled image)
    TButton bBackgroundImage{"bBackgroundImage"};
    TCheckBox cbStretchBackImage{"cbStretchBackImage"};
    TButton bUseGrout{"bUseGrout"};
    TCheckBox cbFixAspect{"cbFixAspect"};
    TCheckBox cbCellAspectBorders{"cbCellAspectBorders"};
    TColorPanel pAspectBackColor{"pAspectBackColor"};
    TColorPanel pAspectBorderColor{"pAspectBorderColor"};
    TTrackBar tbAspectGap{"tbAspectGap"};
    TCheckBox cbFixedRatioTransparent{"cbFixedRatioTransparent"};
    TCheckBox cbAspectImage{"cbAspectImage"};
    TEdit eAspectImage{"eAspectImage"};       // picture behind aspect-fixed cell images
    TButton bAspectImage{"bAspectImage"};

    // ---- Output ------------------------------------------------------------------------------
    TEdit eTarget{"eTarget"};
    TButton bTarget{"bTarget"};
    TButton eShowDir{"eShowDir"};             // opens the target's folder
    TSpinEdit seMulti{"seMulti"};             // strips the target is cut into
    TCheckBox cbUseChars{"cbUseChars"};
    TCheckBox cbAsciiArt{"cbAsciiArt"};
    TCheckBox cbDisplayCellID{"cbDisplayCellID"};
    TCheckBox cbGenerateThumbnailInfo{"cbGenerateThumbnailInfo"};
    TCheckBox cbFDoDetailedExport{"cbFDoDetailedExport"};

    // ---- Thumbnail ---------------------------------------------------------------------------
    TCheckBox cbGenerateThumbnail{"cbGenerateThumbnail"};
    TEdit eThumbTitle{"eThumbTitle"};
    TEdit eThumbDir{"eThumbDir"};
    TComboBox cbThumbFileName{"cbThumbFileName"};
    TComboBox cbCodePage{"cbCodePage"};
    TComboBox cbImageButtonSet{"cbImageButtonSet"};
    TComboBox cbColorScheme{"cbColorScheme"};
    TColorPanel pFontColor{"pFontColor"};
    TComboBox cbFontSizeHTML{"cbFontSizeHTML"};
    TRadioButton rbThumbBar1{"rbThumbBar1"};
    TRadioButton rbThumbBar2{"rbThumbBar2"};
    TRadioButton rbThumbBar3{"rbThumbBar3"};
    TRadioButton RadioButton1{"RadioButton1"}; // "Top && Bottom"
    TCheckBox cbThumbButton1{"cbThumbButton1"};
    TCheckBox cbThumbButton2{"cbThumbButton2"};
    TCheckBox cbThumbButton3{"cbThumbButton3"};
    TCheckBox cbThumbButton4{"cbThumbButton4"};
    TCheckBox cbThumbButton5{"cbThumbButton5"};
    TCheckBox cbThumbButton6{"cbThumbButton6"};
    TCheckBox cbTextButtons{"cbTextButtons"};
    TCheckBox cbCopyMosaicImage{"cbCopyMosaicImage"};
    TCheckBox cbDecompose{"cbDecompose"};
    TComboBox cbdecoposeValue{"cbdecoposeValue"};

    // ---- Thumb Images ------------------------------------------------------------------------
    TEdit eThumbIMGDir{"eThumbIMGDir"};
    TCheckBox cbGenerateHTML{"cbGenerateHTML"};
    TCheckBox cbCopyThumbImages{"cbCopyThumbImages"};
    TCheckBox cbResizeThumbCells{"cbResizeThumbCells"};
    TSpinEdit seThumbWidth{"seThumbWidth"};
    TSpinEdit seThumbHeight{"seThumbHeight"};
    TButton bThumbSize600{"bThumbSize600"};   // "600 x 400"
    TButton bThumbSize700{"bThumbSize700"};   // "700 x 450"
    TButton bThumbSize800{"bThumbSize800"};   // "800 x 600"
    TButton bThumbSize900{"bThumbSize900"};   // "900 x 675"
    TRadioGroup rgExif{"rgExif"};

    // Texts beside the value labels of the size calculation.
    TLabel lTextWidth{"lTextWidth"};
    TLabel lTextHeight{"lTextHeight"};
    TLabel lTextCells{"lTextCells"};
    TLabel lTextFileSize{"lTextFileSize"};
    TLabel lTextPrint{"lTextPrint"};
    TLabel lTextRatio{"lTextRatio"};
    TLabel lTextRatioSource{"lTextRatioSource"};
    TLabel lTextColorDetail{"lTextColorDetail"};
    TLabel lTextCompareMem{"lTextCompareMem"};

    // ---- Start-up ----------------------------------------------------------------------------
    // Runs once when the program starts: creates the work folder and its sub-folders, reads
    // the recent sources, lists the patterns and the saved image lists, and calculates the
    // mosaic size.
    void FormCreate();

    // ---- Modes and mosaic types --------------------------------------------------------------
    void CommonModeReset();
    void PhotoMode();
    void TileMode();
    void ThumbMode();
    void TextMode();
    void AsciiMode();
    void ExpertMode();
    // Applies the chosen rgCellFillingType item.
    void CellFillingTypeClick();

    // ---- Size --------------------------------------------------------------------------------
    struct TMosaicSize {
        std::int64_t Width = 0;
        std::int64_t Height = 0;
        std::int64_t Cells = 0;
        std::int64_t FileSizeKB = 0; // estimate of an uncompressed 24-bit picture
    };
    // The mosaic size from the size fields (an empty field or 0 counts as 1), shown in the labels.
    TMosaicSize CalculateMosaicSize();
    // The DPI of cbResolutions (300 when unreadable).
    int ResolutionDpi() const;
    // The colour detail, lowered while the comparison memory would not fit the budget.
    void ColorDetailChange();
    void SizesChange();
    // A change of resolution, paper or orientation; fromPaperList when it came from cbImgSizes.
    void ResolutionChange(bool fromPaperList);
    // Leaving one of eCX, eCY, eCW, eCH: an empty field gets "20", the filling grid follows.
    void SizeFieldExit(TEdit& field);
    void ResizeFillingGrid();
    void FixAspectRatio();

    // ---- Repetition, recognition and presets -------------------------------------------------
    void AutoDistance();
    void DistanceChange();
    void MinimalCellRepeat();
    void OptimalCellRepeat();
    void HighCellRepeat();
    void MaxCellRepeat();
    // The buttons "1.4", "6", "7", "8": the field shows `text`, the slider goes to `position`.
    void SetMinimalDistance(const std::string& text, int position);
    void RecognitionQualityAuto();
    void ProcessingPresetChange();
    void ColorPriorityPresetChange();
    void FillPresetChange();

    // ---- Cell images -------------------------------------------------------------------------
    // Appends the files not yet listed, in order; returns how many were added.
    int AddCellFiles(const std::vector<std::string>& files);
    void AddFiles();
    void AddDir();
    void LoadTilePalette();
    void LoadPalette();
    void RemoveAllCellImages();
    // Asks before the cell list is emptied or replaced (a question with "%d" for the count);
    // an empty list asks nothing.
    bool ConfirmListReplaced(const char* question);
    // Takes one file out of the list (the selection keeps its place); false when not listed.
    bool RemoveCellFile(const std::string& path);
    void UpdateCellCount();
    void SelectGrout();
    // Raised after the cell image list changed (material editor, wizards, groups).
    TSignal& CellListChanged() { return cellListChanged_; }

    // ---- Source ------------------------------------------------------------------------------
    void SelectSource();
    // Makes a file the source: recent list, the correction window's reset, the preview.
    void ChooseSource(const std::string& file);
    void LoadSourceImage();
    void StoreRecentSources();
    void ReadRecentSources();
    static constexpr int kRecentSources = 40;

    // ---- Patterns ----------------------------------------------------------------------------
    void ScanPatterns();
    void PatternClick();
    void SelectPatternFile();
    void SelectBasicPattern();
    void SelectTiledPattern();
    // Selects the list entry of that name in any case, as a click does; false when not listed.
    bool SelectPatternNamed(const std::string& name);
    void ResetPatternOptions();
    // Lists the "Pat" folder again (a definition was saved) keeping the chosen pattern, and
    // draws its preview anew.
    void RefreshPatterns();
    void RotateModeChange();
    void CellAlphaMaskClick();

    // ---- Results and lists -------------------------------------------------------------------
    void ShowMosaic();
    // Shows a rendered file (or, cut into strips, its first strip) in the user's viewer.
    void ShowResult(const std::string& target);
    void ShowThumbnail();
    void ShowTargetFolder();
    void ScanSavedImageLists();
    void ThumbSizePreset(int width, int height);

    // Satellite windows the logic asks things of; unset ones are skipped.
    std::function<void(int page)> OnShowCalculator;  // 0 paper page, 1 physical tile page, -1 as is
    std::function<void()> OnSourceChanged;           // the correction window resets its crop
    std::function<void()> OnClearCellGroups;         // "Remove All" and "Palette" clear the groups
    // The source picture as read from its file, after every load (the corrections window's
    // preview and file size).
    std::function<void(const TFastDIB& picture)> OnSourceLoaded;

    // Messages the window shows.
    static constexpr const char* kPatternFolderMissing = "Pattern directory no found !";
    static constexpr const char* kOwnSizeMessage = "Enter your cell size to Cell Width and Cell Height edit boxes";
    static constexpr const char* kPaletteTooLarge = "Please select palette image file (small image includes palette colors)";

    // ---- State beyond the controls -----------------------------------------------------------
    const std::string& WorkFolder() const { return work_; }
    // The current project file name (empty when none is open).
    const std::string& ProjectFileName() const { return projectFile_; }
    void SetProjectFileName(const std::string& name);
    // Source picture size in pixels (1 x 1 while none is loaded) and whether one is loaded.
    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }
    bool SourceLoaded() const { return sourceLoaded_; }
    void SetSourceSize(int width, int height);
    // Why the source picture named in eSource could not be read when it was last loaded (its
    // data cut short or damaged, no picture at all), as one message for the user; empty when
    // it was read, or has not been loaded since it was named.
    std::string SourceProblem() const;
    double MosaicAspect() const { return mosaicAspect_; }
    double SourceAspect() const { return sourceAspect_; }
    // The render makes the target this many times smaller (1, 2, 4, 8 or 16).
    int PreviewDivisor() const { return previewDivisor_; }
    void SetPreviewDivisor(int divisor) { previewDivisor_ = divisor; }
    // Comparison memory budget in KB: half of the physical memory.
    std::int64_t CompareMemoryBudgetKB() const { return memoryBudgetKB_; }
    // While a project loads, edits of the size fields do not recalculate.
    bool Loading = false;
    // The cell usage of the mosaic the window shows is known ("Generate tile list" was on at
    // the last render start); the price calculation and the filling matrix need it. Undo and
    // Redo clear it.
    bool CellUsageKnown = false;
    // The window is about to close (the undo history records its last state); an exception
    // raised here does not stop the closing.
    std::function<void()> OnClosing;
    // Set by a wizard window while it is open; the paper fitting then always runs.
    bool WizardOpen = false;
    // The filling grid the render and the grid editor share, eCY rows x eCX columns.
    TFillingGrid FillingGrid;
    // The cell image files, in list order.
    const std::vector<std::string>& CellImageFiles() const { return mFileImages.Items(); }

    // Pages and group boxes that modes show and hide (views listen to LayoutChanged).
    bool PageVisible(const std::string& page) const;
    void SetPageVisible(const std::string& page, bool visible);
    bool GroupVisible(const std::string& group) const;
    void SetGroupVisible(const std::string& group, bool visible);
    TSignal& LayoutChanged() { return layoutChanged_; }
    // Shows a page (makes it the active tab).
    void ShowPage(const std::string& page);

    // What the program does as it ends: clears the signature cache when "ClearJpegCache" is on.
    void ProgramExit();

protected:
    void FormClose() override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildSourcePage();
    void BuildCellsPage();
    void BuildSizePage();
    void BuildFillingPage();
    void BuildCellOptionsPage();
    void BuildColorizePage();
    void BuildBordersPage();
    void BuildPatternPage();
    void BuildMaskingPage();
    void BuildBackgroundPage();
    void BuildOutputPage();
    void BuildThumbnailPage();
    void BuildThumbImagesPage();
    void SetDefaults();
    void WireEvents();
    void EnableSource(bool shown);
    std::string ScanStartFolder() const;
    std::vector<std::string> ScanFolderDialog(const std::string& start, bool subFolders, std::string* chosen);

    TfmOptions& options_;
    TSettingsStore& settings_;
    std::string cacheFolder_;
    TMainMosaicServices services_;
    std::string work_;
    std::string projectFile_;
    int sourceWidth_ = 1;
    int sourceHeight_ = 1;
    bool sourceLoaded_ = false;
    std::string sourceProblem_, sourceProblemFile_;
    double mosaicAspect_ = 1.0;
    double sourceAspect_ = 1.0;
    int previewDivisor_ = 1;
    std::int64_t memoryBudgetKB_ = 0;
    std::vector<std::string> hiddenPages_;
    std::vector<std::string> hiddenGroups_;
    TSignal layoutChanged_;
    TSignal cellListChanged_;
    bool calculating_ = false;
    bool detailChanging_ = false;
    bool choosingSource_ = false;
    std::string lastAddedFolder_;
    std::string lastDirFolder_;
    std::string lastPaletteFolder_;
    std::string lastGrout_;
    std::vector<std::uint32_t> sourcePreview_;
    // The pattern preview as last drawn, and the definition it shows.
    std::string patternPreviewFile_;
    TPaintCanvas patternPreview_;
    int sourcePreviewWidth_ = 0;
    int sourcePreviewHeight_ = 0;
};

// Texts the main window composes itself (the cell image count) are made again after every
// change of language, so they follow it at once instead of at their next change.
void FollowLanguage(TLanguage& language, TfmMainMosaic& main);

} // namespace tess
