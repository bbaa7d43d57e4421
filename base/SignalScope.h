// Ctrl-C and a polite kill (SIGTERM) handled for as long as an object lives.
#pragma once

#include <csignal>

namespace tess {

// Installs `handler` for SIGINT and SIGTERM and puts the handlers found there back when it
// goes, however the scope is left. The handler may only touch lock-free state (a stop flag).
class TStopSignalScope {
public:
    using Handler = void (*)(int);
    explicit TStopSignalScope(Handler handler);
    ~TStopSignalScope();
    TStopSignalScope(const TStopSignalScope&) = delete;
    TStopSignalScope& operator=(const TStopSignalScope&) = delete;

private:
    struct sigaction previousInt_ {}, previousTerm_ {};
};

} // namespace tess
