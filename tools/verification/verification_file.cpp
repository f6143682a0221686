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
  char why[512];
  if (kvh_check_regular_file(path.c_str(), why, sizeof why) != 0) {
    error = why;
    return false;
  }
  constexpr auto limit = static_cast<std::size_t>(KVH_VERIFICATION_MAX_BYTES);
  const auto too_large = [&] {
    error = path + ": larger than " + std::to_string(limit) + " bytes, not verification data";
    return false;
  };
  std::error_code size_error;
  if (std::filesystem::file_size(path, size_error) > limit && !size_error) {
    return too_large();
  }
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open the verification data " + path;
    return false;
  }
  // Read a block at a time: a file that grows past the limit while it is
  // read is refused too.
  text.clear();
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
    if (text.size() + got > limit) {
      return too_large();
    }
    text.append(block, got);
  }
  if (std::ferror(file.get()) != 0) {
    error = "cannot read the verification data " + path;
    return false;
  }
  return true;
}

} // namespace kavendil::verification
