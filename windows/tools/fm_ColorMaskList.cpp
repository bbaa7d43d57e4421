/*
 * Builds and runs the colour-mask list window. The constructor lays out the list, the add and
 * clear buttons and the picking options, and wires each button to its method. Both add buttons go
 * through AddFiles, which drops empty names and duplicates and keeps the given order. Every change
 * to the list ends with UpdateCount, so the counter and the clear buttons follow the list. A
 * render reads the window only through FillColorMaskSettings, which turns the list into CRLF-ended
 * lines and the two options into small integer codes.
 */
#include "windows/tools/fm_ColorMaskList.h"

#include "base/CellFolderScan.h"
#include "base/Translate.h"
#include "ui/Dialogs.h"
#include "windows/main/MosaicDerivation.h"
#include "windows/main/fm_MainMosaic.h"

#include <algorithm>
#include <unordered_set>

namespace tess {

TfmColorMaskList::TfmColorMaskList(TfmMainMosaic& main, IDialogs* dialogs)
    : TForm("FormImageList"), main_(main), dialogs_(dialogs) {
    SetCaption("Color mask list");
    auto place = [this](TControl& c, const std::string& caption, TPlacement at, const std::string& hint = {}) {
        c.SetCaption(caption);
        c.SetHint(hint);
        Add(c, at);
    };
    place(mFileImages, "", {"", "Color mask images"}, "Cell images of the colour mask's colour");
    place(lCount, "0 files", {"", "Color mask images"});
    place(bAddFiles, "Add File(s)", {"", "Color mask images", 0}, "Add cell images");
    place(bAddDir, "Add Dir", {"", "Color mask images", 0}, "Add every cell image of a folder");
    place(bClear, "Clear", {"", "Color mask images", 0}, "Remove the selected image from the list");
    place(bClearAll, "Clear All", {"", "Color mask images", 0}, "Remove every image from the list");
    rgColorMaskType.SetItems({"File order", "Random"});
    // Random picking is selected when the window is built.
    rgColorMaskType.SetItemIndex(1);
    place(rgColorMaskType, "Image selection", {"", "Options"});
    place(cbColorMaskRandomFlip1, "Flip horizontal", {"", "Options", 1}, "Random horizontal flips of the images");
    place(cbColorMaskRandomFlip2, "Flip vertical", {"", "Options", 1}, "Random vertical flips of the images");
    place(bOK, "OK", {"", "", 2});
    bOK.Default = true;

    bAddFiles.OnClick = [this] { AddFilesDialog(); };
    bAddDir.OnClick = [this] { AddDirDialog(); };
    bClear.OnClick = [this] { ClearSelected(); };
    bClearAll.OnClick = [this] { ClearAll(); };
    bOK.OnClick = [this] { Close(); };
    // The count label and the clear buttons' enabled state are set before the list is first shown.
    UpdateCount();
}

// A loaded project may have replaced the list while the window was hidden, so the count is
// refreshed on every show.
void TfmColorMaskList::FormShow() { UpdateCount(); }

int TfmColorMaskList::AddFiles(const std::vector<std::string>& files) {
    std::vector<std::string> items = mFileImages.Items();
    // The set starts with the entries already listed, so a file that is listed already, or given
    // twice in files, is skipped. Example: list {a} and files {a, b, b, ""} add only b and return
    // 1.
    std::unordered_set<std::string> listed(items.begin(), items.end());
    const std::size_t before = items.size();
    for (const std::string& f : files)
        if (!f.empty() && listed.insert(f).second) items.push_back(f);
    const int added = int(items.size() - before);
    // The list is rewritten only when something was added. The old selection index is kept, or the
    // first entry is selected when nothing was selected.
    if (added > 0) {
        const int index = mFileImages.ItemIndex();
        mFileImages.SetItems(items);
        mFileImages.SetItemIndex(index < 0 ? 0 : index);
    }
    UpdateCount();
    return added;
}

void TfmColorMaskList::AddFilesDialog() {
    if (!dialogs_) return;
    TFileDialogOptions o;
    o.Title = "Add cell images";
    o.Filter = kCellImageFilter;
    // Without a remembered folder, the dialog starts in the "Images/" folder under the work
    // folder.
    o.InitialDir = lastFolder_.empty() ? main_.WorkFolder() + "Images/" : lastFolder_;
    const auto chosen = dialogs_->OpenFiles(o);
    if (!chosen || chosen->empty()) return;
    const std::string& last = chosen->back();
    // The folder of the last chosen file, with its trailing slash, becomes the start of the next
    // dialog. A name without '/' leaves the remembered folder unchanged.
    const auto slash = last.find_last_of('/');
    if (slash != std::string::npos) lastFolder_ = last.substr(0, slash + 1);
    AddFiles(*chosen);
}

void TfmColorMaskList::AddDirDialog() {
    if (!dialogs_) return;
    const std::string start = lastFolder_.empty() ? main_.WorkFolder() + "Images/" : lastFolder_;
    const auto folder = dialogs_->SelectFolder("Select folder with cell images", start);
    if (!folder || folder->empty()) return;
    lastFolder_ = *folder;
    // Whether sub-folders are scanned follows the main window's sub-folder switch.
    AddFiles(ScanCellImageFolder(*folder, main_.cbIncludeSubDirs.Checked()));
}

void TfmColorMaskList::ClearSelected() {
    const int index = mFileImages.ItemIndex();
    // Without a valid selection nothing is removed.
    if (index < 0 || index >= mFileImages.Count()) return;
    std::vector<std::string> items = mFileImages.Items();
    items.erase(items.begin() + index);
    mFileImages.SetItems(items);
    // Example: removing index 2 of 3 entries leaves 2 entries and selects index 1. Removing the
    // only entry gives min(0, -1) = -1, which means no selection.
    mFileImages.SetItemIndex(std::min(index, int(items.size()) - 1));
    UpdateCount();
}

void TfmColorMaskList::ClearAll() {
    mFileImages.SetItems({});
    UpdateCount();
}

void TfmColorMaskList::UpdateCount() {
    const int n = mFileImages.Count();
    lCount.SetCaption(std::to_string(n) + " " + TranslateMessage("files"));
    bClear.SetEnabled(n > 0);
    bClearAll.SetEnabled(n > 0);
}

std::string TfmColorMaskList::FileListText() const {
    std::string text;
    // Each file is followed by "\r\n", so a non-empty text ends with a line break and an empty
    // list gives an empty string.
    for (const std::string& f : mFileImages.Items()) (text += f) += "\r\n";
    return text;
}

// Any index other than 0, including no selection, counts as random (1).
int TfmColorMaskList::Mode() const { return rgColorMaskType.ItemIndex() == 0 ? 0 : 1; }

int TfmColorMaskList::RandomFlip() const {
    // Example: both boxes checked give 1 | 2 = 3.
    return (cbColorMaskRandomFlip1.Checked() ? 1 : 0) | (cbColorMaskRandomFlip2.Checked() ? 2 : 0);
}

void FillColorMaskSettings(const TfmColorMaskList& window, TDerivationInputs& inputs) {
    inputs.ColorMaskFileList = window.FileListText();
    inputs.ColorMaskMode = window.Mode();
    inputs.ColorMaskRandomFlip = window.RandomFlip();
}

} // namespace tess
