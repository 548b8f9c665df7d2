/*
 * Picks one escape kernel from a fixed table and keeps the choice in an atomic pointer shared by
 * all callers. The first use of that pointer settles it from the environment, falling back to the
 * last supported row. Later switches by name replace it only when the lookup succeeds.
 */
#include "engine/kernels/kernel_dispatch.h"

#include <atomic>
#include <cstdlib>

#include "engine/cpu_features.h"

namespace {

bool Always() { return true; }

const EscapeKernel kKernels[] = {
    {"scalar", EscapeRunScalar, Always},
#if defined(QUORRALS_X86_KERNELS)
    {"sse2", EscapeRunSse2, Always},
    {"avx2", EscapeRunAvx2, CpuSupportsAvx2},
#endif
};

const EscapeKernel* FastestKernel() {
    // The scalar row needs no processor support, so the result is never null.
    const EscapeKernel* best = &kKernels[0];
    for (const EscapeKernel& kernel : kKernels)
        if (kernel.supported()) best = &kernel;  // listed from slowest to fastest
    return best;
}

// QUORRALS_KERNEL forces a kernel for tests and measurements.
const EscapeKernel* InitialKernel() {
#if defined(_MSC_VER)
    char* value = nullptr;
    std::size_t length = 0;
    if (_dupenv_s(&value, &length, "QUORRALS_KERNEL") != 0) value = nullptr;
    const EscapeKernel* kernel = &KernelForSetting(value);
    // The copy can go now: the kernel found points into the static table, not into this string.
    std::free(value);
    return kernel;
#else
    return &KernelForSetting(std::getenv("QUORRALS_KERNEL"));
#endif
}

std::atomic<const EscapeKernel*>& ActiveSlot() {
    // Initialised once, even when several threads make the first call together.
    static std::atomic<const EscapeKernel*> active{InitialKernel()};
    return active;
}

}  // namespace

std::span<const EscapeKernel> BuiltEscapeKernels() { return kKernels; }

const EscapeKernel* FindEscapeKernel(std::string_view name) {
    for (const EscapeKernel& kernel : kKernels)
        if (name == kernel.name && kernel.supported()) return &kernel;
    return nullptr;
}

const EscapeKernel& KernelForSetting(const char* value) {
    const EscapeKernel* forced = value != nullptr ? FindEscapeKernel(value) : nullptr;
    // With "avx2" on a processor without it, the lookup gives nullptr and sse2 is chosen if built,
    // else scalar.
    return forced != nullptr ? *forced : *FastestKernel();
}

const EscapeKernel& ActiveEscapeKernel() { return *ActiveSlot().load(std::memory_order_acquire); }

bool ChooseEscapeKernel(std::string_view name) {
    const EscapeKernel* kernel = FindEscapeKernel(name);
    if (kernel == nullptr) return false;
    ActiveSlot().store(kernel, std::memory_order_release);
    return true;
}
