// zepreg import as the administrator runs it, a process of its own: its time and its
// peak resident size beside the file's, for an export of 100,000 users and for files
// of hostile shape. The bound aimed at is 64 MiB and twice the file.

#include <fstream>
#include <string>

#include "BenchData.h"
#include "ProgramRun.h"
#include "Scratch.h"
#include "regfile/RegFileWriter.h"
#include "regfile/RegText.h"
#include "regfile/RegTree.h"

namespace {

const std::string kZep = "SOFTWARE\\Quillmar\\ZEP";
const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

std::string UsersExport(int users) {
    BenchData::Get(users);
    regfile::RegFileWriter writer;
    std::string problem;
    regfile::ExportTree(kZep, "HKEY_LOCAL_MACHINE\\" + kZep, writer, problem);
    return writer.Finish();
}

// One key 400 levels deep of 250-character names, then 5,000 deletions of its
// default value: a path copied once a step would be 500 MB.
std::string DeepKeyFile() {
    std::string key = "[HKEY_LOCAL_MACHINE\\" + kZep;
    for (int i = 0; i < 400; ++i) key += "\\" + std::string(250, 'k');
    std::string file = kHead + key + "]\r\n";
    for (int i = 0; i < 5000; ++i) file += "@=-\r\n";
    return file;
}

// Half a million short values of one key: the cost of a step, not of a path.
std::string ManyValuesFile() {
    std::string file = kHead + "[HKEY_LOCAL_MACHINE\\" + kZep + "\\Many]\r\n";
    for (int i = 0; i < 500000; ++i) file += "\"v" + std::to_string(i) + "\"=dword:00000001\r\n";
    return file;
}

// A REGEDIT4 file in the Western code page whose comment of 30 MB would take three
// times that decoded.
std::string LongCommentFile() {
    return "REGEDIT4\r\n\r\n;" + std::string(30u << 20, '\x80') + "\r\n[HKEY_LOCAL_MACHINE\\" +
           kZep + "]\r\n";
}

// One text of 16 MiB in a REGEDIT4 file of the Western code page, each character an
// escaped backslash: 32 MiB on one line, which decoded whole would be held beside the
// file and the text.
std::string WesternTextFile() {
    const std::string escaped(2 * ((16u << 20) - 64), '\\');
    return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kZep + "\\Big]\r\n\"V\"=\"\xE9" + escaped +
           "\"\r\n";
}

// Eight megabytes of one Western letter in one text, each two bytes of UTF-8 once read.
std::string WesternLettersFile() {
    return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kZep + "\\Big]\r\n\"V\"=\"" +
           std::string(8u << 20, '\xE9') + "\"\r\n";
}

// A text of 16 MiB of UTF-8 in a regedit file of UTF-16, as regedit writes one.
std::string WideTextFile() {
    std::string text;
    for (size_t i = 0; i < (8u << 20); ++i) text += "\xC3\xA9";
    return "\xFF\xFE" + regfile::Utf8ToUtf16le(kHead + "[HKEY_LOCAL_MACHINE\\" + kZep +
                                               "\\Big]\r\n\"V\"=\"" + text + "\"\r\n")
                            .value();
}

// Ten megabytes of keys outside ZEP's, each left out.
std::string KeysLeftOutFile() {
    std::string file = kHead;
    while (file.size() < (10u << 20)) file += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n";
    return file;
}

// Runs zepreg import on the file into a fresh hive; seconds, and its peak in KiB.
double Import(const std::string& file, long long& peakKb) {
    Scratch scratch;
    if (!scratch.Made()) return -1;
    const std::string regFile = scratch / "in.reg";
    std::ofstream(regFile, std::ios::binary) << file;
    return programrun::RunToExit(
        {ZEPREG_PATH, "import", regFile},
        {"ZEPADMIN_HIVE=" + (scratch / "hklm.db"), "VRNKSEC_ROOT=" + (scratch / ""),
         "PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
        peakKb);
}

void Report(benchmark::State& state, const std::string& file) {
    long long peakKb = 0;
    for (auto _ : state) {
        const double seconds = Import(file, peakKb);
        if (seconds < 0) {
            state.SkipWithError("zepreg import failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double fileMiB = static_cast<double>(file.size()) / (1 << 20);
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = static_cast<double>(peakKb) / 1024;
    state.counters["bound_MiB"] = 64 + 2 * fileMiB;
}

void ZepRegImportUsers(benchmark::State& state) {
    Report(state, UsersExport(static_cast<int>(state.range(0))));
}
BENCHMARK(ZepRegImportUsers)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void ZepRegImportDeepKey(benchmark::State& state) {
    Report(state, DeepKeyFile());
}
BENCHMARK(ZepRegImportDeepKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ZepRegImportManyValues(benchmark::State& state) {
    Report(state, ManyValuesFile());
}
BENCHMARK(ZepRegImportManyValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ZepRegImportLongComment(benchmark::State& state) {
    Report(state, LongCommentFile());
}
BENCHMARK(ZepRegImportLongComment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ZepRegImportWesternText(benchmark::State& state) {
    Report(state, WesternTextFile());
}
BENCHMARK(ZepRegImportWesternText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ZepRegImportWesternLetters(benchmark::State& state) {
    Report(state, WesternLettersFile());
}
BENCHMARK(ZepRegImportWesternLetters)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void ZepRegImportWideText(benchmark::State& state) {
    Report(state, WideTextFile());
}
BENCHMARK(ZepRegImportWideText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ZepRegImportKeysLeftOut(benchmark::State& state) {
    Report(state, KeysLeftOutFile());
}
BENCHMARK(ZepRegImportKeysLeftOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
