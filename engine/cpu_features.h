// What the processor offers beyond the x86-64 baseline, asked once at run time.
#pragma once

namespace quorrals {

// AVX2 and FMA instructions, and an operating system that saves the 256-bit registers on a
// context switch. Always false off x86-64.
bool CpuSupportsAvx2();

}  // namespace quorrals
