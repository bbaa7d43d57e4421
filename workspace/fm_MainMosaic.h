// The main window. For now the frame: its caption and its menu bar with the commands that
// already work (the program configuration and leaving the program); the mosaic pages join it
// as they are built.
#pragma once

#include "ui/Form.h"
#include "workspace/Settings.h"

#include <string>

namespace tess {

class TfmOptions;

class TfmMainMosaic : public TForm {
public:
    // `options` is shown by the "Program configuration" command; `cacheFolder` is where the
    // cell image signature caches live (cleared at exit when the settings ask for it).
    TfmMainMosaic(TfmOptions& options, TSettingsStore& settings, std::string cacheFolder);

    TMenuItem& miFile;
    TMenuItem& miExit;
    TMenuItem& miTools;
    TMenuItem& miOptions;

    // What the program does as it ends: clears the signature cache when "ClearJpegCache" is on.
    void ProgramExit();

protected:
    void FormClose() override;

private:
    TfmOptions& options_;
    TSettingsStore& settings_;
    std::string cacheFolder_;
};

} // namespace tess
