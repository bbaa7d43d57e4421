// The colour-mask list window: a second list of cell images that the cells of the colour mask's
// key colour are filled from, how each cell picks its image (in file order or at random) and
// whether the picked images may be flipped at random. The project file saves the list and the
// switches; every render reads them.
#pragma once

#include "ui/Form.h"

#include <string>
#include <vector>

namespace tess {

class IDialogs;
class TfmMainMosaic;
struct TDerivationInputs;

class TfmColorMaskList : public TForm {
public:
    // The dialogs and the sub-folder switch are the main window's; without dialogs "Add
    // File(s)" and "Add Dir" do nothing.
    TfmColorMaskList(TfmMainMosaic& main, IDialogs* dialogs);

    TListBox mFileImages{"mFileImages"};
    TLabel lCount{"lCount"};
    TRadioGroup rgColorMaskType{"rgColorMaskType"}; // 0 "File order", 1 "Random"
    TCheckBox cbColorMaskRandomFlip1{"cbColorMaskRandomFlip1"};
    TCheckBox cbColorMaskRandomFlip2{"cbColorMaskRandomFlip2"};
    TButton bAddFiles{"bAddFiles"};
    TButton bAddDir{"bAddDir"};
    TButton bClear{"bClear"};
    TButton bClearAll{"bClearAll"};
    TButton bOK{"bOK"};

    const std::vector<std::string>& Files() const { return mFileImages.Items(); }
    // Appends the files not yet listed, in order; returns how many were added.
    int AddFiles(const std::vector<std::string>& files);
    void AddFilesDialog();
    void AddDirDialog();
    // Removes the selected entry; the selection stays at its index or moves to the last one.
    void ClearSelected();
    void ClearAll();
    void UpdateCount();

    // What a render takes from the window: the list (one file a line), the picking mode and
    // the flips (1 horizontal, 2 vertical).
    std::string FileListText() const;
    int Mode() const;
    int RandomFlip() const;

protected:
    void FormShow() override; // a loaded project may have changed the list

private:
    TfmMainMosaic& main_;
    IDialogs* dialogs_;
    std::string lastFolder_;
};

// Hands a render the window's list, picking mode and flips.
void FillColorMaskSettings(const TfmColorMaskList& window, TDerivationInputs& inputs);

} // namespace tess
