/*
 * Passes one text through the host library's kvh_verify twice: read gives it no module, so that
 * bad data is found before one is needed, and run_check gives it the routines of a loaded module
 * and prints the report.
 */
#include "check.h"

#include "verification_file.h"

#include <cstdio>

namespace kavendil::eval {
namespace {

kvh_module module_of(const host::Exports &exports) {
  kvh_module module{};
  // A routine's index must be its export's index in export_table, the order in which kvh_module
  // holds them.
  for (std::size_t k = 0; k < host::export_table.size(); ++k) {
    module.routines[k] = exports.*(host::export_table[k].slot);
  }
  return module;
}

void print_line(void * /*context*/, const char *line) { std::printf("%s\n", line); }

} // namespace

bool read(const std::string &path, VerificationData &data, std::string &error) {
  if (!verification::read_file(path, data.text, error)) {
    return false;
  }
  char message[512];
  if (kvh_verify(nullptr, path.c_str(), data.text.data(), data.text.size(), 0, 1, nullptr, nullptr,
                 nullptr, message, sizeof message) != 0) {
    error = message;
    return false;
  }
  return true;
}

int run_check(const host::Exports &exports, const VerificationData &data,
              const std::string &cases_path, int threads) {
  const kvh_module module = module_of(exports);
  char message[512];
  const int status = kvh_verify(&module, cases_path.c_str(), data.text.data(), data.text.size(), 1,
                                threads, nullptr, print_line, nullptr, message, sizeof message);
  // Other statuses are returned without reading message.
  if (status == 2) {
    std::fprintf(stderr, "kavendil-eval: %s\n", message);
  }
  return status;
}

} // namespace kavendil::eval
