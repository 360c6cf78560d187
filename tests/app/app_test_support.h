// Shared set-up of the application tests: every test program runs in a
// temporary working folder holding only the fixtures written here, with the
// kit started on the offscreen driver and message boxes counted instead of
// shown.
#pragma once

#include "support/headless_kit.h"

namespace apptest {

using testsupport::holdKeys;
using testsupport::kitStarted;
using testsupport::messageBoxes;

// The temporary working folder of this test program.
inline const std::string& workDir() { return testsupport::workFolder(); }

}  // namespace apptest
