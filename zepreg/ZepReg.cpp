/*
 * Runs one registry command: RunZepReg builds a ZepRegRun, whose Run finds the verb in a table,
 * parses the remaining arguments and calls that verb's method. The verb methods turn the KEY
 * argument into a hive path and a name to show through Key, and return the exit status, with Fail
 * writing the reason to the error stream. Deleting a tree or all values, and importing, put their
 * many writes in one RegWriteScope that is either ended or cancelled. Export writes through a
 * FileReplacement, so its target changes only at the commit.
 */
#include "zepreg/ZepReg.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

#include "regfile/OpenKey.h"
#include "regfile/RegFileReader.h"
#include "regfile/RegText.h"
#include "regfile/RegTree.h"
#include "regfile/ZepKey.h"
#include "registry/Hive.h"
#include "registry/RegWriteScope.h"
#include "zepreg/AccountReport.h"
#include "zepreg/CommandLine.h"
#include "zepreg/FileReplacement.h"
#include "zepreg/ValueData.h"

using namespace regfile;

namespace {

constexpr const char* kDone = "The operation completed successfully.";

// Written by hand, apart from the table in Run that decides which verbs and switches are accepted:
// a change to one needs the same change in the other.
constexpr const char* kUsage =
    "Usage: zepreg VERB ARGUMENTS\n"
    "ZEP's registry, with the verbs and switches of reg.exe. KEY is a key below\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP (HKLM\\... for short). Switches are\n"
    "written /x or -x.\n"
    "\n"
    "  zepreg query KEY [/v NAME | /ve] [/s]\n"
    "  zepreg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
    "  zepreg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  zepreg export KEY FILE [/y]\n"
    "  zepreg import FILE\n"
    "\n"
    "  /v NAME   the value NAME          /ve  the key's default value\n"
    "  /va       every value of the key  /s   (query) every key below too\n"
    "  /t TYPE   REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD,\n"
    "            REG_DWORD_LITTLE_ENDIAN, REG_DWORD_BIG_ENDIAN, REG_QWORD, REG_BINARY\n"
    "            or REG_NONE\n"
    "  /s SEP    (add) the one character that separates the strings of REG_MULTI_SZ\n"
    "            data; \\0 unless given\n"
    "  /d DATA   the data: a text, a number (decimal or 0x...), or hexadecimal digits\n"
    "  (add without /v or /ve sets the key's default value)\n"
    "  /f        do not ask before overwriting or deleting\n"
    "  /y        overwrite the file without asking\n"
    "  /reg:32 or /reg:64  accepted and ignored: ZEP's key is the same in both views\n"
    "\n"
    "Exports are regedit files (\"Windows Registry Editor Version 5.00\", UTF-16LE).\n"
    "Imports take those and REGEDIT4 files; an import is written as it is read, in\n"
    "one commit, or not at all. The hive is the one in ZEPADMIN_HIVE, else ZEP\n"
    "Administrator's own. Exit status: 0 done, 1 not done. See zepreg(8).\n";

// The question mark forms must match exactly, while h is taken in either case. Run uses this both
// for the verb itself and for the arguments after it.
bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "/?" || arg == "-?" || strcasecmp(arg.c_str(), "/h") == 0 ||
           strcasecmp(arg.c_str(), "-h") == 0;
}

// One command from its arguments to its exit status. It holds references to the caller's streams,
// so it must not outlive them.
class ZepRegRun {
public:
    ZepRegRun(std::ostream& out, std::ostream& err, std::istream& in)
        : out_(out), err_(err), in_(in) {}
    int Run(const std::vector<std::string>& args);

private:
    int Query(const CommandLine& line);
    int Add(const CommandLine& line);
    int Delete(const CommandLine& line);
    int Export(const CommandLine& line);
    int Import(const CommandLine& line);

