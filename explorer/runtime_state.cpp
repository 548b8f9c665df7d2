// The explorer's two process-wide records, with their start-up values.
#include "explorer/runtime_state.h"

ExplorerSettings explorerSettings;
ExplorerRuntime explorerRuntime;
