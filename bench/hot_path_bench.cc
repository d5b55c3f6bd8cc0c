// Micro benchmarks of the record loop's hot path: reading lines one at a
// time and many at a time, taking out and normalising the country field,
// the lookup, the codes part by the raw field, forming and writing the
// output record, and the whole loop per record.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/text_file.h"
#include "console/text_file_testing.h"
#include "countries/country_list.h"
#include "countries/country_table.h"
#include "countries/normalize.h"
#include "main/process_records.h"
#include "main/program_state.h"
#include "records/byte_memo.h"
#include "records/code_lookup.h"
#include "records/field_extraction.h"
#include "records/field_walk.h"
#include "records/name_matcher.h"
#include "records/output_record.h"
#include "records/record_coder.h"
#include "records/run_settings.h"

namespace {

const char kFixedRecord[] =
    "John Smith                    138 Station Road              Milan               "
    "united states       ";
const char kDelimitedRecord[] =
    "\"Kowalski, John Rossi\",\"138 Station Road\",Milan,\"united states\",90784";

RunSettings FixedSettings() {
  RunSettings s;
  s.SourceFormat = "F";
  s.FieldStart = 81;
  s.FieldLength = 20;
  return s;
}

RunSettings DelimitedSettings() {
  RunSettings s;
  s.SourceFormat = "D";
  s.FieldDelimiter = ",";
  s.FieldNumber = 4;
  return s;
}

// A table of `entries` names in which the record's country stands last, so
// that a scan would pass every entry before it.
CountryTable TableOf(int entries) {
  CountryTable t;
  for (int i = 1; i < entries; ++i) {
    t.CountryName[i] = "NOWHERE" + std::to_string(i);
    t.FirstCode[i] = std::to_string(100 + i);
    t.SecondCode[i] = "AAA";
  }
  t.CountryName[entries] = "UNITEDSTATES";
  t.FirstCode[entries] = "840";
  t.SecondCode[entries] = "USA";
  t.EntryCount = entries;
  return t;
}

void BM_ReadLine(benchmark::State& state) {
  char path[] = "/tmp/quelvar-bench-XXXXXX";
  int fd = mkstemp(path);
  std::string block;
  for (int i = 0; i < 100000; ++i) block += std::string(kFixedRecord) + "\r\n";
  if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
    state.SkipWithError("cannot write the temporary file");
  }
  close(fd);
  std::string line;
  OpenTextFile(path, 1, FileMode::kInput);
  for (auto _ : state) {
    if (AtEndOfFile(1)) {
      state.PauseTiming();
      CloseAllFiles();
      OpenTextFile(path, 1, FileMode::kInput);
      state.ResumeTiming();
    }
    ReadLine(1, line);
    benchmark::DoNotOptimize(line.data());
  }
  CloseAllFiles();
  unlink(path);
  state.SetBytesProcessed(state.iterations() * (sizeof kFixedRecord + 1));
}
BENCHMARK(BM_ReadLine);

// A temporary file of `records` copies of the fixed record.
std::vector<std::string> DelimitedRecords(bool quoted);

// A file of `records` lines: the fixed record, or with `varied` the
// delimited records of 45 to 90 bytes in an order that does not repeat, so
// that where a line ends cannot be learnt from the lines before it.
std::string RecordFile(int records, bool varied = false) {
  char path[] = "/tmp/quelvar-bench-XXXXXX";
  int fd = mkstemp(path);
  std::string block;
  const std::vector<std::string> delimited = DelimitedRecords(true);
  uint32_t state = 11;
  for (int i = 0; i < records; ++i) {
    state = state * 1103515245u + 12345u;
    block += varied ? delimited[(state >> 8) % delimited.size()] : std::string(kFixedRecord);
    block += "\r\n";
  }
  if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
    std::perror("write");
  }
  close(fd);
  return path;
}

