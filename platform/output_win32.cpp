// Writing the sound files on Windows.

#include <windows.h>

#include "platform/output_native.h"
#include "platform/win32_handles.h"

namespace platform {

using win32::from_handle;
using win32::identity_of;
using win32::max_transfer;
using win32::to_handle;

namespace {

HANDLE open_output(const char* name, DWORD disposition, DWORD flags) {
  return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A file on disk that is not a directory; `info` receives what it is.
bool plain_output(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(file) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The reparse tag of the reparse point at `name`, as the directory lists
// it: Windows XP has no call that asks a handle for it.
bool reparse_tag_of(const char* name, std::uint32_t& tag) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  tag = found.dwReserved0;
  return true;
}

}  // namespace

namespace native {

native_handle create_for_writing(const char* name,
                                 const file_identity& archive) {
  // Where nothing stands at the name, as for every file of a first run, one
  // call makes a new plain file with this one name: it cannot be the archive
  // or lead anywhere else, so there is nothing to check.
  const HANDLE made =
      open_output(name, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  if (made != INVALID_HANDLE_VALUE) return from_handle(made);
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    return no_handle;
  }
  // OPEN_ALWAYS, not CREATE_ALWAYS: nothing is emptied before it is checked.
  // A reparse point is opened as itself, not followed, until its tag says
  // that it is only a file kept another way.
  HANDLE file = open_output(name, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return no_handle;
  BY_HANDLE_FILE_INFORMATION info;
  bool usable = plain_output(file, info);
  if (usable && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::uint32_t tag = 0;
    usable = reparse_tag_of(name, tag) && !reparse_tag_leads_elsewhere(tag);
    CloseHandle(file);
    if (!usable) return no_handle;
    // A cloud placeholder, a deduplicated or a system-compressed file: the
    // file itself, through the system's own handling of it, and only if the
    // name still leads to the file just checked.
    const file_identity checked = identity_of(info);
    file = open_output(name, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    usable = plain_output(file, info) && identity_of(info).same_as(checked);
  }
  usable = usable && !may_be_the_archive(identity_of(info), archive);
  if (usable && info.nNumberOfLinks > 1) {
    // Its other names lead outside SFX: they keep the old contents, and
    // this name gets a file of its own. A file opened elsewhere without
    // delete sharing cannot lose its name and is refused; whatever takes
    // the name meanwhile is refused by CREATE_NEW, not followed.
    CloseHandle(file);
    if (!DeleteFileA(name)) return no_handle;
    file = open_output(name, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    usable = plain_output(file, info);
  }
  usable = usable && SetEndOfFile(file);
  if (!usable) {
    CloseHandle(file);
    return no_handle;
  }
  return from_handle(file);
}

bool truncate(native_handle file, std::uint64_t size) {
  return win32::move_to(to_handle(file), size) &&
         SetEndOfFile(to_handle(file)) != 0;
}

bool close_and_remove(native_handle file, const char* name) {
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(to_handle(file), &info) != 0;
  // Written to no more: whatever its close says, nothing is lost. Windows
  // XP cannot remove a file through the handle that wrote it.
  (void)CloseHandle(to_handle(file));
  if (!known) return false;
  const HANDLE again = CreateFileA(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION now;
  const bool same = GetFileInformationByHandle(again, &now) != 0 &&
                    identity_of(now).same_as(identity_of(info));
  CloseHandle(again);
  return same && DeleteFileA(name) != 0;
}

bool write_all(native_handle file, const unsigned char* data,
               std::size_t size) {
  while (size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(size > max_transfer ? max_transfer : size);
    DWORD put = 0;
    if (!WriteFile(to_handle(file), data, chunk, &put, nullptr) || put == 0) {
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

bool write_both(native_handle file, const unsigned char* first,
                std::size_t first_size, const unsigned char* second,
                std::size_t second_size) {
  return write_all(file, first, first_size) &&
         write_all(file, second, second_size);
}

}  // namespace native

bool make_directory(const char* name) {
  return CreateDirectoryA(name, nullptr) != 0;
}

bool change_directory(const char* name) {
  return SetCurrentDirectoryA(name) != 0;
}

}  // namespace platform
