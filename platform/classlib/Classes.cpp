// The class library's table of component classes for the form reader.
#include "Component.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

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
