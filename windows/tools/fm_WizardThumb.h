// The thumbnail gallery wizard: five pages ("Template", "Images", "Size", "HTML options",
// "Enhancements") that fill in the main window's controls for a web gallery and start the
// render. It keeps no settings of its own.
#pragma once

#include "ui/Form.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class TfmMainMosaic;
class TGallery;
class TRenderCommand;
struct TRenderEnvironment;
struct TRenderResult;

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
    std::function<int()> ScreenWidth;                        // pixels; a wide screen starts at 800
};

// The render a wizard starts. Its sheets save every JPEG at the wizard's quality: the mosaic,
// the gallery's copy of it and the picture copies of the pages. The user's own setting is
// never changed, so nothing is left to restore when the render fails or is refused. When the
// render has finished, the first index page of its gallery is opened.
class TWizardRender {
public:
    explicit TWizardRender(const TGallery& gallery) : gallery_(gallery) {}

    // Chains env.BeforeExecute; call before the Render command is made from env.
    void Attach(TRenderEnvironment& env);
    // Starts the window's full-size render (its Render menu entry, as wired) as the wizard's.
    // False when a render is running or the checks refused it.
    bool Start(TfmMainMosaic& main, const TRenderCommand& command, int jpegQuality);
    // A render is over (on the window thread: the progress window's OnFinished, or after
    // TRenderCommand::Wait). A wizard render that finished opens its first index page.
    void Finished(const TRenderResult& result);
    // The wizard's quality for the render under way; -1 when it is not the wizard's.
    int Quality() const { return quality_.load(); }

    // Shows a written page in the user's browser (the desktop); tests record the call.
    std::function<void(const std::string& page)> OpenPage;

private:
    const TGallery& gallery_;
    std::atomic<int> quality_{-1};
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
    TButton bNewList{"bNewList"};
    TLabel lCount{"lCount"};
    // Size
    TRadioGroup rgMatrix{"rgMatrix"};
    TEdit eMatrixX{"eMatrixX"};
    TEdit eMatrixY{"eMatrixY"};
    TSpinEdit seImageWidth{"seImageWidth"};
    TRadioGroup rgAspect{"rgAspect"};
    TButton bWidth600{"bWidth600"};
    TButton bWidth800{"bWidth800"};
    TButton bWidth1000{"bWidth1000"};
    // HTML options
    TEdit eTitle{"eTitle"};
    TEdit eDir{"eDir"};
    TComboBox cbIndex{"cbIndex"};
    TComboBox cbCodePage{"cbCodePage"};
    TCheckBox cbHTML{"cbHTML"};
    TCheckBox cbBar{"cbBar"};
    TCheckBox cbCopy{"cbCopy"};
    TCheckBox cbResize{"cbResize"};
    TSpinEdit seWidth{"seWidth"};
    TSpinEdit seHeight{"seHeight"};
    TButton bBox600{"bBox600"};
    TButton bBox700{"bBox700"};
    TButton bBox800{"bBox800"};
    TButton bBox900{"bBox900"};
    TCheckBox cbExif{"cbExif"};
    TButton bComments{"bComments"};
    TButton bWatermark{"bWatermark"};
    TButton bFooter{"bFooter"};
    TButton bBorders{"bBorders"};
    // Enhancements
    TComboBox cbScheme{"cbScheme"};
    TCheckBox cbAntialias{"cbAntialias"};
    TRadioGroup rgBackground{"rgBackground"}; // "Color", "Image", "Tiled image"
    TColorPanel pBackground{"pBackground"};
    TEdit eBackgroundImage{"eBackgroundImage"};
    TCheckBox cbStretchBack{"cbStretchBack"};
    TCheckBox cbStretchImages{"cbStretchImages"};
    TCheckBox cbFixAspect{"cbFixAspect"};
    TCheckBox cbAspectBorders{"cbAspectBorders"};
    TTrackBar tbAspectGap{"tbAspectGap"};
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
    void ShowCount();
    TfmMainMosaic& main_;
    TWizardThumbEnvironment env_;
    int page_ = 0;
};

} // namespace tess
