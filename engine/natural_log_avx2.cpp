// NaturalLog's steps with the AVX encodings. Called only where CpuSupportsAvx2() holds, so it
// defines nothing but its entry: the steps and their tables stay in an anonymous namespace.
#include "engine/natural_log_steps.h"
#include "engine/natural_log_variants.h"

namespace quorrals {

double NaturalLogAvx2(double x) { return LogOfDouble(x); }

}  // namespace quorrals
