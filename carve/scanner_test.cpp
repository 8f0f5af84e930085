#include "carve/scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_streams.h"
#include "tools/random_bits.h"

namespace {

using files = std::vector<std::string>;

files contents(const std::vector<fake_output::file>& made) {
  files out;
  for (std::size_t i = 0; i < made.size(); ++i) {
    file_counter counter;
    for (std::size_t k = 0; k < i; ++k) counter.advance_counter();
    EXPECT_EQ(made[i].name, counter.make_output_name());
    out.push_back(made[i].bytes);
  }
  return out;
}

struct carve_run {
  carve_status status;
  fake_output output;
};

carve_run carve(const std::string& archive, std::size_t block = 1 << 20) {
  memory_archive source(archive, {block});
  carve_run run{carve_status::done, {}};
  file_counter counter;
  run.status = carve_archive(source, run.output, counter);
  return run;
}

const struct {
  const char* what;
  std::string archive;
  files expected;
} carve_rows[] = {
    {"empty archive", "", {}},
    {"no signature", "just some bytes, R I F F", {}},
    {"a signature alone opens nothing", "RIFF", {}},
    {"one byte after the signature", "RIFFx", {"RIFFx"}},
    {"junk dropped, next signature ends the file too", "junkRIFFabcRIFFdef",
     {"RIFFabcRIFF", "RIFFdef"}},
    {"trailing signature stays in the file before it", "RIFFabcRIFF",
     {"RIFFabcRIFF"}},
    {"an R that breaks a match is lost as a start", "RRIFFx", {}},
    {"an R that breaks a late match is lost too", "RIFRIFFx", {}},
    {"the byte after a signature is never compared", "RIFFRIFFx",
     {"RIFFRIFFx"}},
    {"an uncompared signature is copied on", "RIFFRIFFxRIFFy",
     {"RIFFRIFFxRIFF", "RIFFy"}},
    {"a broken match resets, the next one counts", "RIFxRIFFz", {"RIFFz"}},
    {"three sounds back to back", "RIFFaRIFFbRIFFc",
     {"RIFFaRIFF", "RIFFbRIFF", "RIFFc"}},
    {"text-mode bytes pass unchanged",
     with_nuls("\n\r\x1aRIFF\n\r\x1a\0\r\n"),
     {with_nuls("RIFF\n\r\x1a\0\r\n")}},
    {"lower case is not a signature", "riffxRiffx", {}},
};

TEST(carve_archive, cuts_files_at_signatures) {
  for (const auto& row : carve_rows) {
    const carve_run run = carve(row.archive);
    EXPECT_EQ(run.status, carve_status::done) << row.what;
    EXPECT_EQ(contents(run.output.files), row.expected) << row.what;
    EXPECT_EQ(contents(model_carve(row.archive)), row.expected)
        << "the model disagrees: " << row.what;
  }
}

// Archives rich in near-signatures: bytes drawn from `alphabet`, with an
// occasional whole signature.
std::string make_archive(random_bits& random, std::size_t size,
                         const std::string& alphabet) {
  std::string bytes;
  while (bytes.size() < size) {
    const std::uint64_t pick = random.next();
    if (pick % 97 == 0) {
      bytes += "RIFF";
    } else {
      bytes += alphabet[pick % alphabet.size()];
    }
  }
  return bytes;
}

// The fast scan jumps over data; it must still agree with the byte-at-a-time
// matcher whatever the read sizes, including signatures split across reads.
TEST(carve_archive, agrees_with_the_byte_model_for_every_read_size) {
  random_bits random(7);
  std::vector<std::string> archives;
  for (const auto& row : carve_rows) archives.push_back(row.archive);
  archives.push_back(make_archive(random, 1500, "RIFx"));
  archives.push_back(make_archive(random, 1500, "RRRRIF"));
  archives.push_back(make_archive(random, 1500, with_nuls("RIF\0abcdefghij")));
  for (const std::string& archive : archives) {
    const files expected = contents(model_carve(archive));
    for (std::size_t block = 1; block <= archive.size() + 1; ++block) {
      const carve_run run = carve(archive, block);
      ASSERT_EQ(run.status, carve_status::done);
      ASSERT_EQ(contents(run.output.files), expected)
          << "block size " << block << ", archive of " << archive.size();
    }
  }
}

// Large archives cross the scanner's own buffer and switch between its
// sparse and dense searches inside one buffer.
TEST(carve_archive, agrees_with_the_byte_model_on_large_archives) {
  random_bits random(11);
  std::string sparse_bytes;
  for (int i = 0; i < 300000; ++i) {
    sparse_bytes += static_cast<char>(random.next() % 251);
    if (i % 20011 == 0) sparse_bytes += "RIFF";
  }
  const std::string sparse = sparse_bytes;
  const std::string dense = make_archive(random, 300000, "RIFxRRyRz");
  const std::string mixed = sparse.substr(0, 100000) + dense.substr(0, 70000) +
                            sparse.substr(100000) + "RIFF";
  for (const std::string* archive : {&sparse, &dense, &mixed}) {
    const files expected = contents(model_carve(*archive));
    ASSERT_GT(expected.size(), 5u);
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{3}, std::size_t{4093}, std::size_t{65535},
          std::size_t{65536}, std::size_t{65537}, archive->size()}) {
      const carve_run run = carve(*archive, block);
      ASSERT_EQ(run.status, carve_status::done);
      ASSERT_EQ(contents(run.output.files), expected) << "block size " << block;
    }
  }
}

