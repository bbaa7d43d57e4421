// The window "Mosaic calculator": turns the size of a real tiled surface or of a printed sheet
// into cell counts (and back) and hands them to the main window's cell grid fields.
#pragma once

#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

// What OK hands to the main window. The counts have their blanks removed; the cell size and
// the resolution are given only from the paper page (0 and -1 otherwise).
struct TCalculatorResult {
    std::string CountX, CountY;
    int CellWidth = 0, CellHeight = 0;
    int ResolutionIndex = -1; // the index of the chosen printing DPI in cbSelectDPI
};

class TfmCalculator : public TForm {
public:
    explicit TfmCalculator(IDialogs& dialogs);

    static constexpr const char* PhysicalPage = "Physical tile mosaic";
    static constexpr const char* PaperPage = "Paper mosaic";

    // Physical page
    TEdit eWidth{"eWidth"};
    TComboBox cbMeasure1{"cbMeasure1"};
    TEdit eHeight{"eHeight"};
    TComboBox cbMeasure2{"cbMeasure2"};
    TComboBox cbTile{"cbTile"};
    TComboBox cbMeasure3{"cbMeasure3"};
    TComboBox cbGap{"cbGap"};
    TComboBox cbMeasure4{"cbMeasure4"};
    TEdit eRow{"eRow"};
    TEdit eCol{"eCol"};
    TEdit eTotal{"eTotal"};
    TRadioGroup rgType{"rgType"};
    TComboBox cbPresets{"cbPresets"};
    TCheckBox cbFixSource{"cbFixSource"};
    TButton bClearSize{"bClearSize"};
    TButton bClearCount{"bClearCount"};

    // Paper page
    TComboBox cbPredefPaperSize{"cbPredefPaperSize"};
    TEdit eWidth2{"eWidth2"};
    TComboBox cbMeasure5{"cbMeasure5"};
    TEdit eHeight2{"eHeight2"};
    TComboBox cbMeasure6{"cbMeasure6"};
    TComboBox cbSelectDPI{"cbSelectDPI"};
    TButton bRecommendDPI{"bRecommendDPI"};
    TCheckBox cbFixSource2{"cbFixSource2"};
    TLabel lbAspectSourceInfo{"lbAspectSourceInfo"};
    TEdit cbTileWidth2{"cbTileWidth2"};
    TComboBox cbMeasure7{"cbMeasure7"};
    TEdit cbTileHeight2{"cbTileHeight2"};
    TComboBox cbMeasure8{"cbMeasure8"};
    TEdit eRow2{"eRow2"};
    TEdit eCol2{"eCol2"};
    TLabel eTotal2{"eTotal2"};
    TLabel lCellWidth{"lCellWidth"};
    TLabel lCelHeight{"lCelHeight"};
    TLabel lPixelW{"lPixelW"};
    TLabel lPixelH{"lPixelH"};
    TLabel lFileSize{"lFileSize"};
    TLabel lDPIe{"lDPIe"};
    TLabel lInfoTotal{"lInfoTotal"}, lInfoCellW{"lInfoCellW"}, lInfoCellH{"lInfoCellH"};
    TLabel lInfoPixelW{"lInfoPixelW"}, lInfoPixelH{"lInfoPixelH"}, lInfoFile{"lInfoFile"};
    TButton lInch{"lInch"}, lFeet{"lFeet"}, lMm{"lMm"}, lCm{"lCm"}, lM{"lM"}, lPixels{"lPixels"};
    TButton bClearPaper{"bClearPaper"};
    TButton bClearCell{"bClearCell"};
    TButton bClearCells{"bClearCells"};

    TButton bTiles{"bTiles"}; // CALCULATE
    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};

    // Runs CALCULATE of the page shown.
    void Calculate();
    void CalculatePhysical();
    void CalculatePaper();
    void RecommendDpi();
    void ChoosePaper(int index);
    // Leaving a size edit keeps the source's aspect ratio when its page asks for it.
    void ExitSize(TEdit& edit);
    // Switches the four unit lists of the paper page (unit code 0..5 or 7) and rewrites the
    // sizes in it.
    void SwitchPaperUnits(int unit);
    void Ok();

    // The main window tells its source picture's width ÷ height.
    void SetSourceAspect(double aspect);
    // Opens on the paper page (photo mosaics) or the physical page (tile mosaics).
    void ShowPage(bool paper);

    // Handed the counts (and from the paper page the cell size and resolution) on OK.
    std::function<void(const TCalculatorResult&)> OnApply;
    // The main window's handling of a changed resolution, run after OK on both pages.
    std::function<void()> OnResolutionChanged;

    bool Messages = true;
    double Dpi() const { return dpi_; }
    int CellWidthPx() const { return cellW_; }
    int CellHeightPx() const { return cellH_; }
    double FileSizeMB() const { return fileSize_; }
    // The colour the file size is shown in (0xRRGGBB): black, red above 1000 MB, green below 300.
    std::uint32_t FileSizeColor() const { return fileSizeColor_; }

protected:
    void FormShow() override;

private:
    bool SizeOrCountGiven(double W, double H, long long R, long long C);
    double Length(const TEdit& e, const TComboBox& unit) const;
    double Length(const TComboBox& e, const TComboBox& unit) const;
    double ReadDpi();
    void WriteLength(TEdit& e, double mm, const TComboBox& unit, bool grouped = true);
    void Error(const std::string& text);
    void Info(const std::string& text);
    void PairLists(TComboBox& a, TComboBox& b);
    void UnitFromText(const std::string& text, TComboBox& list);
    void PaperCalculate();

    IDialogs& dialogs_;
    double dpi_ = 300;
    double aspect_ = 0;
    int cellW_ = 0, cellH_ = 0;
    double fileSize_ = 0;
    std::uint32_t fileSizeColor_ = 0;
};

} // namespace tess
