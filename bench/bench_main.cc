// Speed and memory of the plug-in, measured through its exports as a file
// manager calls them and compared with the physical limit measured in the
// same run: opening each package once and inflating the parts a full
// evaluation needs. Prints Google Benchmark's table, then the ratio report.
//
//   quillet_bench [--benchmark_... options]     benchmarks and ratio report
//   quillet_bench --describe FILE...            every field of each file
//   quillet_bench --describe-reverse FILE...    the same, asked last field first
//   quillet_bench --peak-memory-child OUT DOC... helper of the memory probe
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/document_cache.h"
#include "document_generator.h"
#include "host_calls.h"
#include "parallel_ceiling.h"
#include "peak_memory.h"
#include "physical_limit.h"
#include "platform/platform.h"
#include "platform/test_control.h"
#include "plugin/field_catalogue.h"
#include "read_accounting.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1000.0 * 1000.0;

// ---------------------------------------------------------------- inputs

struct FileSet {
  std::string name;
  std::vector<std::string> files;
  std::vector<std::u16string> hostPaths;
  uint64_t wordXmlBytes = 0;
  uint64_t largestPart = 0;
};

std::string DataDir() {
  if (const char* dir = std::getenv("QUILLET_BENCH_DATA")) return dir;
#ifdef QUILLET_BENCH_DATA_DIR
  return QUILLET_BENCH_DATA_DIR;
#else
  return "bench-data";
#endif
}

FileSet MakeSet(const std::string& name, const std::vector<std::string>& files) {
  FileSet set;
  set.name = name;
  set.files = files;
  for (const std::string& file : files) {
    set.hostPaths.push_back(HostPath(file));
    set.wordXmlBytes += WordXmlBytes(file);
    set.largestPart = std::max(set.largestPart, LargestNeededPart(file));
  }
  return set;
}

// Sizes in MB of word XML; QUILLET_BENCH_SIZES="1,10" picks fewer.
std::vector<int> GeneratedSizes() {
  std::vector<int> sizes;
  const char* chosen = std::getenv("QUILLET_BENCH_SIZES");
  std::string list = chosen ? chosen : "1,10,100";
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const int size = std::atoi(list.substr(at, comma - at).c_str());
    if (size > 0) sizes.push_back(size);
    at = comma + 1;
  }
  return sizes;
}

std::string GeneratedPath(int megabytes) {
  return DataDir() + "/generated-" + std::to_string(megabytes) + "MB-v2.docx";
}

// Copies in build/ for the edits, so the generated originals stay as made.
std::string EditCopyPath(int megabytes) { return DataDir() + "/edit-" + std::to_string(megabytes) + "MB.docx"; }

// ---------------------------------------------------------------- copying

// A copy that is as safe as the plug-in's rewrite (read, write, flush to
// disk), done the cheapest way: one reused buffer, nothing held whole.
bool CopyFileFlushed(const std::string& from, const std::string& to) {
  FILE* in = OpenFileForReading(from);
  if (!in) return false;
  RemoveFile(to);
  FILE* out = nullptr;
  if (CreateFileExclusively(to, 0644, &out) != CreateResult::kCreated) {
    CloseFile(in);
    return false;
  }
  static std::vector<char> buffer(1 << 20);
  bool ok = true;
  size_t n;
  while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) ok = WriteFileBytes(out, buffer.data(), n);
  CloseFile(in);
  ok = ok && FlushFileToDisk(out);
  return CloseFile(out) && ok;
}

// ---------------------------------------------------------------- results

// Seconds per iteration of each benchmark: the least disturbed repetition.
std::map<std::string, double> g_seconds;

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.function_name;
      auto it = g_seconds.find(name);
      if (it == g_seconds.end() || seconds < it->second) g_seconds[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

int Repetitions() {
  const char* text = std::getenv("QUILLET_BENCH_REPETITIONS");
  const int n = text ? std::atoi(text) : 3;
  return n > 0 ? n : 3;
}

benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* b, bool heavy) {
  b->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(Repetitions());
  if (heavy) b->Iterations(1);
  return b;
}

// ---------------------------------------------------------------- benchmarks

std::vector<int> AllFieldsBut(int left) {
  std::vector<int> fields;
  for (int field = 0; field < 34; ++field) {
    if (field != left) fields.push_back(field);
  }
  return fields;
}

