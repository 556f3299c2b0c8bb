// The class library's table of component classes for the form reader.
#include "platform/classlib/Component.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/StdCtrls.h"

void RegisterStandardClasses() {
    static const bool registered = [] {
        RegisterComponentClass<TLabel>("TLabel");
        RegisterComponentClass<TEdit>("TEdit");
        RegisterComponentClass<TButton>("TButton");
        RegisterComponentClass<TGroupBox>("TGroupBox");
        RegisterComponentClass<TPanel>("TPanel");
        RegisterComponentClass<TTimer>("TTimer");
        return true;
    }();
    (void)registered;
}
