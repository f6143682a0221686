/* Reads a candidate module before anything loads it. The platform's loader
 * runs a library's code (its constructors) and trusts its headers; a file
 * that is not a library of this host's kind, is cut short or exports the
 * names as something other than functions is refused here instead, with a
 * message, and is never mapped. Every offset is checked against the file's
 * size before it is read. */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* open's O_CLOEXEC, in strict C11 */
#endif
#include "kavendil_host.h"

#include "image_check.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if !defined(_WIN32)
/* glibc 2.33 made fstat a function of its own, at a version of its own
 * (GLIBC_2.33); before, the header called __fxstat inline, which every
 * glibc since still exports. Calling that one at its oldest version keeps
 * this library loadable on every glibc since 2.17 (manylinux2014). */
#if defined(__GLIBC__) && defined(__x86_64__) && defined(__LP64__)
extern int __fxstat(int version, int fd, struct stat *status);
/* The directive ties the reference to that symbol version at link time; without it the linker
   would take the newest default version it finds and the library would need that glibc at load. */
__asm__(".symver __fxstat,__fxstat@GLIBC_2.2.5");
/* The first argument tells __fxstat which layout of struct stat the caller was built with: 1 on
   x86-64, 0 on aarch64. A wrong number makes the call fail instead of filling status. */
static int file_status(int fd, struct stat *status) { return __fxstat(1, fd, status); }
#elif defined(__GLIBC__) && defined(__aarch64__)
extern int __fxstat(int version, int fd, struct stat *status);
__asm__(".symver __fxstat,__fxstat@GLIBC_2.17");
static int file_status(int fd, struct stat *status) { return __fxstat(0, fd, status); }
#else
static int file_status(int fd, struct stat *status) { return fstat(fd, status); }
#endif
#endif

/* A module is a few tens of kilobytes; a file past this is no module. */
#define KVH_MAX_IMAGE (64u * 1024u * 1024u)

/* Writes "path: why" and returns -1, so a caller can refuse in a single return statement. With
   size 0 the buffer is not touched; a message that is too long is cut and still terminated by
   snprintf. */
static int refuse(char *error, size_t size, const char *path, const char *why) {
  if (size > 0) {
    snprintf(error, size, "%s: %s", path, why);
  }
  return -1;
}

/* Whether [offset, offset + length) lies inside a file of size bytes. */
static int inside(uint64_t offset, uint64_t length, size_t size) {
  /* The sum offset + length is never formed, because it could wrap around for values taken from a
     hostile header. With size 100, offset 90 and length 20 fail since 20 > 10; offset 100 with
     length 0 passes. */
  return offset <= size && length <= size - offset;
}

/* ---- ELF: the host's own class, byte order and machine. */
#if !defined(_WIN32)
#include <elf.h>

#if UINTPTR_MAX > 0xffffffffu
/* The pointer width picks the structures, so the same code below reads 64-bit and 32-bit modules
   with the host's own layout. */
typedef Elf64_Ehdr elf_header;
typedef Elf64_Phdr elf_segment;
typedef Elf64_Shdr elf_section;
typedef Elf64_Sym elf_symbol;
#define KVH_ELF_CLASS ELFCLASS64
#define KVH_SYMBOL_TYPE(info) ELF64_ST_TYPE(info)
#else
typedef Elf32_Ehdr elf_header;
typedef Elf32_Phdr elf_segment;
typedef Elf32_Shdr elf_section;
typedef Elf32_Sym elf_symbol;
#define KVH_ELF_CLASS ELFCLASS32
#define KVH_SYMBOL_TYPE(info) ELF32_ST_TYPE(info)
#endif

#if defined(__x86_64__)
/* On a processor not listed here the macro stays undefined and kvh_check_elf leaves out the
   comparison of machines; class and byte order are still compared. */
