// Host vectors whose cells sit next to inaccessible memory, so that a routine
// reading or writing one cell too many faults at once, with or without a
// sanitizer.
//
// A GuardedVector spans five pages: 0 closed, 1 open, 2 closed, 3 open,
// 4 closed. Its position 1 is the first cell of page 1. The cells a call may
// touch are placed in blocks on the open pages, each block flush against the
// start of its page (the cell before it is on a closed page) or against the
// end (the cell after it is). Everything else is out of reach: the closed
// pages fault on any access, and under AddressSanitizer the unused cells of
// the open pages are poisoned too. Input vectors are sealed read-only after
// they are filled, so a store into them faults as well.
#ifndef KAVENDIL_TESTS_GUARDED_MEMORY_H
#define KAVENDIL_TESTS_GUARDED_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace kavendil::test {

enum class Edge { start, end };

// Whole pages, all inaccessible until opened.
class PageSpan {
public:
  explicit PageSpan(std::size_t pages);
  ~PageSpan();
  PageSpan(const PageSpan &) = delete;
  PageSpan &operator=(const PageSpan &) = delete;

  static std::size_t page_size();
  std::byte *page(std::size_t index) const { return base_ + index * page_size(); }
  void make_writable(std::size_t index);
  void make_read_only(std::size_t index);

private:
  std::byte *base_ = nullptr;
  std::size_t pages_ = 0;
};

template <typename Cell> class GuardedVector {
public:
  GuardedVector() = default;

  // Copies cells into a block on open page 1 or 3 and returns the 1-based
  // position of the block's first cell.
  std::int64_t place(int open_page, Edge edge, std::span<const Cell> cells);

  // A position whose cell lies on a closed page: any access to it faults.
  std::int64_t closed_position() const { return cells_per_page() + 1; }
  // The address of a cell on a closed page, for arguments never referenced.
  const void *closed_address() const { return pages_.page(0); }

  Cell *data() const { return reinterpret_cast<Cell *>(pages_.page(1)); }
  Cell &at(std::int64_t position) const { return data()[position - 1]; }

  // Makes the open pages read-only: the vector is an input from now on.
  void seal();

  ~GuardedVector();
  GuardedVector(const GuardedVector &) = delete;
  GuardedVector &operator=(const GuardedVector &) = delete;

private:
  static std::int64_t cells_per_page() {
    return static_cast<std::int64_t>(PageSpan::page_size() / sizeof(Cell));
  }
  PageSpan pages_{5};
  bool opened_[2] = {false, false};
};

extern template class GuardedVector<double>;
extern template class GuardedVector<std::int64_t>;

} // namespace kavendil::test

#endif
