/*
 * Swaps in one handler for SIGINT and SIGTERM on construction and restores the saved actions on
 * destruction.
 */
#include "base/SignalScope.h"

namespace tess {

TStopSignalScope::TStopSignalScope(Handler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

TStopSignalScope::~TStopSignalScope() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

} // namespace tess