#define KVH_ELF_MACHINE EM_X86_64
#elif defined(__aarch64__)
#define KVH_ELF_MACHINE EM_AARCH64
#elif defined(__i386__)
#define KVH_ELF_MACHINE EM_386
#elif defined(__arm__)
#define KVH_ELF_MACHINE EM_ARM
#elif defined(__riscv)
#define KVH_ELF_MACHINE EM_RISCV
#elif defined(__powerpc64__)
#define KVH_ELF_MACHINE EM_PPC64
#elif defined(__s390x__)
#define KVH_ELF_MACHINE EM_S390
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define KVH_ELF_DATA ELFDATA2MSB
#else
#define KVH_ELF_DATA ELFDATA2LSB
#endif

/* Like refuse, but without the path: the image checks see only bytes, and kvh_module_check_file
   puts the path in front. */
static int fail(char *error, size_t size, const char *why) {
  if (size > 0) {
    snprintf(error, size, "%s", why);
  }
  return -1;
}

/* Checks run from the outside in: file header, program headers, section headers, symbol table,
   string table, then each expected export. Each stage relies on the bounds proved by the one
   before, so their order matters. Returns 0 when all exports are found as functions, otherwise -1
   with a message. */
int kvh_check_elf(const unsigned char *image, size_t size, char *error, size_t error_size) {
  elf_header h;
  if (size < sizeof h || memcmp(image, ELFMAG, SELFMAG) != 0) {
    return fail(error, error_size, "not an ELF file");
  }
  /* Headers are copied out rather than read through a cast pointer, since offsets in the file
     promise no alignment. */
  memcpy(&h, image, sizeof h);
  /* From here on the fields are used without byte swapping, which holds only because the file's
     class and byte order equal the host's. */
  if (h.e_ident[EI_CLASS] != KVH_ELF_CLASS || h.e_ident[EI_DATA] != KVH_ELF_DATA) {
    return fail(error, error_size, "an ELF file of another class or byte order than this host's");
  }
#if defined(KVH_ELF_MACHINE)
  if (h.e_machine != KVH_ELF_MACHINE) {
    return fail(error, error_size, "an ELF file for another machine than this host's");
  }
#endif
  if (h.e_type != ET_DYN) {
    return fail(error, error_size, "not a shared library");
  }
  /* The entry size must equal the structure's, as the loops below step through the table by
     sizeof. The product is widened to 64 bits before it is compared. */
  if (h.e_phentsize != sizeof(elf_segment) || h.e_phnum == 0 ||
      !inside(h.e_phoff, (uint64_t)h.e_phnum * sizeof(elf_segment), size)) {
    return fail(error, error_size, "program headers outside the file");
  }
  int loads = 0;
  for (unsigned k = 0; k < h.e_phnum; ++k) {
    elf_segment s;
    memcpy(&s, image + h.e_phoff + (uint64_t)k * sizeof s, sizeof s);
    if (s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC) {
      /* The file part of a segment may not exceed its size in memory; the rest of the memory is
         what the loader fills with zeros. */
      if (!inside(s.p_offset, s.p_filesz, size) || s.p_filesz > s.p_memsz) {
        return fail(error, error_size, "a load segment reaches past the end of the file");
      }
      loads += s.p_type == PT_LOAD;
    }
  }
  if (loads == 0) {
    return fail(error, error_size, "no load segment");
  }
  if (h.e_shentsize != sizeof(elf_section) ||
      !inside(h.e_shoff, (uint64_t)h.e_shnum * sizeof(elf_section), size)) {
    return fail(error, error_size, "section headers outside the file");
  }
  /* The dynamic symbol table and its strings. */
  elf_section symbols, strings;
  int found = 0;
  /* The loop stops at the first match, so symbols still holds that section's header afterwards.
     With no section headers it never runs, and found stays 0. */
  for (unsigned k = 0; k < h.e_shnum && !found; ++k) {
    memcpy(&symbols, image + h.e_shoff + (uint64_t)k * sizeof symbols, sizeof symbols);
    found = symbols.sh_type == SHT_DYNSYM;
  }
  /* found is tested first because symbols may be unset without it. sh_link is the index of the
     matching string table, and it must be in range before the copy below uses it. */
  if (!found || symbols.sh_entsize != sizeof(elf_symbol) || symbols.sh_link >= h.e_shnum ||
      !inside(symbols.sh_offset, symbols.sh_size, size)) {
    return fail(error, error_size, "no dynamic symbol table inside the file");
  }
  memcpy(&strings, image + h.e_shoff + (uint64_t)symbols.sh_link * sizeof strings, sizeof strings);
  if (strings.sh_type != SHT_STRTAB || !inside(strings.sh_offset, strings.sh_size, size)) {
    return fail(error, error_size, "no string table of the dynamic symbols inside the file");
  }
  /* Division drops an incomplete last entry: 100 bytes of 24-byte symbols give 4, so each k below
     count lies wholly inside the checked table. */
  const uint64_t count = symbols.sh_size / sizeof(elf_symbol);
  for (int e = 0; e < KVH_EXPORTS; ++e) {
    const char *name = kvh_export(e)->name;
    const size_t length = strlen(name);
    int is_function = -1; /* -1: not found; 0: found, not a function */
    /* The search goes on after a symbol that has the name but is no function, so a later entry of
       the same name can still satisfy the check. */
    for (uint64_t k = 0; k < count && is_function != 1; ++k) {
      elf_symbol s;
      memcpy(&s, image + symbols.sh_offset + k * sizeof s, sizeof s);
      /* The name and its terminator need length + 1 bytes before the string table ends: for a name
         of 5 characters, 5 bytes left are too few and 6 are enough. Comparing the terminator too
         keeps a longer name with the same beginning from matching. */
      if (s.st_name >= strings.sh_size || strings.sh_size - s.st_name <= length ||
          memcmp(image + strings.sh_offset + s.st_name, name, length + 1) != 0) {
        continue;
      }
      /* An undefined symbol is one the module imports, so it does not count as an export even when
         its type is a function. */
      is_function = KVH_SYMBOL_TYPE(s.st_info) == STT_FUNC && s.st_shndx != SHN_UNDEF ? 1 : 0;
      /* A function lies in an executable load segment. */
      int in_code = 0;
      for (unsigned p = 0; is_function == 1 && p < h.e_phnum && !in_code; ++p) {
        elf_segment seg;
        memcpy(&seg, image + h.e_phoff + (uint64_t)p * sizeof seg, sizeof seg);
        /* The address must fall in the part of the segment backed by the file, not in its
           zero-filled tail. With p_vaddr 0x1000 and p_filesz 0x500, 0x14ff is inside and 0x1500 is
           not. The lower bound comes first so the subtraction cannot wrap. */
        in_code = seg.p_type == PT_LOAD && (seg.p_flags & PF_X) != 0 && s.st_value >= seg.p_vaddr &&
                  s.st_value - seg.p_vaddr < seg.p_filesz;
      }
      is_function = is_function == 1 && in_code ? 1 : 0;
    }
    if (is_function != 1) {
      char why[96];
      snprintf(why, sizeof why, "%s %s", name,
               is_function < 0 ? "is not exported" : "is exported, but not as a function");
      return fail(error, error_size, why);
    }
  }
  return 0;
}
#endif