    // The key argument as a hive path and as shown; false, told, when it is no ZEP key.
    bool Key(const std::string& argument, std::string& path, std::string& shown);
    bool Confirm(const std::string& question);
    int Fail(const std::string& what, LONG code = ERROR_SUCCESS);
    // How a query walks: into every subkey or not, and for one value or all.
    struct QueryWalk {
        bool deep = false;
        // Null means every value. A pointer to an empty string is something else: it asks for the
        // default value alone.
        const std::string* only = nullptr;
        // Mutable because QueryKey hands the same const walk down its recursion, and each level
        // adds to this one total, which Query prints at the end.
        mutable size_t matches = 0;
    };
    int QueryValues(HKEY key, const std::string& shown, const std::string* only);
    int QueryKey(HKEY key, const std::string& shown, const QueryWalk& walk, bool top);
    bool ValueName(const CommandLine& line, std::string& name);
    int DeleteAllValues(HKEY key, const std::string& shown);
    int DeleteKey(const std::string& path, const std::string& shown);
    int Done(RegWriteScope& scope, const std::string& failure);
    int Undone(RegWriteScope& scope, const std::string& failure, LONG code);
    void ReportLeftOut(const RegFileReader& reader);

    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
};

// The result is 1 in every case, so a verb can return it directly as its exit status. With the
// default code only the text is printed, which suits faults that did not come from the registry.
int ZepRegRun::Fail(const std::string& what, LONG code) {
    err_ << "zepreg: " << what;
    if (code == ERROR_FILE_NOT_FOUND)
        err_ << ": not found";
    else if (code == ERROR_ACCESS_DENIED)
        err_ << ": access denied";
    else if (code != ERROR_SUCCESS)
        err_ << " (registry error " << code << ")";
    err_ << "\n";
    return 1;
}

bool ZepRegRun::Key(const std::string& argument, std::string& path, std::string& shown) {
    std::string problem;
    // One trailing backslash names the key before it, as reg.exe takes it; two name none.
    if (argument.size() >= 2 && argument.compare(argument.size() - 2, 2, "\\\\") == 0) {
        Fail("the key name ends in two backslashes: " + argument);
        return false;
    }
    path = ToZepPath(argument, true, problem);
    // An empty path is how ToZepPath refuses a key; the reason is then in problem. Callers need
    // only return 1 after a false result, since the person has been told here.
    if (path.empty()) {
        Fail(problem + ": " + argument);
        return false;
    }
    shown = std::string(kRootName) + "\\" + path;
    return true;
}

bool ZepRegRun::Confirm(const std::string& question) {
    out_ << question << " (Yes/No)? " << std::flush;
    std::string answer;
    // The end of the input counts as no, so a script run without input overwrites and deletes
    // nothing unless it gives the switch that skips the question. Only y and yes, in any case, are
    // agreement; "yes " with a blank after it is not.
    if (!std::getline(in_, answer)) answer.clear();
    const bool yes = strcasecmp(answer.c_str(), "y") == 0 || strcasecmp(answer.c_str(), "yes") == 0;
    if (!yes) err_ << "zepreg: nothing was done.\n";
    return yes;
}

// True when the line picks out a single value. An empty name stands for the default value, whether
// it comes from /ve or from /v with an empty argument. With neither switch the name is left as the
// caller had it.
bool ZepRegRun::ValueName(const CommandLine& line, std::string& name) {
    if (line.Has("ve")) {
        name.clear();
        return true;
    }
    std::optional<std::string> given = line.Value("v");
    if (given) name = *given;
    return given.has_value();
}

