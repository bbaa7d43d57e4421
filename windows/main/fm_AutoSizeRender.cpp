/*
 * Builds the "Cell auto size render options" window with three track bars and two check boxes for
 * the divide settings, a prefill size list, two render buttons and OK, each added under its group
 * caption. Settings reads the controls at the moment it is called. The render buttons click the
 * main window's own menu items, so both renders run through the menu's path.
 */
#include "windows/main/fm_AutoSizeRender.h"

#include "windows/main/fm_MainMosaic.h"

#include <string>
#include <vector>

namespace tess {

TfmAutoSizeRender::TfmAutoSizeRender(TfmMainMosaic& main) : TForm("fmAutoSizeRender"), main_(main) {
    SetCaption("Cell auto size render options");
    const std::string group = "Divide cells while rendering";
    tbAutodivide.SetCaption("Divide  repeat");
    tbAutodivide.SetRange(0, 20);
    tbAutodivide.SetHint("How many times the render divides the worst matched merged cells");
    tbDividelimit.SetCaption("Divide limit");
    tbDividelimit.SetRange(1, 99);
    tbDividelimit.SetPosition(50);
    tbDividelimit.ValueSuffix = " %";
    tbDivideSizePriority.SetCaption("Size priority");
    tbDivideSizePriority.SetRange(1, 100);
    tbDivideSizePriority.SetPosition(5);
    cbDivideRecursive.SetCaption("Divide recursive");
    cbDivideIterate.SetCaption("Iterate divide");
    std::vector<std::string> sizes{"no change"};
    // Index 0 is "no change", and indices 1 to 63 hold the sizes 2 to 64.
    for (int a = 2; a <= 64; ++a) sizes.push_back(std::to_string(a));
    cbPrefill.SetItems(sizes);
    cbPrefill.SetItemIndex(0);
    cbPrefill.SetCaption("Prefill size");
    bStartRender.SetCaption("Start render");
    bStartRender.SetHint("Start render|Start generating mosaic");
    bStartFastRender.SetCaption("Start fast render");
    bStartFastRender.SetHint("Start fast render|Start fast generating mosaic");
    bOK.SetCaption("OK");
    bOK.Default = true;

    Add(tbAutodivide, {"", group});
    Add(tbDividelimit, {"", group});
    Add(tbDivideSizePriority, {"", group});
    Add(cbDivideRecursive, {"", group});
    Add(cbDivideIterate, {"", group});
    Add(cbPrefill, {"", "Grid"});
    Add(bStartRender, {"", "Render", 0});
    Add(bStartFastRender, {"", "Render", 0});
    Add(bOK);

    // Choosing "no change" reports nothing. Any other choice reports its index minus one, so "2"
    // at index 1 reports 0.
    cbPrefill.OnChange = [this] {
        const int i = cbPrefill.ItemIndex();
        if (i > 0 && OnPrefillChosen) OnPrefillChosen(i - 1);
    };
    // Clicking the menu items reuses whatever those items do, including their checks.
    bStartRender.OnClick = [this] { main_.miFullSize.Click(); };
    bStartFastRender.OnClick = [this] { main_.miFastRender.Click(); };
    bOK.OnClick = [this] { Close(); };
}

TAutoDivideSettings TfmAutoSizeRender::Settings() const {
    TAutoDivideSettings s;
    s.Repeat = tbAutodivide.Position();
    s.Limit = tbDividelimit.Position();
    s.SizePriority = tbDivideSizePriority.Position();
    s.Recursive = cbDivideRecursive.Checked();
    s.Iterate = cbDivideIterate.Checked();
    return s;
}

} // namespace tess
