// kavendil-grid-dump: evaluates every export over a dense deterministic grid
// of states and prints the bits of every result, so that the module built
// for one platform can be compared with the module built for another.
// With --cases, the states of the verification cases join the grid.
//
//   kavendil-grid-dump [--module PATH] [--cases FILE] > dump.txt   the module beside it by default
//   kavendil-grid-dump --compare EXPECTED ACTUAL [--cases FILE]     exit 0 when they agree
#include "dump.h"
#include "exports.h"
#include "grid.h"
#include "kavendil_host.h"
#include "module_loader.h"
#include "verification_file.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: kavendil-grid-dump [--module PATH] [--cases FILE]\n"
                       "       kavendil-grid-dump --compare EXPECTED ACTUAL [--cases FILE]\n");
  return 2;
}

// The state each case calls its export at: T (300 K for the exports that
// read no temperature) and the two fractions its positions name (0 where a
// case with a count below 2 puts the second one past X). Each column of the
// grid then calls its export at that state with its count.
void add_state(void *context, const kvh_verification_case *c) {
  auto &states = *static_cast<std::vector<kavendil::grid::State> *>(context);
  const auto cell = [c](std::int64_t position) {
    const bool inside = position >= 1 && position <= c->cells;
    return inside ? std::bit_cast<double>(c->x[position - 1]) : 0.0;
  };
  const bool state = kvh_export(c->property)->state_layout != 0;
  const std::int64_t first_fraction = state ? c->idx[2] : c->idx[0];
  states.push_back(
      {state ? cell(c->idx[0]) : 300.0, cell(first_fraction), cell(first_fraction + 1)});
}

std::vector<kavendil::grid::State> case_states(const std::string &path, std::string &error) {
  std::vector<kavendil::grid::State> states;
  std::string text;
  if (!kavendil::verification::read_file(path, text, error)) {
    return states;
  }
  char message[512];
  if (kvh_verification_cases(path.c_str(), text.data(), text.size(), add_state, &states, message,
                             sizeof message) != 0) {
    error = message;
  }
  return states;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<kavendil::grid::State> extra;
  if (args.size() >= 2 && args[args.size() - 2] == "--cases") {
    std::string error;
    extra = case_states(args.back(), error);
    if (!error.empty()) {
      std::fprintf(stderr, "kavendil-grid-dump: %s\n", error.c_str());
      return 2;
    }
    args.resize(args.size() - 2);
  }
  if (!args.empty() && args[0] == "--compare") {
    if (args.size() != 3) {
      return usage();
    }
    return kavendil::grid::compare_dumps(args[1], args[2], extra, stdout) ? 0 : 1;
  }
  std::string path = kavendil::host::executable_directory() + kavendil::host::module_file_name();
  if (args.size() == 2 && args[0] == "--module") {
    path = args[1];
  } else if (!args.empty()) {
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
  kavendil::grid::write_dump(exports, extra, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