// Every value of a key, or the one named only, one a line as reg.exe shows them, under
// the key's name; how many, or -1 told.
int ZepRegRun::QueryValues(HKEY key, const std::string& shown, const std::string* only) {
    // The key's name goes out with the first value only, so a key without a matching value prints
    // nothing here and the caller decides whether to name it.
    const auto show = [&](int count, const std::string& name, DWORD type, const std::string& data) {
        if (count == 0) out_ << shown << "\n";
        out_ << "    " << (name.empty() ? "(Default)" : name) << "    " << TypeText(type) << "    "
             << DataText(type, data) << "\n";
    };
    std::string data;
    DWORD type = 0, size = 0;
    if (only) {
        // Asked first without a buffer, which yields the size; the second call then fills a buffer
        // of that size.
        LONG code = RegQueryValueExA(key, only->c_str(), nullptr, &type, nullptr, &size);
        if (code == ERROR_SUCCESS) {
            data.assign(size, '\0');
            code = RegQueryValueExA(key, only->c_str(), nullptr, &type,
                                    reinterpret_cast<LPBYTE>(data.data()), &size);
        }
        // A missing value is no fault here but a count of 0, so that a search through many keys
        // goes on past those that lack it. Query itself turns the 0 into an error when just one
        // key was asked.
        if (code == ERROR_FILE_NOT_FOUND) return 0;
        // The comma drops the 1 that Fail returns and gives -1 instead, since 1 would read as one
        // value shown.
        if (code != ERROR_SUCCESS) return Fail("cannot read " + shown, code), -1;
        // Named as the person named it, as reg.exe does.
        show(0, *only, type, data.substr(0, size));
        return 1;
    }
    // On the heap: the walk goes as deep as the keys do.
    std::string name(kMaxValueNameLength + 1, '\0');
    int shownCount = 0;
    for (DWORD index = 0;; ++index) {
        // The length goes in as the room in the buffer, terminator included, and comes back as the
        // length of the name without it. It must therefore be set anew before each of the two
        // calls, or a longer name after a short one would not fit.
        DWORD nameLength = static_cast<DWORD>(name.size());
        size = 0;
        LONG code =
            RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size);
        // The one way out of the loop without a fault; a key with no values arrives here at index
        // 0 and returns 0.
        if (code == ERROR_NO_MORE_ITEMS) return shownCount;
        if (code != ERROR_SUCCESS) return Fail("cannot read " + shown, code), -1;
        data.assign(size, '\0');
        nameLength = static_cast<DWORD>(name.size());
        code = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                             reinterpret_cast<LPBYTE>(data.data()), &size);
        if (code != ERROR_SUCCESS) return Fail("cannot read " + shown, code), -1;
        show(shownCount++, name.substr(0, nameLength), type, data);
    }
}

// A key as reg.exe shows it: its values under its name and a blank line, then its
// subkeys, each a line, or with deep each in full. A key with no values is not named,
// unless it is a subkey of a deep walk. Only a value named only, where given; matches
// counts what was shown of it.
int ZepRegRun::QueryKey(HKEY key, const std::string& shown, const QueryWalk& walk, bool top) {
    // A negative count has already been told by QueryValues, so only the status is passed on. The
    // values come before the subkeys, which gives the order of the printed walk.
    const int values = QueryValues(key, shown, walk.only);
    if (values < 0) return 1;
    walk.matches += static_cast<size_t>(values);
    if (values > 0)
        out_ << "\n";
    else if (walk.deep && !top && !walk.only)
        out_ << shown << "\n\n";
    for (DWORD index = 0;; ++index) {
        char name[kMaxKeyNameLength + 1];
        DWORD length = sizeof(name);
        LONG code = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS) return Fail("cannot list " + shown, code);
        const std::string child = shown + "\\" + std::string(name, length);
        // Without deep the subkeys are only listed by their full names and never opened, so one
        // that cannot be opened does not fail a shallow query.
        if (!walk.deep) {
            if (!walk.only) out_ << child << "\n";
            continue;
        }
        OpenKey subkey;
        if (LONG opened = subkey.Open(key, name, KEY_READ); opened != ERROR_SUCCESS)
            return Fail("cannot open " + child, opened);
        // A fault in any subkey ends the whole walk. It was told where it happened, so each level
        // above just returns 1.
        if (QueryKey(subkey, child, walk, false) != 0) return 1;
    }
    return 0;
}

int ZepRegRun::Query(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("query takes one KEY; see zepreg --help");
    std::string path, shown, name;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    OpenKey key;
    if (LONG code = key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ); code != ERROR_SUCCESS)
        return Fail("the key " + shown, code);
    const bool named = ValueName(line, name);
    QueryWalk walk{line.Has("s"), named ? &name : nullptr};
    out_ << "\n";
    // Only a query for one value without /s goes past this block. The difference shows when
    // nothing is found: a search prints 0 matches and exits with 0, while the plain query below
    // fails with "not found" for a named value.
    if (walk.deep || !named) {
        if (QueryKey(key, shown, walk, true) != 0) return 1;
        if (named) out_ << "End of search: " << walk.matches << " match(es) found.\n";
        return 0;
    }
    const int values = QueryValues(key, shown, &name);
    if (values < 0) return 1;
    if (values > 0) {
        out_ << "\n";
        return 0;
    }
    // A key's default value that was never set is shown as reg.exe shows it.
    if (!name.empty()) return Fail("the value " + name + " of " + shown, ERROR_FILE_NOT_FOUND);
    out_ << shown << "\n    (Default)    REG_SZ    (value not set)\n\n";
    return 0;
}

