// An update library that lacks DoUpdate: the program must refuse to start against it.
#include <cstdio>

// Runs only if the loader got as far as starting the libraries, which it must not.
__attribute__((constructor)) static void Started() {
    std::fputs("the update library without DoUpdate was started\n", stderr);
}

extern "C" __attribute__((visibility("default"))) void DoSomethingElse() {}
