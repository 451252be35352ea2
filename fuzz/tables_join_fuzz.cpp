// Feeds arbitrary reference files, of arbitrary contents and sizes, through
// the load, the join of all 1360 titles and the printed title line, handed
// over through the printer's buffer. The tables are allocated at exactly
// their size, so that the address sanitizer catches any access past them.
// Checked on every input:
//
// - a load of a regular file never fails; the table holds the file's whole
//   128-byte blocks, as many as fit, and zeros after them;
// - the walk of the list run stops at exactly the titles whose three lookups
//   all find a record, numbered 1, 2, 3 and so on, and each lookup finds the
//   lowest of records 1 to 1360 with the title's key (checked against a table
//   of first occurrences built here);
// - for every title, whether it gets a line or not, the block join of eight
//   titles at a time (JoinTitles) gives that first occurrence too;
// - for three blocks of eight titles (the first, the last, and one the
//   input's length picks), the plain linear search of each lookup
//   (JoinTitle) and the portable block search give it as well;
// - every printed line among the first and the last 16 of the list has its
//   shape: SI, the line number right-aligned in four places, then the four
//   texts, each exactly its length byte's count of bytes, separated by
//   " = "; at most 107 bytes while no length byte exceeds its capacity;
// - those lines and their CR LF reach the device whole by the line end, in
//   one piece up to 128 bytes and otherwise in pieces of 128 and a rest.
//
// An input's time goes where the program's does: the load, the block join
// and the walk. The plain and the portable search each cost as much as all
// of that together, and each printed line a system call, so running them for
// every title made the fuzzer ten times slower while finding nothing the
// samples above do not: neither depends on where a title stands in the list,
// only on its keys and texts, and the printer's buffer is empty again after
// every line end (checked after each printed line). The rest is kept small
// too: the reference files live in memory (reached by name, so the load opens
// them as it opens any file), the buffers and tables are made once, and the
// printer's pieces are taken from the device a few dozen lines at a time.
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

// The block join of titles `first` to `first` + 7 against the first
// occurrences of their keys; with `all_searches`, the plain and the portable
// search as well.
void CheckBlock(const tables::ReferenceTables& t, uint16_t first,
                const FirstRecords (&first_records)[3], bool all_searches) {
  listing::TitleMatch block[listing::kBlockTitles];
  listing::JoinTitles(t, first, listing::kBlockTitles, block);
  uint16_t keys[listing::kBlockTitles];
  for (size_t i = 0; i < listing::kBlockTitles; ++i) {
    keys[i] = listing::TitleKey(t, static_cast<uint16_t>(first + i));
    const uint16_t block_found[3] = {block[i].valoren, block[i].kennung, block[i].brs};
    for (size_t j = 0; j < 3; ++j) {
      fuzz::Check(block_found[j] == first_records[j].by_key[keys[i]],
                  "the block join did not find the first record with the key");
    }
  }
  if (!all_searches) return;

  uint16_t portable[3][listing::kBlockTitles];
  listing::FindKeysPortable(t[tables::kValoren], tables::kValorenSpec, keys, listing::kBlockTitles,
                            portable[0]);
  listing::FindKeysPortable(t[tables::kKennung], tables::kKennungSpec, keys, listing::kBlockTitles,
                            portable[1]);
  listing::FindKeysPortable(t[tables::kBrs], tables::kBrsSpec, keys, listing::kBlockTitles,
                            portable[2]);
  for (size_t i = 0; i < listing::kBlockTitles; ++i) {
    const listing::TitleMatch plain = listing::JoinTitle(t, static_cast<uint16_t>(first + i));
    const uint16_t plain_found[3] = {plain.valoren, plain.kennung, plain.brs};
    for (size_t j = 0; j < 3; ++j) {
      fuzz::Check(plain_found[j] == first_records[j].by_key[keys[i]],
                  "the plain search did not find the first record with the key");
      fuzz::Check(portable[j][i] == plain_found[j],
                  "the portable block search differs from the plain search");
    }
  }
}