// Every argument is checked before the key is created, so a bad name, type or number leaves no new
// key behind. Only then is the overwrite question asked and the value set.
int ZepRegRun::Add(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("add takes one KEY; see zepreg --help");
    std::string path, shown, name, data, problem;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    // Without /v or /ve the key's default value is set, as reg.exe sets it.
    ValueName(line, name);
    // What an export could not write out again is not let in.
    if (name.size() > kMaxValueNameLength || !IsUtf8(name) ||
        name.find_first_of(std::string("\0\r\n", 3)) != std::string::npos)
        return Fail("the value name must be one line of UTF-8 text, at most 16383 characters");
    const std::string typeName = line.Value("t").value_or("REG_SZ");
    const std::optional<DWORD> type = TypeByName(typeName);
    if (!type) return Fail("unknown type " + typeName + "; see zepreg --help");
    if (line.Has("s") && *type != REG_MULTI_SZ) return Fail("/s goes with REG_MULTI_SZ only");
    // From here on data holds the bytes to store, terminators included. For example, /t REG_DWORD
    // /d 0x10 is the number 16 and becomes the four bytes 10 00 00 00.
    if (!ParseValueData(*type, line.Value("d"), line.Value("s"), data, problem))
        return Fail(problem);
    // Only the text types need this check: numbers and binary data may hold any byte, and
    // ParseValueData has already checked a REG_NONE text while converting it to UTF-16LE.
    if ((*type == REG_SZ || *type == REG_EXPAND_SZ || *type == REG_MULTI_SZ) && !IsUtf8(data))
        return Fail("the data is not UTF-8 text");
    OpenKey key;
    if (LONG code = key.Create(HKEY_LOCAL_MACHINE, path.c_str()); code != ERROR_SUCCESS)
        return Fail("cannot create " + shown, code);
    const std::string shownName = name.empty() ? "(Default)" : name;
    // The question comes after Create, yet a refusal still leaves nothing changed: a value can
    // only exist if its key did before, and a key just created has none to ask about.
    if (!line.Has("f") &&
        RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        !Confirm("Value " + shownName + " exists, overwrite"))
        return 1;
    if (LONG code =
            RegSetValueExA(key, name.c_str(), 0, *type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size()));
        code != ERROR_SUCCESS)
        return Fail("cannot set " + shownName + " of " + shown, code);
    out_ << kDone << "\n";
    return 0;
}

// Deletes the values one by one inside a scope, so that a fault halfway can take back those
// already deleted. A key without values counts as done.
int ZepRegRun::DeleteAllValues(HKEY key, const std::string& shown) {
    RegWriteScope scope;
    LONG code = scope.Begun();
    std::string valueName(kMaxValueNameLength + 1, '\0');
    while (code == ERROR_SUCCESS) {
        DWORD length = static_cast<DWORD>(valueName.size());
        // Index 0 on every turn, because each deletion moves the remaining values down. With a
        // rising index, the values A, B and C would lose A and C and keep B.
        code = RegEnumValueA(key, 0, valueName.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) return Done(scope, "cannot delete the values of " + shown);
        if (code == ERROR_SUCCESS) code = RegDeleteValueA(key, valueName.c_str());
    }
    // Reached when the scope could not begin, or when listing or deleting a value failed; code
    // holds whichever it was.
    return Undone(scope, "cannot delete the values of " + shown, code);
}

int ZepRegRun::DeleteKey(const std::string& path, const std::string& shown) {
    // A tree is many deletions, and the scope makes them one commit: either the key goes with
    // everything below it, or Undone tries to bring back what was deleted.
    RegWriteScope scope;
    LONG code = scope.Begun();
    if (code == ERROR_SUCCESS) code = DeleteTree(HKEY_LOCAL_MACHINE, path.c_str());
    if (code == ERROR_SUCCESS) return Done(scope, "cannot delete " + shown);
    return Undone(scope, "cannot delete " + shown, code);
}

