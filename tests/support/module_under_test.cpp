#include "module_under_test.h"

#include "module_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <math.h>
#include <memory>

#if defined(__MINGW32__)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kavendil::test {

std::string module_path() {
  if (const char *env = std::getenv("KAVENDIL_MODULE"); env != nullptr && *env != '\0') {
    return env;
  }
  return host::executable_directory() + host::module_file_name();
}

const host::Exports &exports() {
  static const host::Module module(module_path());
  static host::Exports resolved;
  static std::string error;
  static const bool ok = module.valid() && host::resolve_exports(module, resolved, error);
  if (!ok) {
    ADD_FAILURE() << (module.valid() ? error : module.error());
  }
  return resolved;
}

std::uint64_t bits(double value) {
  std::uint64_t out = 0;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

std::uint64_t ulp_distance(double a, double b) {
  // Map the sign-magnitude bit patterns onto one monotonic integer line.
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  const auto ordered = [](double v) {
    const std::uint64_t u = bits(v);
    const std::uint64_t magnitude = u & ~sign;
    return (u & sign) != 0 ? sign - magnitude : sign + magnitude;
  };
  const std::uint64_t x = ordered(a);
  const std::uint64_t y = ordered(b);
  return x > y ? x - y : y - x;
}

namespace {

using pow_function = double (*)(double, double);

#if defined(__MINGW32__)
// MinGW links a pow of its own into every program, ahead of the C runtime
// DLL's; the module calls the DLL's. Look that one up by name, so that the
// tests compare with the very function the module imports.
#if defined(_UCRT)
constexpr const char *c_runtime_dll = "ucrtbase.dll";
#else
constexpr const char *c_runtime_dll = "msvcrt.dll";
#endif

pow_function c_runtime_dll_pow() {
  HMODULE crt = GetModuleHandleA(c_runtime_dll);
  if (crt == nullptr) {
    crt = LoadLibraryA(c_runtime_dll);
  }
  if (crt == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<pow_function>(reinterpret_cast<void *>(GetProcAddress(crt, "pow")));
}

pow_function volatile c_runtime_pow = c_runtime_dll_pow();
#else
pow_function volatile c_runtime_pow = &::pow;
#endif

} // namespace

double runtime_pow(double base, double exponent) {
  if (c_runtime_pow == nullptr) {
    ADD_FAILURE() << "the C runtime's pow could not be looked up";
    return std::nan("");
  }
  return c_runtime_pow(base, exponent);
}

#if defined(__MINGW32__)
// Boldo and Melquiond's emulation: the exact product ph + pl (Dekker), the
// exact sum s + e of c and ph, then s plus pl + e rounded to odd, which
// rounds once to nearest overall.
double fused_multiply_add(double a, double b, double c) {
  const auto split = [](double x, double &hi, double &lo) {
    const double t = 134217729.0 * x; // 2^27 + 1
    hi = t - (t - x);
    lo = x - hi;
  };
  const double ph = a * b;
  double ah = 0.0, al = 0.0, bh = 0.0, bl = 0.0;
  split(a, ah, al);
  split(b, bh, bl);
  const double pl = ((ah * bh - ph) + ah * bl + al * bh) + al * bl;
  const double s = c + ph;
  const double sb = s - c;
  const double e = (c - (s - sb)) + (ph - sb);
  double v = pl + e;
  const double vb = v - pl;
  const double v_error = (pl - (v - vb)) + (e - vb);
  if (v_error != 0.0 && (bits(v) & 1u) == 0) {
    v = std::nextafter(v, v_error > 0.0 ? HUGE_VAL : -HUGE_VAL);
  }
  return s + v;
}
#else
double fused_multiply_add(double a, double b, double c) { return std::fma(a, b, c); }
#endif

} // namespace kavendil::test
