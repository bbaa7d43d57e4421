// What the tile windows ask of the rest of the program: the main window's cell image list, a
// new render, the other windows they open, printing. The desktop program fills it from the
// main window; tests and the command line fill what they need (an empty function does nothing).
#pragma once

#include "ui/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

class TfmMainMosaic;

struct TTileHost {
    IDialogs* Dialogs = nullptr;
    // The folder holding "Img_Used.txt" and "Img_matrix.txt" (ends with "/"); the work folder
    // when empty.
    std::function<std::string()> WorkFolder;
    // The main window's cell image files, in list order.
    std::function<std::vector<std::string>()> CellImages;
    // Removes one file from that list; false when it was not there.
    std::function<bool(const std::string& path)> RemoveCellImage;
    // Renders the mosaic again with the current settings. The windows reload their table when
    // it returns; a render that runs on after that (the desktop's) reloads them again when it
    // is done (TfmPrice::LoadTable).
    std::function<void()> Render;
    std::function<void()> ShowMosaic;
    std::function<void()> ShowImageList;
    std::function<void()> ShowFillingGrid;
    // The main window's source picture (empty for a random source).
    std::function<std::string()> SourceFile;
    // The main window's "Display cell ID in mosaic" switch.
    std::function<bool()> CellIdStamp;
    std::function<void(bool)> SetCellIdStamp;
    // The options' field separator and matrix part size.
    std::function<char()> Separator;
    std::function<int()> GridSize;
    // Opens a file with the desktop's own program for it.
    std::function<void(const std::string& path)> Open;
    // Shows a report (an HTML document) in a print preview that can print it or save a PDF.
    std::function<void(const std::string& title, const std::string& html)> PrintReport;
    // Date and time of the filling matrix file.
    std::function<std::string()> Now;
};

// Points the host at the main window: its cell image list (removing a file takes it out of
// the window's list), its Render command (the Start button, so the progress window shows the
// run), its source, "Show mosaic", its filling grid editor command and its "Display cell ID in
// mosaic" switch.
// What the window cannot answer (dialogs, settings, printing) is left as it is.
void ConnectMainWindow(TTileHost& host, TfmMainMosaic& main);

} // namespace tess