// The record loop's reading: many lines a call while they are CR-scan lines in
// the buffer; the figure is per line. Lines of one length (Arg 0) or of
// 45 to 90 bytes (Arg 1).
void BM_TakeLines(benchmark::State& state) {
  const std::string path = RecordFile(100000, state.range(0) != 0);
  int64_t bytes = 0;
  std::string_view batch[256];
  int64_t lines = 0;
  OpenTextFile(path, 1, FileMode::kInput);
  for (auto _ : state) {
    size_t taken = TakeLines(1, batch, std::size(batch));
    if (taken == 0) {
      // The buffer's end: refilled (or the file opened again) untimed.
      state.PauseTiming();
      if (AtEndOfFile(1)) {
        CloseAllFiles();
        OpenTextFile(path, 1, FileMode::kInput);
        AtEndOfFile(1);
      } else {
        ReadLineView(1);
        AtEndOfFile(1);
      }
      state.ResumeTiming();
      taken = TakeLines(1, batch, std::size(batch));
    }
    lines += static_cast<int64_t>(taken);
    // From the first line's start to the last line's end, CR LF included.
    bytes += batch[taken - 1].data() + batch[taken - 1].size() + 2 - batch[0].data();
    benchmark::DoNotOptimize(batch[0].data());
  }
  CloseAllFiles();
  unlink(path.c_str());
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(bytes);
  state.counters["ns/line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TakeLines)->Arg(0)->Arg(1);

void BM_ExtractFixedField(benchmark::State& state) {
  RunSettings settings = FixedSettings();
  std::string field;
  for (auto _ : state) {
    ExtractFixedField(kFixedRecord, settings, field);
    benchmark::DoNotOptimize(field.data());
  }
}
BENCHMARK(BM_ExtractFixedField);

void BM_ExtractDelimitedField(benchmark::State& state) {
  RunSettings settings = DelimitedSettings();
  std::string field;
  for (auto _ : state) {
    ExtractDelimitedField(kDelimitedRecord, settings, field);
    benchmark::DoNotOptimize(field.data());
  }
}
BENCHMARK(BM_ExtractDelimitedField);

// Delimited records as the generator writes them, of 45 to 90 bytes, the
// country the fourth field: every field quoted (Arg 1) or none (Arg 0), so
// that the field ends at a different place from record to record, before
// and after the 64th byte.
std::vector<std::string> DelimitedRecords(bool quoted) {
  const char* const names[] = {"Rossi, Mia", "Kowalski, John", "Berg, Emma", "Novak, Olga Maria",
                               "Smith, Li"};
  const char* const streets[] = {"167 Hauptstrasse", "48 Via Roma", "188 Station Road",
                                 "5 Rue de la Paix"};
  const char* const towns[] = {"Madrid", "Prague", "Munich", "Bergen", "Santiago de Chile"};
  const char* const countries[] = {"Ghana", "REP. GHANA", "South Sudan", "REPUBLIQUE DU CAMEROUN",
                                   "u.k.",  "SERRA LEOA"};
  std::vector<std::string> records;
  uint32_t state = 7;
  auto pick = [&state](auto& list) {
    state = state * 1103515245u + 12345u;
    return std::string(list[(state >> 16) % std::size(list)]);
  };
  const std::string q = quoted ? "\"" : "";
  for (int i = 0; i < 256; ++i) {
    std::string name = pick(names);
    if (!quoted) name.erase(name.find(','), 1);
    records.push_back(q + name + q + "," + q + pick(streets) + q + "," + q + pick(towns) + q + "," +
                      q + pick(countries) + q + "," + q + std::to_string(10000 + i * 37) + q);
  }
  return records;
}

// The walk to the raw country field alone, per record.
void BM_DelimitedFieldBytes(benchmark::State& state) {
  const std::vector<std::string> records = DelimitedRecords(state.range(0) != 0);
  const RunSettings settings = DelimitedSettings();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DelimitedFieldBytes(records[i++ % records.size()], settings).data());
  }
}
BENCHMARK(BM_DelimitedFieldBytes)->Arg(1)->Arg(0);

// The same records as the input channel holds them for the record loop:
// one after another with their line ends, 64 bytes of slack behind the last.
struct BufferedRecords {
  std::string bytes;
  std::vector<std::string_view> lines;
};