// Requests the fields in turn from the file just read, the cache holding it;
// after the last field the next file of the set is read (untimed).
void RegisterWarm(const std::string& name, const FileSet* s, const std::vector<int>& fields) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [s, fields](benchmark::State& state) {
                                 size_t file = 0;
                                 size_t next = 0;
                                 ForgetCachedFile();
                                 ReadAllFields(s->hostPaths[file]);
                                 for (auto _ : state) {
                                   benchmark::DoNotOptimize(ReadField(s->hostPaths[file], fields[next]));
                                   if (++next == fields.size()) {
                                     next = 0;
                                     if (s->hostPaths.size() > 1) {
                                       state.PauseTiming();
                                       file = (file + 1) % s->hostPaths.size();
                                       ReadAllFields(s->hostPaths[file]);
                                       state.ResumeTiming();
                                     }
                                   }
                                 }
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(Repetitions());
}

void RegisterReading(const FileSet& set, bool heavy) {
  const FileSet* s = &set;
  Configure(benchmark::RegisterBenchmark(("baseline/" + set.name).c_str(),
                                         [s](benchmark::State& state) {
                                           for (auto _ : state) {
                                             for (const std::string& file : s->files)
                                               benchmark::DoNotOptimize(InflateNeededParts(file));
                                           }
                                         }),
            heavy);
  Configure(benchmark::RegisterBenchmark(("cold/" + set.name).c_str(),
                                         [s](benchmark::State& state) {
                                           for (auto _ : state) {
                                             state.PauseTiming();
                                             ForgetCachedFile();
                                             state.ResumeTiming();
                                             for (const std::u16string& path : s->hostPaths) ReadAllFields(path);
                                           }
                                         }),
            heavy);
  Configure(benchmark::RegisterBenchmark(("columns/" + set.name).c_str(),
                                         [s](benchmark::State& state) {
                                           for (auto _ : state) {
                                             state.PauseTiming();
                                             ForgetCachedFile();
                                             state.ResumeTiming();
                                             for (const std::u16string& path : s->hostPaths) ReadListingColumns(path);
                                           }
                                         }),
            heavy);
  // One more field of the file just read: every field in turn, the cache
  // holding the file. For a set of many files each gets its turn. The
  // protection kind is measured apart: it is looked up in the language file
  // and logged on every call, which the other fields never are.
  RegisterWarm("warm/" + set.name, s, AllFieldsBut(-1));
  RegisterWarm("warm-untranslated/" + set.name, s, AllFieldsBut(FIELD_DOCUMENT_PROTECTION));
  RegisterWarm("warm-protection/" + set.name, s, {FIELD_DOCUMENT_PROTECTION});
}

// ---------------------------------------------------------------- host threads

constexpr int kHostThreadCounts[] = {1, 2, 4};

std::string ThreadsName(const FileSet& set, int threads) {
  return "cold-threads/" + set.name + "/" + std::to_string(threads);
}

// All 34 fields of every file by `threads` host threads, each taking the
// next file not yet taken, as a host's workers take the next file of a
// folder; cache empty at the start. (Dealt out in turn, file i to thread
// i mod threads, the producers' set gave one of two threads all its large
// settings parts: twice the other's work, so that two threads could not
// have been more than 1.53x one whatever the code.)
void RegisterHostThreads(const FileSet& set) {
  const FileSet* s = &set;
  for (int threads : kHostThreadCounts) {
    Configure(benchmark::RegisterBenchmark(ThreadsName(set, threads).c_str(),
                                           [s, threads](benchmark::State& state) {
                                             for (auto _ : state) {
                                               state.PauseTiming();
                                               ForgetCachedFile();
                                               state.ResumeTiming();
                                               std::atomic<size_t> next{0};
                                               std::vector<std::thread> workers;
                                               for (int t = 0; t < threads; ++t) {
                                                 workers.emplace_back([s, &next] {
                                                   for (size_t i = next++; i < s->hostPaths.size(); i = next++)
                                                     ReadAllFields(s->hostPaths[i]);
                                                 });
                                               }
                                               for (std::thread& worker : workers) worker.join();
                                             }
                                           }),
              false);
  }
}

