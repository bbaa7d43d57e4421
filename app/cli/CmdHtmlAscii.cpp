/*
 * Runs the HTML ASCII art window's form without a window. Scripted dialogs record what it would
 * show, the --control values are set on its controls in order, OUT goes into its file field, and
 * Render writes the page. A failed render is told apart by the last error dialog: the form's own
 * two settings checks give status 2, anything else status 1 with the form's last error.
 */
#include "CmdHtmlAscii.h"

#include "Args.h"

#include "base/Log.h"
#include "windows/tools/fm_HTMLAscii.h"
#include "ui/ControlText.h"

#include <string>
#include <vector>

namespace tess::cli {

int RunHtmlAscii(int argc, char** argv) {
    std::string source, out;
    std::vector<std::string> controls;
    TCommandLine cli("html-ascii", "SOURCE OUT.html [--control NAME=VALUE ...]",
                     "Writes SOURCE as ASCII art: a web page of characters, each one pixel of a reduced copy of the "
                     "picture. The page's options are the HTML ASCII art window's controls, e.g. "
                     "--control \"rgColorMode=Black&White ASCII ART\" --control eSize=120 --control eText=Hello "
                     "--control pBack=#FFFFFF --control bSwap=click --control cbDecreaseColors=1.");
    cli.Positional("SOURCE", source, "the picture")->required();
    cli.Positional("OUT.html", out, "the page to write")->required();
    cli.Repeated("--control", controls, "NAME=VALUE",
                 "sets a control of the HTML ASCII art window: rgColorMode, eSize, eText (\\n starts a line), eBW, "
                 "FontName, FontSize, FontBold, FontItalic, FontUnderline, FontStrikeOut, pBack, pText "
                 "(#RRGGBB), bSwap, cbDecreaseColors; in the order given");
    if (auto status = cli.Parse(argc, argv)) return *status;

    // The form gets its dialogs and the picture name through env, so every dialog text it shows
    // can be read back after Render.
    TScriptedDialogs dialogs;
    THtmlAsciiEnvironment env;
    env.Dialogs = &dialogs;
    env.SourceFile = [&source] { return source; };
    TfmHTMLAscii form(env);
    for (const std::string& c : controls)
        if (auto why = SetFormControl(form, c)) return cli.UsageError(*why);
    // Set after the controls, so the file written is always OUT.
    form.eFile.SetText(out);

    const bool written = [&] {
        TLogSinkScope quiet({}); // the reason comes back below, in one line
        return form.Render();
    }();
    if (written) return kExitDone;
    // The window's own checks are about the settings given; anything else is the work failing.
    const auto shown = dialogs.Texts(TScriptedDialogs::Kind::Error);
    // Only these two texts count as bad settings; a bad size is reported with eSize's current
    // value, as in "(eSize=0)".
    const bool settings = !shown.empty() && (shown.back() == "Please select output file name" ||
                                             shown.back() == "Please enter correct size");
    if (settings) return cli.UsageError(shown.back() + " (eSize=" + form.eSize.Text() + ")");
    return cli.Failure(form.LastError());
}

} // namespace tess::cli
