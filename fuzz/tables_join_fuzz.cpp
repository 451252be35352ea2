// Feeds arbitrary reference files, of arbitrary contents and sizes, through
// the load, the join of all 1360 titles and the printed title line, handed
// over through the printer's buffer. The tables are allocated at exactly
// their size, so that the address sanitizer catches any access past them.
// Checked on every input:
//
// - a load of a regular file never fails; the table holds the file's whole
//   128-byte blocks, as many as fit, and zeros after them;
// - the join of all 1360 titles (JoinTitles) finds for each lookup the lowest
//   of records 1 to 1360 with the title's key (checked against a table of
//   first occurrences built here on its own), and the title itself as its
//   NAME record;
// - for three blocks of eight titles (the first, the last, and one the
//   input's length picks), the plain linear search of each lookup
//   (tests/plain_join.h) finds the same records;
// - every printed line among the first and the last 16 of the list has its
//   shape: SI, the line number right-aligned in four places, then the four
//   texts, each exactly its length byte's count of bytes, separated by
//   " = "; at most 107 bytes while no length byte exceeds its capacity;
// - those lines and their CR LF reach the device whole by the line end, in
//   one piece up to 128 bytes and otherwise in pieces of 128 and a rest.
//
// An input's time goes where the program's does: the load, the join and
// the printed lines. The plain search costs far more than all of that
// together, and each printed line a system call, so both are sampled: neither
// depends on where a title stands in the list, only on its keys and texts,
// and the printer's buffer is empty again after every line end (checked
// after each printed line). The rest is kept small too: the reference files
// live in memory (reached by name, so the load opens them as it opens any
// file), the buffers and tables are made once, and the printer's pieces are
// taken from the device a few dozen lines at a time.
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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/tables_join_io.h"
#include "listing/title_list.h"
#include "runtime/error_status.h"
#include "runtime/text_output.h"
#include "tables/reference_tables.h"
#include "tests/plain_join.h"

