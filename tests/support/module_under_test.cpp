#include "module_under_test.h"

#include "module_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <math.h>
#include <memory>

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
double (*volatile c_runtime_pow)(double, double) = &::pow;
} // namespace

double runtime_pow(double base, double exponent) { return c_runtime_pow(base, exponent); }

} // namespace kavendil::test
