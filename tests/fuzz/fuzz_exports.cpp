// libFuzzer target: every export, called the way a host calls it (the module
// loaded at run time, its names looked up), with arbitrary doubles (every bit
// pattern), arbitrary counts and arbitrary positions inside host vectors
// allocated with exactly as many cells as the call needs, so that
// AddressSanitizer reports any access one cell outside. Cells an export must
// not read (the temperature of a viscosity call with a count of 0 or below,
// the fractions of a call that reads none, the second state input) may sit
// one past the end of the input vector, and the count, ARG4 and ARG7 of the
// exports that never read them point at freed memory.
//
// Each result is checked against the formulas evaluated here (bit for bit;
// any NaN matches any NaN), and every other cell of both vectors must keep
// its bits. A mismatch aborts, which libFuzzer reports as a crash and saves.
//
// Input: a sequence of records, each
//   op        export = the export table's entry op % 5; (op / 5) % 2 = 1: Y is
//             the same vector as X
//   count     one byte b: b < 240 gives b % 9 - 3, else 8 bytes, any int64
//   kx        input vector length, 1 + kx % 6 (raised to what the call needs)
//   t, s2, z  positions (reduced into the allowed range)
//   ky, iout  output vector length 1 + ky % 4 and result position
//   kx values then ky values (unless Y is X), each one byte s: s < 32 picks
//             a special value, else 8 bytes, any bit pattern
// Missing bytes read as zero.
#include "exports.h"
#include "module_loader.h"
#include "reference_formulas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace reference = kavendil::test::reference;

kavendil::host::Exports exports;

using kavendil::host::export_table;
using kavendil::host::ExportInfo;
using kavendil::host::Layout;

class Input {
public:
  Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint8_t byte() {
    if (size_ == 0) {
      return 0;
    }
    --size_;
    return *data_++;
  }
  std::uint64_t word() {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) {
      w |= std::uint64_t{byte()} << (8 * i);
    }
    return w;
  }
  std::int64_t count() {
    const std::uint8_t b = byte();
    return b < 240 ? std::int64_t{b % 9} - 3 : std::bit_cast<std::int64_t>(word());
  }
  double value() {
    static const double special[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::bit_cast<double>(std::uint64_t{0x7ff8000000000000}),
        std::bit_cast<double>(std::uint64_t{0xfff80000deadbeef}),
        std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        273.1499938964844,
        273.15,
        46.13999938964844,
        51.5,
        300.0,
        0.79,
        0.21,
        1e-300,
        1e300,
    };
    const std::uint8_t s = byte();
    if (s < 32) {
      return special[s % std::size(special)];
    }
    return std::bit_cast<double>(word());
  }

private:
  const std::uint8_t *data_;
  std::size_t size_;
};

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

