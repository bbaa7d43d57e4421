// The window "Price calculation": what the tiles of the last render cost when bought in packs,
// with the shortcuts a tile mosaic maker needs around it (drop rarely used tiles and render
// again, export the price list and the filling matrix, print both).
#pragma once

#include "tiles/PriceList.h"
#include "windows/tools/TileHost.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <string>
#include <vector>

namespace tess {

class TfmPrice : public TForm {
public:
    explicit TfmPrice(TTileHost host);

    TEdit ePriceOne{"ePriceOne"};
    TEdit eMinimal{"eMinimal"};
    TEdit ePrice100{"ePrice100"};
    TStringGrid StringGrid{"StringGrid"};
    TLabel lTileCount{"lTileCount"};
    TLabel lSum2{"lSum2"}; // MIN
    TLabel lSum{"lSum"};   // MAX
    TLabel lTypes{"lTypes"};
    TButton bRecalculate{"bRecalculate"};
    TButton bOptimize{"bOptimize"};
    TButton bRemoveSelected{"bRemoveSelected"};
    TButton bRenderAgain{"bRenderAgain"};
    TButton bShowMosaic{"bShowMosaic"};
    TButton bFillingGrid{"bFillingGrid"};
    TButton bImageList{"bImageList"};
    TButton bZoomIn{"bZoomIn"};
    TButton bZoomOut{"bZoomOut"};
    TCheckBox cbCellID{"cbCellID"};
    TButton bClose{"bClose"};

    TMenuItem& miSavePriceList;
    TMenuItem& miPriceReport;
    TMenuItem& miPriceCsv;
    TMenuItem& miPriceHtml;
    TMenuItem& miPriceText;
    TMenuItem& miFillingMatrix;
    TMenuItem& miMatrixReport;
    TMenuItem& miMatrixCsv;

    // Reads the used-tiles list again and recalculates; false (with the message) when the file
    // is missing, the table then staying as it was.
    bool LoadTable();
    // Recalculates from the fields; false (with the message, nothing changed) when a field is
    // not a number.
    bool Recalculate();
    // Leaving a field: a set size of 0 or below becomes 1; a text that is not a number is
    // refused with a message (the focus goes back to the field); otherwise the table is
    // recalculated. False when refused.
    bool ExitField(TEdit& field);

    void Optimize();
    void RemoveSelected();
    void RenderAgain();

    enum class TExport { Text, Csv, Html };
    // Asks for a file name and writes the price list; the chosen name, empty when cancelled
    // or the write failed.
    std::string SavePriceList(TExport kind);
    // Prints the price list (the print preview offers the PDF).
    void PriceReport();
    // Writes "Img_matrix.csv" into the work folder; its path, empty when there is no matrix.
    std::string ExportMatrixCsv();
    void MatrixReport();

    // The report documents as they are printed.
    std::string PriceReportHtml() const;
    std::string MatrixReportHtml() const;

    const std::vector<TPriceRow>& Rows() const { return rows_; }
    const std::string& TileCount() const { return tileCount_; }
    const TPriceTotals& Totals() const { return totals_; }
    TPriceInputs Inputs() const;
    std::string Folder() const;

protected:
    void FormShow() override;

private:
    void FillGrid();
    TGridCellStyle DrawCell(int col, int row) const;
    void Message(const std::string& text);
    void Zoom(int step);

    TTileHost host_;
    std::vector<TPriceRow> rows_;
    std::string tileCount_;
    TPriceTotals totals_;
};

} // namespace tess
