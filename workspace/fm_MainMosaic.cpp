/*
 * Builds the main window's menu (Exit closes the window, Program configuration shows the options
 * window); closing also closes the options window, then clears the signature cache if the settings
 * ask.
 */
#include "workspace/fm_MainMosaic.h"

#include "workspace/Platform.h"
#include "workspace/fm_Options.h"

namespace tess {

TfmMainMosaic::TfmMainMosaic(TfmOptions& options, TSettingsStore& settings, std::string cacheFolder)
    : TForm("fmMainMosaic"),
      miFile(Menu.Add("miFile", "&File")),
      miExit(miFile.Add("miExit", "E&xit")),
      miTools(Menu.Add("miTools", "&Tools")),
      miOptions(miTools.Add("miOptions", "&Program configuration...")),
      options_(options),
      settings_(settings),
      cacheFolder_(std::move(cacheFolder)) {
    SetCaption("Tessarion");
    miExit.SetShortCut("Ctrl+Q");
    miOptions.SetHint("Program configuration");
    miExit.OnClick = [this] { Close(); };
    miOptions.OnClick = [this] { options_.Show(); };
}

void TfmMainMosaic::FormClose() {
    // The options window closes with the main window, so it does not stay open past the main
    // window.
    options_.Close();
    ProgramExit();
}

void TfmMainMosaic::ProgramExit() {
    // The setting is read from the store when the program exits.
    if (TUserSettings(settings_).ClearCacheOnExit()) ClearSignatureCache(cacheFolder_);
}

} // namespace tess
