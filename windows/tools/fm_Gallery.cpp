/*
 * Builds the five gallery option windows and their Apply methods. The comment window keeps its
 * comments in a hidden list of "path=comment" lines. It reparses that list into a map for every
 * lookup, edit and Apply. SetComment rewrites the whole list from the map, so the lines stay
 * sorted by path with one line per path. The footer window reads and writes its own text file,
 * while the link, border and watermark windows only hold control values. TGalleryWindows::Apply
 * copies each window that is set into the gallery settings.
 */
#include "windows/tools/fm_Gallery.h"

#include "base/AtomicFile.h"
#include "base/WorkFolder.h"
#include "base/Text.h"
#include "base/Paths.h"
#include "base/ReadFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tess {

// ---- Comments ----------------------------------------------------------------------------------

TfmComment::TfmComment(std::function<std::vector<std::string>()> files)
    : TForm("fmComment"), files_(std::move(files)) {
    SetCaption("Comments");
    lbFiles.SetCaption("Cell images");
    Add(lbFiles, {"", "Images"});
    lbFiles.Grow = TGrow::Both;
    eComment.SetCaption("Comment");
    Add(eComment, {"", "Images"});
    bClear.SetCaption("Clear all coments");
    bFileNames.SetCaption("Set file names as comments");
    Add(bClear, {"", "Images", 0});
    Add(bFileNames, {"", "Images", 0});
    rbPos1.SetCaption("None (Image hint)");
    rbPos2.SetCaption("Top of image");
    rbPos3.SetCaption("Bottom of image");
    for (TRadioButton* r : {&rbPos1, &rbPos2, &rbPos3}) Add(*r, {"", "Show comments", 0});
    // "Top of image" is the starting position, code 1 in Apply.
    rbPos2.SetChecked(true);
    cbPosIndex.SetCaption("on Index page (mosaic)");
    cbPosIndex.SetChecked(true);
    Add(cbPosIndex, {"", "Show comments"});
    Comments.SetVisible(false);
    Add(Comments, {"", "Images"});

    // showing_ marks the edit's text as set by the program, so eComment's OnChange does not store
    // the shown comment back as if the user had typed it.
    lbFiles.OnClick = [this] {
        showing_ = true;
        eComment.SetText(CommentOf(lbFiles.SelectedText()));
        showing_ = false;
    };
    eComment.OnChange = [this] {
        // Typing while no picture is selected stores nothing. Emptying the edit removes the
        // picture's line through SetComment.
        if (showing_ || lbFiles.ItemIndex() < 0) return;
        SetComment(lbFiles.SelectedText(), eComment.Text());
    };
    bClear.OnClick = [this] {
        Comments.SetItems({});
        // showing_ keeps the cleared edit from reaching SetComment.
        showing_ = true;
        eComment.SetText("");
        showing_ = false;
    };
    bFileNames.OnClick = [this] {
        std::vector<std::string> lines;
        // Every listed picture gets its file name as its comment, and all earlier comments are
        // replaced. The list's OnClick is then run to show the selected picture's new comment.
        for (const std::string& f : lbFiles.Items()) lines.push_back(f + "=" + FileNameOf(f));
        Comments.SetItems(lines);
        lbFiles.OnClick();
    };
}

