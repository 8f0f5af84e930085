#include "tests/e2e/runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

tool_setup setup;

bool tool_setup::windows() const {
  if (launcher.empty()) return false;
  const std::string& first = launcher.front();
  const std::string name = first.substr(first.find_last_of('/') + 1);
  return name.compare(0, 4, "wine") == 0;
}

namespace {

std::string temporary_root() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? root : "/tmp";
}

[[noreturn]] void child_fails(const char* what) {
  std::perror(what);
  _exit(127);
}

// Looked up in the parent, before any fork: the child only switches.
user_ids switch_to;

bool become(const user_ids& ids) {
  return setgroups(0, nullptr) == 0 && setgid(ids.gid) == 0 &&
         setuid(ids.uid) == 0;
}

// In the child: everything a case asks for, then the tool itself.
[[noreturn]] void start_tool(const std::string& directory,
                             const run_options& options) {
  // What the tool must cope with by itself: a runner that ignores SIGPIPE
  // or SIGXFSZ would hide a tool killed by them.
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.ordinary_user && geteuid() == 0 && !become(switch_to)) {
    child_fails("setuid");
  }
  if (chdir(directory.c_str()) != 0) child_fails("chdir");
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fails("setrlimit");
  }
  if (options.open_files_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.open_files_limit),
                       static_cast<rlim_t>(options.open_files_limit)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) child_fails("setrlimit");
  }
  for (const std::string& variable : options.env) {
    putenv(const_cast<char*>(variable.c_str()));
  }
  std::vector<std::string> words = setup.launcher;
  words.push_back(setup.tool);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  child_fails(argv[0]);
}

void wait_for(pid_t child, run_result& result) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Whether `child` has not ended yet; it is not reaped.
bool still_running(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

run_result run_on_terminal(const std::string& directory,
                           const run_options& options) {
  termios mode{};
  cfmakeraw(&mode);  // bytes as the tool wrote them: no newline translation
  winsize size{24, 80, 0, 0};
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, &mode, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) start_tool(directory, options);
  run_result result;
  std::string watched = !options.terminal_closed_once_made.empty()
                            ? options.terminal_closed_once_made
                            : options.interrupted_once_made;
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  // Ends the run and the case: what was waited for never came.
  const auto give_up = [&](const std::string& why) {
    kill(child, SIGKILL);
    close(terminal);
    wait_for(child, result);
    throw std::runtime_error(why);
  };
  char buffer[4096];
  for (;;) {
    if (!watched.empty() && access(watched.c_str(), F_OK) == 0) {
      result.acted_while_running = still_running(child);
      if (options.interrupted_once_made.empty()) break;
      kill(child, SIGINT);
      watched.clear();
    }
    if (!watched.empty() && std::chrono::steady_clock::now() > deadline) {
      give_up("waited " + std::to_string(wait_limit.count()) + " s for " +
              watched + ", which never came");
    }
    pollfd ready{terminal, POLLIN, 0};
    if (!watched.empty() && poll(&ready, 1, 1) == 0) continue;
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (!watched.empty()) {
      give_up("the tool ended before it made " + watched);
    } else {
      break;  // EIO once the tool has closed its side
    }
  }
  close(terminal);
  wait_for(child, result);
  return result;
}

// The reader of a pipe takes what it was told to, then closes its end.
run_result run_on_pipe(const std::string& directory,
                       const run_options& options) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  if (options.pipe_reads == 0) {
    close(ends[0]);
    ends[0] = -1;
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 ||
        dup2(ends[1], STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) {
      child_fails("dup2");
    }
    if (ends[0] >= 0) close(ends[0]);
    close(ends[1]);
    start_tool(directory, options);
  }
  close(ends[1]);
  run_result result;
  if (ends[0] >= 0) {
    char buffer[4096];
    while (result.output.size() <
           static_cast<std::size_t>(options.pipe_reads)) {
      const std::size_t want =
          std::min(sizeof buffer, static_cast<std::size_t>(options.pipe_reads) -
                                      result.output.size());
      const ssize_t got = read(ends[0], buffer, want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
  }
  wait_for(child, result);
  return result;
}

}  // namespace

run_result run_tool(const std::string& directory, const run_options& options) {
  std::string why;
  if (options.ordinary_user && geteuid() == 0 &&
      !ordinary_user(switch_to, why)) {
    throw std::runtime_error(why);
  }
  if (options.terminal) return run_on_terminal(directory, options);
  if (options.pipe_reads >= 0) return run_on_pipe(directory, options);
  // Output goes to a file, not a pipe: Wine's helper processes inherit the
  // tool's output and would hold a pipe open long after the tool is gone.
  std::string capture = temporary_root() + "/tool-output-XXXXXX";
  const int out = mkstemp(capture.data());
  if (out < 0) throw std::runtime_error("mkstemp failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) {
      child_fails("dup2");
    }
    start_tool(directory, options);
  }
  close(out);
  if (options.meanwhile) options.meanwhile();
  run_result result;
  wait_for(child, result);
  result.output = read_file(capture);
  unlink(capture.c_str());
  return result;
}

bool wait_until_made(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(50);
  }
  return true;
}

bool ordinary_user(user_ids& ids, std::string& why) {
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr) {
    why = "the system has no user nobody";
    return false;
  }
  ids = {entry->pw_uid, entry->pw_gid};
  return true;
}

bool can_run_as_ordinary_user(std::string& why) {
  if (geteuid() != 0) return true;  // already one
  user_ids ids;
  if (!ordinary_user(ids, why)) return false;
  // A child that tries tells whether the system lets root become nobody.
  const pid_t child = fork();
  if (child < 0) {
    why = "fork failed";
    return false;
  }
  if (child == 0) _exit(become(ids) ? 0 : 1);
  run_result tried;
  wait_for(child, tried);
  if (tried.status == 0) return true;
  why = "the tests run as root and cannot switch to the user nobody";
  return false;
}

scratch_directory::scratch_directory() {
  std::string pattern = temporary_root() + "/quorvandelish-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

scratch_directory::~scratch_directory() {
  // Cases may leave directories without write permission behind.
  const auto allow = [](const char* path, const struct stat* info, int type,
                        FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, info->st_mode | S_IRWXU);
    return 0;
  };
  const auto remove_one = [](const char* path, const struct stat*, int, FTW*) {
    return remove(path);
  };
  nftw(path_.c_str(), allow, 16, FTW_PHYS);
  nftw(path_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  // A folder that is missing is not an empty one.
  if (dir == nullptr) {
    throw std::runtime_error("cannot list " + path + ": " +
                             std::strerror(errno));
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const bool is_dir =
        lstat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    names.push_back(is_dir ? name + "/" : name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
