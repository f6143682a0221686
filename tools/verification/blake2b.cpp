/*
 * Computes an unkeyed BLAKE2b hash over bytes that arrive in pieces of any length. update gathers
 * them in a 128-byte block and passes a full block to compress only once further bytes follow;
 * hex_digest pads and compresses what is left, then prints the state. Both share used_ and the
 * byte counter, and hex_digest alters the chained state itself, so it is called once, after the
 * last update.
 */
#include "blake2b.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kavendil::verification {
namespace {

constexpr std::array<std::uint64_t, 8> iv{
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// The message schedule of rounds 0 to 9; rounds 10 and 11 repeat 0 and 1.
constexpr unsigned char sigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// n must lie in 1 to 63, since a shift by 64 is undefined.
constexpr std::uint64_t rotate_right(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// The G function, on four words of the working state.
inline void mix(std::uint64_t &a, std::uint64_t &b, std::uint64_t &c, std::uint64_t &d,
                std::uint64_t x, std::uint64_t y) {
  a = a + b + x;
  d = rotate_right(d ^ a, 32);
  c = c + d;
  b = rotate_right(b ^ c, 24);
  a = a + b + y;
  d = rotate_right(d ^ a, 16);
  c = c + d;
  b = rotate_right(b ^ c, 63);
}

} // namespace

Blake2b::Blake2b(std::size_t digest_bytes) : h_(iv), digest_bytes_(digest_bytes) {
  // The low byte of this word is the digest length: 32 bytes give 0x01010020, so a shorter digest
  // is not a prefix of a longer one. The state holds 64 bytes, so digest_bytes may be at most 64.
  h_[0] ^= 0x01010000ULL ^ digest_bytes;
}

void Blake2b::compress(bool last) {
  std::uint64_t m[16];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, block_.data(), sizeof m);
  } else {
    for (std::size_t i = 0; i < 16; ++i) {
      std::uint64_t word = 0;
      // Going from byte 7 down to byte 0 leaves byte 0 lowest, as the plain copy does on a
      // little-endian machine.
      for (std::size_t k = 8; k-- > 0;) {
        word = (word << 8) | block_[8 * i + k];
      }
      m[i] = word;
    }
  }
  std::uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[static_cast<std::size_t>(i)];
    v[i + 8] = iv[static_cast<std::size_t>(i)];
  }
  v[12] ^= counter_low_;
  v[13] ^= counter_high_;
  if (last) {
    v[14] = ~v[14];
  }
  // Unrolled, the message schedule becomes constant offsets.
#if defined(__clang__)
#pragma clang loop unroll(full)
#elif defined(__GNUC__)
#pragma GCC unroll 12
#endif
  for (int round = 0; round < 12; ++round) {
    const unsigned char *s = sigma[round < 10 ? round : round - 10];
    mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    // The four calls above mix the columns of v, these four its diagonals.
    mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    h_[i] ^= v[i] ^ v[i + 8];
  }
}

void Blake2b::update(const unsigned char *data, std::size_t size) {
  while (size > 0) {
    // The last block is compressed by hex_digest, with its flag.
    if (used_ == block_.size()) {
      // The counter must include this block before compress reads it. A low word below 128 after
      // adding 128 has wrapped, which carries into the high word.
      counter_low_ += block_.size();
      counter_high_ += counter_low_ < block_.size() ? 1 : 0;
      compress(false);
      used_ = 0;
    }
    // used_ is below 128 here, so take is at least 1 and the loop ends. 300 bytes are taken as
    // 128, 128 and 44, with two compressions; the 44 wait for hex_digest.
    const std::size_t take = std::min(size, block_.size() - used_);
    std::memcpy(block_.data() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
}

std::string Blake2b::hex_digest() {
  // Counts the message bytes but not the zero padding: 128 + 128 + 44 = 300. An empty message
  // still compresses one zero block, with counter 0.
  counter_low_ += used_;
  counter_high_ += counter_low_ < used_ ? 1 : 0;
  std::memset(block_.data() + used_, 0, block_.size() - used_);
  compress(true);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < digest_bytes_; ++i) {
    // Words are read lowest byte first: i = 9 gives bits 8 to 15 of h_[1].
    const auto byte = static_cast<unsigned>((h_[i / 8] >> (8 * (i % 8))) & 0xff);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

} // namespace kavendil::verification
