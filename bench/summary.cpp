#include "summary.h"

#include "host_vectors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace kavendil::bench {

namespace {

// The first three fields of /proc/loadavg, or empty where there is none.
std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(file >> one >> five >> fifteen)) {
    return {};
  }
  return one + " " + five + " " + fifteen;
}

double to_ns(double value, benchmark::TimeUnit unit) {
  return value * 1e9 / benchmark::GetTimeUnitMultiplier(unit);
}

Measurement measure(const benchmark::BenchmarkReporter::Run &run) {
  // With threads, the iterations are those of all threads together and the
  // wall time is the time they ran for side by side, so the real time per
  // iteration is the wall time per pass of the whole team, and the CPU time
  // per iteration is what one pass cost the thread that made it.
  Measurement m;
  const double states = static_cast<double>(states_per_pass);
  m.cpu_ns_per_call = to_ns(run.GetAdjustedCPUTime(), run.time_unit) / states;
  m.real_ns_per_call = to_ns(run.GetAdjustedRealTime(), run.time_unit) / states;
  const double wall = run.real_accumulated_time * static_cast<double>(run.threads);
  m.cpu_share = wall > 0.0 ? run.cpu_accumulated_time / wall : 0.0;
  return m;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

const char *verdict(bool met) { return met ? "ok" : "MISSED"; }

} // namespace

bool SummaryReporter::ReportContext(const Context &context) {
  load_before_ = load_average();
  return ConsoleReporter::ReportContext(context);
}

void SummaryReporter::ReportRuns(const std::vector<Run> &reports) {
  for (const Run &run : reports) {
    if (run.error_occurred) {
      continue;
    }
    const Key key{run.run_name.function_name, static_cast<long long>(run.threads)};
    const auto once = run.counters.find(written_once_counter);
    const auto before = run.counters.find(written_before_counter);
    const bool paired = once != run.counters.end() && before != run.counters.end();
    if (run.run_type == Run::RT_Iteration) {
      repetitions_[key].push_back(measure(run));
      if (paired) {
        paired_[key.first].emplace_back(once->second.value, before->second.value);
      }
    } else if (run.aggregate_name == "median") {
      medians_[key] = measure(run);
      if (paired) {
        paired_medians_[key.first] = {once->second.value, before->second.value};
      }
    }
  }
  ConsoleReporter::ReportRuns(reports);
}

Measurement SummaryReporter::median(const Key &key) const {
  if (const auto m = medians_.find(key); m != medians_.end()) {
    return m->second;
  }
  const std::vector<Measurement> &runs = repetitions_.at(key);
  std::vector<double> cpu, real, share;
  for (const Measurement &m : runs) {
    cpu.push_back(m.cpu_ns_per_call);
    real.push_back(m.real_ns_per_call);
    share.push_back(m.cpu_share);
  }
  return {median_of(cpu), median_of(real), median_of(share)};
}

