// A file's identity and its close, on Windows.

#include <windows.h>

#include "platform/native_file.h"
#include "platform/win32_handles.h"

namespace platform::native {

file_identity identify(native_handle file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (file == no_handle ||
      !GetFileInformationByHandle(win32::to_handle(file), &info)) {
    return {};
  }
  return win32::identity_of(info);
}

bool close(native_handle file) {
  return CloseHandle(win32::to_handle(file)) != 0;
}

}  // namespace platform::native
