// The choice of instruction set under the names the renderer's options, its --kernel and the
// benchmarks know it by: an escape kernel is a row of the table of instruction sets, its escape
// loop the row's run.
#pragma once

#include <span>
#include <string_view>

#include "engine/kernels/instruction_sets.h"

namespace quorrals {

using EscapeKernel = InstructionSet;

inline std::span<const EscapeKernel> BuiltEscapeKernels() { return BuiltInstructionSets(); }
inline const EscapeKernel* FindEscapeKernel(std::string_view name) { return FindInstructionSet(name); }
inline const EscapeKernel& KernelForSetting(const char* value) { return InstructionSetForSetting(value); }
inline const EscapeKernel& ActiveEscapeKernel() { return ActiveInstructionSet(); }
inline bool ChooseEscapeKernel(std::string_view name) { return ChooseInstructionSet(name); }

}  // namespace quorrals
