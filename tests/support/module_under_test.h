// The module as the tests see it: loaded at run time by its path, the way a
// host loads it, and its five exports looked up by name.
//
// The path is $KAVENDIL_MODULE when set, else the module beside the test
// program (the build puts both in one folder).
#ifndef KAVENDIL_TESTS_MODULE_UNDER_TEST_H
#define KAVENDIL_TESTS_MODULE_UNDER_TEST_H

#include "exports.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace kavendil::test {

// Loads the module once per process; a failed load or lookup fails the
// calling test with the loader's message.
const host::Exports &exports();

using host::export_of;

// The looked-up address of an export.
inline kavendil_routine address_of(const host::ExportInfo &entry) { return exports().*entry.slot; }

// The path the tests load.
std::string module_path();

// Bit pattern of a double, for exact comparisons that also tell -0 from +0
// and one NaN payload from another.
std::uint64_t bits(double value);

// Distance in units in the last place between two finite doubles of any
// sign (0 for equal values, including -0 against +0).
std::uint64_t ulp_distance(double a, double b);

// The C runtime's pow, called at run time through a pointer the compiler
// cannot see through, so that no compile-time folding replaces it. It is the
// pow the module calls: on Windows the C runtime DLL's, looked up by name.
double runtime_pow(double base, double exponent);

// a * b + c with one rounding, for tests that show what a fused multiply-add
// would have changed. std::fma where the C library rounds it correctly; with
// MinGW, whose own fma does not, an exact emulation (finite operands, no
// overflow or underflow).
double fused_multiply_add(double a, double b, double c);

} // namespace kavendil::test

namespace kavendil::host {
// GoogleTest names an export by its name, not by its bytes, when a case on
// it fails.
inline void PrintTo(const ExportInfo &entry, std::ostream *out) { *out << entry.name; }
} // namespace kavendil::host

#endif