// Package reads per round of the alternating benchmark: the most seen.
uint64_t g_alternatingReads = 0;

// Two host threads, each on a document of its own, taking turns field by
// field: thread 0 asks field f of the first document, then thread 1 field f
// of the second, and so on through all 34 fields. A cache of one document
// reads a package on every turn.
void RegisterAlternating(const FileSet& set) {
  if (set.hostPaths.size() < 2) return;
  const FileSet* s = &set;
  Configure(benchmark::RegisterBenchmark(("alternating/" + set.name).c_str(),
                                         [s](benchmark::State& state) {
                                           for (auto _ : state) {
                                             state.PauseTiming();
                                             ForgetCachedFile();
                                             const uint64_t readsBefore = DocumentLoadCount();
                                             state.ResumeTiming();
                                             std::mutex mutex;
                                             std::condition_variable turnChanged;
                                             int turn = 0;  // even: thread 0, odd: thread 1
                                             auto take = [&](int self) {
                                               for (int field = 0; field < 34; ++field) {
                                                 std::unique_lock<std::mutex> lock(mutex);
                                                 turnChanged.wait(lock, [&] { return turn % 2 == self; });
                                                 lock.unlock();
                                                 ReadField(s->hostPaths[self], field);
                                                 lock.lock();
                                                 ++turn;
                                                 turnChanged.notify_all();
                                               }
                                             };
                                             std::thread other(take, 1);
                                             take(0);
                                             other.join();
                                             g_alternatingReads =
                                                 std::max(g_alternatingReads, DocumentLoadCount() - readsBefore);
                                           }
                                         }),
            false);
}

void RegisterEditing(const std::string& label, const std::string& original, bool heavy) {
  const std::string copy = EditCopyPath(std::atoi(label.c_str()));
  const std::string scratch = copy + ".copy";
  if (!CopyFileFlushed(original, copy)) {
    std::fprintf(stderr, "cannot copy %s to %s\n", original.c_str(), copy.c_str());
    return;
  }
  Configure(benchmark::RegisterBenchmark(("copy/" + label).c_str(),
                                         [copy, scratch](benchmark::State& state) {
                                           for (auto _ : state) {
                                             if (!CopyFileFlushed(copy, scratch)) state.SkipWithError("copy failed");
                                             state.PauseTiming();
                                             RemoveFile(scratch);
                                             state.ResumeTiming();
                                           }
                                         }),
            heavy);
  // The same copy put in the place of an older copy, as an edit puts its new
  // package in the place of the document: the file system then also releases
  // the replaced file, which the plain copy never has to.
  const std::string replaced = copy + ".replaced";
  if (!CopyFileFlushed(original, replaced)) std::fprintf(stderr, "cannot copy %s\n", replaced.c_str());
  Configure(benchmark::RegisterBenchmark(("copy-replace/" + label).c_str(),
                                         [copy, scratch, replaced](benchmark::State& state) {
                                           for (auto _ : state) {
                                             if (!CopyFileFlushed(copy, scratch) || !ReplaceFileWith(scratch, replaced))
                                               state.SkipWithError("copy and replace failed");
                                           }
                                         }),
            heavy);
  // Each edit writes a title that differs from the current one, so every
  // call rewrites the package; the cache is empty, as after any change.
  auto round = std::make_shared<int>(0);  // across repetitions too
  Configure(benchmark::RegisterBenchmark(("edit-title/" + label).c_str(),
                                         [copy, round](benchmark::State& state) {
                                           const std::u16string path = HostPath(copy);
                                           for (auto _ : state) {
                                             const std::u16string title =
                                                 (*round)++ % 2 ? u"Bench title A" : u"Bench title B";
                                             if (!SetTitle(path, title)) state.SkipWithError("set title failed");
                                           }
                                         }),
            heavy);
  Configure(benchmark::RegisterBenchmark(("edit-tracking/" + label).c_str(),
                                         [copy](benchmark::State& state) {
                                           const std::u16string path = HostPath(copy);
                                           for (auto _ : state) {
                                             if (!EnableChangeTracking(path))
                                               state.SkipWithError("enable tracking failed");
                                           }
                                         }),
            heavy);
}

// ---------------------------------------------------------------- report

