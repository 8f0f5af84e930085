#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Runs the built tool as a user would, in a directory of its own, and
// collects what it printed and how it ended.

struct tool_setup {
  std::string tool;  // the binary under test
  // What starts the tool: {"wine"} for the Windows build, or an emulator
  // for a Linux build of another processor, such as
  // {"qemu-aarch64-static", "-L", "/usr/aarch64-linux-gnu"}.
  std::vector<std::string> launcher;
  std::string make_archive;  // the sample-archive generator
  std::string interposer;    // the LD_PRELOAD library, for the Linux build
  std::string golden;        // the folder of the expected console outputs
  // A Windows build is started by Wine; under an emulator, a Linux build
  // gets the Linux expectations.
  bool windows() const;
  // Under an emulator the sample maker, built with the tool, is started
  // through it too.
  bool emulated() const { return !launcher.empty() && !windows(); }
};
extern tool_setup setup;

struct run_options {
  std::vector<std::string> args;
  long file_size_limit = -1;   // bytes; writes past it fail as on a full disk
  long open_files_limit = -1;  // descriptors the tool may hold
  bool terminal = false;       // standard output is a pseudo-terminal
  // On the terminal: once the tool has made this file, the terminal is
  // closed (a hang-up), or the tool is interrupted as by Ctrl-C. A file
  // that is not made within seconds fails the run.
  std::string terminal_closed_once_made;
  std::string interrupted_once_made;
  // Standard output is a pipe whose reader takes this many bytes, then
  // goes away (0: gone before the tool starts); -1: a file.
  long pipe_reads = -1;
  // Run as an ordinary user: nobody, where the tests run as root.
  bool ordinary_user = false;
  std::vector<std::string> env;  // NAME=VALUE added to the environment
  // Called while the tool runs, once it has been started; output to a file.
  std::function<void()> meanwhile;
};

struct run_result {
  int status = -1;     // exit status, or -1 if it did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // standard output, byte for byte
  // The hang-up or the Ctrl-C asked for came while the tool still ran.
  bool acted_while_running = false;
};

// The tool starts with the default disposition of every signal and none
// blocked, as from a login shell, whatever the test runner inherited.
run_result run_tool(const std::string& directory, const run_options& options);

// How long a case waits for what the tool is to do; past it, the case
// fails and says what it waited for.
constexpr std::chrono::seconds wait_limit{10};
// Waits until `path` exists; false if it did not within wait_limit.
bool wait_until_made(const std::string& path);

// The ordinary user that cases run as where the tests run as root: the
// system's user "nobody". False, with why, if the system has none.
struct user_ids {
  uid_t uid = 0;
  gid_t gid = 0;
};
bool ordinary_user(user_ids& ids, std::string& why);

// Whether run_options::ordinary_user can be had here, and if not, why.
bool can_run_as_ordinary_user(std::string& why);

// A fresh directory, removed with everything in it when this goes.
class scratch_directory {
 public:
  scratch_directory();
  ~scratch_directory();
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// The names in a directory, sorted; directories end in '/'. Throws, and so
// fails the case, where the directory cannot be listed or is missing.
std::vector<std::string> list_directory(const std::string& path);
