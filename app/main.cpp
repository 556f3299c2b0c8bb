// The program entry: the command line, the application object, its title, the main window, the
// message loop.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/unitMain.h"
#include "platform/browser/EngineSetup.h"
#include "platform/classlib/Application.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    // Answered before the toolkit starts: it would open the window, or abort without a display.
    const TCommandLine commandLine = ReadCommandLine(argc, argv);
    if (commandLine.End) {
        std::fputs(commandLine.End->Out.c_str(), stdout);
        std::fputs(commandLine.End->Err.c_str(), stderr);
        return commandLine.End->ExitCode;
    }
    if (const std::string problem = DisplayProblem(commandLine); !problem.empty()) {
        std::fputs(problem.c_str(), stderr);
        return 1;
    }
    PrepareWebEngine(); // the engine reads its start-up settings before the application object
                        // exists
    TApplication application(argc, argv);
    SetUpProgram();
    return Application->Execute([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
