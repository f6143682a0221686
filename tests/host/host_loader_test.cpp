// The loader's header checks: the built module passes; damaged copies of
// it (cut short, or with a header field broken), a library that exports the
// five names as data, one that lacks an export, and files that are not
// regular ones are refused with a message, and nothing is loaded or crashes.
#include "image_check.h"
#include "kavendil_host.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if defined(__ELF__)
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The refusal of a file, or "" when it passes.
std::string check_file(const std::string &path) {
  // The buffer starts empty and is returned only on a non-zero result, so callers compare with ""
  // to see a pass. A refusal that left no message would look the same as a pass.
  char error[512] = "";
  return kvh_module_check_file(path.c_str(), error, sizeof error) == 0 ? "" : error;
}

TEST(HostLoader, TheBuiltModulePassesAndLoads) {
  const std::string path = kavendil::test::module_path();
  EXPECT_EQ(check_file(path), "");
  kvh_module module;
  char error[512] = "";
  ASSERT_EQ(kvh_module_load(&module, path.c_str(), error, sizeof error), 0) << error;
  // The table is walked in full, so a load that returned 0 but left one export unresolved still
  // fails here.
  for (const kavendil_routine routine : module.routines) {
    EXPECT_NE(routine, nullptr);
  }
  kvh_module_unload(&module);
  // Unloading must also clear the handle, so that the struct no longer refers to a library that
  // has been let go.
  EXPECT_EQ(module.handle, nullptr);
}

