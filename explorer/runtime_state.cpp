// The explorer's two process-wide records, with their start-up values.
#include "explorer/runtime_state.h"

namespace quorrals {

ExplorerSettings explorerSettings;
ExplorerRuntime explorerRuntime;

}  // namespace quorrals