bool same(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

[[noreturn]] void fail(const char *what, const ExportInfo &routine, std::int64_t count, double got,
                       double want) {
  std::fprintf(stderr, "%s: %s count=%lld result=%a (0x%016llx) expected=%a (0x%016llx)\n", what,
               routine.name, static_cast<long long>(count), got,
               static_cast<unsigned long long>(bits(got)), want,
               static_cast<unsigned long long>(bits(want)));
  std::abort();
}

// A position in [1, limit].
std::int64_t position(std::uint8_t b, std::int64_t limit) {
  return 1 + std::int64_t{b} % std::max<std::int64_t>(limit, 1);
}

// A pointer to freed memory: AddressSanitizer reports any access through it.
template <typename T> T *dangling() {
  T *p = new T[1]();
  delete[] p;
  return p;
}

void one_call(Input &in) {
  const std::uint8_t op = in.byte();
  const ExportInfo &routine = export_table[op % export_table.size()];
  const bool aliased = (op / export_table.size()) % 2 == 1;
  const std::int64_t count = in.count();
  const bool reads_count = routine.reads_count;
  const bool composition_layout = routine.layout == Layout::composition;

  // How many fractions the call reads and whether it reads the temperature:
  // the viscosity reads no temperature when it sums no row.
  const int fractions = reads_count ? reference::rows_summed(count) : 2;
  const bool reads_temperature =
      !composition_layout && (routine.slot != &kavendil::host::Exports::viscosity || fractions > 0);

  const std::int64_t kx = std::max<std::int64_t>(1 + in.byte() % 6, std::max(fractions, 1));
  // Cells that must be read lie inside the vector; the others may be one past it.
  const std::int64_t t = position(in.byte(), reads_temperature ? kx : kx + 1);
  const std::int64_t s2 = position(in.byte(), kx + 1);
  const std::int64_t z = position(in.byte(), fractions > 0 ? kx - fractions + 1 : kx + 1);
  const std::int64_t ky = aliased ? kx : 1 + in.byte() % 4;
  const std::int64_t iout = position(in.byte(), ky);

  const auto nx = static_cast<std::size_t>(kx);
  const auto ny = static_cast<std::size_t>(ky);
  std::unique_ptr<double[]> X(new double[nx]);
  for (std::size_t i = 0; i < nx; ++i) {
    X[i] = in.value();
  }
  std::unique_ptr<double[]> own_Y;
  double *Y = X.get();
  if (!aliased) {
    own_Y.reset(new double[ny]);
    for (std::size_t i = 0; i < ny; ++i) {
      own_Y[i] = in.value();
    }
    Y = own_Y.get();
  }
  // Copies as they were before the call, with one spare cell for the
  // positions allowed one past the end.
  std::vector<double> x_before(X.get(), X.get() + nx);
  x_before.push_back(0.0);
  const std::vector<double> y_before(Y, Y + ny);

  std::unique_ptr<std::int64_t[]> IDX;
  if (composition_layout) {
    IDX.reset(new std::int64_t[1]{z});
  } else {
    IDX.reset(new std::int64_t[3]{t, s2, z});
  }
  const std::unique_ptr<std::int64_t[]> IOUT(new std::int64_t[1]{iout});
  std::unique_ptr<std::int64_t[]> N;
  const std::int64_t *count_address = dangling<std::int64_t>();
  if (reads_count) {
    N.reset(new std::int64_t[1]{count});
    count_address = N.get();
  }
  void *unreferenced = dangling<double>();

  (exports.*routine.slot)(X.get(), count_address, Y, unreferenced, IDX.get(), IOUT.get(),
                          unreferenced);

  const double T = x_before[static_cast<std::size_t>(t - 1)];
  const double want = reference::expected(routine, T, x_before.data() + (z - 1), count);
  const auto out = static_cast<std::size_t>(iout - 1);
  const double got = Y[out];
  if (!same(got, want)) {
    fail("wrong result", routine, count, got, want);
  }
  for (std::size_t i = 0; i < ny; ++i) {
    if (i != out && bits(Y[i]) != bits(y_before[i])) {
      fail("stored outside Y(IOUT)", routine, count, Y[i], y_before[i]);
    }
  }
  if (!aliased) {
    for (std::size_t i = 0; i < nx; ++i) {
      if (bits(X[i]) != bits(x_before[i])) {
        fail("changed the input vector", routine, count, X[i], x_before[i]);
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  const char *env = std::getenv("KAVENDIL_MODULE");
  const std::string path = env != nullptr && *env != '\0' ? std::string(env)
                                                          : kavendil::host::executable_directory() +
                                                                kavendil::host::module_file_name();
  // Loaded once and never unloaded: the module's coverage counters stay valid.
  static const kavendil::host::Module module(path);
  std::string error;
  if (!module.valid() || !kavendil::host::resolve_exports(module, exports, error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(),
                 module.valid() ? error.c_str() : module.error().c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Input in(data, size);
  for (int record = 0; record < 64 && !in.empty(); ++record) {
    one_call(in);
  }
  return 0;
}
