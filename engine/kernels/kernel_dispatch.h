// The choice of the escape kernel behind ComputeImage: the fastest one this machine runs, made once,
// unless the environment variable QUORRALS_KERNEL (scalar, sse2 or avx2) or a program asks for one.
#pragma once

#include <span>
#include <string_view>

#include "engine/kernels/escape_kernel.h"

// Every kernel this build contains, the scalar reference first, whether or not the processor runs it.
std::span<const EscapeKernel> BuiltEscapeKernels();

// The kernel of that name if it is built and the processor runs it, else nullptr.
const EscapeKernel* FindEscapeKernel(std::string_view name);

// The kernel a value of QUORRALS_KERNEL selects: the named one when this machine runs it, else
// (no value, an unknown name, a kernel the processor lacks) the fastest one it runs.
const EscapeKernel& KernelForSetting(const char* value);

// The kernel in use. The first call makes the choice; every later call returns the same one until
// ChooseEscapeKernel changes it.
const EscapeKernel& ActiveEscapeKernel();

// Makes the named kernel the active one; false (and no change) when FindEscapeKernel has none.
bool ChooseEscapeKernel(std::string_view name);
