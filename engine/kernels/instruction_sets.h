// The instruction sets this build holds, one row each with every kernel written for it, and the
// one chosen for all pictures: the fastest this machine runs, made once, unless the environment
// variable QUORRALS_KERNEL (scalar, sse2 or avx2) or a program (the renderer's --kernel) asks for
// another. Adding a set is its kernel sources and one row in instruction_sets.cpp; an entry a set
// lacks is left nullptr there and the scalar one stands in.
#pragma once

#include <span>
#include <string_view>

#include "engine/kernels/colour_kernel.h"
#include "engine/kernels/escape_kernel.h"

namespace quorrals {

// Which row: for the layers above quorrals_kernels that keep a column of their own (the deep row
// loops, which need the deep layer and so cannot sit in this table).
enum class InstructionSetId : unsigned char { Scalar, Sse2, Avx2 };

struct InstructionSet {
    InstructionSetId id;
    const char* name;     // "scalar", "sse2" or "avx2"
    bool (*supported)();  // whether this processor and its operating system can run it
    EscapeRunFunction run;  // the escape loop
    ColourRunFunction colourRun;
    // nullptr where the set colours pixel by pixel (the scalar reference), which needs no bounds.
    SmoothBoundsFunction smoothBounds;
};

// Every set this build contains, the scalar reference first and the fastest last, whether or not
// the processor runs it; every entry filled in.
std::span<const InstructionSet> BuiltInstructionSets();

// The set of that name if it is built and the processor runs it, else nullptr.
const InstructionSet* FindInstructionSet(std::string_view name);

// The set a value of QUORRALS_KERNEL selects: the named one when this machine runs it, else (no
// value, an unknown name, a set the processor lacks) the fastest one it runs.
const InstructionSet& InstructionSetForSetting(const char* value);

// The set in use. The first call makes the choice; every later call returns the same one until
// ChooseInstructionSet changes it.
const InstructionSet& ActiveInstructionSet();

// Makes the named set the active one; false (and no change) when FindInstructionSet has none.
bool ChooseInstructionSet(std::string_view name);

}  // namespace quorrals
