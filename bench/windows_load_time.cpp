// How long the Windows loader takes to map kavendil.dll, resolve its one
// import and run its entry point, and to unload it again: the mean time of
// one LoadLibrary + FreeLibrary pair over many rounds, plus the first load
// on its own (which reads the file). Under Wine the figures are Wine's.
//
//   kavendil_load_time.exe [PATH [ROUNDS]]   (default: kavendil.dll beside it, 2000)
#include "module_loader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

double seconds_now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

} // namespace

int main(int argc, char **argv) {
  const bool path_given = argc > 1 && argv[1][0] != '\0';
  const std::string path =
      path_given ? argv[1]
                 : kavendil::host::executable_directory() + kavendil::host::module_file_name();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (rounds <= 0) {
    std::fprintf(stderr, "rounds must be a positive number\n");
    return 2;
  }

  const double first_start = seconds_now();
  HMODULE first = LoadLibraryA(path.c_str());
  const double first_load = seconds_now() - first_start;
  if (first == nullptr) {
    std::fprintf(stderr, "%s: cannot be loaded (error %lu)\n", path.c_str(), GetLastError());
    return 1;
  }
  FreeLibrary(first);

  const double start = seconds_now();
  for (int i = 0; i < rounds; ++i) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
      std::fprintf(stderr, "%s: load %d failed (error %lu)\n", path.c_str(), i + 1, GetLastError());
      return 1;
    }
    FreeLibrary(module);
  }
  const double per_round = (seconds_now() - start) / rounds;
  std::printf("%s\n  first load: %.1f us\n  load + unload: %.1f us (mean of %d)\n", path.c_str(),
              first_load * 1e6, per_round * 1e6, rounds);
  return 0;
}
