/*
 * Maps a run of pages with no access at all, opens single pages on demand and copies blocks of
 * cells flush against a page edge. GuardedVector decides which page and edge a block gets, and
 * PageSpan makes the system calls that change access. Under AddressSanitizer an opened page is
 * poisoned whole and just the placed cells are released. Blocks are placed first and sealed last,
 * because place() does not make a page writable a second time.
 */
#include "guarded_memory.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse the call inside one
// combined condition.
#define KAVENDIL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KAVENDIL_TEST_ASAN 1
#endif
#ifdef KAVENDIL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kavendil::test {

namespace {

void poison(const void *address, std::size_t size) {
#ifdef KAVENDIL_TEST_ASAN
  __asan_poison_memory_region(address, size);
#else
  (void)address;
  (void)size;
#endif
}

void unpoison(const void *address, std::size_t size) {
#ifdef KAVENDIL_TEST_ASAN
  __asan_unpoison_memory_region(address, size);
#else
  (void)address;
  (void)size;
#endif
}

} // namespace

std::size_t PageSpan::page_size() {
#ifdef _WIN32
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
#else
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
  return size;
}

PageSpan::PageSpan(std::size_t pages) : pages_(pages) {
  const std::size_t bytes = pages * page_size();
#ifdef _WIN32
  // Committed as well as reserved, since VirtualProtect can only change committed pages.
  void *mapping = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (mapping == nullptr) {
    throw std::runtime_error("VirtualAlloc failed");
  }
#else
  void *mapping = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    throw std::runtime_error("mmap failed");
  }
#endif
  base_ = static_cast<std::byte *>(mapping);
}

PageSpan::~PageSpan() {
  // Poison belongs to addresses, not to the mapping, so it is cleared before a later mapping can
  // receive the same range.
  unpoison(base_, pages_ * page_size());
#ifdef _WIN32
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, pages_ * page_size());
#endif
}

void PageSpan::make_writable(std::size_t index) {
#ifdef _WIN32
  DWORD previous = 0;
  const bool ok = VirtualProtect(page(index), page_size(), PAGE_READWRITE, &previous) != 0;
#else
  const bool ok = mprotect(page(index), page_size(), PROT_READ | PROT_WRITE) == 0;
#endif
  if (!ok) {
    throw std::runtime_error("cannot open a guarded page");
  }
}

void PageSpan::make_read_only(std::size_t index) {
#ifdef _WIN32
  DWORD previous = 0;
  const bool ok = VirtualProtect(page(index), page_size(), PAGE_READONLY, &previous) != 0;
#else
  const bool ok = mprotect(page(index), page_size(), PROT_READ) == 0;
#endif
  if (!ok) {
    throw std::runtime_error("cannot seal a guarded page");
  }
}

template <typename Cell>
std::int64_t GuardedVector<Cell>::place(int open_page, Edge edge, std::span<const Cell> cells) {
  if ((open_page != 1 && open_page != 3) || cells.size() * sizeof(Cell) > PageSpan::page_size()) {
    throw std::invalid_argument("cells go in one block on page 1 or page 3");
  }
  const auto page_index = static_cast<std::size_t>(open_page);
  // Integer division maps page 1 to slot 0 and page 3 to slot 1. The page is poisoned only on
  // first opening, so a second block leaves the first one readable.
  bool &opened = opened_[open_page / 2];
  if (!opened) {
    pages_.make_writable(page_index);
    poison(pages_.page(page_index), PageSpan::page_size());
    opened = true;
  }
  std::byte *const page = pages_.page(page_index);
  const std::size_t bytes = cells.size() * sizeof(Cell);
  std::byte *const first = edge == Edge::start ? page : page + PageSpan::page_size() - bytes;
  unpoison(first, bytes);
  // An empty span may carry a null pointer, which memcpy must not be given.
  if (bytes != 0) {
    std::memcpy(first, cells.data(), bytes);
  }
  // Counted from page 1, with the closed page 2 included. With 4096-byte pages and 8-byte cells,
  // two cells at the end of page 1 start at byte 4080, offset 510, position 511; the start of page
  // 3 is position 1025.
  const auto offset = (first - pages_.page(1)) / static_cast<std::ptrdiff_t>(sizeof(Cell));
  return static_cast<std::int64_t>(offset) + 1;
}

template <typename Cell> void GuardedVector<Cell>::seal() {
  for (int open_page : {1, 3}) {
    if (opened_[open_page / 2]) {
      pages_.make_read_only(static_cast<std::size_t>(open_page));
    }
  }
}

template <typename Cell> GuardedVector<Cell>::~GuardedVector() = default;

template class GuardedVector<double>;
template class GuardedVector<std::int64_t>;

} // namespace kavendil::test
