// Feeds arbitrary reference files, of arbitrary contents and sizes, through
// the load, the join of all 1360 titles and the printed title line, handed
// over through the printer's buffer. The tables are allocated at exactly
// their size, so that the address sanitizer catches any access past them.
// Checked on every input:
//
// - a load of a regular file never fails; the table holds the file's whole
//   128-byte blocks, as many as fit, and zeros after them;
// - each lookup finds the lowest of records 1 to 1360 with the title's key,
//   or none when no such record has it (checked against a map of first
//   occurrences built here);
// - every line has its shape: SI, the line number right-aligned in four
//   places, then the four texts, each exactly its length byte's count of
//   bytes, separated by " = "; at most 107 bytes while no length byte
//   exceeds its capacity;
// - the line and its CR LF reach the device whole by the line end, in one
//   piece up to 128 bytes and otherwise in pieces of 128 and a rest.
//
// Input, for each file in load order (missing input reads as zeros):
//   2 bytes   the file size, little-endian, modulo (table size + 300)
//   1 byte    step
//   1 byte    pattern length L, then L bytes of pattern
// The file is the pattern over and over, its r-th repetition with r * step
// added to every byte (so a pattern of one record gives records with
// different keys); no pattern gives a file of zeros. The rest of the input
// sets single records, 5 bytes each, where the file reaches them:
//   1 byte    the file (its value modulo 4, in load order)
//   1 byte    the record: 0..127 are records 1..128, 128..255 are records
//             1297..1424, around the last one the join looks at (1360)
//   1 byte    the text's length byte
//   2 bytes   the key, little-endian

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "listing/title_list.h"
#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/text_output.h"
#include "tables/reference_tables.h"

namespace {

using tables::TableSpec;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FINDING: tables and join: %s\n", what);
  std::abort();
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

void SetRecords(Input& in, std::string (&files)[4]) {
  while (in.pos + 5 <= in.size) {
    size_t i = in.Next() % 4;
    uint8_t r = in.Next();
    size_t record = r < 128 ? r + 1 : 1297 + (r - 128);
    uint8_t length = in.Next();
    uint8_t key_low = in.Next();
    uint8_t key_high = in.Next();
    const TableSpec& spec = *tables::kLoadOrder[i];
    size_t at = (record - 1) * spec.record_size();
    std::string& file = files[i];
    if (at + spec.record_size() > file.size()) continue;
    file[at] = static_cast<char>(length);
    file[at + spec.capacity + 1] = static_cast<char>(key_low);
    file[at + spec.capacity + 2] = static_cast<char>(key_high);
  }
}

std::string MakeFile(Input& in, const TableSpec& spec) {
  size_t file_size = (in.Next() | (in.Next() << 8)) % (spec.table_size() + 300);
  uint8_t step = in.Next();
  size_t pattern_size = in.Next();
  std::string pattern;
  for (size_t i = 0; i < pattern_size && in.pos < in.size; ++i)
    pattern += static_cast<char>(in.Next());
  std::string file(file_size, '\0');
  if (pattern.empty()) return file;
  for (size_t i = 0; i < file_size; ++i) {
    size_t repetition = i / pattern.size();
    file[i] = static_cast<char>(pattern[i % pattern.size()] + repetition * step);
  }
  return file;
}

struct Fixture {
  std::string dir;
  std::array<uint8_t*, 4> tables{};  // in load order
  int printer[2] = {-1, -1};         // device side, reading side
  std::vector<uint16_t> first[3];    // per lookup table: key -> first record, 0 if none

  Fixture() {
    char pattern[] = "/tmp/titlelist-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr, "no temporary folder");
    dir = pattern;
    for (size_t i = 0; i < 4; ++i) {
      tables[i] = static_cast<uint8_t*>(std::malloc(tables::kLoadOrder[i]->table_size()));
    }
    // One message per hand-over, so that the pieces can be seen.
    Check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, printer) == 0, "no socket pair");
    for (auto& f : first) f.resize(65536);
  }
  std::string PathOf(const TableSpec& spec) const { return dir + "/" + spec.file_name; }
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    // The fuzzer ends with exit(): take the reference files and their folder along.
    std::atexit([] {
      for (const TableSpec* spec : tables::kLoadOrder) unlink(TheFixture().PathOf(*spec).c_str());
      rmdir(TheFixture().dir.c_str());
    });
    return f;
  }();
  return *fixture;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "cannot write a reference file");
  Check(runtime::WriteAll(fd, bytes.data(), bytes.size()) == 0, "cannot write a reference file");
  close(fd);
}