double Seconds(const std::string& name) {
  auto it = g_seconds.find(name);
  return it == g_seconds.end() ? 0.0 : it->second;
}

void Verdict(const std::string& what, double ratio, double target, const char* unit) {
  const bool met = ratio > 0 && ratio <= target;
  std::printf("  %-58s %9.4g%s / <= %g%s / %s\n", what.c_str(), ratio, unit, target, unit, met ? "met" : "MISSED");
}

// Peak memory of a process whose cache holds as many documents as it can.
struct FullCachePeak {
  int size = 0;        // MB of word XML of each document
  uint64_t bytes = 0;  // 0 when not measured
};

void VerdictAtLeast(const std::string& what, double ratio, double target, const char* unit) {
  const bool met = ratio >= target;
  std::printf("  %-58s %9.4g%s / >= %g%s / %s\n", what.c_str(), ratio, unit, target, unit, met ? "met" : "MISSED");
}

double g_parallelCeiling = 0;
double g_inflatingCeiling = 0;

void PrintHostThreads(const std::vector<FileSet>& sets) {
  if (g_parallelCeiling > 0) {
    std::printf(
        "  a loop that only computes, on 2 threads at once: %.2fx the speed of 1 (the most this machine gives "
        "now)\n",
        g_parallelCeiling);
  }
  if (g_inflatingCeiling > 0) {
    std::printf("  a loop that inflates and checks CRCs, on 2 threads at once: %.2fx the speed of 1\n",
                g_inflatingCeiling);
  }
  for (const FileSet& set : sets) {
    const double one = Seconds(ThreadsName(set, 1));
    if (one <= 0) continue;
    std::printf("  %s, cold, all 34 fields, by host threads:", set.name.c_str());
    for (int threads : kHostThreadCounts) {
      const double seconds = Seconds(ThreadsName(set, threads));
      std::printf(" %d: %.2f ms (%.2fx)", threads, seconds * 1e3, seconds > 0 ? one / seconds : 0);
    }
    std::printf("\n");
    const double two = Seconds(ThreadsName(set, 2));
    VerdictAtLeast("cold, " + set.name + ", 2 host threads (x the speed of 1)", two > 0 ? one / two : 0, 1.7, "x");
    if (g_parallelCeiling > 0 && two > 0) {
      // What the code loses on two threads, apart from what the machine's
      // other work takes: 1 when it scales as well as a loop that only computes.
      std::printf("    2 host threads against what 2 threads of a loop that only computes get: %.2f\n",
                  one / two / g_parallelCeiling);
    }
    if (g_inflatingCeiling > 0 && two > 0) {
      // The same against work like the cold read's own, which two logical
      // processors of one core cannot both run at full speed.
      std::printf("    2 host threads against what 2 threads of a loop that inflates get: %.2f\n",
                  one / two / g_inflatingCeiling);
    }
    std::printf("    4 host threads on %u cores: %.2fx the speed of 1\n", std::thread::hardware_concurrency(),
                Seconds(ThreadsName(set, 4)) > 0 ? one / Seconds(ThreadsName(set, 4)) : 0);
    const double alternating = Seconds("alternating/" + set.name);
    if (alternating > 0) {
      std::printf("  two threads taking turns on two documents, all 34 fields each: %.2f ms\n", alternating * 1e3);
      const bool met = g_alternatingReads == 2;
      std::printf("  %-58s %9llu / == 2 / %s\n", "package reads, two documents asked alternately",
                  static_cast<unsigned long long>(g_alternatingReads), met ? "met" : "MISSED");
    }
  }
}

// The machine's load: the figures of a shared machine are read with it.
std::string LoadAverage() {
  std::string text;
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    char line[128];
    if (std::fgets(line, sizeof line, file)) text = line;
    std::fclose(file);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.empty() ? "unknown" : text;
}

std::string g_loadAtStart;

// Reads of each set, counted at the seam in a pass of their own after the
// timed runs (one cold all-fields read of every file).
std::map<std::string, ReadCost> g_readCosts;

