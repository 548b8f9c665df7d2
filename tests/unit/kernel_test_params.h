// The instruction sets as test parameters, for the tests that hold each set's kernels to the
// reference loops.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/kernels/instruction_sets.h"

namespace quorrals {

// A set as a test parameter. It prints as its name, which CTest then puts into the names of the
// tests (Kernels/EachKernel.Test/avx2) in place of the parameter's index: a stable name, where a
// pointer would print as its address.
struct InstructionSetParam {
    const InstructionSet* set;
    const InstructionSet& operator*() const { return *set; }
    const InstructionSet* operator->() const { return set; }
    friend void PrintTo(const InstructionSetParam& param, std::ostream* os) { *os << param.set->name; }
};

inline std::vector<InstructionSetParam> AllInstructionSets() {
    std::vector<InstructionSetParam> sets;
    for (const InstructionSet& set : BuiltInstructionSets()) sets.push_back({&set});
    return sets;
}

// Sets this processor runs; a set built but not runnable here is reported as skipped.
class EachInstructionSet : public testing::TestWithParam<InstructionSetParam> {
protected:
    void SetUp() override {
        if (!GetParam()->supported())
            GTEST_SKIP() << "this processor or its system lacks what the " << GetParam()->name << " kernels need";
    }
};

}  // namespace quorrals