/* ---- PE: read field by field, little-endian, on any host. */
static uint32_t le(const unsigned char *at, int bytes) {
  /* Starts at the last byte, the most significant: the bytes 64 86 give 0x86, then 0x8664. At most
     4 bytes fit the result, and the caller must have checked that they lie in the image. */
  uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) {
    value = value << 8 | at[k];
  }
  return value;
}

/* A borrowed view of the image for pe_offset, which reads section headers without checking them;
   kvh_check_pe therefore proves that the whole table lies in the file before the first lookup. */
typedef struct {
  const unsigned char *image;
  size_t size;
  size_t sections; /* offset of the section table */
  unsigned count;
} pe_sections;

/* The file offset of an RVA range, or 0 when no section holds it whole;
 * *executable says whether that section's code may run. */
static uint64_t pe_offset(const pe_sections *t, uint32_t rva, uint32_t length, int *executable) {
  for (unsigned k = 0; k < t->count; ++k) {
    const unsigned char *s = t->image + t->sections + (size_t)k * 40;
    const uint32_t address = le(s + 12, 4), raw_size = le(s + 16, 4), raw = le(s + 20, 4);
    /* Only bytes stored in the file count, so a range in a section's zero-filled tail is not
       found. The sum is done in 64 bits so a large length cannot wrap. */
    if (rva >= address && (uint64_t)rva - address + length <= raw_size &&
        inside(raw, raw_size, t->size)) {
      if (executable != NULL) {
        *executable = (le(s + 36, 4) & 0x20000000u) != 0;
      }
      /* For a section at address 0x1000 with raw data at 0x400, RVA 0x1010 gives 0x410. Zero can
         mean "not found" because offset 0 of the file holds the MZ header. */
      return (uint64_t)raw + (rva - address);
    }
  }
  return 0;
}

