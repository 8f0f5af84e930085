// Carves the sound effects out of the game's sound archive: run in the game
// directory, it writes every sound found in sfx.res to SFX/soundNNN.wav.

#include <string_view>

#include "app/banner.h"
#include "app/texts.h"
#include "carve/file_counter.h"
#include "carve/scanner.h"
#include "platform/archive_file.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace {

constexpr const char* archive_name = "sfx.res";
constexpr const char* output_directory = "SFX";

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

[[noreturn]] void fatal(std::string_view message) {
  platform::console_write("\n");
  platform::console_write(message);
  platform::console_write("\n");
  platform::exit_process(exit_failure, texts::close_prompt);
}

// The run ends so only on a failure message of app/texts.h.
[[noreturn]] inline void fatal(texts::failure message) { fatal(message.text); }

}  // namespace

int main() {
  platform::outlive_the_console();
  print_banner();
  file_counter counter;
  platform::archive_file archive;
  if (!archive.open(archive_name)) fatal(texts::missing_archive);
  platform::output_file output(archive.identity());
  // Fails when SFX is left from an earlier run, which is the normal case;
  // entering it below is what must work.
  (void)platform::make_directory(output_directory);
  platform::console_write(texts::blank_line);
  platform::console_write("\n");
  // Never carve into the game directory itself.
  if (!platform::change_directory(output_directory)) {
    fatal(texts::destination);
  }
  platform::console_write(texts::progress);
  platform::console_flush();

  switch (carve_archive(archive, output, counter)) {
    case carve_status::done: break;
    case carve_status::create_failed: fatal(texts::destination);
    case carve_status::read_failed:
      // Keeps what was carved so far; the run fails on the read error.
      (void)output.close();
      fatal(texts::unreadable_archive);
  }

  // Only the output's close matters from here: the files are written.
  (void)platform::change_directory("..");
  if (!output.close()) fatal(texts::destination);
  platform::console_write(texts::done);
  platform::console_write("\n");
  archive.close();
  platform::exit_process(exit_success, texts::close_prompt);
}
