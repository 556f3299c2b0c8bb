// The program's set-up on its application object, shared by its entry and the tests that start
// the window as the program does.
#pragma once

/// Registers the skin pack's and the web host's classes (before the program's own layout is read)
/// and gives the application the program's title. The application object must exist.
void SetUpProgram();