namespace {

using tables::TableSpec;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

void MakeFile(Input& in, const TableSpec& spec, std::string& file) {
  size_t size_low = in.Next();
  size_t size_high = in.Next();
  size_t file_size = (size_low | size_high << 8) % (spec.table_size() + 300);
  uint8_t step = in.Next();
  size_t pattern_size = in.Next();
  const uint8_t* pattern = in.data + in.pos;
  if (pattern_size > in.size - in.pos) pattern_size = in.size - in.pos;
  in.pos += pattern_size;
  file.assign(file_size, '\0');
  if (pattern_size == 0) return;
  uint8_t added = 0;  // repetition * step, modulo 256
  for (size_t i = 0, j = 0; i < file_size; ++i) {
    file[i] = static_cast<char>(pattern[j] + added);
    if (++j == pattern_size) {
      j = 0;
      added += step;
    }
  }
}

void SetRecords(Input& in, std::string (&files)[tables::kTableCount]) {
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

// For one lookup table: the first of records 1..1360 with each key, 0 where
// none has it. Only the entries of the keys set for the last input are
// cleared, which is far cheaper than clearing all 65536.
struct FirstRecords {
  uint16_t by_key[65536] = {};
  uint16_t keys[listing::kScanLimit] = {};

  void Build(const uint8_t* table, const TableSpec& spec) {
    for (uint16_t key : keys) by_key[key] = 0;
    for (uint16_t n = listing::kScanLimit; n >= 1; --n) {
      uint16_t key =
          tables::RecordKey(tables::RecordAt(table, spec.record_size(), n), spec.capacity);
      keys[n - 1] = key;
      by_key[key] = n;
    }
  }
};

// The plain search of titles `first` to `first` + 7 against the first
// occurrences of their keys.
void CheckPlainSearch(const tables::ReferenceTables& t, uint16_t first,
                      const listing::TitleMatch (&matches)[listing::kScanLimit]) {
  for (uint16_t title = first; title < first + 8; ++title) {
    const listing::TitleMatch plain = plain_join::PlainJoin(t, title);
    for (size_t table = 0; table < tables::kTableCount; ++table) {
      fuzz::Check(plain.record[table] == matches[title - 1].record[table],
                  "the plain search did not find the first record with the key");
    }
  }
}

struct Fixture {
  fuzz::MemoryFile files[tables::kTableCount];  // in load order
  std::string images[tables::kTableCount];      // what each file holds for this input
  tables::ReferenceTables loaded = {};
  fuzz::PrinterCapture printer;
  FirstRecords first[tables::kTableCount];           // by load order; NAME's unused
  listing::TitleMatch matches[listing::kScanLimit];  // each title's, by the first occurrences
  listing::TitleMatch joined[listing::kScanLimit];   // each title's, by the join
  std::string expected_line;

  Fixture() {
    for (size_t i = 0; i < tables::kTableCount; ++i) {
      const TableSpec& spec = *tables::kLoadOrder[i];
      files[i] = fuzz::CreateMemoryFile(spec.file_name);
      images[i].reserve(spec.table_size() + 300);
      loaded[i] = static_cast<uint8_t*>(std::malloc(spec.table_size()));
    }
    fuzz::OpenPrinterCapture(printer);
  }
};

void AppendText(std::string& line, const tables::ReferenceTables& t, size_t table, uint16_t n) {
  const TableSpec& spec = *tables::kLoadOrder[table];
  const uint8_t* record = tables::RecordAt(t[table], spec.record_size(), n);
  line.append(reinterpret_cast<const char*>(record + 1), record[0]);
}

bool WithinCapacity(const tables::ReferenceTables& t, size_t table, uint16_t n) {
  const TableSpec& spec = *tables::kLoadOrder[table];
  return tables::RecordAt(t[table], spec.record_size(), n)[0] <= spec.capacity;
}

// The printed line as it must be, built here on its own.
void ExpectedLine(std::string& line, const tables::ReferenceTables& t, uint16_t line_number,
                  const listing::TitleMatch& match) {
  char number[8];
  std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(line_number));
  line.assign("\x0F");
  line += number;
  for (size_t table : {tables::kKennung, tables::kName, tables::kValoren, tables::kBrs}) {
    line += " = ";
    AppendText(line, t, table, match.record[table]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture& f = *new Fixture;
  runtime::ClearErrorStatus();
  Input in{data, size};
  for (size_t i = 0; i < tables::kTableCount; ++i)
    MakeFile(in, *tables::kLoadOrder[i], f.images[i]);
  SetRecords(in, f.images);
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    fuzz::SetMemoryFile(f.files[i], f.images[i]);
    fuzz::LoadAndCheck(f.files[i], f.loaded[i], tables::kLoadOrder[i]->table_size(), f.images[i]);
  }

  const tables::ReferenceTables& t = f.loaded;
  for (size_t table : {tables::kValoren, tables::kKennung, tables::kBrs}) {
    f.first[table].Build(t[table], *tables::kLoadOrder[table]);
  }

  // The titles that get a line, by the first occurrences.
  uint16_t line_count = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    uint16_t key = tables::KeyOf(t, tables::kName, title);
    listing::TitleMatch& m = f.matches[title - 1];
    for (size_t table : {tables::kValoren, tables::kKennung, tables::kBrs}) {
      m.record[table] = f.first[table].by_key[key];
    }
    m.record[tables::kName] = title;
    if (m.complete()) ++line_count;
  }

  listing::JoinTitles(t, f.joined);
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    const listing::TitleMatch& want = f.matches[title - 1];
    const listing::TitleMatch& got = f.joined[title - 1];
    fuzz::Check(got.record[tables::kName] == title, "a title's NAME record is not the title");
    fuzz::Check(got.record[tables::kValoren] == want.record[tables::kValoren],
                "VALOREN lookup is not the first record with the key");
    fuzz::Check(got.record[tables::kKennung] == want.record[tables::kKennung],
                "KENNUNG lookup is not the first record with the key");
    fuzz::Check(got.record[tables::kBrs] == want.record[tables::kBrs],
                "BRS lookup is not the first record with the key");
  }
  constexpr uint16_t kBlocks = listing::kScanLimit / 8;
  const uint16_t picked = static_cast<uint16_t>(size % kBlocks);
  for (uint16_t b : {uint16_t{0}, picked, uint16_t{kBlocks - 1}}) {
    CheckPlainSearch(t, static_cast<uint16_t>(1 + b * 8), f.matches);
  }

  constexpr uint16_t kPrintedAtEachEnd = 16;
  runtime::TextOutput out;
  out.handle = f.printer.device;
  uint16_t line_number = 0;
  for (const listing::TitleMatch& match : f.joined) {
    if (!match.complete()) continue;
    ++line_number;
    if (line_number > kPrintedAtEachEnd && line_number + kPrintedAtEachEnd <= line_count) continue;

    ExpectedLine(f.expected_line, t, line_number, match);
    bool within = true;
    for (size_t table = 0; table < tables::kTableCount; ++table) {
      within = within && WithinCapacity(t, table, match.record[table]);
    }
    if (within) {
      fuzz::Check(f.expected_line.size() + 2 <= 109,
                  "a line within capacity is longer than 109 bytes");
    }
    const size_t lines_before = out.lines;
    listing::PrintTitleLine(out, t, line_number, match);
    fuzz::Check(runtime::ErrorStatus() == 0, "a hand-over to a working device failed");
    fuzz::Check(out.lines == lines_before + 1, "the line end did not go out");
    fuzz::Check(out.used == 0, "bytes were held back after the line end");
    fuzz::ExpectLine(f.printer, f.expected_line);
  }
  fuzz::Check(line_number == line_count, "the join gave another number of complete titles");
  fuzz::CheckReceived(f.printer);
  return 0;
}
