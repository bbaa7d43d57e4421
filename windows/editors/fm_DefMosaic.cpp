/*
 * Builds the "Mosaic pattern definition" window and ties its controls to Editor, which holds the
 * node tree, the selection and the pattern image. The constructor lays out the tree, the
 * definition-wide settings and one page per node kind. It then wires each control's event to an
 * Editor call, followed by RefreshTree to rebuild the tree items from Editor.Definition.Roots and
 * ShowSelected to copy the selected node's values back into the controls. While controls are being
 * filled, showing_ is set, so the change handlers those writes fire return without touching the
 * model. Tree items carry node addresses as their data, and NodeOf maps an item back by searching
 * the tree.
 */
#include "windows/editors/fm_DefMosaic.h"

#include "base/Log.h"
#include "imaging/BmpCodec.h"
#include "windows/PaintBitmap.h"
#include "base/ReadFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace tess {

namespace {

// Keeps the ASCII digits of the text in their order and drops everything else; "1a2-3" gives
// "123", and text without digits gives an empty string.
std::string DigitsOnly(const std::string& text) {
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9') d.push_back(c);
    return d;
}

// Kinds in the tree's colours: line groups dark blue, lines blue, pattern groups green,
// patterns orange.
const std::vector<std::uint32_t> kKindColours = {0x203080, 0x4080E0, 0x30A040, 0xE08020};

// Builds the control's item for a node and, by recursion, for every descendant, so one call per
// root mirrors the whole tree. ImageIndex is the node's kind, which picks its colour from
// kKindColours. Data is the node's address, the same value ItemOf returns, so a selected or
// dragged item can be mapped back with FindNode.
TTreeItem ItemOfNode(const TPatternNode& node) {
    TTreeItem item;
    item.Text = node.Name();
    item.ImageIndex = node.Kind();
    item.Data = &node;
    for (const auto& child : node.Children) item.Items.push_back(ItemOfNode(*child));
    return item;
}

// Depth-first search that checks each node before its children and returns the first node whose
// address equals item; nullptr when no node in the tree matches.
TPatternNode* FindNode(const std::vector<std::unique_ptr<TPatternNode>>& list, const void* item) {
    for (const auto& n : list) {
        if (n.get() == item) return n.get();
        if (TPatternNode* found = FindNode(n->Children, item)) return found;
    }
    return nullptr;
}

} // namespace

