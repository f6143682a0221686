// BLAKE2b (RFC 7693) without a key: the digest of the dense grids, which
// Python's hashlib computes alike.
#ifndef KAVENDIL_VERIFICATION_BLAKE2B_H
#define KAVENDIL_VERIFICATION_BLAKE2B_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kavendil::verification {

class Blake2b {
public:
  explicit Blake2b(std::size_t digest_bytes = 32);
  void update(const unsigned char *data, std::size_t size);
  // The digest in lower-case hex; the object is spent afterwards.
  std::string hex_digest();

private:
  void compress(bool last);
  std::array<std::uint64_t, 8> h_{};
  std::array<unsigned char, 128> block_{};
  std::size_t used_ = 0;
  std::uint64_t counter_low_ = 0, counter_high_ = 0;
  std::size_t digest_bytes_;
};

} // namespace kavendil::verification

#endif
