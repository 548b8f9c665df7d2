// The colouring that goes with each escape kernel: the vector kernels colour their runs on vectors
// of the same instruction set, the scalar reference one pixel at a time.
#pragma once

#include <span>
#include <string_view>

#include "engine/kernels/colour_kernel.h"

// Every colour kernel this build contains, the per-pixel reference first, whether or not the
// processor runs it.
std::span<const ColourKernel> BuiltColourKernels();

// The colour kernel named like the escape kernel when this machine runs it, else the reference.
const ColourKernel& ColourKernelFor(std::string_view escapeKernelName);