// The menu references are initialised in member order from Menu.Add and pmTree.Add, so pmTree must
// stay declared before the items that add to it. The comma expressions add a separator first,
// which puts it in the menu just ahead of "Show result" and "Delete".
TfmDefMosaic::TfmDefMosaic(IDialogs& dialogs, std::string patternFolder)
    : TForm("fmDefMosaic"),
      miFile(Menu.Add("miFile", "&File")),
      miNew(miFile.Add("miNew", "&New")),
      miLoad(miFile.Add("miLoad", "&Load...")),
      miSave(miFile.Add("miSave", "&Save...")),
      miShowResult((miFile.AddSeparator(), miFile.Add("miShowResult", "Show &result"))),
      miSaveShowResult(miFile.Add("miSaveShowResult", "Save && Show result ")),
      miAddLineGroup(pmTree.Add("miAddLineGroup", "Add Line Group")),
      miAddLine(pmTree.Add("miAddLine", "Add Line")),
      miAddPatternGroup(pmTree.Add("miAddPatternGroup", "Add Pattern Group")),
      miAddPattern(pmTree.Add("miAddPattern", "Add Pattern")),
      miDelete((pmTree.AddSeparator(), pmTree.Add("miDelete", "Delete"))),
      dialogs_(dialogs),
      patternFolder_(std::move(patternFolder)) {
    SetCaption("Mosaic pattern definition");
    // Adds a trailing '/' so the dialogs receive a folder path; an empty folder is left empty.
    if (!patternFolder_.empty() && patternFolder_.back() != '/') patternFolder_ += '/';

    // The tree and the definition-wide settings stand above the pages of the node kinds.
    Add(tvPatterns, {"", "Definition", -1, 0});
    tvPatterns.ImageColours = kKindColours;
    tvPatterns.PopupMenu = &pmTree;
    eName.SetCaption("Name");
    Add(eName, {"", "Definition", -1, 0});
    eMultiX.SetCaption("Multiplicator for columns");
    eMultiY.SetCaption("Multiplicator for rows");
    cbStretchCellImages.SetCaption("Stretch cell images");
    for (TControl* c : std::initializer_list<TControl*>{&eMultiX, &eMultiY, &cbStretchCellImages})
        Add(*c, {"", "Mosaic", -1, 1});

    // One repeat edit per kind, each handler capturing its kind. Only the line group and pattern
    // group pages get "Random" and "Use as", stored at index 0 and 1 of cbRandom and rgUseAs.
    for (int kind = 0; kind < 4; ++kind) {
        eRepeat[std::size_t(kind)].SetCaption("Repeat Count");
        Add(eRepeat[std::size_t(kind)], {kPages[kind], kPages[kind]});
        eRepeat[std::size_t(kind)].OnChange = [this, kind] { RepeatChange(kind); };
        if (kind == pkLineGroup || kind == pkPatternGroup) {
            const std::size_t g = kind == pkLineGroup ? 0 : 1;
            cbRandom[g].SetCaption("Random");
            Add(cbRandom[g], {kPages[kind], kPages[kind]});
            cbRandom[g].OnClick = [this, g] {
                // No write while ShowSelected fills the box, and none without a selected node.
                if (showing_ || !Editor.Selected()) return;
                Editor.SetRandom(*Editor.Selected(), cbRandom[g].Checked());
            };
            rgUseAs[g].SetCaption("Use as");
            rgUseAs[g].SetItems({"First", "Middle", "Last"});
            rgUseAs[g].SetColumns(3);
            rgUseAs[g].SetItemIndex(uaMiddle);
            Add(rgUseAs[g], {kPages[kind], kPages[kind]});
            rgUseAs[g].OnClick = [this, g] {
                TPatternNode* node = Editor.Selected();
                if (showing_ || !node || rgUseAs[g].ItemIndex() < 0) return;
                // When the editor refuses the value, the tree and pages are left as they are.
                if (!Editor.SetUseAs(*node, rgUseAs[g].ItemIndex())) return;
                RefreshTree();
                ShowSelected(); // a repeat count of 0 became 1
            };
        }
    }
    const char* pattern = kPages[pkPattern];
    ePatWidth.SetCaption("Width");
    ePatHeight.SetCaption("Height");
    for (TEdit* e : {&ePatWidth, &ePatHeight}) {
        e->SetReadOnly(true);
        Add(*e, {pattern, "Size", 0, 0});
    }
    struct Offset {
        TEdit* edit;
        const char* caption;
        TOffsetField field;
        int row;
    };
    // Row 1 holds the start offsets X and Y, row 2 the end offsets XE and YE; each edit is handled
    // by the same two methods with its own field.
    for (const Offset& o : {Offset{&eOffsetX, "Offset X", TOffsetField::X, 1}, Offset{&eOffsetY, "Offset Y", TOffsetField::Y, 1},
                            Offset{&eOffsetXE, "Offset XE", TOffsetField::XE, 2},
                            Offset{&eOffsetYE, "Offset YE", TOffsetField::YE, 2}}) {
        o.edit->SetCaption(o.caption);
        o.edit->SetHint("|0 to 200 across the image, 100 is the middle");
        Add(*o.edit, {pattern, "Offsets", o.row, 0});
        // The handlers copy the edit pointer and field out of o, because o refers into the loop's
        // initializer list, which is gone once the loop ends.
        TEdit* edit = o.edit;
        const TOffsetField field = o.field;
        edit->OnChange = [this, edit, field] { OffsetChange(*edit, field); };
        edit->OnExit = [this, edit] { OffsetExit(*edit); };
    }
    pbPattern.SetSize(260, 260);
    pbPattern.SetHint("|Click to load the pattern image");
    Add(pbPattern, {pattern, "Pattern image", -1, 1});
    pbPattern.Grow = TGrow::Both;
    bLoadImg.SetCaption("Load");
    bLoadImg.SetHint("|Load the pattern image (BMP)");
    Add(bLoadImg, {pattern, "Pattern image", -1, 1});
    pbPattern.OnPaint = [this](TPaintCanvas& c) { PaintPattern(c); };
    // Clicking the image loads a picture only while the image controls are shown, which
    // ShowSelected ties to Editor.ImagePanelVisible.
    pbPattern.OnMouseDown = [this](TMouseButton b, int, int) {
        if (b == TMouseButton::Left && Editor.ImagePanelVisible()) LoadImage();
    };
    bLoadImg.OnClick = [this] { LoadImage(); };

    // The page follows the selected node's kind; the user does not switch pages by hand.
    Pages().OnChange = [this] {
        const int want = Editor.PageKind();
        // If the page is switched by hand, it is switched back to the selected node's kind; with
        // no kind (-1) the page is left alone.
        if (want >= 0 && Pages().ActivePageIndex() != want) Pages().SetActivePageIndex(want);
    };

    tvPatterns.OnChange = [this] {
        Editor.Select(NodeOf(tvPatterns.Selected()));
        ShowSelected();
    };
    // Accepts a drop only when both items map to nodes of the current tree and the editor allows
    // that move.
    tvPatterns.OnDragOver = [this](const void* dragged, const void* target) {
        const TPatternNode* d = NodeOf(dragged);
        const TPatternNode* t = NodeOf(target);
        return d && t && Editor.CanDrop(*d, *t);
    };
    tvPatterns.OnDragDrop = [this](const void* dragged, const void* target) {
        TPatternNode* d = NodeOf(dragged);
        TPatternNode* t = NodeOf(target);
        if (!d || !t || !Editor.Drop(*d, *t)) return;
        RefreshTree();
    };
    eName.OnChange = [this] {
        if (showing_ || !Editor.Selected()) return;
        Editor.Rename(*Editor.Selected(), eName.Text());
        RefreshTree();
    };

    // A null result leaves the window untouched. Otherwise the tree is rebuilt first, so the new
    // node already has an item to select before the pages show it.
    auto added = [this](TPatternNode* node) {
        if (!node) return;
        RefreshTree();
        tvPatterns.Select(ItemOf(node));
        ShowSelected();
    };
    miAddLineGroup.OnClick = [this, added] { added(Editor.AddLineGroup()); };
    miAddLine.OnClick = [this, added] { added(Editor.AddLine()); };
    miAddPatternGroup.OnClick = [this, added] { added(Editor.AddPatternGroup()); };
    miAddPattern.OnClick = [this, added] { added(Editor.AddPattern()); };
    miDelete.OnClick = [this] {
        if (!Editor.Delete()) return;
        RefreshTree();
        ShowSelected();
    };
    miNew.OnClick = [this] { New(); };
    miLoad.OnClick = [this] { Load(); };
    miSave.OnClick = [this] { Save(); };
    miShowResult.OnClick = [this] { ShowResult(); };
    miSaveShowResult.OnClick = [this] { SaveAndShowResult(); };

    // Both multiplicators start at 1; New and FormShow reset them the same way.
    eMultiX.SetText("1");
    eMultiY.SetText("1");
    ActiveControl = &tvPatterns;
    // Fills the pages and menu for the start state, before any node is selected.
    ShowSelected();
}

