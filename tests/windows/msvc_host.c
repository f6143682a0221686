/*
 * A host that uses the MSVC ABI and links against kavendil.lib at build time,
 * as a Visual C++ project does: built with clang for x86_64-pc-windows-msvc
 * and lld-link, with kavendil.h and no C runtime (no MSVC headers exist
 * here), so it declares the three kernel32 functions it needs itself.
 *
 * Each row calls one export through the import library at a state whose
 * result is exact (a value stated for the correlation, or one the host
 * computes in the same roundings) and checks that the neighbouring output
 * cells are untouched. Prints one line per row; the exit status is the
 * number of failed rows.
 */
#include "kavendil.h"

typedef void *HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);

/* The MSVC compiler's marker that a program uses floating point, which the C
 * runtime would define. */
int _fltused = 0;

static void print(const char *text) {
  unsigned long length = 0;
  unsigned long written = 0;
  while (text[length] != '\0') {
    ++length;
  }
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0); /* standard output */
}

static void print_bits(double value) {
  union {
    double d;
    unsigned long long u;
  } v;
  char text[19] = "0x";
  int i;
  v.d = value;
  for (i = 0; i < 16; ++i) {
    text[2 + i] = "0123456789abcdef"[(v.u >> (60 - 4 * i)) & 0xf];
  }
  text[18] = '\0';
  print(text);
}

static int same_bits(double a, double b) {
  union {
    double d;
    unsigned long long u;
  } x, y;
  x.d = a;
  y.d = b;
  return x.u == y.u;
}

struct row {
  const char *name;
  kavendil_routine routine; /* the import library's entry, resolved at load */
  double X[4];              /* T, second state input, z1, z2 (molar mass: from X(2)) */
  int64_t N;
  int64_t IDX[3];
  double expected;
};

/* At T = 0 each heat-capacity polynomial is its constant term, so the
 * enthalpy sum is the nitrogen row's A exactly, whatever the term order; the
 * rest is two products, rounded as the compiler rounds them here. */
#define NITROGEN_A 31.149999618530273
#define REFERENCE_T 273.1499938964844

static const struct row rows[] = {
    {"XT48IF_PUAVMOLW", XT48IF_PUAVMOLW, {9.0, 1.0, 0.0, 0.0}, 2, {2, 0, 0}, 28.013},
    {"XT48IF_PUGENTHM",
     XT48IF_PUGENTHM,
     {0.0, 5.0, 1.0, 0.5},
     1,
     {1, 2, 3},
     (NITROGEN_A * 0.001) * (0.0 - REFERENCE_T)},
    {"XT48IF_PUGHCAPM", XT48IF_PUGHCAPM, {0.0, 5.0, 1.0, 0.0}, 2, {1, 2, 3}, 0.03115},
    {"XT48IF_PUGHCAPMCV", XT48IF_PUGHCAPMCV, {300.0, 5.0, 0.0, 0.0}, 2, {1, 2, 3}, -0.00813433},
    {"XT48IF_PUGVISC", XT48IF_PUGVISC, {46.13999938964844, 5.0, 1.0, 7.0}, 1, {1, 2, 3}, 0.001},
};

void host_entry(void) {
  const int64_t IOUT = 2;
  int marker = 0; /* passed as ARG7: handed on, never read */
  unsigned int failed = 0;
  unsigned int i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const struct row *r = &rows[i];
    double Y[3];
    int ok;
    Y[0] = -1.0;
    Y[1] = -1.0;
    Y[2] = -1.0;
    r->routine(r->X, &r->N, Y, 0, r->IDX, &IOUT, &marker);
    ok = same_bits(Y[1], r->expected) && same_bits(Y[0], -1.0) && same_bits(Y[2], -1.0);
    print(ok ? "ok   " : "FAIL ");
    print(r->name);
    print(": ");
    print_bits(Y[1]);
    if (!ok) {
      print(", expected ");
      print_bits(r->expected);
      print(" with the cells beside it untouched");
      ++failed;
    }
    print("\r\n");
  }
  ExitProcess(failed);
}