TEST(carve_archive, output_failures_stop_at_the_next_file) {
  const std::string archive = "RIFFaRIFFbRIFFc";
  const struct {
    const char* what;
    std::size_t fail_create, fail_close, fail_write_after;
    carve_status status;
    files expected;
  } rows[] = {
      {"first create fails", 1, 0, 0, carve_status::create_failed, {}},
      {"second create fails, first file kept", 2, 0, 0,
       carve_status::create_failed, {"RIFFaRIFF"}},
      {"close of the first file fails", 0, 1, 0, carve_status::create_failed,
       {"RIFFaRIFF"}},
      {"close of the second file fails", 0, 2, 0, carve_status::create_failed,
       {"RIFFaRIFF", "RIFFbRIFF"}},
      {"a failed write is carried to the next switch", 0, 0, 1,
       carve_status::create_failed, {"RIFF"}},
      {"the last file is left open for the caller to close", 0, 0, 0,
       carve_status::done, {"RIFFaRIFF", "RIFFbRIFF", "RIFFc"}},
  };
  for (const auto& row : rows) {
    memory_archive source(archive);
    fake_output output;
    output.fail_create = row.fail_create;
    output.fail_close = row.fail_close;
    output.fail_write_after = row.fail_write_after;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter), row.status) << row.what;
    EXPECT_EQ(contents(output.files), row.expected) << row.what;
    if (row.status == carve_status::done) {
      EXPECT_EQ(output.open_files, 1u) << row.what;
    }
  }
}

TEST(carve_archive, read_error_keeps_what_was_read) {
  const struct {
    const char* what;
    std::size_t block, fail_at;
    files expected;
  } rows[] = {
      {"first read fails", 4, 0, {}},
      {"fails inside the first file", 4, 10, {"RIFFabcd"}},
      {"fails inside the second file", 4, 17, {"RIFFabcdRIFF", "RIFFefgh"}},
      {"fails at the end", 4, 18, {"RIFFabcdRIFF", "RIFFefghij"}},
  };
  for (const auto& row : rows) {
    memory_archive source("RIFFabcdRIFFefghij", {row.block}, row.fail_at);
    fake_output output;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter),
              carve_status::read_failed)
        << row.what;
    EXPECT_EQ(contents(output.files), row.expected) << row.what;
  }
}

// Bytes the archive lent and then lost (a mapped file cut short) are asked
// about at the end of each block and before each close: what came from
// them is taken back, what was kept before stays, and the carve ends on a
// read failure. Blocks: "junkRI" "FFabcd" "RIFFef" "gh".
TEST(carve_archive, takes_back_what_came_from_lost_bytes) {
  const struct {
    const char* what;
    std::size_t lose_after;  // the read whose bytes are lost; 0: none
    carve_status status;
    files expected;
  } rows[] = {
      {"nothing lost", 0, carve_status::done, {"RIFFabcdRIFF", "RIFFefgh"}},
      {"lost in the block that starts the first signature", 1,
       carve_status::read_failed, {""}},
      {"lost in the block that opens the first file", 2,
       carve_status::read_failed, {""}},
      {"lost in a block that ends a file: asked before its close", 3,
       carve_status::read_failed, {"RIFFabcd"}},
      {"lost in the last block", 4, carve_status::read_failed,
       {"RIFFabcdRIFF", "RIFFef"}},
  };
  for (const auto& row : rows) {
    memory_archive source("junkRIFFabcdRIFFefgh", {6});
    source.lose_after = row.lose_after;
    fake_output output;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter), row.status) << row.what;
    EXPECT_EQ(contents(output.files), row.expected) << row.what;
    EXPECT_EQ(output.close(), row.status == carve_status::done) << row.what;
  }
}

}  // namespace