void PrintReadCosts(const std::vector<FileSet>& sets) {
  std::printf("\n  reads per document, cold, all 34 fields (counted at the platform seam)\n");
  std::printf("  %-22s %7s %7s %12s %12s %12s %9s %9s\n", "set", "opens", "reads", "KB read", "KB needed", "KB file",
              "read/need", "read/file");
  for (const FileSet& set : sets) {
    auto it = g_readCosts.find(set.name);
    if (it == g_readCosts.end() || it->second.documents == 0) continue;
    const ReadCost& c = it->second;
    const double n = static_cast<double>(c.documents);
    std::printf("  %-22s %7.2f %7.2f %12.1f %12.1f %12.1f %8.2fx %8.3fx\n", set.name.c_str(), c.opens / n, c.reads / n,
                c.bytes / n / 1000.0, c.needed / n / 1000.0, c.fileBytes / n / 1000.0,
                c.needed > 0 ? static_cast<double>(c.bytes) / static_cast<double>(c.needed) : 0,
                c.fileBytes > 0 ? static_cast<double>(c.bytes) / static_cast<double>(c.fileBytes) : 0);
  }
  for (const FileSet& set : sets) {
    auto it = g_readCosts.find(set.name);
    if (it == g_readCosts.end() || it->second.documents == 0) continue;
    const ReadCost& c = it->second;
    const double n = static_cast<double>(c.documents);
    const double ratio = c.needed > 0 ? static_cast<double>(c.bytes) / static_cast<double>(c.needed) : 0;
    if (set.name == "corpus") {
      Verdict("opens per document, corpus", c.opens / n, 2, "");
      Verdict("read calls per document, corpus", c.reads / n, 8, "");
      Verdict("bytes read / bytes needed, corpus", ratio, 1.5, "x");
    } else if (set.name == "large-media") {
      Verdict("bytes read / bytes needed, large stored media", ratio, 2, "x");
    } else {
      Verdict("bytes read / bytes needed, " + set.name, ratio, 1.5, "x");
    }
  }
}

