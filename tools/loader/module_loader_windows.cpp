/*
 * Implements Module with LoadLibraryA and GetProcAddress, turning a failed load into readable
 * text. The handle is released in the destructor, which ends the use of addresses taken from
 * symbol().
 */
#include "module_loader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kavendil::host {

namespace {

std::string last_error_text(const std::string &path) {
  // Read first, because later API calls may overwrite the thread's last error.
  const DWORD code = GetLastError();
  char text[512] = {};
  // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are passed. If
  // no text is found, the zeroed buffer still yields a message with the code.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string message = path + ": " + text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message + " (error " + std::to_string(code) + ")";
}

} // namespace

Module::Module(const std::string &path) : path_(path) {
  handle_ = LoadLibraryA(path.c_str());
  if (handle_ == nullptr) {
    error_ = last_error_text(path);
  }
}

Module::~Module() {
  if (handle_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(handle_));
  }
}

void *Module::symbol(const char *name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char *module_file_name() { return "kavendil.dll"; }

std::string executable_directory() {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A length equal to the buffer size means the path was truncated, so it counts as unknown.
  if (length == 0 || length == MAX_PATH) {
    return {};
  }
  std::string path(buffer, length);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

} // namespace kavendil::host