TPatternNode* TfmDefMosaic::NodeOf(const void* item) const {
    // A null item means no selection and maps to nullptr without searching.
    return item ? FindNode(Editor.Definition.Roots, item) : nullptr;
}

// ---- Showing the model ------------------------------------------------------------------------

void TfmDefMosaic::RefreshTree() {
    // The items are rebuilt from scratch on each call, so every edit of the model becomes visible
    // by calling this.
    std::vector<TTreeItem> items;
    for (const auto& root : Editor.Definition.Roots) items.push_back(ItemOfNode(*root));
    tvPatterns.SetItems(std::move(items));
    // The editor's selection is the tree's (a deleted node takes the selection with it).
    if (tvPatterns.Selected() != ItemOf(Editor.Selected())) tvPatterns.Select(ItemOf(Editor.Selected()));
}

// The node is dereferenced whenever PageKind is 0 or more, so this relies on PageKind being
// negative whenever no node is selected.
void TfmDefMosaic::ShowSelected() {
    showing_ = true;
    TPatternNode* node = Editor.Selected();
    const int kind = Editor.PageKind();
    Pages().SetVisible(kind >= 0);
    eName.SetEnabled(node != nullptr);
    eName.SetText(node ? node->Name() : std::string());
    if (kind >= 0) {
        Pages().SetActivePageIndex(kind);
        eRepeat[std::size_t(kind)].SetText(std::to_string(node->Record.RepeatCount));
        if (kind == pkLineGroup || kind == pkPatternGroup) {
            const std::size_t g = kind == pkLineGroup ? 0 : 1;
            cbRandom[g].SetChecked(node->Record.Random != 0);
            rgUseAs[g].SetItemIndex(node->Record.UseAs);
        }
    }
    // The size, offset and image controls appear only for the node that has an image panel; their
    // texts are still refreshed while hidden.
    const bool image = Editor.ImagePanelVisible();
    for (TControl* c : std::initializer_list<TControl*>{&pbPattern, &bLoadImg, &ePatWidth, &ePatHeight, &eOffsetX,
                                                        &eOffsetY, &eOffsetXE, &eOffsetYE})
        c->SetVisible(image);
    ePatWidth.SetText(std::to_string(Editor.PatternWidth()));
    ePatHeight.SetText(std::to_string(Editor.PatternHeight()));
    ShowOffsets();
    showing_ = false;
    // showing_ is cleared before the menu and repaint, since those do not write back into the
    // model.
    UpdateMenu();
    pbPattern.Invalidate();
}

