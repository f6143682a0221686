// The module's version resource as Windows reads it (GetFileVersionInfoW and
// VerQueryValueW, what Explorer's Details tab and installers use), against
// the project's version that the build passes in.
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using kavendil::test::module_path;

// Copies each char into one wchar_t with no code page conversion, which is exact for ASCII text.
std::wstring widen(const std::string &text) { return {text.begin(), text.end()}; }

class VersionResource : public testing::Test {
protected:
  // Loads the whole version resource into data_ for the tests to query. A fatal assertion here
  // also keeps the test body from running, so the tests can rely on a filled buffer.
  void SetUp() override {
    const std::wstring path = widen(module_path());
    DWORD ignored = 0;
    // The size has to be asked for first, since the buffer is allocated from it; 0 means the call
    // failed, and GetLastError then holds the reason.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << module_path() << " has no version resource (error " << GetLastError()
                        << ")";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data_.data()));
  }

  // A string of the US English, Unicode block, or "(none)".
  std::string string_value(const wchar_t *name) {
    // The block's name is two hexadecimal numbers: language 0x0409, US English, and code page
    // 0x04B0, which is 1200, Unicode.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void *value = nullptr;
    UINT length = 0;
    // On success value points into data_ rather than to a new allocation, so nothing is freed, and
    // the text is copied out before returning.
    if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0) {
      return "(none)";
    }
    const std::wstring wide(static_cast<const wchar_t *>(value));
    return {wide.begin(), wide.end()}; // the values are ASCII
  }

  std::vector<unsigned char> data_;
};

TEST_F(VersionResource, FixedPartCarriesTheProjectVersion) {
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  // The path of a single backslash selects the root block, the fixed binary part that is
  // independent of any language.
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first. Version 1.2.3 would give high = 0x00010002 and low =
  // 0x00030000, the fourth number being 0.
  const DWORD high = MAKELONG(KAVENDIL_EXPECTED_MINOR, KAVENDIL_EXPECTED_MAJOR);
  const DWORD low = MAKELONG(0, KAVENDIL_EXPECTED_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // Only the flags whose bits are set in the mask are defined, so the others are left out.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "flagged debug or pre-release";
}

TEST_F(VersionResource, StringsNameTheProductAndItsVersion) {
  const struct {
    const wchar_t *name;
    std::string expected;
  } rows[] = {
      {L"FileVersion", KAVENDIL_EXPECTED_VERSION},
      {L"ProductVersion", KAVENDIL_EXPECTED_VERSION},
      {L"ProductName", "kavendil"},
      {L"OriginalFilename", "kavendil.dll"},
      {L"FileDescription", KAVENDIL_EXPECTED_DESCRIPTION},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
    EXPECT_EQ(string_value(row.name), row.expected);
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test,
  // which "(none)" fails too.
  EXPECT_EQ(string_value(L"LegalCopyright").rfind("Copyright ", 0), 0u)
      << string_value(L"LegalCopyright");
}

} // namespace
