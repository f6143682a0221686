// The shipped verification data and this build's module as the
// verification tests see them, and one run of the host library's reader and
// judge over a text.
#ifndef KAVENDIL_TESTS_VERIFICATION_RUN_H
#define KAVENDIL_TESTS_VERIFICATION_RUN_H

#include "kavendil_host.h"

#include <string>
#include <vector>

namespace kavendil::test {

// The text of ../share/kavendil/verification-cases.txt (the build's copy,
// beside the test programs' folder; $KAVENDIL_VERIFICATION_CASES overrides
// it); a file that cannot be read fails the calling test.
const std::string &verification_data();

// The module under test as the host library holds it.
kvh_module host_module();

struct Verdict {
  int status = -1;
  kvh_verification_report report{};
  std::vector<std::string> lines;
  std::string error;
};

// kvh_verify over the text, named "cases.txt" in messages.
Verdict verify(const std::string &text, int grids, int threads);

} // namespace kavendil::test

#endif