struct Fixture {
  fuzz::MemoryFile files[tables::kTableCount];  // in load order
  std::string images[tables::kTableCount];      // what each file holds for this input
  tables::ReferenceTables loaded = {};
  fuzz::PrinterCapture printer;
  FirstRecords first[3];                             // VALOREN, KENNUNG, BRS
  listing::TitleMatch matches[listing::kScanLimit];  // each title's, by the first occurrences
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

void AppendText(std::string& line, const uint8_t* table, const TableSpec& spec, uint16_t n) {
  const uint8_t* record = tables::RecordAt(table, spec.record_size(), n);
  line.append(reinterpret_cast<const char*>(record + 1), record[0]);
}

bool WithinCapacity(const uint8_t* table, const TableSpec& spec, uint16_t n) {
  return tables::RecordAt(table, spec.record_size(), n)[0] <= spec.capacity;
}

// The printed line as it must be, built here on its own.
void ExpectedLine(std::string& line, const tables::ReferenceTables& t, uint16_t line_number,
                  uint16_t title, const listing::TitleMatch& match) {
  char number[8];
  std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(line_number));
  line.assign("\x0F");
  line += number;
  line += " = ";
  AppendText(line, t[tables::kKennung], tables::kKennungSpec, match.kennung);
  line += " = ";
  AppendText(line, t[tables::kName], tables::kNameSpec, title);
  line += " = ";
  AppendText(line, t[tables::kValoren], tables::kValorenSpec, match.valoren);
  line += " = ";
  AppendText(line, t[tables::kBrs], tables::kBrsSpec, match.brs);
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
  f.first[0].Build(t[tables::kValoren], tables::kValorenSpec);
  f.first[1].Build(t[tables::kKennung], tables::kKennungSpec);
  f.first[2].Build(t[tables::kBrs], tables::kBrsSpec);

  constexpr uint16_t kBlocks = listing::kScanLimit / listing::kBlockTitles;
  const size_t picked = size % kBlocks;
  for (uint16_t b = 0; b < kBlocks; ++b) {
    CheckBlock(t, static_cast<uint16_t>(1 + b * listing::kBlockTitles), f.first,
               b == 0 || b == kBlocks - 1 || b == picked);
  }

  // The titles that get a line, by the first occurrences.
  uint16_t line_count = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    uint16_t key = listing::TitleKey(t, title);
    f.matches[title - 1] = {f.first[0].by_key[key], f.first[1].by_key[key], f.first[2].by_key[key]};
    if (f.matches[title - 1].complete()) ++line_count;
  }

  constexpr uint16_t kPrintedAtEachEnd = 16;
  runtime::TextOutput out;
  out.fd = f.printer.device;
  listing::TitleLine line;
  uint16_t line_number = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    const listing::TitleMatch& match = f.matches[title - 1];
    if (!match.complete()) continue;

    ++line_number;
    fuzz::Check(listing::NextTitleLine(t, line) && line.title == title,
                "the walk did not stop at the next title with all three lookups");
    fuzz::Check(line.number == line_number, "the line numbers are not 1, 2, 3 and so on");
    fuzz::Check(line.match.valoren == match.valoren,
                "VALOREN lookup is not the first record with the key");
    fuzz::Check(line.match.kennung == match.kennung,
                "KENNUNG lookup is not the first record with the key");
    fuzz::Check(line.match.brs == match.brs, "BRS lookup is not the first record with the key");
    if (line_number > kPrintedAtEachEnd && line_number + kPrintedAtEachEnd <= line_count) continue;

    ExpectedLine(f.expected_line, t, line_number, title, match);
    if (WithinCapacity(t[tables::kKennung], tables::kKennungSpec, match.kennung) &&
        WithinCapacity(t[tables::kName], tables::kNameSpec, title) &&
        WithinCapacity(t[tables::kValoren], tables::kValorenSpec, match.valoren) &&
        WithinCapacity(t[tables::kBrs], tables::kBrsSpec, match.brs)) {
      fuzz::Check(f.expected_line.size() + 2 <= 109,
                  "a line within capacity is longer than 109 bytes");
    }
    const size_t lines_before = out.lines;
    listing::PrintTitleLine(out, t, line.number, line.title, line.match);
    fuzz::Check(runtime::ErrorStatus() == 0, "a hand-over to a working device failed");
    fuzz::Check(out.lines == lines_before + 1, "the line end did not go out");
    fuzz::Check(out.used == 0, "bytes were held back after the line end");
    fuzz::ExpectLine(f.printer, f.expected_line);
  }
  fuzz::Check(!listing::NextTitleLine(t, line), "the walk went on past the last title to print");
  fuzz::CheckReceived(f.printer);
  return 0;
}
