// The VERSIONINFO resource of a loaded DLL, found from an address inside it.
#include "module_version.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <vector>

namespace kavendil::eval {

std::string module_version(const void *address, const std::string &path, std::string &why) {
  why = "no version information in " + path;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  HRSRC resource =
      FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16)); // RT_VERSION
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const auto *bytes = static_cast<const unsigned char *>(loaded ? LockResource(loaded) : nullptr);
  if (bytes == nullptr) {
    return {};
  }
  // VerQueryValue may write into the block: a copy of the mapped resource.
  std::vector<unsigned char> data(bytes, bytes + SizeofResource(module, resource));
  // The product version string of the first language the resource lists.
  void *found = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &found, &length) ||
      length < 2 * sizeof(WORD)) {
    return {};
  }
  const auto *translation = static_cast<const WORD *>(found);
  wchar_t key[64];
  std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0],
                translation[1]);
  if (!VerQueryValueW(data.data(), key, &found, &length) || length <= 1) {
    return {};
  }
  std::string version; // a version is ASCII
  for (const wchar_t *c = static_cast<const wchar_t *>(found); *c != L'\0'; ++c) {
    version.push_back(static_cast<char>(*c));
  }
  return version;
}

} // namespace kavendil::eval