/* Follows the chain from the MZ header to the PE header, the section table and the export
   directory, then looks up each expected name. Addresses inside the module are RVAs and go through
   pe_offset before they are read. The results are those of kvh_check_elf. */
int kvh_check_pe(const unsigned char *image, size_t size, char *error, size_t error_size) {
/* The comma operator makes the value -1 whatever snprintf returns, and the text is copied before
   the function returns, so a local buffer may be passed as why. */
#define PE_FAIL(why) return (error_size > 0 ? snprintf(error, error_size, "%s", why) : 0), -1
  /* 64 bytes are the least that lets the 4-byte offset at 0x3c be read. */
  if (size < 64 || image[0] != 'M' || image[1] != 'Z') {
    PE_FAIL("not a PE file");
  }
  const uint32_t pe = le(image + 0x3c, 4);
  /* The 24 bytes are the 4-byte signature and the 20-byte file header, which covers the fixed
     fields read below up to pe + 22. */
  if (!inside(pe, 24, size) || memcmp(image + pe, "PE\0\0", 4) != 0) {
    PE_FAIL("not a PE file");
  }
  const uint32_t machine = le(image + pe + 4, 2);
  const unsigned sections = le(image + pe + 6, 2);
  const uint32_t optional_size = le(image + pe + 20, 2);
  const uint32_t optional = pe + 24;
#if defined(_WIN64) || (!defined(_WIN32) && UINTPTR_MAX > 0xffffffffu)
  const uint32_t magic = 0x20b;
  const uint32_t directories = 112;
#else
  const uint32_t magic = 0x10b;
  const uint32_t directories = 96;
#endif
#if defined(_M_ARM64) || defined(__aarch64__)
  const uint32_t host_machine = 0xaa64;
#elif defined(_WIN64) || defined(__x86_64__)
  const uint32_t host_machine = 0x8664;
#else
  const uint32_t host_machine = 0x14c;
#endif
  /* The optional header must be in the file and at least 2 bytes long before its magic is read;
     the order of these conditions does that. */
  if (machine != host_machine || !inside(optional, optional_size, size) || optional_size < 2 ||
      le(image + optional, 2) != magic) {
    PE_FAIL("a PE file for another machine than this host's");
  }
  if ((le(image + pe + 22, 2) & 0x2000u) == 0) {
    PE_FAIL("not a DLL");
  }
  /* The section table starts right behind the optional header, whose length is the one the file
     states and not a fixed size. */
  pe_sections t = {image, size, (size_t)optional + optional_size, sections};
  if (!inside(t.sections, (uint64_t)sections * 40, size)) {
    PE_FAIL("section headers outside the file");
  }
  for (unsigned k = 0; k < sections; ++k) {
    const unsigned char *s = image + t.sections + (size_t)k * 40;
    if (!inside(le(s + 20, 4), le(s + 16, 4), size)) {
      PE_FAIL("a section reaches past the end of the file");
    }
  }
  /* The 4 bytes before the directories hold how many there are. The export table is the first, so
     one entry of 8 bytes, an RVA and a size, must be present. */
  if (optional_size < directories + 8 || le(image + optional + directories - 4, 4) < 1) {
    PE_FAIL("no export table");
  }
  const uint32_t exports_rva = le(image + optional + directories, 4);
  const uint32_t exports_size = le(image + optional + directories + 4, 4);
  const uint64_t table = pe_offset(&t, exports_rva, 40, NULL);
  if (table == 0 || exports_size < 40) {
    PE_FAIL("no export table inside the file");
  }
  const uint32_t functions = le(image + table + 20, 4), names = le(image + table + 24, 4);
  /* A huge count may wrap in these products, but the test that follows refuses counts above 0xffff
     before any of the three tables is read. */
  const uint64_t function_at = pe_offset(&t, le(image + table + 28, 4), functions * 4u, NULL);
  const uint64_t name_at = pe_offset(&t, le(image + table + 32, 4), names * 4u, NULL);
  const uint64_t ordinal_at = pe_offset(&t, le(image + table + 36, 4), names * 2u, NULL);
  if (functions > 0xffffu || names > 0xffffu || function_at == 0 || name_at == 0 ||
      ordinal_at == 0) {
    PE_FAIL("export table outside the file");
  }
  for (int e = 0; e < KVH_EXPORTS; ++e) {
    const char *name = kvh_export(e)->name;
    const uint32_t length = (uint32_t)strlen(name) + 1;
    int state = -1; /* -1: not found; 0: not a function; 1: a function */
    for (uint32_t k = 0; k < names && state != 1; ++k) {
      /* Entry k of the name table and entry k of the ordinal table belong together. For k = 3 the
         name's RVA is at +12 and its ordinal at +6; an ordinal of 7 then selects the function's
         RVA at +28. length includes the terminator, so only the whole name matches. */
      const uint64_t text = pe_offset(&t, le(image + name_at + 4u * k, 4), length, NULL);
      if (text == 0 || memcmp(image + text, name, length) != 0) {
        continue;
      }
      const uint32_t ordinal = le(image + ordinal_at + 2u * k, 2);
      /* An ordinal past the function table becomes RVA 0, which the test below counts as not a
         function. */
      const uint32_t rva = ordinal < functions ? le(image + function_at + 4u * ordinal, 4) : 0;
      int executable = 0;
      /* An export whose RVA points back into the export directory is a forwarder: it leads to a
         string naming another DLL's function, not to code in this module. */
      const int forwarder = rva >= exports_rva && rva - exports_rva < exports_size;
      /* pe_offset sets executable only when it finds a section, so it starts at 0 and is read last
         in this chain. */
      state = rva != 0 && !forwarder && pe_offset(&t, rva, 1, &executable) != 0 && executable;
    }
    if (state != 1) {
      char why[96];
      snprintf(why, sizeof why, "%s %s", name,
               state < 0 ? "is not exported" : "is exported, but not as a function");
      PE_FAIL(why);
    }
  }
  return 0;
#undef PE_FAIL
}

