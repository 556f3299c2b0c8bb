// Tests: the program's application object set up as its entry sets it up, on the running Qt
// application.
#pragma once

#include "app/Program.h"
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "webhost/WebBrowseEx.h"

#include <memory>

/// A TApplication with the skin's and the web host's classes registered and the program's title.
inline std::unique_ptr<TApplication> MakeProgramApplication() {
    auto application = std::make_unique<TApplication>();
    SetUpProgram();
    return application;
}