TEST(HostLoader, StandInsRefusedBeforeLoading) {
  struct Row {
    const char *path;
    const char *reason;
  };
  // Each reason is a fragment searched for inside the message, not the whole text. The path in
  // front of it is checked separately.
  const Row rows[] = {
      {KVH_TEST_DATA_EXPORTS_MODULE, "XT48IF_PUAVMOLW is exported, but not as a function"},
      {KVH_TEST_PARTIAL_MODULE, "XT48IF_PUGVISC is not exported"},
      {"/nonexistent/kavendil.so", "cannot open the file"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // Left uninitialised on purpose to match the check at the end of the loop: a failed load has
    // to set the handle to null itself, even when it never got as far as opening the library.
    kvh_module module;
    char error[512] = "";
    EXPECT_EQ(kvh_module_load(&module, row.path, error, sizeof error), -1);
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test for the path and the colon.
    EXPECT_EQ(std::string(error).rfind(std::string(row.path) + ": ", 0), 0u) << error;
    EXPECT_NE(std::string(error).find(row.reason), std::string::npos) << error;
    EXPECT_EQ(module.handle, nullptr);
  }
}

#if defined(_WIN32)
std::vector<unsigned char> read_dll(const std::string &path) {
  // Binary mode matters on Windows, where text mode would translate line endings and change the
  // image. A file that cannot be opened gives an empty vector, which the size assertion in the
  // caller catches.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The module's DLL cut short is refused; every byte of it broken gives a
// verdict, never a read outside the image.
TEST(HostLoader, PeCutShortRefusedEveryByteFlipSurvived) {
  const std::vector<unsigned char> module = read_dll(kavendil::test::module_path());
  // With more than 1024 bytes, the sizes 0, 64, 512 and half the file are all real cuts; half is
  // then at least 512.
  ASSERT_GT(module.size(), 1024u);
  char error[256];
  ASSERT_EQ(kvh_check_pe(module.data(), module.size(), error, sizeof error), 0) << error;
  // Its sections' data fill the file: any cut through them is refused.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{64}, std::size_t{512}, module.size() / 2}) {
    EXPECT_EQ(kvh_check_pe(module.data(), size, error, sizeof error), -1) << size;
  }
  std::vector<unsigned char> flipped = module;
  int refused = 0;
  for (std::size_t at = 0; at < flipped.size(); ++at) {
    flipped[at] ^= 0xff;
    // The comparison adds 1 for a refusal and 0 for a pass. Many bytes are plain code or data
    // whose change need not be refused, so the test asks only that some flips are.
    refused += kvh_check_pe(flipped.data(), flipped.size(), error, sizeof error) != 0;
    // The second XOR restores the byte, so exactly one byte differs at each step: 0x4d becomes
    // 0xb2 and then 0x4d again.
    flipped[at] ^= 0xff;
  }
  EXPECT_GT(refused, 0);
}
#endif

#if defined(__ELF__) && (UINTPTR_MAX > 0xffffffffu)
std::vector<unsigned char> read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string write_copy(const std::string &name, const std::vector<unsigned char> &bytes) {
  const std::string path = ::testing::TempDir() + "kvh-" + name;
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the caller opens it by path. Removing the file is left to the caller.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

using Image = std::vector<unsigned char>;

template <typename T> T field(const Image &image, std::size_t at) {
  T value;
  // Copied rather than read through a cast pointer, because the offset need not be aligned for T.
  // There is no bounds check: the caller must keep at + sizeof(T) within the image.
  std::memcpy(&value, image.data() + at, sizeof value);
  return value;
}
template <typename T> void set_field(Image &image, std::size_t at, T value) {
  // The width written is sizeof(T), so callers name T explicitly. Storing 55 as an Elf64_Half
  // changes two bytes; deduced as int it would change four and spill into the next field.
  std::memcpy(image.data() + at, &value, sizeof value);
}

// Offsets into the module's own headers, read here independently.
struct Layout {
  // In the offsets below, 0 stands for "not found". That is unambiguous because the ELF header
  // itself occupies offset 0.
  Elf64_Ehdr header;
  std::size_t first_load = 0;    // offset of the first PT_LOAD header
  std::size_t dynsym = 0;        // offset of the .dynsym section header
  std::size_t export_name = 0;   // offset of "XT48IF_PUGVISC" in .dynstr
  std::size_t export_symbol = 0; // offset of its symbol
};

// Follows offsets from the image without checking them, so it must be given the intact module and
// not a damaged copy.
Layout layout_of(const Image &image) {
  Layout l;
  l.header = field<Elf64_Ehdr>(image, 0);
  // The second condition ends the search at the first load segment; later ones are not looked at.
  for (unsigned k = 0; k < l.header.e_phnum && l.first_load == 0; ++k) {
    const std::size_t at = l.header.e_phoff + k * sizeof(Elf64_Phdr);
    if (field<Elf64_Phdr>(image, at).p_type == PT_LOAD) {
      l.first_load = at;
    }
  }
  for (unsigned k = 0; k < l.header.e_shnum; ++k) {
    const std::size_t at = l.header.e_shoff + k * sizeof(Elf64_Shdr);
    if (field<Elf64_Shdr>(image, at).sh_type == SHT_DYNSYM) {
      l.dynsym = at;
    }
  }
  const Elf64_Shdr symbols = field<Elf64_Shdr>(image, l.dynsym);
  // For a symbol table section, sh_link holds the section index of the string table that its
  // st_name offsets refer to.
  const Elf64_Shdr strings =
      field<Elf64_Shdr>(image, l.header.e_shoff + symbols.sh_link * sizeof(Elf64_Shdr));
  for (std::size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
    const std::size_t at = symbols.sh_offset + k * sizeof(Elf64_Sym);
    const Elf64_Sym s = field<Elf64_Sym>(image, at);
    if (std::strcmp(reinterpret_cast<const char *>(image.data() + strings.sh_offset + s.st_name),
                    "XT48IF_PUGVISC") == 0) {
      l.export_symbol = at;
      l.export_name = strings.sh_offset + s.st_name;
    }
  }
  return l;
}

TEST(HostLoader, DamagedModulesRefused) {
  const Image module = read_all(kavendil::test::module_path());
  // Guards the row that resizes to 12000 bytes: on a smaller module, resize would pad the image
  // with zeros instead of cutting it.
  ASSERT_GT(module.size(), 12000u);
  const Layout l = layout_of(module);
  ASSERT_NE(l.first_load, 0u);
  ASSERT_NE(l.export_symbol, 0u);
  struct Row {
    const char *name;
    std::function<void(Image &)> damage;
    const char *reason;
  };
  // 2^40 is 1099511627776, far beyond the size of the module, so as an offset, a size or an
  // address it points outside.
  const std::uint64_t far = 1ull << 40;
  // Some values sit just beside the valid one. XOR with 3 turns byte order 1 (little-endian) into
  // 2 (big-endian) and back, 55 is one less than the 56 bytes of an Elf64_Phdr, and index 13 is
  // the last letter of XT48IF_PUGVISC, so the renamed export keeps its length.
  const Row rows[] = {
      {"first-8000-bytes", [](Image &m) { m.resize(8000); }, " the file"},
      {"first-12000-bytes", [](Image &m) { m.resize(12000); }, " the file"},
      {"empty", [](Image &m) { m.clear(); }, "not an ELF file"},
      {"header-only", [](Image &m) { m.resize(sizeof(Elf64_Ehdr)); }, "outside the file"},
      {"not-elf", [](Image &m) { m[1] = 'X'; }, "not an ELF file"},
      {"other-class", [](Image &m) { m[EI_CLASS] = ELFCLASS32; }, "another class"},
      {"other-byte-order", [](Image &m) { m[EI_DATA] ^= 3; }, "byte order"},
      {"a-program",
       [](Image &m) { set_field<Elf64_Half>(m, offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
       "not a shared library"},
      {"other-machine",
       [](Image &m) {
         set_field<Elf64_Half>(m, offsetof(Elf64_Ehdr, e_machine), EM_RISCV == 0 ? 1 : 0xbeef);
       },
       "another machine"},
      {"program-headers-far",
       [&](Image &m) { set_field<Elf64_Off>(m, offsetof(Elf64_Ehdr, e_phoff), far); },
       "program headers outside the file"},
      {"program-header-size",
       [](Image &m) { set_field<Elf64_Half>(m, offsetof(Elf64_Ehdr, e_phentsize), 55); },
       "program headers outside the file"},
      {"section-headers-far",
       [&](Image &m) { set_field<Elf64_Off>(m, offsetof(Elf64_Ehdr, e_shoff), far); },
       "section headers outside the file"},
      {"section-count-huge",
       [](Image &m) { set_field<Elf64_Half>(m, offsetof(Elf64_Ehdr, e_shnum), 0xffff); },
       "section headers outside the file"},
      {"load-segment-past-the-end",
       [&](Image &m) {
         set_field<Elf64_Xword>(m, l.first_load + offsetof(Elf64_Phdr, p_filesz), far);
       },
       "a load segment reaches past the end of the file"},
      {"load-offset-wraps",
       [&](Image &m) {
         // This is 2^64 - 9, so adding a file size of 9 or more wraps round: with 4096 the sum is
         // 4087, which a plain "offset + size <= file size" comparison would accept.
         set_field<Elf64_Off>(m, l.first_load + offsetof(Elf64_Phdr, p_offset), ~0ull - 8);
       },
       "a load segment reaches past the end of the file"},
      {"symbols-far",
       [&](Image &m) { set_field<Elf64_Off>(m, l.dynsym + offsetof(Elf64_Shdr, sh_offset), far); },
       "no dynamic symbol table inside the file"},
      {"an-export-renamed", [&](Image &m) { m[l.export_name + 13] = 'D'; },
       "XT48IF_PUGVISC is not exported"},
      {"an-export-as-data",
       [&](Image &m) {
         // st_info packs the binding in the high four bits and the type in the low four. This
         // gives 0x11, a global object, where a global function has 0x12.
         m[l.export_symbol + offsetof(Elf64_Sym, st_info)] = ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT);
       },
       "XT48IF_PUGVISC is exported, but not as a function"},
      {"an-export-undefined",
       [&](Image &m) {
         // An undefined symbol is an import. Its name is still in the table, so the expected
         // message is not the one for a missing export.
         set_field<Elf64_Section>(m, l.export_symbol + offsetof(Elf64_Sym, st_shndx), SHN_UNDEF);
       },
       "XT48IF_PUGVISC is exported, but not as a function"},
      {"an-export-outside-the-code",
       [&](Image &m) {
         set_field<Elf64_Addr>(m, l.export_symbol + offsetof(Elf64_Sym, st_value), far);
       },
       "XT48IF_PUGVISC is exported, but not as a function"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row keeps the damage from adding up, so the reason found belongs to
    // this row's change alone.
    Image damaged = module;
    row.damage(damaged);
    const std::string path = write_copy(row.name, damaged);
    const std::string refusal = check_file(path);
    EXPECT_EQ(refusal.rfind(path + ": ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(row.reason), std::string::npos) << refusal;
    // Refused by kvh_module_load too, before dlopen could map it.
    kvh_module loaded;
    char error[512];
    EXPECT_EQ(kvh_module_load(&loaded, path.c_str(), error, sizeof error), -1);
    // The checks above are EXPECTs, which carry on after a failure, so the copy is removed in
    // either case.
    std::remove(path.c_str());
  }
}

// Every shorter prefix of the module is refused (its section headers come
// last), and every byte of it broken gives a verdict, never a read outside
// the image (the sanitizer builds run this too).
TEST(HostLoader, EveryPrefixRefusedEveryByteFlipSurvived) {
  const Image module = read_all(kavendil::test::module_path());
  char error[256];
  for (std::size_t size = 0; size < module.size(); ++size) {
    // ASSERT stops at the first prefix that passes, rather than reporting thousands of them.
    ASSERT_EQ(kvh_check_elf(module.data(), size, error, sizeof error), -1) << size;
  }
  // The full image has to pass, otherwise the refusals above would prove nothing about the missing
  // bytes.
  ASSERT_EQ(kvh_check_elf(module.data(), module.size(), error, sizeof error), 0) << error;
  Image flipped = module;
  int refused = 0;
  for (std::size_t at = 0; at < flipped.size(); ++at) {
    flipped[at] ^= 0xff;
    refused += kvh_check_elf(flipped.data(), flipped.size(), error, sizeof error) != 0;
    flipped[at] ^= 0xff;
  }
  EXPECT_GT(refused, 0);
}

TEST(HostLoader, NotRegularFilesRefusedUnread) {
  const std::string fifo = ::testing::TempDir() + "kvh-module.fifo";
  // mkfifo fails if the name already exists, so a FIFO left by an interrupted run is cleared
  // first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    const char *reason;
  };
  const Row rows[] = {
      {fifo, "not a regular file (a FIFO)"},
      {"/dev/null", "not a regular file (a device)"},
      {::testing::TempDir(), "not a regular file (a directory)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // A FIFO without a writer: a read would wait for ever.
    EXPECT_NE(check_file(row.path).find(row.reason), std::string::npos);
    char error[512] = "";
    // The same refusal is expected from the file-type check called directly, not only through the
    // module check.
    EXPECT_EQ(kvh_check_regular_file(row.path.c_str(), error, sizeof error), -1);
    EXPECT_NE(std::string(error).find(row.reason), std::string::npos) << error;
  }
  char error[512] = "";
  // The counterpart to the rows: an ordinary file must get through, so a check that refused
  // everything would fail here.
  EXPECT_EQ(kvh_check_regular_file(kavendil::test::module_path().c_str(), error, sizeof error), 0);
  std::remove(fifo.c_str());
}
#endif

} // namespace
