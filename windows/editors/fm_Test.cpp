/*
 * Builds the pattern test window: fields for the cell size and count, the pattern file, the border
 * width and colour, and a paint box for the result. "Show", and each showing of the window, reads
 * the fields into a TPatternTestSettings and adds the main window's layout inputs from the
 * environment. It then passes them to DrawPatternTest with the window itself as layout host, so
 * layout messages and the loaded pattern's first record come back through ShowLayoutMessage and
 * PatternLoaded. A drawn result is kept in canvas_ and shown_, which Paint draws, shrunk when it
 * does not fit.
 */
#include "windows/editors/fm_Test.h"

#include "windows/PaintBitmap.h"
#include "base/Numbers.h"
#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace tess {

TfmTest::TfmTest(TPatternTestEnvironment env) : TForm("fmTest"), env_(std::move(env)) {
    SetCaption("Test of Mosaic Pattern");
    // The folder must end in "/" because the default file and the dialog's start folder are made
    // by plain concatenation, e.g. "Pat" becomes "Pat/PUZZLE.MPD"; an empty folder stays empty.
    if (!env_.PatternFolder.empty() && env_.PatternFolder.back() != '/') env_.PatternFolder += '/';
    const char* cell = "Cell params";
    ecw.SetCaption("Cell Width");
    ech.SetCaption("Cell Height");
    ecx.SetCaption("Count X");
    ecy.SetCaption("Count Y");
    ecw.SetText("50");
    ech.SetText("50");
    ecx.SetText("15");
    ecy.SetText("15");
    Add(ecw, {"", cell, 0});
    Add(ech, {"", cell, 0});
    Add(ecx, {"", cell, 0});
    Add(ecy, {"", cell, 0});
    const char* def = "Mosaic pattern definition";
    eFile.SetCaption("File");
    eFile.SetText(env_.PatternFolder + "PUZZLE.MPD");
    Add(eFile, {"", def, 0});
    Button1.SetCaption("Select");
    Add(Button1, {"", def, 0});
    eBorder.SetCaption("Border Width");
    eBorder.SetText("2");
    Add(eBorder, {"", def, 1});
    pColor.SetCaption("Border colour");
    pColor.SetColor(0);
    Add(pColor, {"", def, 1});
    cbUseBlur.SetCaption("Use Blur");
    // The box is hidden, but ShowPattern still reads its state into the settings' Blur.
    cbUseBlur.SetVisible(false);
    Add(cbUseBlur, {"", def, 1});
    bShow.SetCaption("Show");
    bShow.Default = true;
    Add(bShow, {"", def, 1});
    // The picture takes the room the window has under the fields.
    Image.SetSize(1000, 460);
    Add(Image, {"", "Result"});
    Image.Grow = TGrow::Both;

    Button1.OnClick = [this] { SelectFile(); };
    pColor.OnClick = [this] {
        // Without a dialogs object the colour cannot be picked; a cancelled pick leaves the colour
        // as it was.
        if (!env_.Dialogs) return;
        if (const auto c = env_.Dialogs->PickColor(pColor.Color())) pColor.SetColor(*c);
    };
    bShow.OnClick = [this] { ShowPattern(); };
    Image.OnPaint = [this](TPaintCanvas& c) { Paint(c); };
    Image.OnKeyDown = [this](const std::string& key) {
        if (key == "Esc" || key == "Escape") Close();
    };
    ActiveControl = &bShow;
}

void TfmTest::SelectFile() {
    if (!env_.Dialogs) return;
    TFileDialogOptions o;
    o.Title = "Select";
    o.Filter = kFilter;
    o.DefaultExt = "mpd";
    o.InitialDir = env_.PatternFolder;
    if (const auto file = env_.Dialogs->OpenFile(o)) eFile.SetText(*file);
}

void TfmTest::FormShow() {
    // Bounds are cleared before each showing, so a Show that fails here leaves empty bounds rather
    // than those of an earlier picture.
    bounds_ = {};
    ShowPattern();
}

