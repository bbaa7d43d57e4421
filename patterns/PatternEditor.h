// The logic of the pattern definition editor ("Mosaic pattern definition"), without any
// window: the tree, the selected node, the page of its kind, the current pattern image
// and the edit fields. A window shows this model and forwards the user's actions to it.
#pragma once

#include "imaging/FastDIB.h"
#include "patterns/PatternDef.h"

#include <string>
#include <string_view>

namespace tess {

// Which entries of the tree's pop-up menu are enabled.
struct TPatternMenu {
    bool AddLineGroup = false;
    bool AddLine = false;
    bool AddPatternGroup = false;
    bool AddPattern = false;
    bool Delete = false;
    bool operator==(const TPatternMenu&) const = default;
};

enum class TOffsetField { X, Y, XE, YE };

// Result of putting an image into the selected pattern.
struct TPatternImageResult {
    bool Ok = false;
    std::string Message; // the message to show (untranslated) when not Ok
};

class TPatternEditor {
public:
    // The message shown for an image that does not fit a pattern block.
    static constexpr const char* kImageTooLarge = "Patterns image is to large !";

    TPatternDefinition Definition;

    // Editor state a window shows.
    TPatternNode* Selected() const { return selected_; }
    int PageKind() const { return selected_ ? selected_->Kind() : -1; } // -1: no page
    bool ImagePanelVisible() const { return imagePanelVisible_; }
    const TFastDIB& CurrentImage() const { return currentImage_; }
    int PatternWidth() const { return currentImage_.Width(); }
    int PatternHeight() const { return currentImage_.Height(); }
    int Offset(TOffsetField f) const;
    // The file shown by "Show result" (last loaded or saved) and the save dialog's name.
    const std::string& ResultFileName() const { return resultFile_; }
    const std::string& SaveFileName() const { return saveFile_; }

    // New, and also what closing the editor does.
    void New();

    // Selecting a node shows the page of its kind; a pattern also shows its image,
    // size and offsets. nullptr selects nothing.
    void Select(TPatternNode* node);

    TPatternMenu Menu() const;

    // Pop-up menu commands, relative to the selected node. Each returns the new node,
    // which becomes the selected one, or nullptr when the entry is not enabled.
    TPatternNode* AddLineGroup();
    TPatternNode* AddLine();
    TPatternNode* AddPatternGroup();
    TPatternNode* AddPattern();
    // Removes the selected node with its subtree; nothing is selected afterwards.
    bool Delete();

    // Name edit: renames the node (first 50 characters are kept).
    void Rename(TPatternNode& node, std::string_view name);
    // Repeat count edit; the text form accepts digits only, an empty text counts as 0.
    void SetRepeatCount(TPatternNode& node, int count);
    static int RepeatCountFromText(std::string_view text);
    // "Random" and "Use as" of line groups and pattern groups (false for other kinds).
    bool SetRandom(TPatternNode& node, bool random);
    // First moves the node to the front of its siblings, Last to the end; both turn a
    // repeat count of 0 into 1. Middle leaves it where it is.
    bool SetUseAs(TPatternNode& node, int useAs);

    // Drag and drop: onto a node of the same kind the node is inserted before it; onto a
    // node of the kind one level up it becomes its last child. Other drops are refused.
    bool CanDrop(const TPatternNode& dragged, const TPatternNode& target) const;
    bool Drop(TPatternNode& dragged, TPatternNode& target);

    // Offset fields: the value is capped to 0..200 and stored in the selected pattern.
    void SetOffset(TOffsetField field, int value);
    // What a field shows after it is left: empty -> 0, capped to 0..200 (digits only).
    static int OffsetFromText(std::string_view text);

    // The pattern image of the selected pattern, as read from a BMP file.
    TPatternImageResult SetPatternImage(TFastDIB image);

    // Multiplicator fields: a value that is not a number counts as 1.
    static int MultiplicatorFromText(std::string_view text);

    // Save writes the definition and remembers the name for "Show result".
    bool Save(const std::string& path, std::string* error = nullptr,
              std::uint32_t key = DefaultLockKeys().Pattern);
    // "Save && Show result": saves to the last save name; false (nothing done) when there
    // is none, so the window asks with the save dialog.
    bool SaveToLastName(std::string* error = nullptr, std::uint32_t key = DefaultLockKeys().Pattern);
    // Load clears the editor and reads the file. A refused file leaves the editor as it
    // was; a truncated one keeps the nodes read and the result says so.
    TPatternReadResult Load(const std::string& path, std::uint32_t key = DefaultLockKeys().Pattern);

private:
    TPatternNode* Append(std::unique_ptr<TPatternNode> node, TPatternNode* parent);
    TPatternNode* InsertAfterLastSibling(std::unique_ptr<TPatternNode> node, const TPatternNode& sibling);
    bool IsInSubtree(const TPatternNode& node, const TPatternNode& root) const;
    void ShowPattern(const TPatternNode& node);

    TPatternNode* selected_ = nullptr;
    bool imagePanelVisible_ = false;
    TFastDIB currentImage_;
    int offsets_[4] = {80, 80, 120, 120};
    std::string resultFile_;
    std::string saveFile_;
};

} // namespace tess
