#include "verification_file.h"

#include "kavendil_host.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kavendil::verification {
namespace {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

bool read_file(const std::string &path, std::string &text, std::string &error) {
  // A FIFO or a device would block or never end: only a regular file is read.
  std::error_code status_error;
  const auto status = std::filesystem::status(path, status_error);
  if (status_error || !std::filesystem::exists(status)) {
    error = "cannot open the verification data " + path;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = path + ": not a regular file";
    return false;
  }
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open the verification data " + path;
    return false;
  }
  // One byte more than the limit tells a file that is too large.
  constexpr auto limit = static_cast<std::size_t>(KVH_VERIFICATION_MAX_BYTES);
  text.resize(limit + 1);
  const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get()) != 0) {
    error = "cannot read the verification data " + path;
    return false;
  }
  if (got > limit) {
    error = path + ": larger than " + std::to_string(limit) + " bytes, not verification data";
    return false;
  }
  text.resize(got);
  return true;
}

} // namespace kavendil::verification
