// Whether standard error is a terminal, where a progress bar can be redrawn in place, and the
// state of the bar's line there.
#pragma once

namespace quorrals {

bool StandardErrorIsTerminal();

// The progress bar's line is open: drawn, and not yet ended by its line break.
void MarkProgressLineOpen(bool open);

// From a signal or console handler: ends the progress bar's line if it is open, so that what the
// shell prints next starts on a line of its own.
void EndProgressLineIfOpen();

}  // namespace quorrals
