#include "engine/kernels/instruction_sets.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "engine/cpu_features.h"

namespace quorrals {

namespace {

bool Always() { return true; }

constexpr InstructionSet kScalar{InstructionSetId::Scalar, "scalar", Always, EscapeRunScalar, ColourRunScalar, nullptr};

// Each set's kernels as it offers them, listed from slowest to fastest; nullptr where it has none
// of its own.
constexpr InstructionSet kOffered[] = {
    kScalar,
#if defined(QUORRALS_X86_KERNELS)
    {InstructionSetId::Sse2, "sse2", Always, EscapeRunSse2, ColourRunSse2, SmoothBoundsSse2},
    {InstructionSetId::Avx2, "avx2", CpuSupportsAvx2, EscapeRunAvx2, ColourRunAvx2, SmoothBoundsAvx2},
#endif
};

InstructionSet WithScalarStandIns(InstructionSet set) {
    if (set.run == nullptr) set.run = kScalar.run;
    if (set.colourRun == nullptr) set.colourRun = kScalar.colourRun;
    if (set.smoothBounds == nullptr) set.smoothBounds = kScalar.smoothBounds;
    return set;
}

using InstructionSetTable = std::array<InstructionSet, std::size(kOffered)>;

// Filled in once, on first use (even from another source's initialisation), so that no caller ever
// meets a nullptr it must replace. Not at compile time: with the undefined-behaviour sanitizer GCC
// will not fold a function's address compared with nullptr.
const InstructionSetTable& Sets() {
    static const InstructionSetTable sets = [] {
        InstructionSetTable filled{};
        for (std::size_t i = 0; i < filled.size(); ++i) filled[i] = WithScalarStandIns(kOffered[i]);
        return filled;
    }();
    return sets;
}

const InstructionSet* Fastest() {
    const InstructionSet* best = &Sets()[0];
    for (const InstructionSet& set : Sets())
        if (set.supported()) best = &set;
    return best;
}

// QUORRALS_KERNEL forces a set for tests and measurements.
const InstructionSet* InitialSet() {
#if defined(_MSC_VER)
    char* value = nullptr;
    std::size_t length = 0;
    if (_dupenv_s(&value, &length, "QUORRALS_KERNEL") != 0) value = nullptr;
    const InstructionSet* set = &InstructionSetForSetting(value);
    std::free(value);
    return set;
#else
    return &InstructionSetForSetting(std::getenv("QUORRALS_KERNEL"));
#endif
}

std::atomic<const InstructionSet*>& ActiveSlot() {
    static std::atomic<const InstructionSet*> active{InitialSet()};
    return active;
}

}  // namespace

std::span<const InstructionSet> BuiltInstructionSets() { return Sets(); }

const InstructionSet* FindInstructionSet(std::string_view name) {
    for (const InstructionSet& set : Sets())
        if (name == set.name && set.supported()) return &set;
    return nullptr;
}

const InstructionSet& InstructionSetForSetting(const char* value) {
    const InstructionSet* forced = value != nullptr ? FindInstructionSet(value) : nullptr;
    return forced != nullptr ? *forced : *Fastest();
}

const InstructionSet& ActiveInstructionSet() { return *ActiveSlot().load(std::memory_order_acquire); }

bool ChooseInstructionSet(std::string_view name) {
    const InstructionSet* set = FindInstructionSet(name);
    if (set == nullptr) return false;
    ActiveSlot().store(set, std::memory_order_release);
    return true;
}

}  // namespace quorrals
