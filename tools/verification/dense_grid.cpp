/*
 * Condenses one export's results over a large fixed grid into a single digest. grid_axes draws
 * both axes from fixed seeds, grid_digest calls the export for each pair of an outer and an inner
 * entry, and hash_results feeds each finished row to one Blake2b. The digest depends on the bits
 * and on their order, so seeds, segment order, counts and loop order are all part of its
 * definition.
 */
#include "dense_grid.h"

#include "blake2b.h"

#include <bit>
#include <cstring>

namespace kavendil::verification {
namespace {

class Draws {
public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state only advances by a constant and the output is a scrambled copy of it, so the seed
    // alone fixes the sequence. The arithmetic relies on unsigned wraparound.
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

private:
  std::uint64_t state_;
};

struct Segment {
  double low, high;
  int n; // negative: every other draw negated
};

// Per segment: n doubles evenly over the bit patterns from low to high, or,
// for (0, 1), evenly in [0, 1).
std::vector<double> axis(std::uint64_t seed, std::initializer_list<Segment> segments) {
  // One generator serves the segments in turn, so changing the count of one shifts the draws of
  // those after it.
  Draws draws(seed);
  std::vector<double> out;
  for (const Segment &s : segments) {
    const auto a = std::bit_cast<std::uint64_t>(s.low);
    const auto b = std::bit_cast<std::uint64_t>(s.high);
    const int n = s.n < 0 ? -s.n : s.n;
    for (int k = 0; k < n; ++k) {
      const std::uint64_t r = draws.next();
      // The top 53 bits times 2^-53 stay below 1. Otherwise the draw picks a bit pattern from a to
      // b, both included, which needs positive bounds with low <= high, where patterns rise with
      // the value. From 1e-3 to 1e8 this spreads the draws about evenly over the powers of two,
      // not over the values.
      const double value = s.low == 0.0 && s.high == 1.0
                               ? static_cast<double>(r >> 11) * 0x1p-53
                               : std::bit_cast<double>(a + r % (b - a + 1));
      out.push_back(s.n < 0 && k % 2 != 0 ? -value : value);
    }
  }
  return out;
}

std::vector<double> fractions(std::uint64_t seed) {
  // The exact ends come first, because the draws can hardly be relied on to hit them. 2 + 4094 +
  // 4096 = 8192 entries, and two such axes make 2^26 states, the value of grid_states.
  std::vector<double> out{0.0, 1.0};
  const std::vector<double> drawn = axis(seed, {{0.0, 1.0, 4094}, {1e-30, 1e30, -4096}});
  out.insert(out.end(), drawn.begin(), drawn.end());
  return out;
}

void hash_results(Blake2b &hash, const std::vector<double> &results) {
  std::vector<unsigned char> bytes(8 * results.size());
  if constexpr (std::endian::native == std::endian::little) {
    // Hashing bits rather than values makes the sign of a zero and the payload of a NaN count.
    std::memcpy(bytes.data(), results.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < results.size(); ++i) {
      const auto bits = std::bit_cast<std::uint64_t>(results[i]);
      for (std::size_t k = 0; k < 8; ++k) {
        bytes[8 * i + k] = static_cast<unsigned char>(bits >> (8 * k));
      }
    }
  }
  hash.update(bytes.data(), bytes.size());
}

} // namespace

bool has_grid(const host::ExportInfo &info) {
  // grid_axes and grid_digest treat whatever is not molar mass as a heat capacity, so an export
  // added here must fit that layout or get its own branch in both.
  return info.slot == &host::Exports::molar_mass || info.slot == &host::Exports::heat_capacity ||
         info.slot == &host::Exports::heat_capacity_cv;
}

GridAxes grid_axes(const host::ExportInfo &info) {
  GridAxes axes;
  if (info.slot == &host::Exports::molar_mass) {
    for (const double z1 : fractions(4)) {
      axes.outer.emplace_back(z1, 0.0);
    }
    axes.inner = fractions(5);
    return axes;
  }
  // Most where a coefficient's term decides the last bits: near 1638.5 K
  // oxygen's d T + c cancels, so that b alone sets the inner sum; near
  // 2293.7 K nitrogen's does; near 2294.3 K and 2189.1 K each cubic has
  // its root.
  axes.inner = axis(1, {{1638.3, 1638.7, 65536},
                        {200.0, 3000.0, 16384},
                        {1e-3, 1e8, 16384},
                        {2293.46, 2293.86, 16384},
                        {2294.2, 2294.4, 8192},
                        {2189.0, 2189.1, 8192}});
  // 4 fixed mixtures, 254 that sum to about 1 and 254 free pairs make 512 outer entries; with
  // 131072 inner ones that is 2^26 states.
  axes.outer = {{1.0, 0.0}, {0.0, 1.0}, {0.79, 0.21}, {0.5, 0.5}};
  for (const double z1 : axis(2, {{0.0, 1.0, 254}})) {
    axes.outer.emplace_back(z1, 1.0 - z1);
  }
  const std::vector<double> pairs = axis(3, {{0.0, 1.0, 508}});
  // Each pair is two independent draws, so its sum may lie anywhere from 0 to just below 2.
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    axes.outer.emplace_back(pairs[k], pairs[k + 1]);
  }
  return axes;
}

std::string grid_digest(const host::Exports &exports, const host::ExportInfo &info) {
  const GridAxes axes = grid_axes(info);
  const kavendil_routine routine = exports.*(info.slot);
  Blake2b hash;
  // Holds one row at a time, 131072 doubles or 1 MiB for the heat capacities, and is overwritten
  // for each outer entry.
  std::vector<double> results(axes.inner.size());
  const std::int64_t count = 2;
  const std::int64_t iout = 1;
  if (info.slot == &host::Exports::molar_mass) {
    const std::int64_t idx[3] = {1, 1, 1};
    for (const auto &[z1, unused] : axes.outer) {
      for (std::size_t i = 0; i < axes.inner.size(); ++i) {
        const double x[2] = {z1, axes.inner[i]};
        routine(x, &count, &results[i], nullptr, idx, &iout, nullptr);
      }
      hash_results(hash, results);
    }
  } else {
    // T is X(1), the zero X(2), and the mole fractions start at X(3); for molar mass they start at
    // X(1).
    const std::int64_t idx[3] = {1, 2, 3};
    for (const auto &[z1, z2] : axes.outer) {
      double x[4] = {0.0, 0.0, z1, z2};
      for (std::size_t i = 0; i < axes.inner.size(); ++i) {
        x[0] = axes.inner[i];
        routine(x, &count, &results[i], nullptr, idx, &iout, nullptr);
      }
      hash_results(hash, results);
    }
  }
  return hash.hex_digest();
}

} // namespace kavendil::verification
