/*
 * Runs the thumbnail gallery wizard and the render it starts. PictureMatrices and WizardCellHeight
 * work out the matrix choices and the cell height. TfmWizardThumb moves through its five pages
 * with GoTo, which sets the main window's target and rebuilds the matrix list on the first two
 * forward steps. Generate then copies every choice into the main window's controls and calls
 * env_.StartRender with a JPEG quality. TWizardRender keeps that quality from Start until
 * Finished, applies it through a chained BeforeExecute, and opens the gallery's first index page
 * once a wizard render has completed.
 */
#include "windows/tools/fm_WizardThumb.h"

#include "base/Translate.h"
#include "outputs/Gallery.h"
#include "windows/tools/GalleryForm.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_MainMosaic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>
#include <utility>
#include <filesystem>
#include <system_error>

namespace tess {

// Builds captions near a square: d is about the square root of a, capped at 50, and d, d+1 and d-1
// columns each get enough rows for a pictures; then the largest exact divisor f adds f x a/f and
// its transpose. For a=20, d=5 gives "5 x 4", "6 x 4" and "4 x 5", and f=5 adds only repeats.
std::vector<std::string> PictureMatrices(int a) {
    std::vector<std::string> out;
    const auto add = [&out](int columns, int rows) {
        const std::string caption = std::to_string(columns) + " x " + std::to_string(rows);
        // Repeats are dropped and the first order is kept, so the first caption always has d
        // columns.
        if (std::find(out.begin(), out.end(), caption) == out.end()) out.push_back(caption);
    };
    // Zero, a negative count or one picture offers only "1 x 1".
    if (a <= 1) {
        add(1, 1);
        return out;
    }
    const auto ceilDiv = [](int x, int y) { return (x + y - 1) / y; };
    // The added 0.98 makes the square root round up except just above a perfect square: 25 gives
    // 5, 26 gives 6.
    const int d = std::min(50, int(std::sqrt(double(a)) + 0.98));
    add(d, ceilDiv(a, d));
    if (d >= 2) {
        add(d + 1, ceilDiv(a, d + 1));
        add(d - 1, ceilDiv(a, d - 1));
    }
    // Below 6 the search starts at a itself, so a=4 adds "4 x 1" and "1 x 4"; a prime of 6 or more
    // adds nothing here.
    for (int f = a < 6 ? a : a / 2 - 1; f >= 2; --f)
        if (a % f == 0) {
            add(f, a / f);
            add(a / f, f);
            break;
        }
    return out;
}

// Landscape (1) and any unknown index divide by 1.3, and results truncate; for a width of 120,
// square gives 120, landscape 92, half-landscape 104, portrait 156 and half-portrait 138.
int WizardCellHeight(int w, int aspect) {
    switch (aspect) {
    case 0: return w;
    case 2: return int(w / 1.15);
    case 3: return int(w * 1.3);
    case 4: return int(w * 1.15);
    default: return int(w / 1.3);
    }
}

TfmWizardThumb::TfmWizardThumb(TfmMainMosaic& main, TWizardThumbEnvironment env)
    : TForm("fmWizardThumb"), main_(main), env_(std::move(env)) {
    SetCaption("Thumbnail Wizard");
    const char* const* p = kPages;
    lbTemplates.SetCaption("Templates");
    Add(lbTemplates, {p[0], "Template"});
    rgFilling.SetCaption("Picture filling order");
    rgFilling.SetItems({"image file name", "random"});
    rgFilling.SetItemIndex(0);
    Add(rgFilling, {p[0], "Template"});
    // FormShow shows template names with spaces in place of underscores, so the selected name is
    // turned back before it is loaded.
    lbTemplates.OnClick = [this] {
        if (env_.LoadTemplate && lbTemplates.ItemIndex() >= 0) {
            std::string name = lbTemplates.SelectedText();
            std::replace(name.begin(), name.end(), ' ', '_');
            env_.LoadTemplate(name);
        }
    };

    eAdd.SetCaption("Picture file or folder");
    bAdd.SetCaption("Add");
    bNewList.SetCaption("Start a new list");
    Add(eAdd, {p[1], "Images", 0});
    Add(bAdd, {p[1], "Images", 0});
    Add(lCount, {p[1], "Images", 1});
    Add(bNewList, {p[1], "Images", 1});
    // ShowCount also enables Next once the cell list is no longer empty.
    bAdd.OnClick = [this] {
        if (env_.AddPictures && !eAdd.Text().empty()) env_.AddPictures(eAdd.Text());
        ShowCount();
    };
    // The cell list is the user's: the wizard adds to it, and empties it only when asked to.
    bNewList.OnClick = [this] {
        // Nothing is removed unless the user confirms.
        if (!main_.ConfirmListReplaced("Remove all %d cell images from the list?")) return;
        main_.RemoveAllCellImages();
        ShowCount();
    };

    rgMatrix.SetCaption("Picture matrix");
    // Filled now with the longer of its lists (leaving the pictures page chooses the list), so
    // the page has its full size before it shows and the wizard keeps one size on every page.
    for (const int limit : {20, 25}) {
        std::vector<std::string> choices = PictureMatrices(limit);
        choices.push_back("User defined");
        // Only a list with more items replaces the one already set; limits 20 and 25 both give
        // three captions plus "User defined", so the list for 20 stays.
        if (int(choices.size()) > rgMatrix.Count()) rgMatrix.SetItems(choices);
    }
    Add(rgMatrix, {p[2], "Matrix"});
    eMatrixX.SetCaption("User defined columns");
    eMatrixY.SetCaption("rows");
    Add(eMatrixX, {p[2], "Matrix", 0});
    Add(eMatrixY, {p[2], "Matrix", 0});
    seImageWidth.SetCaption("Width in pixels");
    seImageWidth.SetRange(16, 5000);
    seImageWidth.SetValue(600);
    Add(seImageWidth, {p[2], "Size"});
    rgAspect.SetCaption("Cell shape");
    rgAspect.SetItems({"square", "landscape", "half-landscape", "portrait", "half-portrait"});
    rgAspect.SetItemIndex(1);
    Add(rgAspect, {p[2], "Size"});
    for (auto [button, width] : {std::pair{&bWidth600, 600}, std::pair{&bWidth800, 800}, std::pair{&bWidth1000, 1000}}) {
        button->SetCaption(std::to_string(width));
        // The width is captured by value, so each preset button sets its own width.
        button->OnClick = [this, width = width] { seImageWidth.SetValue(width); };
        Add(*button, {p[2], "Size", 1});
    }

    eTitle.SetCaption("Title");
    eDir.SetCaption("Destination folder");
    cbIndex.SetCaption("Index file name");
    cbIndex.SetItems(GalleryIndexNames());
    cbIndex.SetItemIndex(0);
    cbCodePage.SetCaption("HTML page encoding");
    // The encodings are copied from the main window's list so the indexes match, and Generate
    // writes the index back directly; an unselected main list starts here at index 0.
    cbCodePage.SetItems(main_.cbCodePage.Items());
    cbCodePage.SetItemIndex(std::max(0, main_.cbCodePage.ItemIndex()));
    for (TControl* c : std::initializer_list<TControl*>{&eTitle, &eDir, &cbIndex, &cbCodePage}) Add(*c, {p[3], "Pages"});
    cbHTML.SetCaption("Generate HTML for each image");
    cbBar.SetCaption("Show button navigation bar");
    cbCopy.SetCaption("Copy cell images to destination directory");
    cbResize.SetCaption("Resize");
    cbExif.SetCaption("Exif details");
    // All five boxes start ticked, and Exif is unticked again just below.
    for (TCheckBox* c : {&cbHTML, &cbBar, &cbCopy, &cbResize, &cbExif}) {
        c->SetChecked(true);
        Add(*c, {p[3], "Pages"});
    }
    cbExif.SetChecked(false);
    // Unticking HTML also unticks Exif; ticking HTML again leaves Exif unticked.
    cbHTML.OnClick = [this] {
        if (!cbHTML.Checked()) cbExif.SetChecked(false);
    };
    seWidth.SetCaption("Width");
    seWidth.SetRange(16, 10000);
    seWidth.SetValue(600);
    seHeight.SetCaption("Height");
    seHeight.SetRange(16, 10000);
    seHeight.SetValue(400);
    Add(seWidth, {p[3], "Pages", 0});
    Add(seHeight, {p[3], "Pages", 0});
    // The picture box presets; each also resizes.
    for (auto [button, w, h] : {std::tuple{&bBox600, 600, 400}, std::tuple{&bBox700, 700, 450},
                                std::tuple{&bBox800, 800, 600}, std::tuple{&bBox900, 900, 675}}) {
        button->SetCaption(std::to_string(w) + " x " + std::to_string(h));
        button->OnClick = [this, w = w, h = h] {
            seWidth.SetValue(w);
            seHeight.SetValue(h);
            cbResize.SetChecked(true);
        };
        Add(*button, {p[3], "Pages", 1});
    }
    bComments.SetCaption("Comments...");
    bWatermark.SetCaption("Watermark...");
    bFooter.SetCaption("Footer...");
    bBorders.SetCaption("Borders...");
    bComments.OnClick = [this] { if (env_.OpenComments) env_.OpenComments(); };
    bWatermark.OnClick = [this] { if (env_.OpenWatermark) env_.OpenWatermark(); };
    bFooter.OnClick = [this] { if (env_.OpenFooter) env_.OpenFooter(); };
    bBorders.OnClick = [this] { if (env_.OpenBorders) env_.OpenBorders(); };
    for (TButton* b : {&bComments, &bWatermark, &bFooter, &bBorders}) Add(*b, {p[3], "More", 0});

    cbScheme.SetCaption("Color scheme");
    cbScheme.SetItems(GalleryColourSchemes());
    cbScheme.SetItemIndex(0);
    Add(cbScheme, {p[4], "Look"});
    // A scheme brings its background colour, as it does in the main window.
    cbScheme.OnChange = [this] {
        // With no scheme selected nothing changes.
        if (cbScheme.ItemIndex() < 0) return;
        pBackground.SetColor(GalleryColourScheme(cbScheme.ItemIndex()).Background);
        // Switches the background to "Color" so the scheme's colour is the one used.
        rgBackground.SetItemIndex(0);
    };
    cbAntialias.SetCaption("Antialiasing");
    cbStretchImages.SetCaption("Stretch images");
    Add(cbAntialias, {p[4], "Look"});
    Add(cbStretchImages, {p[4], "Look"});
    rgBackground.SetCaption("Background");
    rgBackground.SetItems({"Color", "Image", "Tiled image"});
    rgBackground.SetColumns(3);
    rgBackground.SetItemIndex(0);
    Add(rgBackground, {p[4], "Background"});
    pBackground.SetCaption("Background color");
    pBackground.SetColor(GalleryColourScheme(0).Background);
    Add(pBackground, {p[4], "Background"});
    eBackgroundImage.SetCaption("Background image");
    Add(eBackgroundImage, {p[4], "Background"});
    cbStretchBack.SetCaption("Stretch to cell");
    Add(cbStretchBack, {p[4], "Background"});
    cbFixAspect.SetCaption("Fix aspect ratio");
    cbFixAspect.SetChecked(true);
    cbAspectBorders.SetCaption("Borders");
    cbAspectBorders.SetChecked(true);
    Add(cbFixAspect, {p[4], "Aspect", 0});
    Add(cbAspectBorders, {p[4], "Aspect", 0});
    tbAspectGap.SetCaption("Gap");
    tbAspectGap.SetRange(0, 20);
    tbAspectGap.SetPosition(5);
    Add(tbAspectGap, {p[4], "Aspect"});
    tbJpegWizard.SetCaption("JPEG Compression");
    tbJpegWizard.SetRange(0, 10);
    tbJpegWizard.SetPosition(5);
    Add(tbJpegWizard, {p[4], "Look"});

    bBack.SetCaption("< Back");
    bNext.SetCaption("Next >");
    bGenerate.SetCaption("Generate");
    Add(bBack, {"", "", 0});
    Add(bNext, {"", "", 0});
    Add(bGenerate, {"", "", 0});
    // GoTo clamps the page, so Back on the first page and Next on the last stay where they are.
    bBack.OnClick = [this] { GoTo(page_ - 1); };
    bNext.OnClick = [this] { GoTo(page_ + 1); };
    bGenerate.OnClick = [this] { Generate(); };
}

void TfmWizardThumb::ShowCount() {
    lCount.SetCaption(std::to_string(main_.CellImageFiles().size()) + " " + TranslateMessage("files"));
    // Next is enabled on every page but the last, except on Images while the cell list is empty,
    // the same rule GoTo applies.
    bNext.SetEnabled(page_ < 4 && (page_ != 1 || !main_.CellImageFiles().empty()));
}

void TfmWizardThumb::FormShow() {
    if (!main_.cbThumbFileName.Items().empty()) main_.cbThumbFileName.SetItemIndex(0);
    // A gallery shows its pictures in plain rectangles, whatever pattern the last mosaic had
    // (a pattern's period would also change the matrix the user picks).
    main_.SelectBasicPattern();
    // With no gallery folder set, the default is "Thumbnail" in the work folder, whose path ends
    // with "/".
    if (main_.eThumbDir.Text().empty()) main_.eThumbDir.SetText(env_.WorkFolder + "Thumbnail");
    eDir.SetText(main_.eThumbDir.Text());
    // "random" (1) sets the main window's filling index 1, and file name order sets its index 2.
    main_.rgCellFillingType.SetItemIndex(rgFilling.ItemIndex() == 1 ? 1 : 2);
    main_.cbCrop.SetChecked(true);
    if (env_.Templates) {
        std::vector<std::string> names = env_.Templates();
        for (std::string& n : names) std::replace(n.begin(), n.end(), '_', ' ');
        lbTemplates.SetItems(names);
    }
    // Each showing starts again on the first page.
    GoTo(0);
    ShowCount();
}

void TfmWizardThumb::GoTo(int page) {
    // Requests outside 0..4 are clamped; the steps below run only for the forward moves from page
    // 0 to 1 and from 1 to 2, not when going back.
    page = std::clamp(page, 0, 4);
    if (page_ == 0 && page == 1) {
        // The gallery's mosaic is a JPEG of its own beside the last target, so a photo mosaic
        // made before is never written over.
        const std::string target = main_.eTarget.Text();
        const std::size_t slash = target.rfind('/');
        // e.g. "pics/photo.jpg" becomes "pics/Gallery.jpg", and a target with no folder becomes
        // "Gallery.jpg".
        main_.eTarget.SetText((slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "Gallery.jpg");
    }
    if (page_ == 1 && page == 2) {
        // The matrix list is rebuilt only here, from the cell count at the moment the Images page
        // is left.
        LeaveImages();
        // Wide screens show a wider gallery.
        if (env_.ScreenWidth && env_.ScreenWidth() > 1000) bWidth800.Click();
    }
    // page_ changes only after the checks above, which compare the old page with the new one.
    page_ = page;
    Pages().SetActivePageIndex(page);
    bBack.SetEnabled(page > 0);
    bNext.SetEnabled(page < 4 && (page != 1 || !main_.CellImageFiles().empty()));
}

void TfmWizardThumb::LeaveImages() {
    const int n = int(main_.CellImageFiles().size());
    // More than 24 pictures get the matrices for 20 a page, otherwise those for 25; the first
    // caption is selected.
    const int limit = n > 24 ? 20 : 25;
    std::vector<std::string> choices = PictureMatrices(limit);
    choices.push_back("User defined");
    rgMatrix.SetItems(choices);
    rgMatrix.SetItemIndex(0);
}

void TfmWizardThumb::Matrix(int& columns, int& rows) const {
    // With no selection the caption is empty, which falls through to 6 x 6.
    std::string caption = rgMatrix.ItemIndex() >= 0 ? rgMatrix.Items()[std::size_t(rgMatrix.ItemIndex())] : "";
    // Each user-defined field is cut to 4 characters before parsing, so "12345" reads as 1234.
    if (caption == "User defined") caption = eMatrixX.Text().substr(0, 4) + " x " + eMatrixY.Text().substr(0, 4);
    columns = rows = 6;
    const std::size_t x = caption.find(" x ");
    if (x == std::string::npos) return;
    // std::stoi reads the leading digits ("5 x 4" gives 5 and 4) and throws on text without them;
    // any failure sets both back to 6, and the results are then clamped to 1..1000.
    try {
        columns = std::stoi(caption.substr(0, x));
        rows = std::stoi(caption.substr(x + 3));
    } catch (...) {
        columns = rows = 6;
    }
    columns = std::clamp(columns, 1, 1000);
    rows = std::clamp(rows, 1, 1000);
}

bool TfmWizardThumb::Generate() {
    int columns = 6, rows = 6;
    Matrix(columns, rows);
    // The picture width is shared among the columns, at least 1 pixel each; e.g. 600 pixels over 5
    // columns gives cells 120 wide, and landscape makes them 92 high.
    const int width = std::max(1, seImageWidth.Value() / columns);
    main_.eCX.SetText(std::to_string(columns));
    main_.eCY.SetText(std::to_string(rows));
    main_.eCW.SetText(std::to_string(width));
    main_.eCH.SetText(std::to_string(std::max(1, WizardCellHeight(width, rgAspect.ItemIndex()))));
    main_.eThumbTitle.SetText(eTitle.Text());
    // An empty destination leaves the main window's folders as they are.
    if (!eDir.Text().empty()) {
        // The picture copies go with the pages when both shared a folder (as they do from the
        // start): the wizard's gallery is one folder that can be put on a web site as it is.
        const auto folder = [](std::string d) {
            while (d.size() > 1 && d.back() == '/') d.pop_back();
            return d;
        };
        // The picture folder follows only when it is empty or names the same folder as the pages,
        // with trailing slashes ignored; a lone "/" is kept.
        if (main_.eThumbIMGDir.Text().empty() || folder(main_.eThumbIMGDir.Text()) == folder(main_.eThumbDir.Text()))
            main_.eThumbIMGDir.SetText(eDir.Text());
        main_.eThumbDir.SetText(eDir.Text());
    }
    main_.cbThumbFileName.SetText(cbIndex.Text());
    if (cbCodePage.ItemIndex() >= 0) main_.cbCodePage.SetItemIndex(cbCodePage.ItemIndex());
    main_.cbGenerateHTML.SetChecked(cbHTML.Checked());
    // A ticked bar selects rbThumbBar1 with all six buttons ticked; otherwise rbThumbBar3 is
    // selected.
    if (cbBar.Checked()) {
        main_.rbThumbBar1.SetChecked(true);
        for (TCheckBox* b : {&main_.cbThumbButton1, &main_.cbThumbButton2, &main_.cbThumbButton3, &main_.cbThumbButton4,
                             &main_.cbThumbButton5, &main_.cbThumbButton6})
            b->SetChecked(true);
    } else {
        main_.rbThumbBar3.SetChecked(true);
    }
    main_.cbCopyThumbImages.SetChecked(cbCopy.Checked());
    main_.cbResizeThumbCells.SetChecked(cbResize.Checked());
    main_.seThumbWidth.SetValue(seWidth.Value());
    main_.seThumbHeight.SetValue(seHeight.Value());
    // A ticked Exif box sets index 2, otherwise index 0.
    main_.rgExif.SetItemIndex(cbExif.Checked() ? 2 : 0);
    main_.cbAntialias.SetChecked(cbAntialias.Checked());
    main_.cbStretchCellImages.SetChecked(cbStretchImages.Checked());
    main_.cbFixAspect.SetChecked(cbFixAspect.Checked());
    main_.cbCellAspectBorders.SetChecked(cbAspectBorders.Checked());
    main_.tbAspectGap.SetPosition(tbAspectGap.Position());
    // The scheme's colours first; the background chosen here is the last word.
    ApplyColourScheme(main_, cbScheme.ItemIndex(), nullptr);
    main_.pBackgound.SetColor(pBackground.Color());
    const int background = rgBackground.ItemIndex();
    (background == 1 ? main_.rbBack2 : background == 2 ? main_.rbBack3 : main_.rbBack0).SetChecked(true);
    if (background > 0) main_.eBackgroundImage.SetText(eBackgroundImage.Text());
    main_.cbStretchBackImage.SetChecked(cbStretchBack.Checked());
    // The gallery and the copy of the mosaic image are always switched on for a wizard render.
    main_.cbGenerateThumbnail.SetChecked(true);
    main_.cbCopyMosaicImage.SetChecked(true);
    // The slider's 0..10 maps to JPEG quality 70..100 in steps of 3; the starting position 5 gives
    // 85.
    const int quality = tbJpegWizard.Position() * 3 + 70;
    // False when no render callback is set or when it refused.
    return env_.StartRender && env_.StartRender(quality);
}

// ---- The wizard's render ----------------------------------------------------------------------

void TWizardRender::Attach(TRenderEnvironment& env) {
    // The earlier handler is captured by value and runs first, so attaching keeps whatever was
    // already set.
    auto before = env.BeforeExecute;
    env.BeforeExecute = [before, this](TMosaic& m) {
        if (before) before(m);
        const int quality = quality_.load();
        // Only a positive value, which marks a wizard render, overrides that render's JPEG
        // quality, clamped to 1..100; -1 leaves the context as it was.
        if (quality > 0) m.Context().ImageIo.JpegQuality = std::clamp(quality, 1, 100);
    };
}

bool TWizardRender::Start(TfmMainMosaic& main, const TRenderCommand& command, int jpegQuality) {
    if (command.Running() || !main.miFullSize.OnClick) return false;
    // Stored before the click so that the BeforeExecute of the render it starts sees the quality.
    quality_.store(jpegQuality);
    main.miFullSize.OnClick();
    // A refused render leaves no wizard quality behind, so a later render from the menu is not
    // taken for the wizard's.
    if (!command.Result().Started) {
        quality_.store(-1);
        return false;
    }
    return true;
}

void TWizardRender::Finished(const TRenderResult& result) {
    // The exchange clears the quality and tells whether this render was the wizard's, so a second
    // call for the same render does nothing.
    if (quality_.exchange(-1) < 0) return;
    if (!result.Started || result.Stopped || result.Failed) return;
    const std::string& page = gallery_.FirstIndexPage();
    std::error_code ec;
    // The page opens only when the gallery names a first index page that exists as a regular file;
    // an error from the check goes into ec and just skips the call.
    if (!page.empty() && std::filesystem::is_regular_file(page, ec) && OpenPage) OpenPage(page);
}

} // namespace tess
