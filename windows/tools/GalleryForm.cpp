/*
 * Carries the main window's gallery controls into TGallerySettings and hooks gallery output into
 * renders. AttachGallery chains onto the environment's BeforeExecute. For each render whose
 * options ask for an HTML thumbnail gallery, it re-reads the form, applies the caller's
 * adjustment, settles the picture folder and hands the gallery to the mosaic's context.
 */
#include "windows/tools/GalleryForm.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "windows/main/RenderCommand.h"
#include "windows/main/fm_MainMosaic.h"

#include <algorithm>

namespace tess {

// Starts from the given settings, so values the form can't express, such as an empty charset, keep
// their earlier values.
TGallerySettings GallerySettingsFromForm(const TfmMainMosaic& f, TGallerySettings s) {
    s.IndexFileName = f.cbThumbFileName.Text();
    // "charset=utf-8 (Unicode)": the value after "charset=" up to the first blank.
    std::string charset = f.cbCodePage.Text();
    // Example: "charset=utf-8 (Unicode)" becomes "charset=utf-8" and then "utf-8". Text without
    // the prefix is kept up to its first blank.
    charset = charset.substr(0, charset.find(' '));
    if (charset.rfind("charset=", 0) == 0) charset = charset.substr(8);
    if (!charset.empty()) s.Charset = charset;
    s.ButtonSet = std::max(0, f.cbImageButtonSet.ItemIndex());
    s.Decompose = f.cbDecompose.Checked();
    // Item 0 means 2 parts. With no selection (-1) the count would be 1, so it is clamped up to 2.
    s.DecomposeCount = std::clamp(f.cbdecoposeValue.ItemIndex() + 2, 2, 10);
    s.FontColor = TColor(f.pFontColor.Color());
    s.GenerateImagePages = f.cbGenerateHTML.Checked();
    // The second, third and fourth bar buttons give 1, 2 and 3. Anything else gives 0.
    s.BarPosition = f.rbThumbBar2.Checked() ? 1 : f.rbThumbBar3.Checked() ? 2 : f.RadioButton1.Checked() ? 3 : 0;
    s.CopyCellImages = f.cbCopyThumbImages.Checked();
    s.CopyMosaicImage = f.cbCopyMosaicImage.Checked();
    s.ThumbWidth = f.seThumbWidth.Value();
    s.ThumbHeight = f.seThumbHeight.Value();
    s.ResizeImages = f.cbResizeThumbCells.Checked();
    s.Title = f.eThumbTitle.Text();
    s.ShowHome = f.cbThumbButton1.Checked();
    s.ShowFirst = f.cbThumbButton2.Checked();
    s.ShowPrev = f.cbThumbButton3.Checked();
    s.ShowNext = f.cbThumbButton4.Checked();
    s.ShowLast = f.cbThumbButton5.Checked();
    s.UseGapImages = f.cbThumbButton6.Checked();
    s.TextButtons = f.cbTextButtons.Checked();
    s.ExifMode = std::max(0, f.rgExif.ItemIndex());
    s.DestDir = f.eThumbDir.Text();
    s.CellImageDir = f.eThumbIMGDir.Text();
    s.FontSize = f.cbFontSizeHTML.ItemIndex() >= 0 ? f.cbFontSizeHTML.Text() : "none";
    s.Grayscale = f.cbBWMode.Checked();
    return s;
}

void ApplyColourScheme(TfmMainMosaic& f, int scheme, TColor* borders) {
    // An unknown scheme leaves every colour as it is.
    if (scheme < 0 || scheme >= int(GalleryColourSchemes().size())) return;
    const TGalleryScheme c = GalleryColourScheme(scheme);
    f.pAspectBackColor.SetColor(c.AspectBack);
    f.pBackgound.SetColor(c.Background);
    f.pFontColor.SetColor(c.Font);
    f.pAspectBorderColor.SetColor(c.AspectBorder);
    f.pBorderColor.SetColor(c.CellBorder);
    // The copy border colour only goes out when the caller asks for it.
    if (borders) *borders = c.CopyBorder;
    f.rbBack0.SetChecked(true);
    f.tbBorderAvg.SetPosition(1);
}

namespace {

std::string WithSlash(std::string folder) {
    // Adds a trailing slash so that folder comparisons ignore it; an empty folder stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

void AttachGallery(TRenderEnvironment& env, const TfmMainMosaic& f, TGallery& gallery,
                   std::function<void(TGallerySettings&)> adjust) {
    auto before = env.BeforeExecute;
    // f and gallery are captured by reference, so both must outlive every render of this
    // environment.
    env.BeforeExecute = [before, &f, &gallery, adjust](TMosaic& m) {
        // The earlier hook always runs first, even for renders without a gallery.
        if (before) before(m);
        if (!m.Context().Options.HtmlThumbnail) return;
        gallery.Settings = GallerySettingsFromForm(f, gallery.Settings);
        // The picture copies follow the gallery folder unless the user gave them a place of
        // their own: a gallery whose folder alone was changed stays one folder to publish.
        const std::string images = WithSlash(f.eThumbIMGDir.Text());
        const bool ownPlace = images != WithSlash(f.WorkFolder() + "Thumbnail/") &&
                              images != WithSlash(f.eThumbDir.Text());
        // Runs before the folder rule, so an adjusted CellImageDir is overwritten unless the user
        // gave the pictures a place of their own.
        if (adjust) adjust(gallery.Settings);
        if (!ownPlace) gallery.Settings.CellImageDir = gallery.Settings.DestDir;
        m.Context().Gallery = &gallery;
    };
}

} // namespace tess
