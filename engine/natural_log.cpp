// NaturalLog: the steps of natural_log_steps.h, compiled here for every x86-64 processor (and any
// other) and in natural_log_avx2.cpp with the AVX encodings, whose three-operand forms save the
// register copies of the quick path. Both compute the same bits: the steps use no fused
// multiply-add, and the compiler may not contract (-ffp-contract=off). The first call picks the
// build the processor runs.
#include "engine/natural_log.h"

#include <atomic>
#include <bit>

#include "engine/natural_log_steps.h"
#include "engine/natural_log_variants.h"
#if defined(QUORRALS_X86_LOG)
#include "engine/cpu_features.h"
#endif

namespace quorrals {

namespace {

using LogFunction = double (*)(double);

double FirstLog(double x);

// Constant-initialised, so it is right even for a call made while other sources are initialised.
std::atomic<LogFunction> chosenLog{FirstLog};

// Asks the processor itself rather than the table of instruction sets: the logarithm sits in
// quorrals_numbers, below the table's quorrals_kernels, and ColourForEscape calls it whichever set
// colours.
LogFunction BestLog() {
#if defined(QUORRALS_X86_LOG)
    if (CpuSupportsAvx2()) return NaturalLogAvx2;
#endif
    return NaturalLogPortable;
}

double FirstLog(double x) {
    const LogFunction best = BestLog();
    chosenLog.store(best, std::memory_order_relaxed);
    return best(x);
}

}  // namespace

double NaturalLog(double x) { return chosenLog.load(std::memory_order_relaxed)(x); }

double NaturalLogPortable(double x) { return LogOfDouble(x); }

double NaturalLogByExactPath(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if (bits == kOneBits) return 0.0;
    if (IsPositiveNormal(bits)) return AccurateLog(bits, 0);
    return LogOfSpecial<AccurateLog>(x);
}

}  // namespace quorrals
