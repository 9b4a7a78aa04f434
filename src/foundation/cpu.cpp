// cpu.cpp: the switch that keeps the wide scans off for tests.
#include "foundation/cpu.h"

namespace vellix {

bool wide_scans_disabled = false;

}  // namespace vellix
