// "tessarion-cli html-ascii": ASCII art of a picture as a web page.
#pragma once

namespace tess::cli {

int RunHtmlAscii(int argc, char** argv);

} // namespace tess::cli
