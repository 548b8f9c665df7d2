// The natural logarithm of a double, correctly rounded (to nearest, ties to even), computing the
// same bits on every build: the runtimes' own logarithms differ in the last bit between platforms.
#pragma once

namespace quorrals {

// +0 for 1, -inf for either zero, +inf for +inf, a quiet NaN for NaN and for every negative
// argument; subnormal arguments are exact like the rest.
double NaturalLog(double x);

// The same result by the slow exact path alone, which NaturalLog takes only for the rare
// arguments its double arithmetic cannot round; for tests that hold it to the hardest arguments.
double NaturalLogByExactPath(double x);

}  // namespace quorrals
