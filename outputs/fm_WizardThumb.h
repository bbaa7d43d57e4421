// The thumbnail gallery wizard: five pages ("Template", "Images", "Size", "HTML options",
// "Enhancements") that fill in the main window's controls for a web gallery and start the
// render. It keeps no settings of its own.
#pragma once

#include "ui/Form.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

class TfmMainMosaic;

// The picture matrices offered for a limit of a images a page, as "{columns} x {rows}"
// captions without repeats.
std::vector<std::string> PictureMatrices(int a);
// Cell height from the cell width for the aspect choices "square", "landscape",
// "half-landscape", "portrait", "half-portrait".
int WizardCellHeight(int cellWidth, int aspect);

struct TWizardThumbEnvironment {
    std::string WorkFolder;                                  // ends with "/"
    std::function<std::vector<std::string>()> Templates;     // names of the gallery templates
    std::function<void(const std::string&)> LoadTemplate;    // loads one into the main window
    std::function<void(const std::string&)> AddPictures;     // a file or folder into the cell list
    std::function<void()> OpenComments, OpenWatermark, OpenFooter, OpenBorders;
    std::function<bool(int jpegQuality)> StartRender;        // starts the render; false when refused
};

class TfmWizardThumb : public TForm {
public:
    TfmWizardThumb(TfmMainMosaic& main, TWizardThumbEnvironment env);

    // Template
    TListBox lbTemplates{"lbTemplates"};
    TRadioGroup rgFilling{"rgFilling"}; // "image file name", "random"
    // Images
    TEdit eAdd{"eAdd"};
    TButton bAdd{"bAdd"};
    TLabel lCount{"lCount"};
    // Size
    TRadioGroup rgMatrix{"rgMatrix"};
    TEdit eMatrixX{"eMatrixX"};
    TEdit eMatrixY{"eMatrixY"};
    TSpinEdit seImageWidth{"seImageWidth"};
    TRadioGroup rgAspect{"rgAspect"};
    // HTML options
    TEdit eTitle{"eTitle"};
    TEdit eDir{"eDir"};
    TComboBox cbIndex{"cbIndex"};
    TCheckBox cbHTML{"cbHTML"};
    TCheckBox cbBar{"cbBar"};
    TCheckBox cbCopy{"cbCopy"};
    TCheckBox cbResize{"cbResize"};
    TSpinEdit seWidth{"seWidth"};
    TSpinEdit seHeight{"seHeight"};
    TCheckBox cbExif{"cbExif"};
    TButton bComments{"bComments"};
    TButton bWatermark{"bWatermark"};
    TButton bFooter{"bFooter"};
    TButton bBorders{"bBorders"};
    // Enhancements
    TComboBox cbScheme{"cbScheme"};
    TCheckBox cbAntialias{"cbAntialias"};
    TCheckBox cbFixAspect{"cbFixAspect"};
    TTrackBar tbJpegWizard{"tbJpegWizard"};
    // Buttons
    TButton bBack{"bBack"};
    TButton bNext{"bNext"};
    TButton bGenerate{"bGenerate"};

    static constexpr const char* kPages[5] = {"Template", "Images", "Size", "HTML options", "Enhancements"};
    int Page() const { return page_; }
    void GoTo(int page);
    // Copies the wizard's choices into the main window and starts the render.
    bool Generate();
    // Columns and rows of the chosen matrix.
    void Matrix(int& columns, int& rows) const;

protected:
    void FormShow() override;

private:
    void LeaveImages();
    TfmMainMosaic& main_;
    TWizardThumbEnvironment env_;
    int page_ = 0;
};

} // namespace tess