void PrintReport(const std::vector<FileSet>& sets, const std::vector<int>& sizes,
                 const std::map<int, std::pair<uint64_t, uint64_t>>& peaks, const FullCachePeak& fullCache,
                 const std::vector<int>& editSizes) {
  std::printf("\n==== Quillet speed and memory: ratios measured in this run\n");
  std::printf(
      "  times: the fastest of %d repetitions; baseline = open each package once and inflate\n"
      "  docProps/* and every word XML part with libzip\n\n",
      Repetitions());
  std::printf("  load average (1, 5, 15 min) at the start: %s; at the end: %s\n\n", g_loadAtStart.c_str(),
              LoadAverage().c_str());
  std::printf("  %-22s %10s %10s %10s %10s %12s %9s %9s\n", "set", "wordXML MB", "baseline", "cold-34", "columns-5",
              "warm field", "cold/base", "col/base");
  for (const FileSet& set : sets) {
    const double base = Seconds("baseline/" + set.name), cold = Seconds("cold/" + set.name),
                 columns = Seconds("columns/" + set.name), warm = Seconds("warm/" + set.name);
    std::printf("  %-22s %10.2f %8.2fms %8.2fms %8.2fms %10.2fus %8.2fx %8.2fx\n", set.name.c_str(),
                set.wordXmlBytes / kMegabyte, base * 1e3, cold * 1e3, columns * 1e3, warm * 1e6,
                base > 0 ? cold / base : 0, base > 0 ? columns / base : 0);
  }
  std::printf("\n  targets (ratio / target / met|MISSED)\n");
  for (const FileSet& set : sets) {
    const double base = Seconds("baseline/" + set.name), cold = Seconds("cold/" + set.name);
    Verdict("cold, all 34 fields, " + set.name + " (x baseline)", base > 0 ? cold / base : 0, 1.5, "x");
  }
  PrintReadCosts(sets);
  for (const FileSet& set : sets) {
    const double coldPerFile = Seconds("cold/" + set.name) / static_cast<double>(set.files.size());
    const double warm = Seconds("warm/" + set.name);
    Verdict("warm field, " + set.name + " (x the file's cold load)", coldPerFile > 0 ? warm / coldPerFile : 0, 0.001,
            "");
    const double untranslated = Seconds("warm-untranslated/" + set.name);
    const double protection = Seconds("warm-protection/" + set.name);
    Verdict("  of it, the 33 untranslated fields", coldPerFile > 0 ? untranslated / coldPerFile : 0, 0.001, "");
    std::printf("    and the protection kind alone (language file read, log line written): %.2f us, %.4g\n",
                protection * 1e6, coldPerFile > 0 ? protection / coldPerFile : 0);
  }
  if (std::count(sizes.begin(), sizes.end(), 1) && std::count(sizes.begin(), sizes.end(), 100)) {
    const FileSet* one = nullptr;
    const FileSet* hundred = nullptr;
    for (const FileSet& set : sets) {
      if (set.name == "generated-1MB") one = &set;
      if (set.name == "generated-100MB") hundred = &set;
    }
    if (one && hundred) {
      const double perMbOne = Seconds("cold/" + one->name) / (one->wordXmlBytes / kMegabyte);
      const double perMbHundred = Seconds("cold/" + hundred->name) / (hundred->wordXmlBytes / kMegabyte);
      Verdict("cold time per MB, 100 MB vs 1 MB", perMbOne > 0 ? perMbHundred / perMbOne : 0, 1.5, "x");
    }
  }
  for (const auto& [size, peak] : peaks) {
    const double largest = static_cast<double>(peak.second);
    const double allowed = 4 * largest + 16 * 1024 * 1024;
    std::printf("  peak memory, generated-%dMB: %.1f MiB, largest part %.1f MiB (%.2fx), allowed %.1f MiB\n", size,
                peak.first / 1048576.0, largest / 1048576.0, largest > 0 ? peak.first / largest : 0,
                allowed / 1048576.0);
    Verdict("peak memory, generated-" + std::to_string(size) + "MB (x allowance)",
            allowed > 0 ? peak.first / allowed : 0, 1, "x");
  }
  if (fullCache.bytes > 0 && peaks.count(fullCache.size)) {
    const auto& one = peaks.at(fullCache.size);
    const double allowed = 4 * static_cast<double>(one.second) + 16 * 1024 * 1024;
    const size_t further = kCachedDocumentCount - 1;
    const double perFurther =
        (static_cast<double>(fullCache.bytes) - static_cast<double>(one.first)) / static_cast<double>(further);
    std::printf(
        "  peak memory, %zu cached generated-%dMB documents: %.1f MiB (one: %.1f MiB, %+.2f MiB each further)\n",
        kCachedDocumentCount, fullCache.size, fullCache.bytes / 1048576.0, one.first / 1048576.0,
        perFurther / 1048576.0);
    Verdict("peak memory, cache full of generated-" + std::to_string(fullCache.size) + "MB (x allowance)",
            fullCache.bytes / allowed, 1, "x");
  }
  PrintHostThreads(sets);
  for (int size : editSizes) {
    const std::string label = std::to_string(size) + "MB";
    const double copy = Seconds("copy/" + label);
    std::printf("  edits of generated-%s: copy %.2f ms, title %.2f ms (%.2fx), tracking %.2f ms (%.2fx)\n",
                label.c_str(), copy * 1e3, Seconds("edit-title/" + label) * 1e3,
                copy > 0 ? Seconds("edit-title/" + label) / copy : 0, Seconds("edit-tracking/" + label) * 1e3,
                copy > 0 ? Seconds("edit-tracking/" + label) / copy : 0);
  }
  if (!editSizes.empty()) {
    const int largest = editSizes.back();
    const std::string label = std::to_string(largest) + "MB";
    const double copy = Seconds("copy/" + label);
    Verdict("edit title, generated-" + label + " (x copying the file)",
            copy > 0 ? Seconds("edit-title/" + label) / copy : 0, 1.5, "x");
    const double copyReplace = Seconds("copy-replace/" + label);
    std::printf("    against a copy that replaces an older copy (%.2f ms): %.3fx\n", copyReplace * 1e3,
                copyReplace > 0 ? Seconds("edit-title/" + label) / copyReplace : 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--peak-memory-child") {
    return RunPeakMemoryChild(std::vector<std::string>(argv + 3, argv + argc), argv[2]);
  }
  if (argc >= 2 && (std::string(argv[1]) == "--describe" || std::string(argv[1]) == "--describe-reverse")) {
    const bool reverse = std::string(argv[1]) == "--describe-reverse";
    for (int i = 2; i < argc; ++i) {
      ForgetCachedFile();
      std::printf("== %s\n%s", argv[i], DescribeAllFields(HostPath(argv[i]), reverse).c_str());
    }
    return 0;
  }

  std::error_code ec;
  fs::create_directories(fs::u8path(DataDir()), ec);
  std::vector<FileSet> sets;
  const std::string corpus = CorpusDir();
  const std::vector<std::string> corpusFiles = CorpusFiles(corpus);
  if (corpusFiles.empty()) {
    std::printf("corpus set skipped: no .docx files under '%s' (set QUILLET_CORPUS)\n", corpus.c_str());
  } else {
    sets.push_back(MakeSet("corpus", corpusFiles));
  }
  // Documents as several producers write them, and one whose bulk is a
  // picture stored uncompressed (the case where a buffered reader reads
  // far more than the fields need).
  {
    std::vector<std::string> producers;
    if (EnsureProducerDocuments(DataDir(), 24, &producers)) {
      sets.push_back(MakeSet("producers", producers));
    } else {
      std::fprintf(stderr, "cannot write the producers' documents into %s\n", DataDir().c_str());
    }
    const std::string media = DataDir() + "/large-media-50MB.docx";
    if (EnsureLargeMediaDocument(media, 50ull * 1000 * 1000)) {
      sets.push_back(MakeSet("large-media", {media}));
    } else {
      std::fprintf(stderr, "cannot write %s\n", media.c_str());
    }
  }
  const std::vector<int> sizes = GeneratedSizes();
  for (int size : sizes) {
    const std::string path = GeneratedPath(size);
    if (!EnsureGeneratedDocument(path, static_cast<uint64_t>(size) * 1000 * 1000)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    sets.push_back(MakeSet("generated-" + std::to_string(size) + "MB", {path}));
  }

  for (const FileSet& set : sets) RegisterReading(set, set.wordXmlBytes > 50 * kMegabyte);
  for (const FileSet& set : sets) {
    if (set.name != "corpus" && set.name != "producers") continue;
    RegisterHostThreads(set);
    if (set.name == "corpus") RegisterAlternating(set);
  }
  std::vector<int> editSizes;
  if (!sizes.empty()) {
    editSizes.push_back(*std::min_element(sizes.begin(), sizes.end()));
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    if (largest != editSizes.front()) editSizes.push_back(largest);
  }
  for (int size : editSizes) RegisterEditing(std::to_string(size) + "MB", GeneratedPath(size), size >= 50);

  benchmark::Initialize(&argc, argv);
  g_loadAtStart = LoadAverage();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const FileSet& set : sets) g_readCosts[set.name] = MeasureReadCost(set.files, set.hostPaths);
  g_parallelCeiling = ComputingCeiling();
  g_inflatingCeiling = InflatingCeiling();

  // Peak memory: a fresh process per size, so that nothing of this run counts.
  std::map<int, std::pair<uint64_t, uint64_t>> peaks;
  const std::string self = fs::read_symlink("/proc/self/exe", ec).u8string();
  for (int size : sizes) {
    const std::string path = GeneratedPath(size);
    peaks[size] = {MeasureChildPeak(self, {path}, DataDir() + "/peak-report.txt"), LargestNeededPart(path)};
  }
  // The cache full of the largest document, under as many names (hard links:
  // the cache knows documents by path).
  FullCachePeak fullCache;
  if (!sizes.empty()) {
    fullCache.size = *std::max_element(sizes.begin(), sizes.end());
    const std::string path = GeneratedPath(fullCache.size);
    std::vector<std::string> names;
    for (size_t i = 0; i < kCachedDocumentCount; ++i) {
      names.push_back(DataDir() + "/cached-" + std::to_string(i) + "-" + std::to_string(fullCache.size) + "MB.docx");
      fs::remove(fs::u8path(names.back()), ec);
      fs::create_hard_link(fs::u8path(path), fs::u8path(names.back()), ec);
      if (ec) names.clear();
    }
    if (!names.empty()) fullCache.bytes = MeasureChildPeak(self, names, DataDir() + "/peak-report.txt");
  }
  PrintReport(sets, sizes, peaks, fullCache, editSizes);
  benchmark::Shutdown();
  return 0;
}
