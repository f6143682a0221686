// The VERSIONINFO resource of a DLL, through version.dll.
#include "module_version.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <vector>

namespace kavendil::eval {
namespace {

std::wstring wide(const std::string &text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

std::string narrow(const wchar_t *text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

} // namespace

std::string module_file_version(const std::string &path, std::string &why) {
  const std::wstring file = wide(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
    why = "no version information in " + path;
    return {};
  }
  // The product version string of the first language the resource lists.
  struct Translation {
    WORD language;
    WORD code_page;
  };
  void *found = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &found, &length) &&
      length >= sizeof(Translation)) {
    const auto *t = static_cast<const Translation *>(found);
    wchar_t key[64];
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", t->language,
                  t->code_page);
    if (VerQueryValueW(data.data(), key, &found, &length) && length > 1) {
      return narrow(static_cast<const wchar_t *>(found));
    }
  }
  // Else the numbers of the fixed part.
  if (VerQueryValueW(data.data(), L"\\", &found, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto *info = static_cast<const VS_FIXEDFILEINFO *>(found);
    return std::to_string(HIWORD(info->dwProductVersionMS)) + "." +
           std::to_string(LOWORD(info->dwProductVersionMS)) + "." +
           std::to_string(HIWORD(info->dwProductVersionLS)) + "." +
           std::to_string(LOWORD(info->dwProductVersionLS));
  }
  why = "no version information in " + path;
  return {};
}

} // namespace kavendil::eval
