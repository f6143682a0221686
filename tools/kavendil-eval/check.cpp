/*
 * Runs the verification cases and then the dense grids through the loaded exports, and prints the
 * report. The cases are run in one pass that fills a tally per export, indexed by the export's
 * position in host::export_table. The printing afterwards reads those tallies: first the table,
 * then the grid verdicts, then the details of first failures and the totals. A tally points into
 * the case data instead of copying it, so that data has to stay unchanged until the report is out.
 */
#include "check.h"

#include "dense_grid.h"
#include "text.h"

#include <cmath>
#include <cstdio>

namespace kavendil::eval {
namespace {

std::string shown(std::uint64_t bits) {
  return number(double_of(bits)) + " [" + hex_bits(double_of(bits)) + "]";
}

// What went wrong in a failed case, for people.
std::string problem(const verification::Case &c, const verification::Outcome &outcome) {
  const std::string result_cell = "Y(" + std::to_string(c.iout) + ")";
  // A changed cell is reported ahead of a wrong result: when both happened, the message speaks of
  // the cell alone.
  if (outcome.changed_a_cell) {
    return "the call changed " + outcome.changed_cell + " from " + shown(outcome.before) + " to " +
           shown(outcome.after) + "; only " + result_cell + " may change";
  }
  // A tolerance of 0 stands for matching bits, hence "exactly". For a NaN result the deviation is
  // replaced by "not NaN".
  return result_cell + " = " + shown(outcome.result) + ", expected " + shown(c.expected) +
         (c.tolerance > 0.0 ? " within " + number(c.tolerance) : std::string(" exactly")) +
         (std::isnan(double_of(outcome.result)) ? std::string(", not NaN")
                                                : " (" + ulps_text(outcome.deviation) + " off)");
}

std::string list(const std::vector<std::int64_t> &values) {
  std::string out;
  for (const std::int64_t v : values) {
    if (!out.empty()) {
      out += ',';
    }
    out += std::to_string(v);
  }
  return out;
}

// Spells out the input of a call, so that a failure can be repeated by hand: IDX {2,3} reads "IDX
// (2,3)". When Y is X no length is given, since the cells of X are listed already.
std::string describe(const verification::Case &c) {
  std::string x;
  for (const std::uint64_t bits : c.x) {
    if (!x.empty()) {
      x += ", ";
    }
    x += number(double_of(bits));
  }
  return "count " + std::to_string(c.count) + ", IDX (" + list(c.idx) + "), IOUT " +
         std::to_string(c.iout) + ", X (" + x + "), Y " +
         (c.y_is_x ? std::string("the same vector as X")
                   : "of " + std::to_string(c.y_length) + (c.y_length == 1 ? " cell" : " cells"));
}

// first_failure and problem are set together and describe the same case; worst covers passed cases
// as well as failed ones.
struct Tally {
  std::size_t cases = 0;
  std::size_t failed = 0;
  double worst = 0.0;
  const verification::Case *first_failure = nullptr;
  std::string problem;
};

} // namespace

int run_check(const host::Exports &exports, const VerificationData &data,
              const std::string &cases_path) {
  std::vector<Tally> tallies(host::export_table.size());
  for (const verification::Case &c : data.cases) {
    // The index is a pointer difference, so c.info has to point into host::export_table itself:
    // its third entry gives 2. A copy of an entry would not do.
    Tally &tally = tallies[static_cast<std::size_t>(c.info - host::export_table.data())];
    const verification::Outcome outcome = verification::run(exports, c);
    ++tally.cases;
    tally.worst = std::max(tally.worst, outcome.deviation);
    // The increment sits behind the && and so runs for failed cases alone; comparing the old value
    // with 0 keeps the first failure and its text.
    if (!outcome.passed && tally.failed++ == 0) {
      // c is a reference into data.cases, so the address outlives the loop; a loop variable taken
      // by value would leave it dangling.
      tally.first_failure = &c;
      tally.problem = problem(c, outcome);
    }
  }

  std::printf("verification data: %s\n", cases_path.c_str());
  std::printf("%-18s %8s %8s %8s  %s\n", "export", "cases", "passed", "failed", "worst deviation");
  std::size_t failed = 0;
  for (std::size_t k = 0; k < tallies.size(); ++k) {
    const Tally &t = tallies[k];
    failed += t.failed;
    std::printf("%-18s %8zu %8zu %8zu  %s\n", host::export_table[k].name, t.cases,
                t.cases - t.failed, t.failed, ulps_text(t.worst).c_str());
  }
  std::size_t grids_failed = 0;
  for (const verification::Digest &d : data.digests) {
    // One digest stands for the whole grid: it shows that some result differs, not which one.
    const std::string found = verification::grid_digest(exports, *d.info);
    const bool same = found == d.blake2b;
    grids_failed += same ? 0 : 1;
    std::printf("dense grid of %s: %llu states, %s\n", d.info->name,
                static_cast<unsigned long long>(d.states),
                same ? "every result as expected"
                     : ("some result differs (digest " + found + ", expected " + d.blake2b +
                        ", line " + std::to_string(d.line) + ")")
                           .c_str());
  }
  for (std::size_t k = 0; k < tallies.size(); ++k) {
    const Tally &t = tallies[k];
    if (t.first_failure != nullptr) {
      std::printf("first failure of %s, %s:%zu:\n  %s\n  %s\n", host::export_table[k].name,
                  cases_path.c_str(), t.first_failure->line, describe(*t.first_failure).c_str(),
                  t.problem.c_str());
    }
  }
  if (failed == 0 && grids_failed == 0) {
    std::printf("all %zu cases passed\n", data.cases.size());
    return 0;
  }
  // Grids and cases are counted apart, so with a differing grid alone the next line still prints,
  // with 0 cases failed.
  if (grids_failed != 0) {
    std::printf("%zu of %zu dense grids differ\n", grids_failed, data.digests.size());
  }
  std::printf("%zu of %zu cases failed\n", failed, data.cases.size());
  return 1;
}

} // namespace kavendil::eval
