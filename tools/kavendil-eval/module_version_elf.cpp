// The package-metadata note of an ELF file, read from its section headers
// (or, in a file without them, its PT_NOTE segments).
#include "module_version.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace kavendil::eval {
namespace {

constexpr std::uint32_t note_type_package = 0xcafe1a7e;
constexpr std::uint32_t pt_note = 4;
constexpr std::uint32_t sht_note = 7;
constexpr std::size_t largest_file = std::size_t{256} << 20;

class Elf {
public:
  explicit Elf(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {
    valid_ = bytes_.size() >= 64 && bytes_[0] == 0x7f && bytes_[1] == 'E' && bytes_[2] == 'L' &&
             bytes_[3] == 'F' && (bytes_[4] == 1 || bytes_[4] == 2) &&
             (bytes_[5] == 1 || bytes_[5] == 2);
    wide_ = valid_ && bytes_[4] == 2;
    big_endian_ = valid_ && bytes_[5] == 2;
  }
  [[nodiscard]] bool valid() const { return valid_; }

  // The desc of the first FDO package note in a note region, or empty.
  [[nodiscard]] std::string_view package_note(std::uint64_t offset, std::uint64_t size,
                                              std::uint64_t align) const {
    const std::uint64_t pad = align == 8 ? 8 : 4;
    const auto padded = [pad](std::uint64_t n) { return (n + pad - 1) / pad * pad; };
    if (!fits(offset, size)) {
      return {};
    }
    std::uint64_t at = offset;
    const std::uint64_t end = offset + size;
    while (end - at >= 12) {
      const std::uint64_t name_size = word(at, 4);
      const std::uint64_t desc_size = word(at + 4, 4);
      const std::uint64_t type = word(at + 8, 4);
      const std::uint64_t name_at = at + 12;
      const std::uint64_t desc_at = name_at + padded(name_size);
      if (name_size > size || desc_size > size || padded(name_size) > end - name_at ||
          desc_size > end - desc_at) {
        return {};
      }
      const std::string_view name(reinterpret_cast<const char *>(&bytes_[name_at]), name_size);
      if (type == note_type_package && name == std::string_view("FDO\0", 4)) {
        std::string_view desc(reinterpret_cast<const char *>(&bytes_[desc_at]), desc_size);
        while (!desc.empty() && desc.back() == '\0') {
          desc.remove_suffix(1);
        }
        return desc;
      }
      if (padded(desc_size) >= end - desc_at) {
        return {};
      }
      at = desc_at + padded(desc_size);
    }
    return {};
  }

  [[nodiscard]] std::string_view find_package_note() const {
    // Section headers: offset, entry size and count.
    const std::uint64_t shoff = wide_ ? word(0x28, 8) : word(0x20, 4);
    const std::uint64_t shentsize = word(wide_ ? 0x3a : 0x2e, 2);
    const std::uint64_t shnum = word(wide_ ? 0x3c : 0x30, 2);
    for (std::uint64_t i = 0; shoff != 0 && i < shnum; ++i) {
      const std::uint64_t s = shoff + i * shentsize;
      if (!fits(s, wide_ ? 64 : 40) || word(s + 4, 4) != sht_note) {
        continue;
      }
      const std::string_view note =
          wide_ ? package_note(word(s + 0x18, 8), word(s + 0x20, 8), word(s + 0x30, 8))
                : package_note(word(s + 0x10, 4), word(s + 0x14, 4), word(s + 0x20, 4));
      if (!note.empty()) {
        return note;
      }
    }
    const std::uint64_t phoff = wide_ ? word(0x20, 8) : word(0x1c, 4);
    const std::uint64_t phentsize = word(wide_ ? 0x36 : 0x2a, 2);
    const std::uint64_t phnum = word(wide_ ? 0x38 : 0x2c, 2);
    for (std::uint64_t i = 0; phoff != 0 && i < phnum; ++i) {
      const std::uint64_t p = phoff + i * phentsize;
      if (!fits(p, wide_ ? 56 : 32) || word(p, 4) != pt_note) {
        continue;
      }
      const std::string_view note =
          wide_ ? package_note(word(p + 8, 8), word(p + 0x20, 8), word(p + 0x30, 8))
                : package_note(word(p + 4, 4), word(p + 0x10, 4), word(p + 0x1c, 4));
      if (!note.empty()) {
        return note;
      }
    }
    return {};
  }

private:
  // Whether length bytes at offset lie inside the file (headers may lie).
  [[nodiscard]] bool fits(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // An unsigned field of n bytes at offset, in the file's byte order; 0 past the end.
  [[nodiscard]] std::uint64_t word(std::uint64_t offset, int n) const {
    if (!fits(offset, static_cast<std::uint64_t>(n))) {
      return 0;
    }
    std::uint64_t value = 0;
    for (int k = 0; k < n; ++k) {
      const int shift = 8 * (big_endian_ ? n - 1 - k : k);
      value |= std::uint64_t{bytes_[offset + static_cast<std::uint64_t>(k)]} << shift;
    }
    return value;
  }

  std::vector<unsigned char> bytes_;
  bool valid_ = false;
  bool wide_ = false;
  bool big_endian_ = false;
};

} // namespace

std::string module_file_version(const std::string &path, std::string &why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes;
  if (in) {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!in.good() && !in.eof()) {
    why = "cannot read " + path;
    return {};
  }
  if (bytes.size() > largest_file) {
    why = path + " is too large for a module";
    return {};
  }
  const Elf elf(std::move(bytes));
  if (!elf.valid()) {
    why = path + " is not an ELF file";
    return {};
  }
  const std::string_view note = elf.find_package_note();
  if (note.empty()) {
    why = "no version information in " + path;
    return {};
  }
  std::string version = json_version(note);
  if (version.empty()) {
    why = "the package note of " + path + " names no version";
  }
  return version;
}

} // namespace kavendil::eval
