// The window "Rendering movie sequence": the mosaic definition to use, the list of frame
// pictures, where the frames go (numbered JPEG files or an AVI file) and the render mode; Start
// checks, asks the animation options and renders the sequence through the main window's side
// (the host below).
#pragma once

#include "outputs/MovieFrameList.h"
#include "outputs/MovieSequence.h"
#include "outputs/fm_Avi.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

// What the movie window asks of the main window.
struct TMovieHost {
    // Loads a project into the main window through its own load command; false when it failed.
    std::function<bool(const std::string& file)> LoadDefinition;
    // The main window's cell images and the mosaic's size in pixels.
    std::function<std::size_t()> CellImageCount;
    std::function<void(std::int64_t& width, std::int64_t& height)> MosaicSize;
    // Shows the animation options modally; returns when it is closed.
    std::function<void(TfmAvi&)> ShowModal;
    // Before the sequence: remember and switch off "Generate thumbnail" and the target;
    // after it (also when it ended early): put them back.
    std::function<void()> SaveWindowState;
    std::function<void()> RestoreWindowState;
    // Renders the frames.
    IMovieFrameRenderer* Renderer = nullptr;
};

class TfmMovie : public TForm {
public:
    TfmMovie(IDialogs& dialogs, TfmAvi& avi, TMovieHost host);

    static constexpr const char* GroupDefinition = "Mosaic definition";
    static constexpr const char* GroupFrames = "Source images";
    static constexpr const char* GroupOutput = "Output";
    static constexpr const char* GroupMode = "Render";

    TRadioGroup RGType{"RGType"};
    TEdit eDef{"eDef"};
    TButton bSelectDef{"bSelectDef"};
    TListBox mFileImages{"mFileImages"};
    TButton bAddFiles{"bAddFiles"};
    TButton bAddDir{"bAddDir"};
    TButton bRemove{"bRemove"};
    TButton bRemoveAll{"bRemoveAll"};
    TButton bUseSame{"bUseSame"};
    TEdit eRepe{"eRepe"};
    TLabel lFrames{"lFrames"};
    TRadioGroup RGOutput{"RGOutput"};
    TEdit eDir{"eDir"};
    TButton bDir{"bDir"};
    TEdit eAvi{"eAvi"};
    TButton bAvi{"bAvi"};
    TCheckBox cbFastRender{"cbFastRender"};
    TCheckBox cbVideoSeq{"cbVideoSeq"};
    TCheckBox cbForceFirst{"cbForceFirst"};
    TLabel lProgress{"lProgress"};
    TButton bStart{"bStart"};
    TButton bStop{"bStop"};
    TButton bClose{"bClose"};

    const TMovieFrameList& Frames() const { return frames_; }
    // Runs "Start" to its end (the caller's thread). Stop may come from another thread.
    void StartClick();
    void StopClick() { sequence_.Stop(); }
    // What the last sequence did.
    const TMovieResult& LastResult() const { return result_; }
    // The movie writer of a sequence (tests lower its RIFF part size).
    std::function<void(TAviWriter&)> PrepareWriter;

private:
    void ShowFrames();
    bool Check(const std::string& message);

    IDialogs& dialogs_;
    TfmAvi& avi_;
    TMovieHost host_;
    TMovieFrameList frames_;
    TMovieSequence sequence_;
    TMovieResult result_;
};

} // namespace tess
