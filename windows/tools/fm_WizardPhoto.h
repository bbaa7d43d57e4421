// "Photo Mosaic Wizard": a first mosaic in four steps, each done with the main window's own
// commands: a source picture, the cell pictures, the size, the result file; then "Create
// mosaic" renders it and, when asked, shows it once it is finished.
#pragma once

#include "ui/Form.h"

#include <functional>

namespace tess {

class TfmMainMosaic;

class TfmWizardPhoto : public TForm {
public:
    explicit TfmWizardPhoto(TfmMainMosaic& main);

    static constexpr const char* Steps[4] = {"1. Source picture", "2. Cell pictures", "3. Mosaic size",
                                             "4. Result"};

    TLabel lSource{"lSource"};
    TButton bSource{"bSource"};
    TLabel lCells{"lCells"};
    TButton bAddDir{"bAddDir"};
    TButton bAddFiles{"bAddFiles"};
    TSpinEdit seCellsAcross{"seCellsAcross"};
    TComboBox cbCellSize{"cbCellSize"};
    TLabel lSize{"lSize"};
    TEdit eTarget{"eTarget"};
    TCheckBox cbShowResult{"cbShowResult"};
    TButton bCreate{"bCreate"};
    TButton bClose{"bClose"};

    // Starts the main window's full-size render (its Render menu entry, as wired).
    std::function<void()> StartRender;
    // A render has finished (not stopped): shows the mosaic when the box is ticked.
    void RenderFinished(bool completed);

protected:
    void FormShow() override;

private:
    // The steps' labels from the main window's state.
    void Refresh();
    // Cells across and the cell size into the main window; the rows follow the source's aspect.
    void ApplySize();

    TfmMainMosaic& main_;
    bool refreshing_ = false;
    bool started_ = false;
};

} // namespace tess