std::vector<long long> SummaryReporter::thread_counts(const std::string &name) const {
  std::vector<long long> counts;
  for (const auto &entry : repetitions_) {
    if (entry.first.first == name) {
      counts.push_back(entry.first.second);
    }
  }
  for (const auto &entry : medians_) {
    if (entry.first.first == name && repetitions_.count(entry.first) == 0) {
      counts.push_back(entry.first.second);
    }
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

const Measurement *SummaryReporter::find(const std::string &name, long long threads) const {
  const Key key{name, threads};
  if (const auto s = summary_.find(key); s != summary_.end()) {
    return &s->second;
  }
  if (medians_.count(key) == 0 && repetitions_.count(key) == 0) {
    return nullptr;
  }
  return &(summary_[key] = median(key));
}

void SummaryReporter::print_summary(const std::string &module_path) const {
  std::size_t samples = 0;
  for (const auto &entry : repetitions_) {
    samples = std::max(samples, entry.second.size());
  }
  std::printf("\nSummary: %s, %zu states per pass, %s\n", module_path.c_str(), states_per_pass,
              !medians_.empty() || samples > 1 ? "medians of the repetitions"
                                               : "one repetition (use --benchmark_repetitions)");
  const std::string load_after = load_average();
  if (!load_before_.empty()) {
    std::printf("load average before %s, after %s, on %u logical CPUs\n", load_before_.c_str(),
                load_after.c_str(), std::thread::hardware_concurrency());
  }

  // Per call, one thread, CPU time.
  const Measurement *empty = find(empty_call_name);
  const char *names[] = {"molar_mass", "enthalpy", "heat_capacity", "heat_capacity_cv",
                         "viscosity"};
  bool header = false;
  for (const char *name : names) {
    for (int count = 1; count <= 2; ++count) {
      const std::string suffix = "/count:" + std::to_string(count);
      const Measurement *exported = find(std::string(name) + "/export" + suffix);
      const Measurement *formula = find(std::string(name) + "/formula" + suffix);
      if (exported == nullptr || formula == nullptr || empty == nullptr) {
        continue;
      }
      if (!header) {
        std::printf("\nns per call (CPU time)   export  (a) formula  (b) call  (a)+(b)  "
                    "export/((a)+(b))  target <= 1.3\n");
        header = true;
      }
      const double floor = formula->cpu_ns_per_call + empty->cpu_ns_per_call;
      const double ratio = exported->cpu_ns_per_call / floor;
      std::printf("%-17s count %d %7.2f  %11.2f  %8.2f  %7.2f  %16.3f  %s\n", name, count,
                  exported->cpu_ns_per_call, formula->cpu_ns_per_call, empty->cpu_ns_per_call,
                  floor, ratio, verdict(ratio <= 1.3));
    }
  }

  // The state written just before each call against the same calls on
  // states written once: what a host's stores of the inputs cost the call.
  // Both come from one benchmark that times them in turns; the ratio is that
  // of the medians over the repetitions.
  header = false;
  const char *paired_names[] = {"molar_mass",
                                "enthalpy",
                                "heat_capacity",
                                "heat_capacity_cv",
                                "viscosity",
                                empty_call_name,
                                "molar_mass/formula",
                                "enthalpy/formula",
                                "heat_capacity/formula",
                                "heat_capacity_cv/formula",
                                "viscosity/formula"};
  for (const char *name : paired_names) {
    for (int count = 1; count <= 2; ++count) {
      const std::string key =
          std::string(name) + "/" + written_before_call_name + "/count:" + std::to_string(count);
      std::vector<double> once, before;
      if (const auto m = paired_medians_.find(key); m != paired_medians_.end()) {
        once.push_back(m->second.first);
        before.push_back(m->second.second);
      } else if (const auto p = paired_.find(key); p != paired_.end()) {
        for (const auto &[o, b] : p->second) {
          once.push_back(o);
          before.push_back(b);
        }
      } else {
        continue;
      }
      if (!header) {
        std::printf(
            "\nns per call (one thread)         state written once  written before each call  "
            "ratio  target <= 1.2\n");
        header = true;
      }
      // The target is the exports'; the empty call and the inline formulas
      // are there to show what the stores cost where no export runs.
      const bool floor = std::strcmp(name, empty_call_name) == 0 || std::strchr(name, '/');
      const double r = median_of(before) / median_of(once);
      std::printf("%-24s count %d %18.2f  %24.2f  %5.3f  %s\n", name, count, median_of(once),
                  median_of(before), r, floor ? "(floor)" : verdict(r <= 1.2));
    }
  }

  // The viscosity against the power function: floor (c) is the calls of pow
  // alone; (c) plus the arithmetic around them is the inline formula (a).
  header = false;
  for (int count = 1; count <= 2; ++count) {
    const std::string suffix = "/count:" + std::to_string(count);
    const Measurement *exported = find("viscosity/export" + suffix);
    const Measurement *formula = find("viscosity/formula" + suffix);
    const Measurement *power = find("viscosity/pow" + suffix);
    if (exported == nullptr || formula == nullptr || power == nullptr || empty == nullptr) {
      continue;
    }
    if (!header) {
      std::printf("\nviscosity, ns per call   export  (c) pow  arithmetic  (b) call  "
                  "export/((c)+arith.)  export/((c)+arith.+(b))  target <= 1.1\n");
      header = true;
    }
    const double arithmetic = formula->cpu_ns_per_call - power->cpu_ns_per_call;
    const double ratio =
        exported->cpu_ns_per_call / (formula->cpu_ns_per_call + empty->cpu_ns_per_call);
    std::printf("%-17s count %d %7.2f  %7.2f  %10.2f  %8.2f  %19.3f  %23.3f  %s\n", "viscosity",
                count, exported->cpu_ns_per_call, power->cpu_ns_per_call, arithmetic,
                empty->cpu_ns_per_call, exported->cpu_ns_per_call / formula->cpu_ns_per_call, ratio,
                verdict(ratio <= 1.1));
  }

  // Thread scaling, count 2, wall time. Efficiency at n threads is the calls
  // per second of all n against n times those of one thread. It is the
  // product of two things the machine decides: the share of the wall time
  // the threads got a CPU, and how fast each call ran while they had one
  // (CPU time per call at one thread against that at n).
  const auto efficiency = [this](const std::string &name, long long n) {
    const Measurement *one = find(name, 1);
    const Measurement *m = find(name, n);
    return one != nullptr && m != nullptr
               ? one->real_ns_per_call / (static_cast<double>(n) * m->real_ns_per_call)
               : -1.0;
  };
  const auto column = [](double value) {
    if (value < 0.0) {
      std::printf("  %9s", "-");
    } else {
      std::printf("  %9.3f", value);
    }
  };
  header = false;
  for (const char *name : names) {
    const std::string family = std::string(threads_prefix) + name;
    const Measurement *one = find(family + "/export", 1);
    if (one == nullptr) {
      continue;
    }
    if (!header) {
      std::printf("\nthreads (wall time)  threads  calls/s total  efficiency  = CPU share  x "
                  "speed   formula      clock  target >= 0.9\n");
      header = true;
    }
    for (long long n : thread_counts(family + "/export")) {
      const Measurement *m = find(family + "/export", n);
      const double e = efficiency(family + "/export", n);
      std::printf("%-17s    %7lld  %13.4g  %10.3f  %11.3f  %7.3f", name, n,
                  1e9 / m->real_ns_per_call, e, m->cpu_share,
                  one->cpu_ns_per_call / m->cpu_ns_per_call);
      column(efficiency(family + "/formula", n));
      column(efficiency(clock_reference_name, n));
      std::printf("  %s\n", verdict(e >= 0.9));
    }
  }
  if (header) {
    std::printf("(formula, clock: the efficiency of the inline formula and of a dependent "
                "integer chain at the same thread count)\n");
  }
  std::fflush(stdout);
}

} // namespace kavendil::bench
