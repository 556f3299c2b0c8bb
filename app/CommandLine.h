// The program's command line and its display check, both answered before any window system is
// touched, so that --help, --version and a missing display work on a bare terminal.
#pragma once

#include <optional>
#include <string>

/// What the command line asks for.
struct TCommandLine {
    /// Set when the program is to end at once: its exit code and what it writes.
    struct TEnd {
        int ExitCode = 0;
        std::string Out; // for standard output (--help, --version)
        std::string Err; // for standard error (a wrong option)
    };
    std::optional<TEnd> End;
    std::string Platform; // the toolkit's -platform option, empty when not given
    std::string Display;  // the toolkit's -display option, empty when not given
};

/// Reads the arguments. The program's own options are --help and --version; the toolkit's generic
/// options (-platform, -display, -style …) and whatever follows --webEngineArgs are left for the
/// application object and the engine. Anything else is refused with one line and exit code 2.
TCommandLine ReadCommandLine(int argc, char *argv[]);

/// When the window system that the toolkit will use needs a display server and none can be
/// reached, the one line that says so; empty otherwise.
std::string DisplayProblem(const TCommandLine &commandLine);