void LoadAndCheck(const Fixture& f, size_t i, const std::string& file) {
  const TableSpec& spec = *tables::kLoadOrder[i];
  uint8_t* table = f.tables[i];
  std::memset(table, 0xA5, spec.table_size());  // left over from an earlier input
  runtime::BlockFile block_file;
  runtime::OpenBlockFile(block_file, f.PathOf(spec).c_str(), tables::kBlockSize);
  tables::FillTable(block_file, table, spec.table_size());
  Check(runtime::ErrorStatus() == 0, "loading a regular file failed");
  size_t whole_blocks = std::min(file.size(), spec.table_size()) / tables::kBlockSize;
  size_t loaded = whole_blocks * tables::kBlockSize;
  Check(std::memcmp(table, file.data(), loaded) == 0, "the table differs from the file");
  for (size_t b = loaded; b < spec.table_size(); ++b) {
    Check(table[b] == 0, "a record no file supplied is not zero");
  }
}

void BuildFirstOccurrences(std::vector<uint16_t>& first, const uint8_t* table,
                           const TableSpec& spec) {
  std::fill(first.begin(), first.end(), 0);
  for (uint16_t n = listing::kScanLimit; n >= 1; --n) {
    first[tables::RecordKey(tables::RecordAt(table, spec.record_size(), n), spec.capacity)] = n;
  }
}

std::string Text(const uint8_t* table, const TableSpec& spec, uint16_t n) {
  const uint8_t* record = tables::RecordAt(table, spec.record_size(), n);
  return std::string(reinterpret_cast<const char*>(record + 1), record[0]);
}

bool WithinCapacity(const uint8_t* table, const TableSpec& spec, uint16_t n) {
  return tables::RecordAt(table, spec.record_size(), n)[0] <= spec.capacity;
}

void PrintAndCheck(Fixture& f, runtime::TextOutput& out, const std::string& line) {
  runtime::WriteChars(out, line);
  Check(runtime::EndLine(out), "the line end did nothing");
  Check(runtime::ErrorStatus() == 0, "a hand-over to a working device failed");
  Check(out.used == 0, "bytes were held back after the line end");
  const std::string expected = line + "\r\n";
  std::string got;
  std::vector<size_t> pieces;
  char buf[2048];
  for (ssize_t n; (n = recv(f.printer[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
    got.append(buf, static_cast<size_t>(n));
    pieces.push_back(static_cast<size_t>(n));
  }
  Check(got == expected, "the device did not get the line and its line end");
  for (size_t k = 0; k + 1 < pieces.size(); ++k) {
    Check(pieces[k] == runtime::kTextBufferSize, "a piece before the last is not 128 bytes");
  }
  Check(pieces.back() <= runtime::kTextBufferSize, "a piece is longer than the buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = TheFixture();
  runtime::ClearErrorStatus();
  Input in{data, size};
  std::string files[4];
  for (size_t i = 0; i < 4; ++i) files[i] = MakeFile(in, *tables::kLoadOrder[i]);
  SetRecords(in, files);
  for (size_t i = 0; i < 4; ++i) {
    WriteWholeFile(f.PathOf(*tables::kLoadOrder[i]), files[i]);
    LoadAndCheck(f, i, files[i]);
  }

  const tables::ReferenceTables t{f.tables[0], f.tables[1], f.tables[2], f.tables[3]};
  BuildFirstOccurrences(f.first[0], t.valoren, tables::kValorenSpec);
  BuildFirstOccurrences(f.first[1], t.kennung, tables::kKennungSpec);
  BuildFirstOccurrences(f.first[2], t.brs, tables::kBrsSpec);

  runtime::TextOutput out;
  out.fd = f.printer[0];
  uint16_t line_number = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    uint16_t key =
        tables::RecordKey(tables::RecordAt(t.name, tables::kNameSpec.record_size(), title),
                          tables::kNameSpec.capacity);
    listing::TitleMatch match = listing::JoinTitle(t, title);
    Check(match.valoren == f.first[0][key], "VALOREN lookup is not the first record with the key");
    Check(match.kennung == f.first[1][key], "KENNUNG lookup is not the first record with the key");
    Check(match.brs == f.first[2][key], "BRS lookup is not the first record with the key");
    if (!match.complete()) continue;

    ++line_number;
    std::string line = listing::FormatTitleLine(t, line_number, title, match);
    char number[8];
    std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(line_number));
    std::string expected = std::string("\x0F") + number + " = " +
                           Text(t.kennung, tables::kKennungSpec, match.kennung) + " = " +
                           Text(t.name, tables::kNameSpec, title) + " = " +
                           Text(t.valoren, tables::kValorenSpec, match.valoren) + " = " +
                           Text(t.brs, tables::kBrsSpec, match.brs);
    Check(line == expected, "the title line has not its shape");
    if (WithinCapacity(t.kennung, tables::kKennungSpec, match.kennung) &&
        WithinCapacity(t.name, tables::kNameSpec, title) &&
        WithinCapacity(t.valoren, tables::kValorenSpec, match.valoren) &&
        WithinCapacity(t.brs, tables::kBrsSpec, match.brs)) {
      Check(line.size() + 2 <= 109, "a line within capacity is longer than 109 bytes");
    }
    PrintAndCheck(f, out, line);
  }
  return 0;
}