BufferedRecords InBuffer(const std::vector<std::string>& records) {
  BufferedRecords b;
  for (const std::string& r : records) b.bytes += r + "\r\n";
  b.bytes.append(64, '\0');
  size_t at = 0;
  for (const std::string& r : records) {
    b.lines.emplace_back(b.bytes.data() + at, r.size());
    at += r.size() + 2;
  }
  return b;
}

// The walk in the block, falling back to DelimitedFieldBytes where it does
// not decide, as the record loop calls it.
void BM_WalkDelimitedInBlock(benchmark::State& state) {
  const BufferedRecords b = InBuffer(DelimitedRecords(state.range(0) != 0));
  const RunSettings settings = DelimitedSettings();
  const DelimitedWalk walk = DelimitedWalk::Of(settings);
  size_t i = 0;
  for (auto _ : state) {
    const std::string_view line = b.lines[i++ % b.lines.size()];
    std::string_view field = WalkDelimitedInBlock(walk, line);
    if (field.data() == nullptr) field = DelimitedFieldBytes(line, settings);
    benchmark::DoNotOptimize(field.data());
  }
}
BENCHMARK(BM_WalkDelimitedInBlock)->Arg(1)->Arg(0);

// Country fields as mailing lists hold them, different from record to
// record: case, punctuation, blanks and code page 850 letters vary, so the
// work per field is not the same each time.
std::vector<std::string> MixedFields() {
  // clang-format off
  const char* const names[] = {"united states", "Germany", "u.k.", "Guinea-Bissau",
                               "St. Kitts & Nevis", "C\x93te d'Ivoire", "NEW ZEALAND",
                               "\"France\"", "t\x81rkiye", "Bosnia-Herzegovina",
                               "  Italy", "espa\xa4" "a", "Atlantis", "south africa"};
  // clang-format on
  std::vector<std::string> fields;
  uint32_t state = 1;
  for (int i = 0; i < 256; ++i) {
    state = state * 1103515245u + 12345u;
    std::string field = names[(state >> 16) % std::size(names)];
    for (char& c : field) {
      state = state * 1103515245u + 12345u;
      if ((state >> 20) % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    field.resize(20, ' ');
    fields.push_back(field);
  }
  return fields;
}

void BM_NormalizeMixedFields(benchmark::State& state) {
  const std::vector<std::string> fields = MixedFields();
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    NormalizeCountryName(fields[i++ % fields.size()], RecordTranslation, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NormalizeMixedFields);

// The shipped country list, normalised as a run loads it.
CountryTable ShippedTable() {
  CountryTable table;
  const std::string path =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "countries" / "Country.Lst";
  std::string cp850;
  Utf8ToCp850(path, cp850);
  ReadCountryList(cp850, table);
  NormalizeTable(table);
  return table;
}

// The list in QUELVAR_BENCH_LIST (a path), else the shipped one.
std::string BenchListPath() {
  const char* given = std::getenv("QUELVAR_BENCH_LIST");
  if (given != nullptr && *given != '\0') return given;
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "countries" / "Country.Lst";
}

// The heap a table's texts take: its columns and the texts too long to be
// kept inside a std::string.
size_t TableBytes(const CountryTable& table) {
  size_t bytes = 0;
  for (const EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
    bytes += column->capacity() * sizeof(std::string);
    for (const std::string& text : *column) {
      if (text.capacity() > std::string().capacity()) bytes += text.capacity() + 1;
    }
  }
  return bytes;
}

// Loading the list as a run does, but for the screen: read, then the table
// pass. Counters: the entries and the bytes the table takes.
void BM_LoadCountryList(benchmark::State& state) {
  std::string cp850;
  Utf8ToCp850(BenchListPath(), cp850);
  CountryTable table;
  for (auto _ : state) {
    ReadCountryList(cp850, table);
    NormalizeTable(table);
    benchmark::DoNotOptimize(table.EntryCount);
  }
  state.counters["entries"] = table.EntryCount;
  state.counters["table_KiB"] = static_cast<double>(TableBytes(table)) / 1024;
}
BENCHMARK(BM_LoadCountryList)->Unit(benchmark::kMillisecond);

// Building the matcher of the loaded list. Counter: its table's bytes.
void BM_BuildNameMatcher(benchmark::State& state) {
  std::string cp850;
  Utf8ToCp850(BenchListPath(), cp850);
  CountryTable table;
  ReadCountryList(cp850, table);
  NormalizeTable(table);
  size_t bytes = 0;
  for (auto _ : state) {
    const NameMatcher matcher(table);
    bytes = matcher.TableBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["matcher_KiB"] = static_cast<double>(bytes) / 1024;
  state.counters["cells_kept"] = static_cast<double>(NameMatcher(table).CellsKept());
}
BENCHMARK(BM_BuildNameMatcher)->Unit(benchmark::kMillisecond);

// The matcher's walk over the normalised form of a field never seen before.
void BM_MatchNormalizedField(benchmark::State& state) {
  const CountryTable table = ShippedTable();
  const NameMatcher matcher(table);
  std::vector<std::string> fields;
  for (const std::string& raw : MixedFields()) {
    fields.push_back(NormalizeCountryName(raw, RecordTranslation));
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matcher.FirstEntryIn(fields[i++ % fields.size()]));
}
BENCHMARK(BM_MatchNormalizedField);

// The entry of a raw field never seen before, in two steps: the record
// pass formed, then matched.
void BM_NewFieldNormalizedThenMatched(benchmark::State& state) {
  const CountryTable table = ShippedTable();
  CodeLookup lookup(table);
  const std::vector<std::string> fields = MixedFields();
  std::string pass;
  size_t i = 0;
  for (auto _ : state) {
    NormalizeCountryName(fields[i++ % fields.size()], RecordTranslation, pass);
    benchmark::DoNotOptimize(pass.empty() ? -1 : lookup.FindEntry(pass));
  }
}
BENCHMARK(BM_NewFieldNormalizedThenMatched);

// The same entry walked over the raw bytes, the pass never formed.
void BM_NewFieldRecordPass(benchmark::State& state) {
  const CountryTable table = ShippedTable();
  CodeLookup lookup(table);
  const std::vector<std::string> fields = MixedFields();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup.FindRecordFieldEntry(fields[i++ % fields.size()]));
  }
}
BENCHMARK(BM_NewFieldRecordPass);

// A field seen before: the cost must not depend on the table's size.
void BM_LookUpSeenField(benchmark::State& state) {
  CountryTable table = TableOf(static_cast<int>(state.range(0)));
  CodeLookup lookup(table);
  std::string first, second;
  lookup.LookUpCodes("UNITEDSTATES", first, second);
  for (auto _ : state) {
    lookup.LookUpCodes("UNITEDSTATES", first, second);
    benchmark::DoNotOptimize(first.data());
  }
}
BENCHMARK(BM_LookUpSeenField)->Arg(10)->Arg(400);

// The first-match scan a field costs the first time it is seen.
void BM_LookUpNewField(benchmark::State& state) {
  CountryTable table = TableOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindCountryEntry(table, "UNITEDSTATES"));
  }
}
BENCHMARK(BM_LookUpNewField)->Arg(10)->Arg(400);

