// The pattern definition editor "Mosaic pattern definition": the tree of line groups, lines,
// pattern groups and patterns, the page of the selected node's kind, the pattern's shape
// image with its offsets drawn as a red rectangle, the multiplicators and the stretch flag,
// and the ".mpd" files in the work folder's "Pat" folder. The tree logic is TPatternEditor's;
// this form ties it to controls.
#pragma once

#include "patterns/PatternEditor.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/TreeView.h"

#include <array>
#include <functional>
#include <string>

namespace tess {

class TfmDefMosaic : public TForm {
public:
    // `patternFolder` is where the dialogs start (the work folder's "Pat", ending with "/").
    TfmDefMosaic(IDialogs& dialogs, std::string patternFolder);

    // The tree's page captions, in node-kind order.
    static constexpr const char* kPages[4] = {"Line Group", "Line", "Pattern Group", "Pattern"};
    static constexpr const char* kFilter = "Mosaic pattern definition (*.mpd)|*.mpd";
    static constexpr const char* kImageFilter = "BMP (*.bmp)|*.bmp";

    TPatternEditor Editor;

    // ---- Controls --------------------------------------------------------------------------
    TTreeView tvPatterns{"tvPatterns"};
    TEdit eName{"eName"};
    TEdit eMultiX{"eMultiX"};
    TEdit eMultiY{"eMultiY"};
    TCheckBox cbStretchCellImages{"cbStretchCellImages"};
    // Repeat counts, one edit per page (line group, line, pattern group, pattern).
    std::array<TEdit, 4> eRepeat{TEdit{"eRepeat0"}, TEdit{"eRepeat1"}, TEdit{"eRepeat2"}, TEdit{"eRepeat3"}};
    // "Random" and "Use as" of the two group pages (line group, pattern group).
    std::array<TCheckBox, 2> cbRandom{TCheckBox{"cbRandom0"}, TCheckBox{"cbRandom2"}};
    std::array<TRadioGroup, 2> rgUseAs{TRadioGroup{"rgUseAs0"}, TRadioGroup{"rgUseAs2"}};
    // The pattern page: its shape image and placement.
    TEdit ePatWidth{"ePatWidth"};
    TEdit ePatHeight{"ePatHeight"};
    TEdit eOffsetX{"eOffsetX"};
    TEdit eOffsetY{"eOffsetY"};
    TEdit eOffsetXE{"eOffsetXE"};
    TEdit eOffsetYE{"eOffsetYE"};
    TPaintBox pbPattern{"pbPattern"};
    TButton bLoadImg{"bLoadImg"};

    // Main menu and the tree's pop-up menu.
    TMenuItem& miFile;
    TMenuItem& miNew;
    TMenuItem& miLoad;
    TMenuItem& miSave;
    TMenuItem& miShowResult;
    TMenuItem& miSaveShowResult;
    TMenuItem pmTree{"pmTree"};
    TMenuItem& miAddLineGroup;
    TMenuItem& miAddLine;
    TMenuItem& miAddPatternGroup;
    TMenuItem& miAddPattern;
    TMenuItem& miDelete;

    // ---- Commands ----------------------------------------------------------------------------
    void New();
    // Load and Save ask with their dialogs; the *File forms take the name.
    void Load();
    bool LoadFile(const std::string& path);
    void Save();
    bool SaveFile(const std::string& path);
    void ShowResult();
    void SaveAndShowResult();
    void LoadImage();
    bool LoadImageFile(const std::string& path);

    // The control's item of a node, and the node a tree item stands for.
    static const void* ItemOf(const TPatternNode* node) { return node; }
    TPatternNode* NodeOf(const void* item) const;

    // Where the red offset rectangle and the image lie in the paint box (box pixels).
    struct TBoxRect {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    };
    TBoxRect ImageRect() const;
    TBoxRect OffsetRect() const;
    static constexpr std::uint32_t kOffsetColour = 0xFF0000;

    // Told the file a save or a load named (the pattern test window's file field).
    std::function<void(const std::string& file)> OnPatternFile;
    // "Show result": shows the pattern test window for this file.
    std::function<void(const std::string& file)> OnShowResult;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void RefreshTree();
    void ShowSelected();
    void UpdateMenu();
    void RepeatChange(int kind);
    void OffsetChange(TEdit& edit, TOffsetField field);
    void OffsetExit(TEdit& edit);
    void ShowOffsets();
    void PaintPattern(TPaintCanvas& canvas);
    void FileNamed(const std::string& path);

    IDialogs& dialogs_;
    std::string patternFolder_;
    bool showing_ = false; // controls are being filled from the model: no edits back
};

} // namespace tess