bool TfmTest::ShowPattern() {
    error_.clear();
    std::error_code ec;
    const std::string file = eFile.Text();
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        error_ = "no pattern file \"" + file + "\"";
        return false; // the previous picture stays
    }
    TPatternTestSettings t;
    // Fields are read in the order CountX, CountY, CellWidth, CellHeight, and the first one that
    // is not an integer stops the Show with that field's own text in the message.
    for (auto [edit, out] : {std::pair{&ecx, &t.CountX}, {&ecy, &t.CountY}, {&ecw, &t.CellWidth}, {&ech, &t.CellHeight}}) {
        const auto v = ParseInteger<int>(TrimView(edit->Text()));
        if (!v) {
            error_ = "'" + edit->Text() + "' is not a valid integer value";
            if (env_.Dialogs) env_.Dialogs->ShowError(error_);
            return false;
        }
        *out = *v;
    }
    // Zero or negative values pass the parse but are refused here, e.g. Count X "0".
    if (t.CountX < 1 || t.CountY < 1 || t.CellWidth < 1 || t.CellHeight < 1) {
        error_ = "Please enter correct size";
        if (env_.Dialogs) env_.Dialogs->ShowError(error_);
        return false;
    }
    t.PatternFile = file;
    // A border width that does not parse becomes 0 without a message.
    t.BorderWidth = ParseInteger<int>(TrimView(eBorder.Text())).value_or(0);
    t.BorderColour = pColor.Color();
    t.Blur = cbUseBlur.Checked();
    // Without LayoutBase the settings keep their default-constructed layout inputs.
    if (env_.LayoutBase) t.Base = env_.LayoutBase();
    // The test draws its own grid: the main window's merged cells do not apply to it.
    t.Base.UseDifferentCellSizes = false;
    t.Base.Grid = nullptr;
    // The window receives the layout's messages through its ILayoutHost overrides below.
    t.Host = this;
    TPatternTestResult r = DrawPatternTest(t);
    if (r.Drawn) {
        canvas_ = std::move(r.Canvas);
        bounds_ = r.Bounds;
        shown_ = CanvasOfBitmap(canvas_);
    } else {
        // On failure canvas_, bounds_ and shown_ keep the last drawn picture; only the message
        // changes.
        error_ = r.Error;
    }
    Image.Invalidate();
    return r.Drawn;
}

void TfmTest::ShowLayoutMessage(const std::string& text) {
    if (env_.Dialogs)
        env_.Dialogs->ShowError(text);
    else
        tess::ShowLayoutMessage(nullptr, text);
}

void TfmTest::PatternLoaded(int multiX, int multiY, bool stretchImages) {
    if (env_.PatternLoaded) env_.PatternLoaded(multiX, multiY, stretchImages);
}

void TfmTest::Paint(TPaintCanvas& canvas) {
    canvas.Fill(0x808080);
    // An empty picture leaves only the grey fill.
    if (shown_.Width <= 0 || shown_.Height <= 0) return;
    // Unscaled from the top-left corner when it fits; a larger test is shrunk, aspect kept, so
    // that every row and column shows on a small screen.
    const double scale = std::min({1.0, double(canvas.Width) / shown_.Width, double(canvas.Height) / shown_.Height});
    if (scale >= 1.0) {
        // At scale 1 the picture is no wider and no taller than the canvas, so these indexes stay
        // inside both pixel arrays.
        for (int y = 0; y < shown_.Height; ++y)
            for (int x = 0; x < shown_.Width; ++x)
                canvas.Pixels[std::size_t(y) * std::size_t(canvas.Width) + std::size_t(x)] =
                    shown_.Pixels[std::size_t(y) * std::size_t(shown_.Width) + std::size_t(x)];
        return;
    }
    // The drawn size is held at 1x1 pixel or more even for an extreme shrink.
    canvas.StretchDraw(shown_, 0, 0, std::max(1, int(shown_.Width * scale)), std::max(1, int(shown_.Height * scale)));
}

} // namespace tess