void TfmDefMosaic::ShowOffsets() {
    // Saves and restores showing_ instead of clearing it, so that inside ShowSelected the flag
    // stays set until ShowSelected ends.
    const bool was = showing_;
    showing_ = true;
    eOffsetX.SetText(std::to_string(Editor.Offset(TOffsetField::X)));
    eOffsetY.SetText(std::to_string(Editor.Offset(TOffsetField::Y)));
    eOffsetXE.SetText(std::to_string(Editor.Offset(TOffsetField::XE)));
    eOffsetYE.SetText(std::to_string(Editor.Offset(TOffsetField::YE)));
    showing_ = was;
}

void TfmDefMosaic::UpdateMenu() {
    const TPatternMenu m = Editor.Menu();
    miAddLineGroup.SetEnabled(m.AddLineGroup);
    miAddLine.SetEnabled(m.AddLine);
    miAddPatternGroup.SetEnabled(m.AddPatternGroup);
    miAddPattern.SetEnabled(m.AddPattern);
    miDelete.SetEnabled(m.Delete);
}

// ---- Edits --------------------------------------------------------------------------------------

void TfmDefMosaic::RepeatChange(int kind) {
    // Typing "12x" sets the text to "12". That change re-enters this handler, which finds only
    // digits and stores the count, so the first call returns without storing.
    TEdit& edit = eRepeat[std::size_t(kind)];
    const std::string digits = DigitsOnly(edit.Text());
    if (digits != edit.Text()) {
        edit.SetText(digits); // runs this handler again with the digits
        return;
    }
    // The page check keeps a change in an edit of another kind's page from writing into the
    // selected node.
    if (showing_ || !Editor.Selected() || Editor.PageKind() != kind) return;
    Editor.SetRepeatCount(*Editor.Selected(), TPatternEditor::RepeatCountFromText(digits));
}

// The same digit filtering and re-entry as RepeatChange; a stored offset redraws the red rectangle
// at once.
void TfmDefMosaic::OffsetChange(TEdit& edit, TOffsetField field) {
    const std::string digits = DigitsOnly(edit.Text());
    if (digits != edit.Text()) {
        edit.SetText(digits);
        return;
    }
    if (showing_) return;
    Editor.SetOffset(field, TPatternEditor::OffsetFromText(digits));
    pbPattern.Invalidate();
}

void TfmDefMosaic::OffsetExit(TEdit& edit) {
    // On leaving, the text becomes the number OffsetFromText makes of it, the same value
    // OffsetChange passed to the editor, so the edit shows what is in use.
    const std::string shown = std::to_string(TPatternEditor::OffsetFromText(edit.Text()));
    if (edit.Text() != shown) edit.SetText(shown);
}

// ---- Pattern image ------------------------------------------------------------------------------

