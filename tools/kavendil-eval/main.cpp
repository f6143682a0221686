// kavendil-eval: loads the kavendil module the way a host does, calls all
// five exports for each requested state and prints the results; or checks
// the module against the verification data, or compares it with another.
#include "check.h"
#include "compare.h"
#include "exports.h"
#include "kavendil_host.h"
#include "kavendil_version.h"
#include "module_loader.h"
#include "module_version.h"
#include "options.h"
#include "table.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using kavendil::eval::Options;
using kavendil::host::Exports;

constexpr const char *program = "kavendil-eval";

// Exit statuses.
constexpr int exit_failed = 1; // a case failed, a difference beyond K, output lost
constexpr int exit_usage = 2;  // bad usage, bad data, a module that cannot be loaded

int fail(const std::string &message, int code) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return code;
}

int finish(int code) {
  return std::fflush(stdout) == 0 ? code : fail("cannot write the output", exit_failed);
}

// A module loaded through the host library, which reads its headers first.
struct Loaded {
  kvh_module module{};
  std::string path;
  Loaded() = default;
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
  ~Loaded() { kvh_module_unload(&module); }
  // The same addresses for the C++ code of --check and --compare.
  [[nodiscard]] Exports exports() const {
    Exports out;
    for (std::size_t k = 0; k < kavendil::host::export_table.size(); ++k) {
      out.*kavendil::host::export_table[k].slot = module.routines[k];
    }
    return out;
  }
};

// The module named by the user, else $KAVENDIL_MODULE, else the one beside
// this program, else the one in the install tree's library folder.
std::unique_ptr<Loaded> load_module(const Options &options, std::string &error) {
  std::vector<std::string> candidates;
  if (!options.module.empty()) {
    candidates.push_back(options.module);
  } else if (const char *env = std::getenv("KAVENDIL_MODULE"); env != nullptr && *env != '\0') {
    candidates.emplace_back(env);
  } else {
    const std::string here = kavendil::host::executable_directory();
    const std::string name = kvh_module_file_name();
    candidates.push_back(here + name);
    // The library folder as installed: relative to the prefix, or an
    // absolute one a distribution chose.
    const std::string libdir = KAVENDIL_INSTALL_LIBDIR;
    const bool absolute = libdir.front() == '/';
    candidates.push_back((absolute ? libdir : here + "../" + libdir) + "/" + name);
  }
  for (const std::string &path : candidates) {
    // A bare name is a file in the working folder, as for any other
    // program; the platform's loader would search its library path instead.
    const std::string file = path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
    auto loaded = std::make_unique<Loaded>();
    char why[1024];
    if (kvh_module_load(&loaded->module, file.c_str(), why, sizeof why) == 0) {
      loaded->path = file;
      return loaded;
    }
    error += error.empty() ? "cannot load the module: " : "; ";
    error += why;
  }
  return nullptr;
}

// FILE of --check, else the data installed with this program: beside it,
// then in ../share/kavendil/.
std::string cases_path(const Options &options, std::string &error) {
  if (!options.cases_file.empty()) {
    // A FIFO, a device or a folder is refused before anything reads it.
    char why[1024];
    if (kvh_check_regular_file(options.cases_file.c_str(), why, sizeof why) != 0) {
      error = std::string("cannot read the verification data: ") + why;
      return {};
    }
    return options.cases_file;
  }
  const std::string here = kavendil::host::executable_directory();
  const std::string candidates[] = {here + kavendil::eval::cases_file_name,
                                    here + "../share/kavendil/" + kavendil::eval::cases_file_name};
  for (const std::string &path : candidates) {
    if (std::ifstream(path).good()) {
      return path;
    }
  }
  error = "no verification data: neither " + candidates[0] + " nor " + candidates[1] +
          " exists (give the file: --check FILE)";
  return {};
}

int print_version(const Options &options) {
  std::printf("%s %s\n", program, KAVENDIL_VERSION_STRING);
  std::string error;
  const std::unique_ptr<Loaded> module = load_module(options, error);
  if (!module) {
    std::fflush(stdout);
    return fail(error, exit_usage);
  }
  std::string why;
  const void *first_export = nullptr;
  std::memcpy(&first_export, &module->module.routines[0], sizeof first_export);
  const std::string version = kavendil::eval::module_version(first_export, module->path, why);
  std::printf("module: %s\n", module->path.c_str());
  std::printf("module version: %s\n",
              version.empty() ? ("unknown (" + why + ")").c_str() : version.c_str());
  return finish(0);
}

} // namespace

int main(int argc, char **argv) {
#ifdef SIGPIPE
  // A reader that goes away (| head) makes the writes fail, which ends the
  // output with exit status 1, as for any other output error.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Options options;
  std::string error;
  if (!kavendil::eval::parse_options(argc, argv, options, error)) {
    return fail(error, exit_usage);
  }
  if (options.mode == kavendil::eval::Mode::help) {
    std::fputs(options.help.c_str(), stdout);
    return finish(0);
  }
  if (options.mode == kavendil::eval::Mode::version) {
    return print_version(options);
  }

  // The data is read before the module is loaded: a bad file is reported
  // on its own, and nothing runs.
  kavendil::eval::VerificationData cases;
  std::string data;
  if (options.mode == kavendil::eval::Mode::check) {
    data = cases_path(options, error);
    if (data.empty() || !kavendil::eval::read(data, cases, error)) {
      return fail(error, exit_usage);
    }
  }

  const std::unique_ptr<Loaded> module = load_module(options, error);
  if (!module) {
    return fail(error, exit_usage);
  }
  const Exports exports = module->exports();

  if (options.mode == kavendil::eval::Mode::check) {
    std::printf("module: %s\n", module->path.c_str());
    return finish(kavendil::eval::run_check(exports, cases, data, options.jobs));
  }
  if (options.mode == kavendil::eval::Mode::compare) {
    Options other_options;
    other_options.module = options.other;
    const std::unique_ptr<Loaded> other = load_module(other_options, error);
    if (!other) {
      return fail(error, exit_usage);
    }
    std::printf("module: %s\n", module->path.c_str());
    return finish(
        kavendil::eval::run_compare(exports, other->exports(), other->path, options.ulps));
  }

  if (!kavendil::eval::print_properties(module->module, options, module->path, error)) {
    std::fflush(stdout);
    return fail(error, exit_usage);
  }
  return finish(0);
}
