// Built without any AVX flag: this code runs before anyone knows whether AVX is there.
#include "engine/cpu_features.h"

#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#elif defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quorrals {

namespace {

#if defined(_M_X64) || defined(__x86_64__)
struct CpuidRegisters {
    std::uint32_t eax, ebx, ecx, edx;
};

CpuidRegisters Cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    CpuidRegisters r{};
#if defined(_MSC_VER)
    int values[4];
    __cpuidex(values, static_cast<int>(leaf), static_cast<int>(subleaf));
    r = {static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]),
         static_cast<std::uint32_t>(values[2]), static_cast<std::uint32_t>(values[3])};
#else
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

// The register-state mask the operating system enabled (XCR0). Only valid when OSXSAVE is set.
std::uint64_t EnabledRegisterState() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    // Spelled out in assembly: the intrinsic would need -mxsave on this file.
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
#endif
}

bool DetectAvx2() {
    constexpr std::uint32_t kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
    constexpr std::uint32_t kAvx2 = 1u << 5;
    constexpr std::uint64_t kXmmAndYmmState = 0x6;
    if (Cpuid(0, 0).eax < 7) return false;
    CpuidRegisters leaf1 = Cpuid(1, 0);
    if ((leaf1.ecx & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return false;
    // A processor with AVX under a system that does not save YMM would corrupt the registers.
    if ((EnabledRegisterState() & kXmmAndYmmState) != kXmmAndYmmState) return false;
    return (Cpuid(7, 0).ebx & kAvx2) != 0;
}
#else
bool DetectAvx2() { return false; }
#endif

}  // namespace

bool CpuSupportsAvx2() {
    static const bool supported = DetectAvx2();
    return supported;
}

}  // namespace quorrals
