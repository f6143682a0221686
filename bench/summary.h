// A console reporter that also keeps what it reports, and after the run
// prints the comparisons the benchmarks exist for: each export against its
// floors, the viscosity against the power function, and thread scaling.
#ifndef KAVENDIL_BENCH_SUMMARY_H
#define KAVENDIL_BENCH_SUMMARY_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kavendil::bench {

// Names the summary looks for.
constexpr const char *empty_call_name = "empty_call";
constexpr const char *written_before_call_name = "written_before_call";
constexpr const char *written_once_counter = "once_ns";
constexpr const char *written_before_counter = "before_ns";
constexpr const char *threads_prefix = "threads/";
constexpr const char *clock_reference_name = "threads/clock";

struct Measurement {
  double cpu_ns_per_call = 0.0;  // CPU time of one thread per call
  double real_ns_per_call = 0.0; // wall time per call, all threads together
  double cpu_share = 0.0;        // CPU time over (threads x wall time)
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}
  bool ReportContext(const Context &context) override;
  void ReportRuns(const std::vector<Run> &reports) override;

  // Prints the tables to standard output; rows whose benchmarks were
  // filtered out are left out.
  void print_summary(const std::string &module_path) const;

private:
  using Key = std::pair<std::string, long long>; // name, threads
  const Measurement *find(const std::string &name, long long threads = 1) const;
  Measurement median(const Key &key) const;
  std::vector<long long> thread_counts(const std::string &name) const;

  std::map<Key, std::vector<Measurement>> repetitions_; // one per repetition
  std::map<Key, Measurement> medians_;                  // the reported median aggregates
  // The paired timings of the written-before-each-call runs, one
  // (written once, written before each call) a repetition, ns per call.
  std::map<std::string, std::vector<std::pair<double, double>>> paired_;
  std::map<std::string, std::pair<double, double>> paired_medians_; // the median aggregates
  mutable std::map<Key, Measurement> summary_;
  std::string load_before_;
};

} // namespace kavendil::bench

#endif
