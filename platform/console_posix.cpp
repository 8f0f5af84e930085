// The console's facts on POSIX systems: a terminal and its locale.

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/console_native.h"

namespace platform {

namespace {

// "UTF-8", "utf8", "UTF8@euro": the codeset part of a locale name.
bool names_utf8(const char* codeset) {
  std::string name;
  for (; *codeset != '\0' && *codeset != '@'; ++codeset) {
    if (*codeset != '-') name += ascii_lower(*codeset);
  }
  return name == "utf8";
}

// The name of the user's locale for characters, in the order POSIX gives:
// LC_ALL, then LC_CTYPE, then LANG; null if none is set.
const char* locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// "en_US.UTF-8", or a codeset alone, "UTF-8", as macOS terminals set
// LC_CTYPE and ssh passes it on: the one name whose codeset has no dot
// before it.
bool name_says_utf8(const char* name) {
  if (name == nullptr) return false;
  const char* dot = std::strchr(name, '.');
  return names_utf8(dot != nullptr ? dot + 1 : name);
}

bool locale_expects_utf8() {
  // Reads the user's locale without making it the process's own.
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user != static_cast<locale_t>(0)) {
    const char* codeset = nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset != nullptr && names_utf8(codeset);
    // A statically linked C library cannot load the installed locales and
    // answers with the plain C locale's ASCII whatever the name asks for.
    const bool told =
        codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") != 0;
    freelocale(user);
    if (utf8 || told) return utf8;
  }
  // The locale the user asked for is not installed (common in containers),
  // or the C library could not tell: its name still says what the terminal
  // expects.
  return name_says_utf8(locale_name());
}

}  // namespace

namespace native {

void ignore_lost_console() {
  // A reader that went away (`| head`, a closed terminal) makes the
  // console's writes fail, and those are ignored, instead of killing the
  // process before or during the carve. Closing the terminal also hangs it
  // up, which would end the carve with a sound cut short.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)signal(SIGHUP, SIG_IGN);
}

output_facts read_output_facts() {
  output_facts facts;
  facts.terminal = isatty(STDOUT_FILENO) == 1;
  facts.terminal_utf8 = facts.terminal && locale_expects_utf8();
  return facts;
}

// There is no Windows console here; the text goes out as bytes.
void write_console(const std::u16string&) {}

// A terminal stays open after the program in it ends: nothing to wait for.
console_facts read_console_facts() { return {}; }

void wait_for_enter() {}

}  // namespace native

}  // namespace platform
