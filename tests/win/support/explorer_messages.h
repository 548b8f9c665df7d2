// The shared driver bound to the explorer's run-time records, for the tests that run the explorer's
// windows (its whole shell, or the configuration window alone).
#pragma once

#include "explorer/runtime_state.h"
#include "tests/win/support/win32_driver.h"

namespace quorrals {

// Handles what is queued as the explorer's loop does: the configuration window first.
inline void PumpExplorerMessages() { PumpMessages(explorerRuntime.dialogForMessages); }

// Catches message boxes, not taking the configuration window for one.
class ExplorerBoxCatcher : public MessageBoxCatcher {
public:
    ExplorerBoxCatcher() : MessageBoxCatcher(&explorerRuntime.configWindow) {}
};

}  // namespace quorrals