// Takes the scope's writes back and says what could not be done, and whether what
// was done before the fault could be taken back too.
int ZepRegRun::Undone(RegWriteScope& scope, const std::string& failure, LONG code) {
    if (scope.Cancel() != ERROR_SUCCESS)
        return Fail(failure + "; what was done before could not be taken back", code);
    return Fail(failure + "; nothing was changed", code);
}

// Commits the scope's writes and says so; or says what could not be done.
int ZepRegRun::Done(RegWriteScope& scope, const std::string& failure) {
    // A commit can fail after every single write succeeded, so success is printed only once End
    // has returned without a fault.
    if (LONG code = scope.End(); code != ERROR_SUCCESS) return Fail(failure, code);
    out_ << kDone << "\n";
    return 0;
}

int ZepRegRun::Delete(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("delete takes one KEY; see zepreg --help");
    std::string path, shown, name;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    OpenKey key;
    // Opened before any question is asked, so that a missing or forbidden key is reported at once
    // and nobody confirms a deletion that cannot happen.
    if (LONG code = key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS);
        code != ERROR_SUCCESS)
        return Fail("the key " + shown, code);
    const bool force = line.Has("f");
    if (ValueName(line, name)) {
        const std::string shownName = name.empty() ? "(Default)" : name;
        if (!force && !Confirm("Delete the registry value " + shownName)) return 1;
        // A single deletion needs no scope of its own, as there is no earlier step to take back if
        // it fails.
        if (LONG code = RegDeleteValueA(key, name.c_str()); code != ERROR_SUCCESS)
            return Fail("the value " + shownName + " of " + shown, code);
        out_ << kDone << "\n";
        return 0;
    }
    if (line.Has("va")) {
        if (!force && !Confirm("Delete all values under the registry key " + shown)) return 1;
        return DeleteAllValues(key, shown);
    }
    if (!force && !Confirm("Permanently delete the registry key " + shown)) return 1;
    // Puts an empty OpenKey in place of the open one before the key is deleted. DeleteKey works
    // from the path and needs no handle.
    key = OpenKey();
    return DeleteKey(path, shown);
}

int ZepRegRun::Export(const CommandLine& line) {
    if (line.Positional().size() != 2) return Fail("export takes KEY and FILE; see zepreg --help");
    std::string path, shown;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    const std::string& file = line.Positional()[1];
    struct stat existing {};
    // The file is looked for only without /y, and the question is asked only if it exists. A
    // refusal comes before the FileReplacement is made, so no temporary file is created.
    if (!line.Has("y") && ::stat(file.c_str(), &existing) == 0 &&
        !Confirm("File " + file + " already exists. Overwrite it"))
        return 1;
    // Declared before the writer, whose sink refers to it. Any return before Commit leaves the
    // target as it was, and the destructor removes the temporary file.
    FileReplacement replacement(file);
    if (!replacement.Open()) return Fail(replacement.Problem());
    RegFileWriter writer([&](std::string_view bytes) { return replacement.Write(bytes); });
    std::string problem;
    if (LONG code = ExportTree(path, shown, writer, problem); code != ERROR_SUCCESS)
        return Fail(problem.empty() ? "cannot export " + shown : problem, code);
    // The order matters: first whether an earlier write failed, then the last bytes that Finish
    // hands over, then the commit. The first failure stops the rest, so a file with a part missing
    // is never renamed over the target.
    if (writer.SinkFailed() || !replacement.Write(writer.Finish()) || !replacement.Commit())
        return Fail(replacement.Problem());
    out_ << kDone << "\n";
    return 0;
}

// A line on the terminal that counts on, or a line each tenth of the file when the
// output is a file; only for files large enough to wait for. Told the steps written
// and how far into the file they are.
using ImportProgress = std::function<void(size_t steps, size_t done, size_t total)>;

