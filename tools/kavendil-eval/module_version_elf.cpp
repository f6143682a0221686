// The package note of a loaded ELF object, found through dl_iterate_phdr in
// the PT_NOTE segments of the object whose PT_LOAD segments hold the address.
#include "module_version.h"

#include <link.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavendil::eval {
namespace {

struct Search {
  std::uintptr_t address;
  std::string_view note; // the package note's JSON
};

// The FDO package note (type 0xcafe1a7e) among the notes of one segment.
std::string_view package_note(const char *notes, std::uint64_t size, std::uint64_t align) {
  const auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
  for (std::uint64_t at = 0; at + sizeof(ElfW(Nhdr)) <= size;) {
    ElfW(Nhdr) n;
    std::memcpy(&n, notes + at, sizeof n);
    const std::uint64_t desc = at + sizeof n + padded(n.n_namesz);
    if (desc + padded(n.n_descsz) > size) {
      break;
    }
    if (n.n_type == 0xcafe1a7e && n.n_namesz == 4 &&
        std::memcmp(notes + at + sizeof n, "FDO", 4) == 0) {
      return {notes + desc, strnlen(notes + desc, n.n_descsz)};
    }
    at = desc + padded(n.n_descsz);
  }
  return {};
}

int visit(dl_phdr_info *info, std::size_t /*size*/, void *data) {
  auto &search = *static_cast<Search *>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &p = info->dlpi_phdr[i];
    holds = holds ||
            (p.p_type == PT_LOAD && search.address - (info->dlpi_addr + p.p_vaddr) < p.p_memsz);
  }
  for (int i = 0; holds && search.note.empty() && i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &p = info->dlpi_phdr[i];
    if (p.p_type == PT_NOTE) {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives addresses as numbers
      search.note = package_note(reinterpret_cast<const char *>(info->dlpi_addr + p.p_vaddr),
                                 p.p_memsz, p.p_align == 8 ? 8 : 4);
    }
  }
  return holds ? 1 : 0; // 1 stops the iteration
}

} // namespace

std::string module_version(const void *address, const std::string &path, std::string &why) {
  Search search{reinterpret_cast<std::uintptr_t>(address), {}};
  dl_iterate_phdr(visit, &search);
  // The build writes the note without spaces: {...,"version":"1.1.0",...}.
  constexpr std::string_view key = R"("version":")";
  const std::size_t at = search.note.find(key);
  const std::size_t end =
      at == std::string_view::npos ? at : search.note.find('"', at + key.size());
  if (end == std::string_view::npos) {
    why = search.note.empty() ? "no version information in " + path
                              : "the package note of " + path + " names no version";
    return {};
  }
  return std::string(search.note.substr(at + key.size(), end - at - key.size()));
}

} // namespace kavendil::eval
