// version.cpp: the library's version as a number and as a string.
#include "vellix.h"

extern "C" {

int vellix_version(void) { return VELLIX_VERSION; }

const char *vellix_version_string(void) { return VELLIX_VERSION_STRING; }

}  // extern "C"