ImportProgress ProgressLine(std::ostream& err, size_t fileSize) {
    constexpr size_t kWorthShowing = 1u << 20;
    // Below 1 MiB (1048576 bytes) the result is an empty function, which is why Import tests
    // progress before calling it.
    if (fileSize < kWorthShowing) return nullptr;
    const bool terminal = ::isatty(STDERR_FILENO);
    // The last percentage printed lives in the closure itself, hence mutable. The stream is held
    // by reference and must outlive the function.
    return [&err, terminal, shown = size_t(0)](size_t steps, size_t done, size_t total) mutable {
        const size_t percent = done * 100 / total;
        // Compares tens with the last percentage printed, not the last one seen. After a line at
        // 12, the calls at 13 to 19 are silent and the one at 20 prints, since 2 differs from 1.
        // The final call, where done equals total, always prints.
        if (!terminal && percent / 10 == shown / 10 && done != total) return;
        if (terminal && percent == shown && done != total) return;
        shown = percent;
        // On a terminal the carriage return writes each count over the one before, and only the
        // last gets a line end. Elsewhere each count is a line.
        err << (terminal ? "\r" : "") << "zepreg: imported " << steps << " steps (" << percent
            << "% of the file)" << (terminal && done != total ? "" : "\n") << std::flush;
    };
}

// The file's bytes, read once into a string of their size.
bool ReadFileWhole(const std::string& file, std::string& bytes, std::string& problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        problem = "cannot open " + file + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    // Asked of the open descriptor rather than the path, so type and size belong to the very file
    // that is read. A directory or a pipe is refused, as its size would not tell how much to read.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = file + " is not a file; nothing was imported";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // One read may return less than was asked for, so the loop goes on from done until the
        // string is full.
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int error = errno;
    ::close(fd);
    if (done != bytes.size()) {
        problem = "cannot read " + file + ": " + std::strerror(error);
        return false;
    }
    return true;
}

void ZepRegRun::ReportLeftOut(const RegFileReader& reader) {
    if (reader.LeftOutCount() == 0) return;
    out_ << "These keys of the file lie outside " << kRootName << "\\" << kZepKey
         << " and were left out:\n";
    for (const std::string& key : reader.LeftOut()) out_ << "  " << key << "\n";
    // The reader may keep fewer names than it counted. With 25 keys left out and 20 names kept,
    // the list ends in "and 5 more".
    if (reader.LeftOutCount() > reader.LeftOut().size())
        out_ << "  and " << reader.LeftOutCount() - reader.LeftOut().size() << " more\n";
}

int ZepRegRun::Import(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("import takes one FILE; see zepreg --help");
    const std::string& file = line.Positional()[0];
    std::string bytes, problem;
    if (!ReadFileWhole(file, bytes, problem)) return Fail(problem);
    // Made while bytes still has its size: the string is moved into the reader below and is not
    // used again.
    const ImportProgress progress = ProgressLine(err_, bytes.size());
    // Each step is written as it is read, all in one scope: the file is held once, and
    // a fault anywhere takes back everything written before it.
    RegWriteScope scope;
    if (LONG code = scope.Begun(); code != ERROR_SUCCESS)
        return Fail(file + ": the database could not be opened for writing", code);
    RegFileReader reader;
    StepWriter writer;
    ImportedUsers users;
    size_t steps = 0;
    LONG failed = ERROR_SUCCESS;
    std::uint32_t failedLine = 0;
    // The callback gets each step and stops the reading by returning false. Read is then false for
    // either of two faults: a write that failed, which leaves its code in failed, or one the
    // reader found, which leaves failed at ERROR_SUCCESS.
    const bool read =
        reader.Read(std::move(bytes), [&](const RegOperation& step, const std::string& key) {
            if ((failed = writer.Write(step, key)) != ERROR_SUCCESS) {
                failedLine = step.line;
                return false;
            }
            // Noted only once the step is written. The names are used after the commit, so the
            // account report never speaks of an import that was taken back.
            users.Note(step, key);
            // Steps are counted only when there is a progress function to show them, and reported
            // at 1024, 2048 and so on, to spare most steps the call.
            if (progress && ++steps % 1024 == 0) progress(steps, reader.Position(), reader.Size());
            return true;
        });
    // Closed on both paths, before the scope is cancelled or ended.
    writer.Close();
    if (!read) {
        problem = failed != ERROR_SUCCESS
                      ? "line " + std::to_string(failedLine) + " could not be written"
                      : reader.Problem();
        if (scope.Cancel() != ERROR_SUCCESS)
            return Fail(file + ": " + problem + "; what came before it could not be taken back");
        // For a fault of the reader, failed is still ERROR_SUCCESS, so Fail prints the reader's
        // problem without a registry error after it.
        return Fail(file + ": " + problem + "; nothing was imported", failed);
    }
    if (LONG code = scope.End(); code != ERROR_SUCCESS)
        return Fail(file + ": the database could not be written; nothing was imported", code);
    // Equal position and size mark the last call, which prints 100% and ends the line even if that
    // percentage was shown before.
    if (progress) progress(steps, reader.Size(), reader.Size());
    out_ << kDone << "\n";
    // Both reports follow the commit and are only information: keys left out or users without
    // accounts do not change the exit status of 0.
    ReportLeftOut(reader);
    ReportUsersWithoutAccounts(users.Names(), out_);
    return 0;
}

