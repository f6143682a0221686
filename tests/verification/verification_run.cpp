/*
 * Feeds verification text and a table of the module's routines to the host library's checker,
 * gathering status, counts, report lines and error text into one result.
 */
#include "verification_run.h"

#include "exports.h"
#include "module_loader.h"
#include "module_under_test.h"
#include "verification_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavendil::test {
namespace {

std::string cases_path() {
  // A variable set to nothing counts as unset.
  if (const char *env = std::getenv("KAVENDIL_VERIFICATION_CASES"); env && *env) {
    return env;
  }
  return host::executable_directory() + "../share/kavendil/" + KVH_VERIFICATION_FILE_NAME;
}

// Copies the line, so its buffer need not outlive the call.
void keep_line(void *context, const char *line) {
  static_cast<std::vector<std::string> *>(context)->push_back(line);
}

} // namespace

const std::string &verification_data() {
  static const std::string text = [] {
    std::string out, error;
    if (!verification::read_file(cases_path(), out, error)) {
      ADD_FAILURE() << error;
    }
    return out;
  }();
  return text;
}

kvh_module host_module() {
  kvh_module m{};
  for (std::size_t k = 0; k < host::export_table.size(); ++k) {
    // Table order fixes the index: entry k's member pointer fills routine k.
    m.routines[k] = exports().*(host::export_table[k].slot);
  }
  return m;
}

Verdict verify(const std::string &text, int grids, int threads) {
  Verdict run;
  const kvh_module m = host_module();
  // Starts empty, so a run that writes no message leaves run.error empty.
  char error[512] = "";
  run.status = kvh_verify(&m, "cases.txt", text.data(), text.size(), grids, threads, &run.report,
                          keep_line, &run.lines, error, sizeof error);
  run.error = error;
  return run;
}

} // namespace kavendil::test
