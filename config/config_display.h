// The part of the configuration window's read-outs that only the window itself calls.
#pragma once

namespace quorrals {

// Rebuilds the formula label from the check box and the Real and Imag fields as they are typed.
void UpdateFormulaLabel();

}  // namespace quorrals
