// The colouring of escape results per colour kernel, and whole pictures through ComputeImage per
// escape kernel.
#pragma once

namespace quorrals {

void RegisterColourBenchmarks();

}  // namespace quorrals
