// The window "Cell auto size render options": how often a render divides the merged cells of
// the filling grid that matched worst, how many of them, and how eagerly large cells are
// divided. The render reads these values (AutoDivideSettings); choosing a prefill size here
// prefills the grid editor's grid.
#pragma once

#include "ui/Form.h"
#include "windows/main/MosaicDerivation.h"

#include <functional>

namespace tess {

class TfmMainMosaic;

class TfmAutoSizeRender : public TForm {
public:
    explicit TfmAutoSizeRender(TfmMainMosaic& main);

    TTrackBar tbAutodivide{"tbAutodivide"};               // "Divide  repeat", 0..20
    TTrackBar tbDividelimit{"tbDividelimit"};             // 1..99
    TTrackBar tbDivideSizePriority{"tbDivideSizePriority"}; // 1..100
    TCheckBox cbDivideRecursive{"cbDivideRecursive"};
    TCheckBox cbDivideIterate{"cbDivideIterate"};
    TComboBox cbPrefill{"cbPrefill"};                     // "no change", "2" .. "64"
    TButton bStartRender{"bStartRender"};
    TButton bStartFastRender{"bStartFastRender"};
    TButton bOK{"bOK"};

    // The values a render takes.
    TAutoDivideSettings Settings() const;

    // Told the prefill list item chosen (above "no change"): the grid editor prefills.
    std::function<void(int item)> OnPrefillChosen;

private:
    TfmMainMosaic& main_;
};

} // namespace tess