// The codes part of a record whose raw field was seen before: a hash of
// the field's bytes and one probe, whatever the table.
void BM_CodesForSeenField(benchmark::State& state) {
  CountryTable table = TableOf(static_cast<int>(state.range(0)));
  RunSettings settings = FixedSettings();
  settings.FieldLength = 20;
  const std::string record = std::string(kFixedRecord).replace(80, 20, "UNITEDSTATES        ");
  RecordCoder coder(settings, table);
  for (auto _ : state) benchmark::DoNotOptimize(coder.CodesFor(record).data());
}
BENCHMARK(BM_CodesForSeenField)->Arg(10)->Arg(400);

// The record loop's memo lookups of fields seen before, as it makes them:
// the probes of 64 keys, then their lookups, in a table sized as the
// record coder's. Of 20,000 distinct keys, the given percentage is longer
// than a slot's words (25 to 48 bytes, half of them alike in their first
// 24), the others 4 to 24 bytes.
void BM_MemoSeenKeys(benchmark::State& state) {
  constexpr size_t kKeys = 20000, kBatch = 64, kLookups = 1 << 20;
  std::mt19937 random(7);
  const auto long_share = static_cast<unsigned>(state.range(0));
  std::string bytes;
  std::vector<std::pair<size_t, size_t>> keys;  // offset and size in bytes
  for (size_t k = 0; k < kKeys; ++k) {
    const bool is_long = random() % 100 < long_share;
    std::string key = is_long && random() % 2 == 0 ? "Republique democratique " : "";
    const size_t n = is_long ? 25 + random() % 24 : 4 + random() % 21;
    while (key.size() < n) key += static_cast<char>('a' + random() % 26);
    keys.emplace_back(bytes.size(), n);
    bytes += key;
    bytes.append(kLineSlack, ' ');
  }
  // Some keys far more often than others, as the countries of a list.
  std::vector<std::string_view> order(kLookups);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (std::string_view& key : order) {
    const double u = uniform(random);
    const auto& [at, n] = keys[static_cast<size_t>(u * u * u * kKeys)];
    key = std::string_view(bytes.data() + at, n);
  }
  ByteMemo memo(RecordCoder::kMaxRememberedFields, RecordCoder::kMaxRememberedLength,
                ByteMemo::Pages::kAtStart);
  auto value = [](std::string_view key) { return static_cast<int>(key.size()); };
  for (const std::string_view key : order) memo.FindOrAdd(key, value);
  const ByteMemo::Prober prober(memo);
  ByteMemo::Probe probes[kBatch];
  for (auto _ : state) {
    int sum = 0;
    for (size_t from = 0; from < kLookups; from += kBatch) {
      for (size_t i = 0; i < kBatch; ++i) probes[i] = prober.Of(order[from + i]);
      for (size_t i = 0; i < kBatch; ++i) sum += memo.FindOrAdd(order[from + i], probes[i], value);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/key"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kLookups),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemoSeenKeys)->Arg(0)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond);

// The whole record loop, per record, over a file of the fixed record: the
// counter line into a stream that goes to /dev/null, the line, its codes,
// its output record into a regular file, the key poll.
void BM_RecordLoop(benchmark::State& state) {
  constexpr int kRecords = 200000;
  const std::string in = RecordFile(kRecords);
  char out[] = "/tmp/quelvar-bench-XXXXXX";
  close(mkstemp(out));
  const int saved_out = dup(STDOUT_FILENO), saved_in = dup(STDIN_FILENO);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDIN_FILENO);
  gProgram = ProgramState{};
  gProgram.Table = TableOf(400);
  gProgram.Settings = FixedSettings();
  gProgram.Settings.InputPath = in;
  gProgram.Settings.OutputPath = out;
  for (auto _ : state) {
    gProgram.RecordCount = 0;
    ProcessRecords();
    state.PauseTiming();
    CloseAllFiles();
    unlink(out);
    state.ResumeTiming();
  }
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_in, STDIN_FILENO);
  close(null);
  unlink(in.c_str());
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["ns/record"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRecords),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordLoop)->Unit(benchmark::kMillisecond);

// Into a regular file, as a run writes its output (a character device such
// as /dev/null is written line by line).
void BM_WriteOutputRecord(benchmark::State& state) {
  RunSettings settings = FixedSettings();
  RecordState record;
  record.RecordLine = kFixedRecord;
  char path[] = "/tmp/quelvar-bench-XXXXXX";
  close(mkstemp(path));
  OpenTextFile(path, kOutputChannel, FileMode::kOutput);
  int64_t written = 0;
  for (auto _ : state) {
    record.RecordFirstCode = "840";
    record.RecordSecondCode = "USA";
    WriteOutputRecord(settings, record);
    if (++written % 1000000 == 0) {  // keep the file small
      state.PauseTiming();
      CloseAllFiles();
      OpenTextFile(path, kOutputChannel, FileMode::kOutput);
      state.ResumeTiming();
    }
  }
  CloseAllFiles();
  unlink(path);
  state.SetBytesProcessed(state.iterations() * (sizeof kFixedRecord + 9));
}
BENCHMARK(BM_WriteOutputRecord);

}  // namespace