void TfmDefMosaic::LoadImage() {
    // Pattern images belong only to a selected node of the pattern kind.
    if (!Editor.Selected() || Editor.PageKind() != pkPattern) return;
    TFileDialogOptions o;
    o.Title = "Pattern image";
    o.Filter = kImageFilter;
    o.InitialDir = patternFolder_;
    o.DefaultExt = "bmp";
    if (const auto file = dialogs_.OpenFile(o)) LoadImageFile(*file);
}

bool TfmDefMosaic::LoadImageFile(const std::string& path) {
    if (!Editor.Selected() || Editor.PageKind() != pkPattern) return false;
    // The file is read as text and copied into bytes; a missing or empty file ends in the same
    // error as a picture the BMP reader rejects.
    const std::string text = ReadWholeFile(path).Text;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    TFastDIB image;
    // The shape keeps the file's own depth: a 1-bit picture stays a 1-bit pattern.
    if (bytes.empty() || !LoadBmpFromStream(bytes, image)) {
        LogError("PatternImage", "cannot read \"" + path + "\" as a BMP picture");
        dialogs_.ShowError("Cannot read the picture " + path);
        return false;
    }
    const TPatternImageResult r = Editor.SetPatternImage(std::move(image));
    // A failure with an empty message shows no dialog. The pages are refreshed in either case.
    if (!r.Ok && !r.Message.empty()) dialogs_.ShowError(r.Message);
    ShowSelected();
    return r.Ok;
}

// Where FitRect puts the current image inside the paint box; an empty image gives an all-zero
// rectangle.
TfmDefMosaic::TBoxRect TfmDefMosaic::ImageRect() const {
    const TFastDIB& img = Editor.CurrentImage();
    if (img.Empty()) return {};
    const TPaintCanvas::Rect r = FitRect(img.Width(), img.Height(), 0, 0, pbPattern.Width(), pbPattern.Height(), true);
    return {r.X0, r.Y0, r.X1, r.Y1};
}

// Offsets run from 0 to 200 across the drawn image. With the image at X0 = 30 and w = 200, offset
// 50 gives 30 + 50·200/200 = 80 and offset 100 gives 130, the middle; the integer division rounds
// down.
TfmDefMosaic::TBoxRect TfmDefMosaic::OffsetRect() const {
    const TBoxRect img = ImageRect();
    const int w = img.X1 - img.X0, h = img.Y1 - img.Y0;
    if (w <= 0 || h <= 0) return {};
    auto at = [](int from, int size, int offset) { return from + offset * size / 200; };
    return {at(img.X0, w, Editor.Offset(TOffsetField::X)), at(img.Y0, h, Editor.Offset(TOffsetField::Y)),
            at(img.X0, w, Editor.Offset(TOffsetField::XE)), at(img.Y0, h, Editor.Offset(TOffsetField::YE))};
}

void TfmDefMosaic::PaintPattern(TPaintCanvas& canvas) {
    canvas.Fill(0xC0C0C0);
    const TFastDIB& img = Editor.CurrentImage();
    if (img.Empty()) return;
    const TBoxRect r = ImageRect();
    canvas.StretchDraw(CanvasOfBitmap(img), r.X0, r.Y0, r.X1, r.Y1);
    // The offsets' rectangle, two pixels wide so it shows on a small drawing.
    TBoxRect o = OffsetRect();
    // An end offset smaller than its start offset still draws a proper rectangle.
    if (o.X1 < o.X0) std::swap(o.X0, o.X1);
    if (o.Y1 < o.Y0) std::swap(o.Y0, o.Y1);
    // Pass t = 0 draws the outer outline and t = 1 an outline one pixel inside it. Each pass fills
    // the top, bottom, left and right edges, and the +1 makes X1 and Y1 part of the line.
    for (int t = 0; t < 2; ++t) {
        canvas.FillRect(o.X0 + t, o.Y0 + t, o.X1 + 1 - t, o.Y0 + t + 1, kOffsetColour);
        canvas.FillRect(o.X0 + t, o.Y1 - t, o.X1 + 1 - t, o.Y1 - t + 1, kOffsetColour);
        canvas.FillRect(o.X0 + t, o.Y0 + t, o.X0 + t + 1, o.Y1 + 1 - t, kOffsetColour);
        canvas.FillRect(o.X1 - t, o.Y0 + t, o.X1 - t + 1, o.Y1 + 1 - t, kOffsetColour);
    }
}

