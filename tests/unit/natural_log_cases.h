// Arguments of NaturalLog with MPFR's correctly rounded logarithm, written by
// scripts/natural_log_hard_cases.cpp; the comment is the distance from a rounding midpoint.
#pragma once

#include <cstdint>

namespace quorrals {

// Pairs an argument with the one result accepted for it, in the order in which the braces of the
// table fill the members. Swapped values do not compile, because list initialisation refuses to
// narrow a floating literal to an integer. Both members are compile-time constants, so a row costs
// nothing to set up at run time.
struct NaturalLogCase {
    // Written as a hexadecimal literal of at most 53 significant bits, which converts to a double
    // exactly; a shortened decimal could name a neighbouring double, whose logarithm is another
    // case. Subnormals occur too: 0x0.0000000000001p-1022 is 2^-1074, the smallest positive
    // double.
    double x;
    // An integer leaves no room for a tolerance: the result must match in its last bit. Below 1
    // the logarithm is negative and the top bit is set, as in 0xbfd774f29bdd6b9c, about -0.3665,
    // for an argument near 0.693.
    std::uint64_t expected;  // bits of the double
};

// The distances are in units of the result's last place, so 2^-1 is the furthest from a midpoint
// and a tiny power is nearly a tie. Take 1 + 6 * 2^-52, with d = 6 * 2^-52: log x = d - d^2/2 +
// d^3/3 - ..., and with a last place of 2^-102 the square term is 4.5 units. That is a tie but for
// the cubic term of 2^-47.8 units, which lifts the result to 4 units below d: 0x3cd7fffffffffffc.
// An implementation that loses the cubic term cannot tell which way to round.
inline constexpr NaturalLogCase kNaturalLogCases[] = {
    // ends of the range, extremes, published worst cases
    {0x1p+1, 0x3fe62e42fefa39efu},  // 2^-1.8
    {0x1.63p+9, 0x401a42d4d1ff8154u},  // 2^-2.2
    {0x1.62e42fefa39fp-1, 0xbfd774f29bdd6b9cu},  // 2^-2.7
    {0x1.fffffffffffffp+1023, 0x40862e42fefa39efu},  // 2^-1.8
    {0x0.0000000000001p-1022, 0xc0874385446d71c3u},  // 2^-3.2
    {0x1p-1022, 0xc086232bdd7abcd2u},  // 2^-2.0
    {0x0.fffffffffffffp-1022, 0xc086232bdd7abcd2u},  // 2^-2.0
    {0x1.5bf0a8b145769p+1, 0x3ff0000000000000u},  // 2^-1.9
    {0x1.ea71d85cee02p-509, 0xc0760296a66b4300u},  // 2^-1.0
    {0x1.62a88613629b6p+678, 0x407d6479eba7c971u},  // 2^-1.0
    // found near 1 + 2^-9
    {0x1.00f10df6752a1p+0, 0x3f6e1397fb7d59bfu},  // 2^-18.3
    {0x1.00672c33d8ff3p+0, 0x3f59c5dbc827dea9u},  // 2^-20.2
    {0x1.00f885b757f11p+0, 0x3f6f01ac70a4f2d3u},  // 2^-17.2
    {0x1.00e0a86a67884p+0, 0x3f6c08c20b254567u},  // 2^-18.5
    {0x1.009c62a5012bfp+0, 0x3f63865e879624ddu},  // 2^-23.7
    {0x1.009360fe8aca6p+0, 0x3f6266d450ecb5e1u},  // 2^-20.0
    {0x1.00ec88b04fd66p+0, 0x3f6d8375a93498a7u},  // 2^-18.3
    {0x1.00e5de2d2aa92p+0, 0x3f6caee6e530ab71u},  // 2^-18.4
    {0x1.00fe4199c34a7p+0, 0x3f6fb8754006bbbdu},  // 2^-19.1
    {0x1.00f004adbd807p+0, 0x3f6df28defac2fb5u},  // 2^-16.7
    {0x1.00750d6344dacp+0, 0x3f5d3caa32e4b1afu},  // 2^-20.6
    {0x1.00f6f28924fa8p+0, 0x3f6ecf77407cef5bu},  // 2^-16.5
    // 1 + a 2^-52
    {0x1.0000000000006p+0, 0x3cd7fffffffffffcu},  // 2^-47.8
    {0x1.0000000000014p+0, 0x3cf3fffffffffff4u},  // 2^-44.6
    {0x1.000000000001cp+0, 0x3cfbffffffffffe8u},  // 2^-43.2
    {0x1.0000000000048p+0, 0x3d11ffffffffffd8u},  // 2^-41.1
    {0x1.0000000000058p+0, 0x3d15ffffffffffc4u},  // 2^-40.2
    {0x1.0000000000068p+0, 0x3d19ffffffffffacu},  // 2^-39.5
    {0x1.0000000000078p+0, 0x3d1dffffffffff90u},  // 2^-38.9
    {0x1.000000000011p+0, 0x3d30ffffffffff70u},  // 2^-37.3
    {0x1.000000000013p+0, 0x3d32ffffffffff4cu},  // 2^-36.8
    {0x1.000000000015p+0, 0x3d34ffffffffff24u},  // 2^-36.4
    // 1 - a 2^-53
    {0x1.ffffffffffffep-1, 0xbcb0000000000001u},  // 2^-53.6
    {0x1.ffffffffffff4p-1, 0xbcd8000000000005u},  // 2^-47.8
    {0x1.fffffffffffd8p-1, 0xbcf400000000000du},  // 2^-44.6
    {0x1.fffffffffffc8p-1, 0xbcfc000000000019u},  // 2^-43.2
    {0x1.fffffffffff7p-1, 0xbd12000000000029u},  // 2^-41.1
    {0x1.fffffffffff5p-1, 0xbd1600000000003du},  // 2^-40.2
    {0x1.fffffffffff3p-1, 0xbd1a000000000055u},  // 2^-39.5
    {0x1.fffffffffff1p-1, 0xbd1e000000000071u},  // 2^-38.9
    {0x1.ffffffffffdep-1, 0xbd31000000000091u},  // 2^-37.3
    {0x1.ffffffffffdap-1, 0xbd330000000000b5u},  // 2^-36.8
    // 2^e (1 + a 2^-52)
    {0x1.000000000068p+991, 0x408577455642a995u},  // 2^-19.7
    {0x1.000000000048p+991, 0x408577455642a994u},  // 2^-19.7
    {0x1.000000000028p+991, 0x408577455642a993u},  // 2^-19.7
    {0x1.000000000008p+991, 0x408577455642a992u},  // 2^-19.7
    {0x1.000000000018p-991, 0xc08577455642a991u},  // 2^-19.7
    {0x1.000000000038p-991, 0xc08577455642a990u},  // 2^-19.7
    {0x1.000000000058p-991, 0xc08577455642a98fu},  // 2^-19.7
    {0x1.000000000078p-991, 0xc08577455642a98eu},  // 2^-19.7
    {0x1.000000000061fp+766, 0x4080979b1dbc2e5au},  // 2^-18.4
    {0x1.000000000041fp+766, 0x4080979b1dbc2e59u},  // 2^-18.4
    // 2^e (2 - a 2^-51)
    {0x1.ffffffffff1p+990, 0x408577455642a98eu},  // 2^-19.7
    {0x1.ffffffffff5p+990, 0x408577455642a98fu},  // 2^-19.7
    {0x1.ffffffffff9p+990, 0x408577455642a990u},  // 2^-19.7
    {0x1.ffffffffffdp+990, 0x408577455642a991u},  // 2^-19.7
    {0x1.fffffffffffp-992, 0xc08577455642a992u},  // 2^-19.7
    {0x1.ffffffffffbp-992, 0xc08577455642a993u},  // 2^-19.7
    {0x1.ffffffffff7p-992, 0xc08577455642a994u},  // 2^-19.7
    {0x1.ffffffffff3p-992, 0xc08577455642a995u},  // 2^-19.7
    {0x1.ffffffffff03ep+765, 0x4080979b1dbc2e53u},  // 2^-18.4
    {0x1.ffffffffff43ep+765, 0x4080979b1dbc2e54u},  // 2^-18.4
    // integers
    {0x1.13f128p+21, 0x402d432013d08f1du},  // 2^-23.2
    {0x1.f88c5p+20, 0x402d153639d10ef4u},  // 2^-22.6
    {0x1.70ab7p+20, 0x402c7490cc816caau},  // 2^-21.7
    {0x1.78f038p+21, 0x402de2d03dc926c1u},  // 2^-21.6
    {0x1.4d5408p+21, 0x402da3dc6c9cae81u},  // 2^-21.3
    {0x1.96995p+21, 0x402e09985a609fafu},  // 2^-21.2
    {0x1.d1eb7p+20, 0x402cec6e5a2afc00u},  // 2^-20.6
    {0x1.86bbbp+21, 0x402df5376369cf97u},  // 2^-20.3
    {0x1.90a88p+17, 0x4028767e6dda73fau},  // 2^-20.2
    {0x1.54f14p+19, 0x402ae9a4694c1c55u},  // 2^-19.9
};

}  // namespace quorrals