std::map<std::string, std::string> TfmComment::CommentMap() const {
    std::map<std::string, std::string> map;
    for (const std::string& line : Comments.Items()) {
        const auto eq = line.find('=');
        // Lines without '=' or with an empty path are skipped. Only the first '=' splits, so a
        // comment may contain more '='. For a repeated path the later line wins.
        if (eq == std::string::npos || eq == 0) continue;
        map[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return map;
}

std::string TfmComment::CommentOf(const std::string& picture) const {
    // The whole list is parsed on every call, so each lookup costs one pass over all comment
    // lines.
    const auto map = CommentMap();
    const auto it = map.find(picture);
    return it == map.end() ? std::string() : it->second;
}

void TfmComment::SetComment(const std::string& picture, const std::string& comment) {
    auto map = CommentMap();
    if (comment.empty())
        map.erase(picture);
    else
        map[picture] = comment;
    std::vector<std::string> lines;
    // std::map iterates in key order, so the rewritten list is sorted by path.
    for (const auto& [path, text] : map) lines.push_back(path + "=" + text);
    Comments.SetItems(lines);
}

void TfmComment::FormShow() {
    // The picture list comes from the main window on each show. Without a source function, the
    // list keeps what it had.
    if (files_) lbFiles.SetItems(files_());
}

void TfmComment::Apply(TGallerySettings& s) const {
    s.Comments = CommentMap();
    // Position codes are 0 for none (hint), 1 for top and 2 for bottom. When neither rbPos1 nor
    // rbPos3 is checked, the code is 1.
    s.CommentPosition = rbPos1.Checked() ? 0 : rbPos3.Checked() ? 2 : 1;
    s.CommentsOnIndex = cbPosIndex.Checked();
}

// ---- Footer ------------------------------------------------------------------------------------

TfmFooter::TfmFooter(std::string footerFile) : TForm("fmFooter"), file_(std::move(footerFile)) {
    SetCaption("Footer properties");
    rbDefaultFooter.SetCaption("Default footer (This thumbnail was created with Tessarion)");
    rbOwnFooter.SetCaption("Own (Enter text or HTML code)");
    Add(rbDefaultFooter, {"", "Footer"});
    Add(rbOwnFooter, {"", "Footer"});
    rbDefaultFooter.SetChecked(true);
    mFooter.SetCaption("");
    Add(mFooter, {"", "Footer"});
    bOK.SetCaption("OK");
    bCancel.SetCaption("Cancel");
    Add(bOK, {"", "", 0});
    Add(bCancel, {"", "", 0});
    if (!file_.empty()) {
        // With a footer path given, the memo starts with that file's text.
        mFooter.SetText(ReadWholeFile(file_).Text);
    }
    // Any edit of the text selects the own footer.
    mFooter.OnChange = [this] { rbOwnFooter.SetChecked(true); };
    bOK.OnClick = [this] {
        // Blank text and an empty path leave the file untouched. Commit is reached only when the
        // file opened and the write succeeded. The window closes in every case.
        if (!Trim(mFooter.Text()).empty() && !file_.empty()) {
            TAtomicFile out(file_);
            if (out.IsOpen() && out.Write(mFooter.Text())) out.Commit();
        }
        Close();
    };
    bCancel.OnClick = [this] {
        // Cancel falls back to the default footer but keeps the memo's text.
        rbDefaultFooter.SetChecked(true);
        Close();
    };
}

void TfmFooter::Apply(TGallerySettings& s) const {
    s.OwnFooter = rbOwnFooter.Checked();
    s.FooterText = mFooter.Text();
}

// ---- Home link ---------------------------------------------------------------------------------

TfmLink::TfmLink() : TForm("fmLink") {
    SetCaption("Set home link");
    eLink.SetCaption("HTML link");
    Add(eLink, {"", "Home"});
    cbLink.SetCaption("Target");
    cbLink.SetItems({"", "_blank", "_parent", "_self", "_top"});
    cbLink.SetItemIndex(0);
    Add(cbLink, {"", "Home"});
}

void TfmLink::Apply(TGallerySettings& s) const {
    s.HomeLink = Trim(eLink.Text());
    // The blank item 0, or no selection, gives an empty target.
    s.HomeTarget = cbLink.ItemIndex() > 0 ? cbLink.Text() : std::string();
}

// ---- Borders -----------------------------------------------------------------------------------

TfmBorders::TfmBorders() : TForm("fmBorders") {
    SetCaption("Image borders");
    cbAddBorders.SetCaption("Add Image Borders");
    Add(cbAddBorders, {"", "Borders"});
    seWidth.SetCaption("Line width");
    seWidth.SetRange(1, 20);
    seWidth.SetValue(1);
    Add(seWidth, {"", "Borders"});
    pBorderColor.SetCaption("Border color");
    pBorderColor.SetColor(0);
    Add(pBorderColor, {"", "Borders"});
    // Choosing a border colour also turns borders on.
    pBorderColor.OnChange = [this] { cbAddBorders.SetChecked(true); };
}

void TfmBorders::Apply(TGallerySettings& s) const {
    s.Borders.AddBorders = cbAddBorders.Checked();
    s.Borders.LineWidth = seWidth.Value();
    s.Borders.BorderColor = TColor(pBorderColor.Color());
}

// ---- Watermark ---------------------------------------------------------------------------------

TfmWater::TfmWater(std::function<std::string()> loadText, std::function<void(const std::string&)> saveText,
                   IDialogs* dialogs)
    : TForm("fmWater"), saveText_(std::move(saveText)), dialogs_(dialogs) {
    SetCaption("Watermark properties");
    cbAddWatermark.SetCaption("Add watermark");
    Add(cbAddWatermark, {"", "Watermark"});
    rgType.SetCaption("Type");
    rgType.SetItems({"Text", "Image/Logo"});
    rgType.SetItemIndex(0);
    Add(rgType, {"", "Watermark"});
    eText.SetCaption("Text");
    // With a loader given, the text starts with the value kept between runs.
    if (loadText) eText.SetText(loadText());
    Add(eText, {"Text", "Text", 0});
    bCopyright.SetCaption("\xC2\xA9");
    bCopyright.OnClick = [this] { eText.SetText(eText.Text() + "\xC2\xA9"); };
    Add(bCopyright, {"Text", "Text", 0});
    eFontName.SetCaption("Font");
    eFontName.SetText("Verdana");
    Add(eFontName, {"Text", "Font", 0});
    seFontSize.SetCaption("Size");
    seFontSize.SetRange(1, 400);
    seFontSize.SetValue(10);
    Add(seFontSize, {"Text", "Font", 0});
    bFont.SetCaption("Font...");
    // Without dialogs the button is disabled, and its handler returns early as well.
    bFont.SetEnabled(dialogs_ != nullptr);
    bFont.OnClick = [this] {
        if (!dialogs_) return;
        if (const auto chosen = dialogs_->PickFont(Font())) SetFont(*chosen);
    };
    Add(bFont, {"Text", "Font", 0});
    pFontColor.SetCaption("Color");
    pFontColor.SetColor(0xFFFFFF);
    Add(pFontColor, {"Text", "Font", 1});
    cbBold.SetCaption("Bold");
    cbBold.SetChecked(true);
    cbItalic.SetCaption("Italic");
    Add(cbBold, {"Text", "Font", 1});
    Add(cbItalic, {"Text", "Font", 1});
    cbUnderline.SetCaption("Underline");
    cbStrikeOut.SetCaption("Strike out");
    Add(cbUnderline, {"Text", "Font", 1});
    Add(cbStrikeOut, {"Text", "Font", 1});
    cbAntialias.SetCaption("Text smooth");
    cbAntialias.SetChecked(true);
    Add(cbAntialias, {"Text", "Font"});
    eLogo.SetCaption("Logo picture");
    Add(eLogo, {"Image/Logo", "Logo"});
    pColorMaskColor.SetCaption("Transparent color");
    pColorMaskColor.SetColor(0xFFFFFF);
    Add(pColorMaskColor, {"Image/Logo", "Logo"});
    rgPosition.SetCaption("Position");
    rgPosition.SetItems({"Top left", "Top centre", "Top right", "Centre", "Bottom left", "Bottom centre",
                         "Bottom right"});
    rgPosition.SetColumns(3);
    rgPosition.SetItemIndex(4);
    Add(rgPosition, {"", "Position"});
    tbWaterTransparent.SetCaption("Transparent");
    // Transparency ranges from 0 to 90 percent.
    tbWaterTransparent.SetRange(0, 90);
    tbWaterTransparent.ValueSuffix = " %";
    Add(tbWaterTransparent, {"", "Position"});
}

TGalleryWatermark TfmWater::Watermark() const {
    TGalleryWatermark w;
    w.On = cbAddWatermark.Checked();
    // Any index other than 1, including no selection, means a text watermark.
    w.IsText = rgType.ItemIndex() != 1;
    w.Text = eText.Text();
    // An empty font name falls back to "Verdana", as in Font().
    w.FontName = eFontName.Text().empty() ? "Verdana" : eFontName.Text();
    w.FontSize = seFontSize.Value();
    w.FontColour = TColor(pFontColor.Color());
    w.Bold = cbBold.Checked();
    w.Italic = cbItalic.Checked();
    w.Underline = cbUnderline.Checked();
    w.StrikeOut = cbStrikeOut.Checked();
    // Positions are stored from 1 ("Top left") to 7 ("Bottom right"), and no selection gives -1.
    // Example: "Centre" at index 3 is stored as 4.
    w.Position = rgPosition.ItemIndex() < 0 ? -1 : rgPosition.ItemIndex() + 1;
    w.Transparency = tbWaterTransparent.Position();
    w.Smooth = cbAntialias.Checked();
    w.LogoFile = eLogo.Text();
    w.MaskColor = pColorMaskColor.Color();
    return w;
}

TFontChoice TfmWater::Font() const {
    TFontChoice f;
    f.Name = eFontName.Text().empty() ? "Verdana" : eFontName.Text();
    f.Size = seFontSize.Value();
    f.Bold = cbBold.Checked();
    f.Italic = cbItalic.Checked();
    f.Underline = cbUnderline.Checked();
    f.StrikeOut = cbStrikeOut.Checked();
    return f;
}

void TfmWater::SetFont(const TFontChoice& f) {
    // An empty name from the font dialog keeps the current font name.
    if (!f.Name.empty()) eFontName.SetText(f.Name);
    seFontSize.SetValue(f.Size); // the spin edit keeps it in its range
    cbBold.SetChecked(f.Bold);
    cbItalic.SetChecked(f.Italic);
    cbUnderline.SetChecked(f.Underline);
    cbStrikeOut.SetChecked(f.StrikeOut);
}

void TfmWater::FormClose() {
    // Only non-empty text is saved, so clearing the field leaves the stored text as it was.
    if (saveText_ && !eText.Text().empty()) saveText_(eText.Text());
}

void TfmWater::Apply(TGallerySettings& s) const {
    s.Watermark = Watermark();
}

// Null windows are skipped, so their settings fields keep whatever they held before.
void TGalleryWindows::Apply(TGallerySettings& s) const {
    if (Comment) Comment->Apply(s);
    if (Footer) Footer->Apply(s);
    if (Link) Link->Apply(s);
    if (Borders) Borders->Apply(s);
    if (Water) Water->Apply(s);
}

} // namespace tess