// ---- Files --------------------------------------------------------------------------------------

void TfmDefMosaic::New() {
    // Besides emptying the model, resets the definition-wide controls, which are only read back
    // into the definition on save.
    Editor.New();
    eMultiX.SetText("1");
    eMultiY.SetText("1");
    cbStretchCellImages.SetChecked(false);
    RefreshTree();
    ShowSelected();
}

void TfmDefMosaic::FormShow() {
    eMultiX.SetText("1");
    eMultiY.SetText("1");
    cbStretchCellImages.SetChecked(false);
    RefreshTree();
    ShowSelected();
}

// Closing the window discards the definition being edited.
void TfmDefMosaic::FormClose() { New(); }

void TfmDefMosaic::FileNamed(const std::string& path) {
    if (OnPatternFile) OnPatternFile(path);
}

void TfmDefMosaic::Load() {
    TFileDialogOptions o;
    o.Title = "Load";
    o.Filter = kFilter;
    o.InitialDir = patternFolder_;
    o.DefaultExt = "mpd";
    if (const auto file = dialogs_.OpenFile(o)) LoadFile(*file);
}

bool TfmDefMosaic::LoadFile(const std::string& path) {
    // A file without a single whole node is no definition: the tree on screen stays.
    {
        TPatternDefinition probe;
        const TPatternReadResult p = LoadPatternFile(path, probe);
        if (!p.Usable() || p.NodesRead == 0) {
            dialogs_.ShowError("Cannot read the pattern definition " + path +
                               (p.Message.empty() ? std::string() : ": " + p.Message));
            return false;
        }
    }
    // The probe succeeded, so the file is now read again, this time into the editor, which
    // replaces the tree. A truncated file still counts as usable.
    const TPatternReadResult r = Editor.Load(path);
    if (!r.Usable()) {
        dialogs_.ShowError("Cannot read the pattern definition " + path + ": " + r.Message);
        return false;
    }
    // The loaded settings go into the controls, because SaveFile takes them from there.
    eMultiX.SetText(std::to_string(Editor.Definition.MultiX));
    eMultiY.SetText(std::to_string(Editor.Definition.MultiY));
    cbStretchCellImages.SetChecked(Editor.Definition.StretchCellImages);
    RefreshTree();
    ShowSelected();
    FileNamed(path);
    // The warning comes after the partial definition is already shown, so the user sees what was
    // read.
    if (r.Status == TPatternReadStatus::Truncated)
        dialogs_.ShowError("The pattern definition " + path + " is incomplete (" + r.Message + "); " +
                           std::to_string(r.NodesRead) + " nodes were read.");
    return true;
}

void TfmDefMosaic::Save() {
    TFileDialogOptions o;
    o.Title = "Save";
    o.Filter = kFilter;
    o.InitialDir = patternFolder_;
    o.DefaultExt = "mpd";
    o.FileName = Editor.SaveFileName();
    if (const auto file = dialogs_.SaveFile(o)) SaveFile(*file);
}

bool TfmDefMosaic::SaveFile(const std::string& path) {
    // The multiplicators and stretch flag live only in their controls until now, so they are
    // copied into the definition before each save.
    Editor.Definition.MultiX = TPatternEditor::MultiplicatorFromText(eMultiX.Text());
    Editor.Definition.MultiY = TPatternEditor::MultiplicatorFromText(eMultiY.Text());
    Editor.Definition.StretchCellImages = cbStretchCellImages.Checked();
    std::string error;
    if (!Editor.Save(path, &error)) {
        dialogs_.ShowError("Cannot save the pattern definition " + path + ": " + error);
        return false;
    }
    FileNamed(path);
    return true;
}

void TfmDefMosaic::ShowResult() {
    if (OnShowResult) OnShowResult(Editor.ResultFileName());
}

void TfmDefMosaic::SaveAndShowResult() {
    // Without a known file name, the save dialog asks for one; a name that is still empty
    // afterwards means no save took place, so no result is shown.
    if (Editor.SaveFileName().empty()) {
        Save();
        if (Editor.SaveFileName().empty()) return; // the dialog was cancelled
    } else if (!SaveFile(Editor.SaveFileName())) {
        return;
    }
    ShowResult();
}

} // namespace tess
