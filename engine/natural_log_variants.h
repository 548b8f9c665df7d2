// Each build of NaturalLog by name, for the tests that hold them to the same bits; NaturalLog
// itself calls the fastest one the processor runs.
#pragma once

namespace quorrals {

double NaturalLogPortable(double x);

#if defined(__x86_64__) || defined(_M_X64)
#define QUORRALS_X86_LOG 1
// Only where CpuSupportsAvx2() holds.
double NaturalLogAvx2(double x);
#endif

}  // namespace quorrals
