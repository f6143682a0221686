// kavendil-grid-dump: evaluates every export over a dense deterministic grid
// of states and prints the bits of every result, so that the module built
// for one platform can be compared with the module built for another.
//
//   kavendil-grid-dump [--module PATH] > dump.txt   the module beside it by default
//   kavendil-grid-dump --compare EXPECTED ACTUAL     exit 0 when they agree
#include "dump.h"
#include "exports.h"
#include "module_loader.h"

#include <cstdio>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr, "usage: kavendil-grid-dump [--module PATH]\n"
                       "       kavendil-grid-dump --compare EXPECTED ACTUAL\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--compare") {
    if (argc != 4) {
      return usage();
    }
    return kavendil::grid::compare_dumps(argv[2], argv[3], stdout) ? 0 : 1;
  }
  std::string path = kavendil::host::executable_directory() + kavendil::host::module_file_name();
  if (first == "--module" && argc == 3) {
    path = argv[2];
  } else if (argc != 1) {
    return usage();
  }
  const kavendil::host::Module module(path);
  if (!module.valid()) {
    std::fprintf(stderr, "kavendil-grid-dump: cannot load %s: %s\n", path.c_str(),
                 module.error().c_str());
    return 1;
  }
  kavendil::host::Exports exports;
  std::string error;
  if (!kavendil::host::resolve_exports(module, exports, error)) {
    std::fprintf(stderr, "kavendil-grid-dump: %s\n", error.c_str());
    return 1;
  }
  kavendil::grid::write_dump(exports, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