int ZepRegRun::Run(const std::vector<std::string>& args) {
    if (args.empty()) return Fail("no verb; see zepreg --help");
    const std::string& verb = args[0];
    if (IsHelp(verb)) {
        out_ << kUsage;
        return 0;
    }
    struct Verb {
        const char* name;
        // A pointer to the method that carries out the verb; all of them take the parsed line and
        // return the exit status, so Run can call any of them alike.
        int (ZepRegRun::*run)(const CommandLine&);
        std::vector<CommandLine::Switch> switches;
    };
    const Verb verbs[] = {
        {"query", &ZepRegRun::Query, {{"v", true}, {"ve", false}, {"s", false}}},
        {"add",
         &ZepRegRun::Add,
         {{"v", true}, {"ve", false}, {"t", true}, {"s", true}, {"d", true}, {"f", false}}},
        {"delete", &ZepRegRun::Delete, {{"v", true}, {"ve", false}, {"va", false}, {"f", false}}},
        {"export", &ZepRegRun::Export, {{"y", false}}},
        {"import", &ZepRegRun::Import, {}},
    };
    // Scripts choose the 32- or 64-bit view of the registry; ZEP's key is one key in both.
    const std::vector<CommandLine::Switch> views = {{"reg:32", false}, {"reg:64", false}};
    for (const Verb& v : verbs) {
        if (strcasecmp(verb.c_str(), v.name) != 0) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // A help switch of its own, not the value of a switch: "/d -h" is data.
        for (size_t i = 0; i < rest.size(); ++i) {
            // Looked for before the line is parsed, so that a request for help is answered even
            // when other arguments are wrong or missing.
            if (IsHelp(rest[i])) {
                out_ << kUsage;
                return 0;
            }
            for (const CommandLine::Switch& s : v.switches)
                if (s.takesValue && rest[i].size() > 1 &&
                    (rest[i][0] == '/' || rest[i][0] == '-') &&
                    strcasecmp(rest[i].c_str() + 1, s.name) == 0)
                    ++i;
        }
        CommandLine line;
        std::string problem;
        std::vector<CommandLine::Switch> switches = v.switches;
        switches.insert(switches.end(), views.begin(), views.end());
        // Parse takes a word that matches no listed switch as a positional argument. So "query KEY
        // /f" arrives with two positionals, and Query refuses it by their number.
        if (!line.Parse(rest, switches, problem)) return Fail(problem);
        // Each Has counts as 0 or 1, so "/v A /ve" gives 2 and is refused. A switch the verb does
        // not list is never set and adds nothing.
        int chosen = line.Has("v") + line.Has("ve") + line.Has("va");
        if (chosen > 1) return Fail("give only one of /v, /ve and /va");
        if (line.Has("reg:32") && line.Has("reg:64"))
            return Fail("give /reg:32 or /reg:64, not both");
        // The view switches end here: they were accepted so that parsing succeeds, and no verb
        // method looks at them.
        return (this->*v.run)(line);
    }
    return Fail("unknown verb " + verb + "; see zepreg --help");
}

}  // namespace

int RunZepReg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::istream& in) {
    return ZepRegRun(out, err, in).Run(args);
}

// Judged by the verb alone, in any case as Run takes it. No arguments, a request for help or an
// unknown verb give false, as do add, delete and import. Export counts as reading although it
// writes a file, since it leaves the registry as it is.
bool ZepRegOnlyReads(const std::vector<std::string>& args) {
    return !args.empty() && (strcasecmp(args[0].c_str(), "query") == 0 ||
                             strcasecmp(args[0].c_str(), "export") == 0);
}
