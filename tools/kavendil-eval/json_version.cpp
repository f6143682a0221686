/*
 * Finds the top-level "version" string of a JSON object in one forward pass. The reading methods
 * share the position at_ and move it past what they accept, while version() drives them through
 * the pairs of key and value. Reading ends at the object's closing brace; what follows is not
 * looked at.
 */
#include "module_version.h"

namespace kavendil::eval {
namespace {

// A small reader for the one JSON object a package note holds.
class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Empty stands for malformed text as well as for a missing version. An error after the version
  // discards it too, and of duplicate keys the last string wins.
  std::string version() {
    skip_space();
    if (!take('{')) {
      return {};
    }
    std::string found;
    skip_space();
    if (take('}')) {
      return {};
    }
    while (true) {
      std::string key;
      skip_space();
      if (!string(key)) {
        return {};
      }
      skip_space();
      if (!take(':')) {
        return {};
      }
      skip_space();
      std::string value;
      // Only a string can be the version; {"version":3} is skipped like any other value and gives
      // an empty result.
      if (peek() == '"') {
        if (!string(value)) {
          return {};
        }
        if (key == "version") {
          found = value;
        }
      } else if (!skip_value()) {
        return {};
      }
      skip_space();
      if (take('}')) {
        return found;
      }
      if (!take(',')) {
        return {};
      }
    }
  }

private:
  // The '\0' at the end matches nothing the callers look for, so take() and skip_space() need no
  // bounds check.
  [[nodiscard]] char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool take(char c) {
    if (peek() != c) {
      return false;
    }
    ++at_;
    return true;
  }
  void skip_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') {
      ++at_;
    }
  }
  // A string; escapes other than the simple ones become '?'.
  bool string(std::string &out) {
    if (!take('"')) {
      return false;
    }
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        return true;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) {
        return false;
      }
      const char e = text_[at_++];
      switch (e) {
      case '"':
      case '\\':
      case '/':
        out.push_back(e);
        break;
      case 'u':
        // This may step past the end in a truncated escape; at_ is compared with < everywhere, so
        // the string then counts as unterminated.
        at_ += 4;
        out.push_back('?');
        break;
      default:
        out.push_back('?');
      }
    }
    return false;
  }
  // Numbers, literals, nested objects and arrays.
  bool skip_value() {
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = peek();
      // Strings are read whole, so that brackets and commas inside them are not counted.
      if (c == '"') {
        std::string ignored;
        if (!string(ignored)) {
          return false;
        }
        continue;
      }
      // The delimiter is left for version() to take. In [1,{"a":2}], the depth runs 1, 2, 1, 0,
      // and only the last comma ends the value.
      if (depth == 0 && (c == ',' || c == '}')) {
        return true;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
      ++at_;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

} // namespace

std::string json_version(std::string_view json) { return Reader(json).version(); }

} // namespace kavendil::eval
