/*
 * Connects the pattern editor, the pattern test window and the source corrections window to the
 * main window by assigning lambdas to their hooks and to the main window's buttons and events.
 * Each lambda captures the windows by reference, so all of them must outlive these connections.
 * The main window's OnSourceChanged and OnSourceLoaded handlers are chained: whatever was set
 * before is kept and runs first. LayoutSwitchesOf derives a throwaway mosaic from the main
 * window's controls, so the pattern test draws with the same layout settings a render would take.
 */
#include "windows/editors/EditorWindows.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/Resize.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_SourceCorrect.h"
#include "windows/editors/fm_Test.h"

#include <algorithm>

namespace tess {

TLayoutSettings LayoutSwitchesOf(const TfmMainMosaic& main) {
    // Builds a whole mosaic from the controls, with default derivation inputs, only to read its
    // layout settings. The mosaic is then discarded, so each call derives again from the current
    // control values.
    TMosaic mosaic;
    TDerivationInputs inputs;
    DeriveMosaic(main, inputs, mosaic);
    return TLayoutSettings::From(mosaic, mosaic.Context().Options);
}

void AttachPatternWindows(TfmMainMosaic& main, TfmDefMosaic& editor, TfmTest& test) {
    // One lambda serves both the Tools menu item and the pattern page button, so both show the
    // same editor.
    auto showEditor = [&editor] { editor.Show(); };
    AttachCommand(main.miPatternEditor, showEditor);
    main.bPatternEditor.OnClick = showEditor;
    main.bPatternEditor.SetEnabled(true);

    // Showing the test window draws; a shown one draws again with the new file.
    auto showTest = [&test](const std::string& file) {
        // An empty file name keeps the test window's current file, so the button with no pattern
        // name still shows the last tested one.
        if (!file.empty()) test.eFile.SetText(file);
        if (test.Visible())
            test.ShowPattern();
        else
            test.Show();
    };
    main.bPatternTest.OnClick = [&main, showTest] { showTest(main.lPatternName.Caption()); };
    main.bPatternTest.SetEnabled(true);
    editor.OnShowResult = showTest;
    editor.OnPatternFile = [&main, &test](const std::string& file) {
        // The saved file only goes into the test window's field; nothing is drawn until the test
        // window is shown.
        test.eFile.SetText(file);
        main.RefreshPatterns();
    };

    TPatternTestEnvironment& env = test.Environment();
    env.LayoutBase = [&main] { return LayoutSwitchesOf(main); };
    // A pattern that asks for stretched cell images ticks the main window's box.
    env.PatternLoaded = [&main](int, int, bool stretch) {
        // This only ever ticks the box. A pattern without stretching leaves the user's choice
        // alone, and a box already ticked is not set again.
        if (stretch && !main.cbStretchCellImages.Checked()) main.cbStretchCellImages.SetChecked(true);
    };
}

void AttachSourceCorrectWindow(TfmMainMosaic& main, TfmSourceCorrect& corrections) {
    TSourceCorrectEnvironment& env = corrections.Environment();
    env.CellImageFiles = [&main] { return main.CellImageFiles(); };
    env.CellGrid = [&main] {
        // A blank or zero cell count becomes 1, so the window is never handed a count below one.
        return std::pair{std::max(1, EditInteger(main.eCX.Text())), std::max(1, EditInteger(main.eCY.Text()))};
    };
    env.WorkingSizeChanged = [&main](int width, int height) {
        // Non-positive sizes are ignored, and so are changes made while the main window is
        // loading, so reading a project does not have its source size overwritten by this window.
        if (width <= 0 || height <= 0 || main.Loading) return;
        main.SetSourceSize(width, height);
        main.CalculateMosaicSize();
    };
    // The palette follows the cell images.
    main.CellListChanged().Connect([&corrections] { corrections.ForgetPalette(); });

    auto previousSourceChanged = main.OnSourceChanged;
    // The earlier handler runs first, then the corrections window is told of the new source.
    main.OnSourceChanged = [previousSourceChanged, &corrections] {
        if (previousSourceChanged) previousSourceChanged();
        corrections.NewSource();
    };
    auto previousSourceLoaded = main.OnSourceLoaded;
    main.OnSourceLoaded = [previousSourceLoaded, &corrections](const TFastDIB& picture) {
        if (previousSourceLoaded) previousSourceLoaded(picture);
        corrections.SetFileSourceSize(picture.Width(), picture.Height());
        // The window's box is 500 x 300: a copy twice that size keeps the preview sharp
        // without holding the whole picture.
        TFastDIB preview = picture;
        // Example: a 3000 x 1200 picture gives f = max(1, 3.0, 2.0) = 3 and a 1000 x 400 preview.
        // An 800 x 500 picture gives f = 1 and is kept as it is.
        const double f = std::max({1.0, picture.Width() / 1000.0, picture.Height() / 600.0});
        if (f > 1.0) ResizeSmooth(preview, std::max(1, int(picture.Width() / f)), std::max(1, int(picture.Height() / f)));
        corrections.SetSourcePreview(preview);
    };

    main.bSourceCorrect.OnClick = [&corrections] { corrections.Show(); };
    // Closing the window (OK or Cancel) shows whether the corrections are on.
    corrections.Changed().Connect([&main, &corrections] {
        // The label is only updated once the window is hidden, so changes made while it is open
        // leave the label as it was.
        if (!corrections.Visible()) main.lSourceCorrection.SetVisible(corrections.CorrectionsOn());
    });
    main.bReset.OnClick = [&main, &corrections] {
        corrections.SetCorrectionsOn(false);
        main.lSourceCorrection.SetVisible(false);
        // The file's own size is known only after a source has loaded. Before that, Reset only
        // switches the corrections off and hides the label.
        if (corrections.FileSourceWidth() > 0 && corrections.FileSourceHeight() > 0) {
            main.SetSourceSize(corrections.FileSourceWidth(), corrections.FileSourceHeight());
            main.CalculateMosaicSize();
        }
    };
}

} // namespace tess