/* ---- The file: a regular one, found so before a byte of it is read. */
int kvh_check_regular_file(const char *path, char *error, size_t size) {
  if (path == NULL || *path == '\0') {
    return refuse(error, size, "(none)", "no file named");
  }
#if defined(_WIN32)
  /* Directories are sorted out first because CreateFileA without backup semantics fails on them,
     and the message would only say that the file cannot be opened. */
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return refuse(error, size, path, "cannot open the file");
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse(error, size, path, "not a regular file (a directory)");
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    return refuse(error, size, path, "cannot open the file");
  }
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK ? 0 : refuse(error, size, path, "not a regular file");
#else
  /* O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
     from becoming the process's controlling one. Both matter because the kind of file is known
     only after the open. */
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    char why[128];
    snprintf(why, sizeof why, "cannot open the file (%s)", strerror(errno));
    return refuse(error, size, path, why);
  }
  struct stat st;
  const int status = file_status(fd, &st);
  close(fd);
  if (status != 0) {
    return refuse(error, size, path, "cannot read the file's type");
  }
  return S_ISREG(st.st_mode)    ? 0
         : S_ISDIR(st.st_mode)  ? refuse(error, size, path, "not a regular file (a directory)")
         : S_ISFIFO(st.st_mode) ? refuse(error, size, path, "not a regular file (a FIFO)")
         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
             ? refuse(error, size, path, "not a regular file (a device)")
             : refuse(error, size, path, "not a regular file");
