// The small windows that feed the web gallery: picture comments, the page footer, the home
// link of the index pages, the frame of the picture copies and the watermark. Each keeps its
// own values and hands them to the gallery's settings with Apply before every render.
#pragma once

#include "outputs/Gallery.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tess {

// "Comments": a comment per cell picture, and where pages show it.
class TfmComment : public TForm {
public:
    // files: the main window's cell picture list, read when the window is shown.
    explicit TfmComment(std::function<std::vector<std::string>()> files);

    TListBox lbFiles{"lbFiles"};
    TEdit eComment{"eComment"};
    TButton bClear{"bClear"};
    TButton bFileNames{"bFileNames"};
    TRadioButton rbPos1{"rbPos1"};
    TRadioButton rbPos2{"rbPos2"};
    TRadioButton rbPos3{"rbPos3"};
    TCheckBox cbPosIndex{"cbPosIndex"};

    // The comments as the project keeps them, one "path=comment" a line; never shown.
    TListBox Comments{"Comments"};
    std::string CommentOf(const std::string& picture) const;
    // An empty comment removes the picture's line.
    void SetComment(const std::string& picture, const std::string& comment);
    std::map<std::string, std::string> CommentMap() const;
    void Apply(TGallerySettings& s) const;

protected:
    void FormShow() override;

private:
    std::function<std::vector<std::string>()> files_;
    bool showing_ = false;
};

// "Footer properties": the default footer or the user's own text or HTML ("footer.txt" in the
// work folder).
class TfmFooter : public TForm {
public:
    explicit TfmFooter(std::string footerFile);

    TRadioButton rbDefaultFooter{"rbDefaultFooter"};
    TRadioButton rbOwnFooter{"rbOwnFooter"};
    TMemo mFooter{"mFooter"};
    TButton bOK{"bOK"};
    TButton bCancel{"bCancel"};

    void Apply(TGallerySettings& s) const;

private:
    std::string file_;
};

// "Set home link".
class TfmLink : public TForm {
public:
    TfmLink();
    TEdit eLink{"eLink"};
    TComboBox cbLink{"cbLink"};
    void Apply(TGallerySettings& s) const;
};

// "Image borders": the frame of the picture copies.
class TfmBorders : public TForm {
public:
    TfmBorders();
    TCheckBox cbAddBorders{"cbAddBorders"};
    TSpinEdit seWidth{"seWidth"};
    TColorPanel pBorderColor{"pBorderColor"};
    void Apply(TGallerySettings& s) const;
};

// "Watermark properties".
class TfmWater : public TForm {
public:
    // loadText, saveText: where "WaterMarkText" is kept between runs (none: nowhere); dialogs:
    // the font dialog of "Font..." (none: the font is typed in).
    explicit TfmWater(std::function<std::string()> loadText = {}, std::function<void(const std::string&)> saveText = {},
                      IDialogs* dialogs = nullptr);

    TCheckBox cbAddWatermark{"cbAddWatermark"};
    TRadioGroup rgType{"rgType"};
    TEdit eText{"eText"};
    TButton bCopyright{"bCopyright"};
    TEdit eFontName{"eFontName"};
    TSpinEdit seFontSize{"seFontSize"};
    TColorPanel pFontColor{"pFontColor"};
    TCheckBox cbBold{"cbBold"};
    TCheckBox cbItalic{"cbItalic"};
    TCheckBox cbUnderline{"cbUnderline"};
    TCheckBox cbStrikeOut{"cbStrikeOut"};
    TButton bFont{"bFont"};
    TRadioGroup rgPosition{"rgPosition"};
    TTrackBar tbWaterTransparent{"tbWaterTransparent"};
    TCheckBox cbAntialias{"cbAntialias"};
    TEdit eLogo{"eLogo"};
    TColorPanel pColorMaskColor{"pColorMaskColor"};

    TGalleryWatermark Watermark() const;
    void Apply(TGallerySettings& s) const;
    // The font the controls describe, and a font put into them.
    TFontChoice Font() const;
    void SetFont(const TFontChoice& font);

protected:
    void FormClose() override;

private:
    std::function<void(const std::string&)> saveText_;
    IDialogs* dialogs_;
};

// All five, applied together.
struct TGalleryWindows {
    TfmComment* Comment = nullptr;
    TfmFooter* Footer = nullptr;
    TfmLink* Link = nullptr;
    TfmBorders* Borders = nullptr;
    TfmWater* Water = nullptr;
    void Apply(TGallerySettings& s) const;
};

} // namespace tess
