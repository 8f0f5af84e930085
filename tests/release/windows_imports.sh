#!/usr/bin/env bash
# Every function a Windows program imports, checked against the oldest
# Windows that has it, as Microsoft documents it ("Minimum supported
# client"): the program must run on Windows XP SP3 (5.1). A function not in
# the table fails until someone adds it with its version.
#
#   tests/release/windows_imports.sh quorvandelish.exe
set -uo pipefail
exe=$1
oldest_allowed=5.1

# 5.0 is Windows 2000, 5.1 Windows XP, 6.0 Vista. The C library functions
# are those of msvcrt.dll, which every Windows since NT 4 ships; Windows XP
# has all of these (its msvcrt lacks only the later _s forms).
declare -A oldest_windows=(
  # kernel32.dll
  [CloseHandle]=5.0 [CreateDirectoryA]=5.1 [CreateFileA]=5.1
  [CreateSemaphoreW]=5.1 [DeleteCriticalSection]=5.1 [DeleteFileA]=5.1
  [EnterCriticalSection]=5.1 [FindClose]=5.1 [FindFirstFileA]=5.1
  [FreeLibrary]=5.1 [GetConsoleMode]=5.0 [GetConsoleProcessList]=5.1
  [GetConsoleWindow]=5.0 [GetCurrentThreadId]=5.1
  [GetFileInformationByHandle]=5.1 [GetFileSizeEx]=5.0 [GetFileTime]=5.0
  [GetFileType]=5.1 [GetLastError]=5.1 [GetModuleHandleA]=5.1
  [GetModuleHandleW]=5.1 [GetProcAddress]=5.1 [GetStartupInfoA]=5.1
  [GetStdHandle]=5.0 [InitializeCriticalSection]=5.1 [IsDBCSLeadByteEx]=5.0
  [LeaveCriticalSection]=5.1 [LoadLibraryA]=5.1 [LoadLibraryW]=5.1
  [MultiByteToWideChar]=5.0 [ReadFile]=5.1 [ReleaseSemaphore]=5.1
  [SetCurrentDirectoryA]=5.1 [SetEndOfFile]=5.1 [SetFilePointerEx]=5.1
  [SetLastError]=5.1 [SetUnhandledExceptionFilter]=5.1 [Sleep]=5.1
  [TlsAlloc]=5.1 [TlsFree]=5.1 [TlsGetValue]=5.1 [TlsSetValue]=5.1
  [VirtualProtect]=5.1 [VirtualQuery]=5.1 [WaitForSingleObject]=5.1
  [WideCharToMultiByte]=5.0 [WriteConsoleW]=5.0 [WriteFile]=5.1
  # Vista's, which this program must not import.
  [GetFileInformationByHandleEx]=6.0 [GetTickCount64]=6.0
  # user32.dll
  [IsWindowVisible]=5.0
  # msvcrt.dll
  [__getmainargs]=5.0 [__initenv]=5.0 [__mb_cur_max]=5.0 [__p__acmdln]=5.0
  [__p__commode]=5.0 [__p__fmode]=5.0 [__set_app_type]=5.0
  [__setusermatherr]=5.0 [_amsg_exit]=5.0 [_cexit]=5.0 [_close]=5.0
  [_errno]=5.0 [_initterm]=5.0 [_iob]=5.0 [_onexit]=5.0 [_read]=5.0
  [abort]=5.0 [atoi]=5.0 [calloc]=5.0 [exit]=5.0 [fflush]=5.0 [fprintf]=5.0
  [fputc]=5.0 [fputs]=5.0 [free]=5.0 [fwrite]=5.0 [getchar]=5.0
  [localeconv]=5.0 [malloc]=5.0 [memchr]=5.0 [memcmp]=5.0 [memcpy]=5.0
  [memmove]=5.0 [memset]=5.0 [realloc]=5.0 [setlocale]=5.0 [signal]=5.0
  [strchr]=5.0 [strcmp]=5.0 [strerror]=5.0 [strlen]=5.0 [strncmp]=5.0
  [vfprintf]=5.0 [wcslen]=5.0
)

objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
if ! header=$("$objdump" -p "$exe"); then
  echo "cannot read the import table of $exe"
  exit 1
fi
# The import tables come as "DLL Name: X" followed by lines of hint,
# ordinal and name, until the next table.
count=0 problems=()
dll=
while IFS= read -r line; do
  if [[ $line =~ ^[[:space:]]*DLL\ Name:\ (.*)$ ]]; then
    dll=${BASH_REMATCH[1]}
  elif [ -n "$dll" ] && [[ $line =~ ^$'\t'[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
    function=${BASH_REMATCH[1]}
    count=$((count + 1))
    oldest=${oldest_windows[$function]:-}
    if [ -z "$oldest" ]; then
      problems+=("$dll $function: not in the table (add it, with the oldest Windows that Microsoft documents for it)")
    elif [ "$(printf '%s\n%s\n' "$oldest" "$oldest_allowed" | sort -V | tail -n1)" != "$oldest_allowed" ]; then
      problems+=("$dll $function: needs Windows $oldest, not $oldest_allowed")
    fi
  fi
done <<<"$header"
if [ "$count" -eq 0 ]; then
  echo "no imports found in $exe"
  exit 1
fi
if [ ${#problems[@]} -gt 0 ]; then
  echo "$exe imports what Windows XP lacks:"
  printf '  %s\n' "${problems[@]}"
  exit 1
fi
echo "$count imports of $exe, each in Windows XP"