#endif
}

/* Reads the whole file into memory, runs the check for this platform's format on it and frees it
   again. Returns 0 when the module is accepted, or -1 with "path: reason" in error. Each way out
   closes the file and frees the image. */
int kvh_module_check_file(const char *path, char *error, size_t size) {
  if (path == NULL || *path == '\0') {
    return refuse(error, size, "(none)", "no module path");
  }
  unsigned char *image = NULL;
  size_t length = 0;
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse(error, size, path, "not a regular file (a directory)");
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    return refuse(error, size, path, "cannot open the file");
  }
  LARGE_INTEGER file_size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &file_size)) {
    CloseHandle(file);
    return refuse(error, size, path, "not a regular file");
  }
  /* Checked before the size is narrowed: below this limit it fits both size_t and the DWORD that
     ReadFile takes. */
  if (file_size.QuadPart > KVH_MAX_IMAGE) {
    CloseHandle(file);
    return refuse(error, size, path, "too large for a module");
  }
  length = (size_t)file_size.QuadPart;
  /* malloc(0) may return NULL, which would look like a lack of memory. With one byte asked for, an
     empty file gets through to the format check and is refused there. */
  image = malloc(length > 0 ? length : 1);
  DWORD got = 0;
  const BOOL read_all =
      image != NULL && (length == 0 || ReadFile(file, image, (DWORD)length, &got, NULL));
  CloseHandle(file);
  if (!read_all || got != length) {
    free(image);
    return refuse(error, size, path, "cannot read the file");
  }
#else
  /* O_NONBLOCK: opening a FIFO waits for no writer. Nothing is read before
   * fstat says the file is a regular one. */
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    char why[128];
    snprintf(why, sizeof why, "cannot open the file (%s)", strerror(errno));
    return refuse(error, size, path, why);
  }
  struct stat st;
  if (file_status(fd, &st) != 0) {
    close(fd);
    return refuse(error, size, path, "cannot read the file's type");
  }
  /* The type comes from the open descriptor, so it describes the same file that is read below. */
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return refuse(error, size, path,
                  S_ISDIR(st.st_mode)                          ? "not a regular file (a directory)"
                  : S_ISFIFO(st.st_mode)                       ? "not a regular file (a FIFO)"
                  : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "not a regular file (a device)"
                                                               : "not a regular file");
  }
  /* The cast also turns a negative size into a huge one, which is refused here. */
  if ((uint64_t)st.st_size > KVH_MAX_IMAGE) {
    close(fd);
    return refuse(error, size, path, "too large for a module");
  }
  length = (size_t)st.st_size;
  image = malloc(length > 0 ? length : 1);
  size_t got = 0;
  while (image != NULL && got < length) {
    const ssize_t n = read(fd, image + got, length - got);
    /* read may return fewer bytes than asked, so the loop continues until length is reached. An
       interrupted call is repeated; end of file or another error leaves got short, and the file is
       refused below. */
    if (n <= 0 && !(n < 0 && errno == EINTR)) {
      break;
    }
    got += n > 0 ? (size_t)n : 0;
  }
  close(fd);
  if (image == NULL || got != length) {
    free(image);
    return refuse(error, size, path, "cannot read the file");
  }
#endif
  /* A buffer separate from error, since refuse prints this reason into error behind the path and
     snprintf must not read from the buffer it writes. */
  char why[160] = "";
#if defined(_WIN32)
  const int status = kvh_check_pe(image, length, why, sizeof why);
#else
  const int status = kvh_check_elf(image, length, why, sizeof why);
#endif
  /* The image can go before the message is built, because why holds its own copy of the text. */
  free(image);
  return status == 0 ? 0 : refuse(error, size, path, why);
}
