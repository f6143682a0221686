// The host library's readers of untrusted bytes: the -T syntax, the ELF
// and PE header checks, and the messages of any problem. Each must give a
// verdict for any input, reading nothing outside it; a parsed range must
// keep to its row limit.
#include "image_check.h"
#include "kavendil_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  char text[512];
  // The bytes as a -T text, not terminated: only size bytes may be read.
  kvh_temperatures t;
  const std::int64_t max_rows = 1000;
  if (kvh_temperatures_parse(reinterpret_cast<const char *>(data), size, max_rows, &t, text,
                             sizeof text) == 0) {
    if (t.rows < 1 || t.rows > max_rows) {
      std::abort();
    }
    for (const std::int64_t row : {std::int64_t{0}, t.rows - 1}) {
      if (!(kvh_temperature_at(&t, row) > 0.0)) {
        std::abort();
      }
    }
  }
  // The bytes as a module image.
  kvh_check_elf(data, size, text, sizeof text);
  kvh_check_pe(data, size, text, sizeof text);
  // The bytes as a problem: every field, whatever it holds.
  kvh_problem p;
  std::memset(&p, 0, sizeof p);
  std::memcpy(&p, data, size < sizeof p ? size : sizeof p);
  kvh_message(&p, text, sizeof text);
  kvh_message(&p, text, 3);
  double value = 0.0;
  std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
  kvh_format_number(value, text, sizeof text);
  return 0;
}
