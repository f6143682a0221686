// The package note of a loaded ELF object, found through dl_iterate_phdr in
// the PT_NOTE segments of the object whose PT_LOAD segments hold the address.
#include "module_version.h"

#include <link.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavendil::eval {
namespace {

constexpr std::uint32_t note_type_package = 0xcafe1a7e;

struct Search {
  std::uintptr_t address;
  bool loaded = false;   // an object holds the address
  std::string_view note; // its package note's JSON
};

// The FDO package note among the notes of one segment, or empty.
std::string_view package_note(const char *notes, std::size_t size, std::size_t align) {
  const auto padded = [align](std::size_t n) { return (n + align - 1) / align * align; };
  for (std::size_t at = 0; size - at >= sizeof(ElfW(Nhdr));) {
    ElfW(Nhdr) header;
    std::memcpy(&header, notes + at, sizeof header);
    const std::size_t name = at + sizeof header;
    if (padded(header.n_namesz) > size - name ||
        header.n_descsz > size - name - padded(header.n_namesz)) {
      break;
    }
    const char *desc = notes + name + padded(header.n_namesz);
    if (header.n_type == note_type_package && header.n_namesz == 4 &&
        std::memcmp(notes + name, "FDO", 4) == 0) {
      return {desc, strnlen(desc, header.n_descsz)};
    }
    at = name + padded(header.n_namesz) + padded(header.n_descsz);
    if (at > size) {
      break;
    }
  }
  return {};
}

int visit(dl_phdr_info *info, std::size_t, void *data) {
  auto &search = *static_cast<Search *>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &p = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + p.p_vaddr;
    search.loaded = search.loaded || (p.p_type == PT_LOAD && search.address >= start &&
                                      search.address - start < p.p_memsz);
  }
  for (int i = 0; search.loaded && search.note.empty() && i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &p = info->dlpi_phdr[i];
    if (p.p_type == PT_NOTE) {
      search.note = package_note(reinterpret_cast<const char *>(info->dlpi_addr + p.p_vaddr),
                                 p.p_memsz, p.p_align == 8 ? 8 : 4);
    }
  }
  return search.loaded ? 1 : 0;
}

} // namespace

std::string module_version(const void *address, const std::string &path, std::string &why) {
  Search search{reinterpret_cast<std::uintptr_t>(address), false, {}};
  dl_iterate_phdr(visit, &search);
  // The project writes the note itself, without spaces: {...,"version":"1.1.0",...}.
  constexpr std::string_view key = "\"version\":\"";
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
