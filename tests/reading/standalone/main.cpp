// Reads one number with nothing but the reading library.
#include "reading/ReadNumber.h"

int main() {
    return ReadNumber("13800005678").Stars == u"★★" ? 0 : 1;
}
