/*
 * Runs one command in the manner of reg.exe against ZEP's part of the registry. RunZepReg builds a
 * ZepRegRun on the caller's streams, and Run picks the verb from a table, parses the rest of the
 * arguments with that verb's switches and calls its method. A verb method first turns its key
 * argument into a checked hive path, then asks before it overwrites or deletes unless told not to,
 * and only then touches the value, tree or file. Import has a file in place of the key. Failures
 * go through Fail, which prints the message and gives exit status 1.
 */
#include "zepreg/ZepReg.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "regfile/OpenKey.h"
#include "regfile/RegFileReader.h"
#include "regfile/RegText.h"
#include "regfile/RegTree.h"
#include "regfile/ZepKey.h"
#include "zepreg/AccountReport.h"
#include "zepreg/CommandLine.h"

using namespace regfile;

namespace {

constexpr const char* kDone = "The operation completed successfully.";

// Run holds the switches that are really parsed, in its table of verbs, so a switch added or
// changed there needs its line here too.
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
    "            REG_QWORD, REG_BINARY or REG_NONE\n"
    "  /s SEP    (add) what separates the strings of REG_MULTI_SZ data; \\0 unless given\n"
    "  /d DATA   the data: a text, a number (decimal or 0x...), or hexadecimal digits\n"
    "  /f        do not ask before overwriting or deleting\n"
    "  /y        overwrite the file without asking\n"
    "  /reg:32, /reg:64  accepted and ignored: ZEP's key is the same in both views\n"
    "\n"
    "Exports are regedit files (\"Windows Registry Editor Version 5.00\", UTF-16LE).\n"
    "Imports take those and REGEDIT4 files; an import is checked whole and written in\n"
    "one commit, or not at all. The hive is the one in ZEPADMIN_HIVE, else ZEP\n"
    "Administrator's own. Exit status: 0 done, 1 not done. See zepreg(8).\n";

struct TypeName {
    DWORD type;
    const char* name;
};
constexpr DWORD kQword = 11;
// Used both ways: TypeText prints these names and ParseData accepts them, in any case. A type
// added here without a case of its own in DataText and ParseData is shown and read as hexadecimal
// digits.
constexpr TypeName kTypes[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {kQword, "REG_QWORD"}};

std::string TypeText(DWORD type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t.name;
    // A type outside the table is still shown, by its number: type 8 becomes REG_8.
    return "REG_" + std::to_string(type);
}

std::string Number(unsigned long long value) {
    // The longest result is 0x, 16 digits and the NUL, 19 characters in all.
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

// Data as reg.exe shows it on one line.
std::string DataText(DWORD type, const std::string& data) {
    std::string text = data;
    switch (type) {
        // Text ends at its first NUL; bytes stored after that are not shown.
        case REG_SZ:
        case REG_EXPAND_SZ:
            return text.substr(0, text.find('\0'));
        // The closing NULs are dropped first, so only those between strings are left to show as
        // \0: the bytes a, NUL, b, NUL, NUL are shown as a\0b, a form that add takes back with its
        // default separator.
        case REG_MULTI_SZ: {
            while (!text.empty() && text.back() == '\0') text.pop_back();
            std::string shown;
            for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
            return shown;
        }
        case REG_DWORD:
        case kQword:
            // A number of the wrong size is not guessed at; it leaves the switch and is shown as
            // plain hexadecimal bytes.
            if (data.size() == (type == REG_DWORD ? 4u : 8u)) {
                unsigned long long number = 0;
                // The lowest byte is stored first, so the loop runs from the last byte down: 10 01
                // 00 00 gives 0x110.
                for (size_t i = data.size(); i-- > 0;)
                    number = (number << 8) | static_cast<unsigned char>(data[i]);
                return Number(number);
            }
            break;
        default:
            break;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : data) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// One run of the program. The int methods return the exit status, while the bool helpers Key and
// ParseData print their own message before they return false, so their callers just return 1 and
// must not report again.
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
    int QueryKey(HKEY key, const std::string& shown, bool deep);
    bool ValueName(const CommandLine& line, std::string& name);
    bool ParseData(const CommandLine& line, DWORD& type, std::string& data);

    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
};

// Always returns 1, so that a caller can report and leave in one statement. ERROR_SUCCESS means
// that no registry call is to blame, and the message then stands without a code.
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
    path = ToZepPath(argument, true, problem);
    // An empty path can only mean a refusal, because an accepted one holds at least the parts of
    // ZEP's own key.
    if (path.empty()) {
        Fail(problem + ": " + argument);
        return false;
    }
    shown = std::string(kRootName) + "\\" + path;
    return true;
}

// Only y or yes, in any case, agrees. The refusal is told here, so callers return without a
// message of their own.
bool ZepRegRun::Confirm(const std::string& question) {
    out_ << question << " (Yes/No)? " << std::flush;
    std::string answer;
    // At the end of input the answer counts as no, so a script without input must give /f or /y to
    // go ahead.
    if (!std::getline(in_, answer)) answer.clear();
    const bool yes = strcasecmp(answer.c_str(), "y") == 0 || strcasecmp(answer.c_str(), "yes") == 0;
    if (!yes) err_ << "zepreg: nothing was done.\n";
    return yes;
}

// True means that a single value is meant, and an empty name is then the key's default value,
// whether it came from /ve or from an empty /v. False means that neither switch was given, and
// name is left as it was.
bool ZepRegRun::ValueName(const CommandLine& line, std::string& name) {
    if (line.Has("ve")) {
        name.clear();
        return true;
    }
    std::optional<std::string> given = line.Value("v");
    if (given) name = *given;
    return given.has_value();
}

// Prints the key's values, then its subkeys: just their names when not deep, or each one in full
// by recursion. Returns the exit status, with any failure already told.
int ZepRegRun::QueryKey(HKEY key, const std::string& shown, bool deep) {
    out_ << "\n" << shown << "\n";
    // On the heap: the walk goes as deep as the keys do.
    std::string name(kMaxValueNameLength + 1, '\0');
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size()), size = 0, type = 0;
        // The first call gets the type and size alone, and the second fetches the data into a
        // buffer of that size.
        LONG code =
            RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS) return Fail("cannot read " + shown, code);
        std::string data(size, '\0');
        // The first call has overwritten nameLength with the length of the name it found, so the
        // room in the buffer must be set again.
        nameLength = static_cast<DWORD>(name.size());
        code = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                             reinterpret_cast<LPBYTE>(data.data()), &size);
        if (code != ERROR_SUCCESS) return Fail("cannot read " + shown, code);
        out_ << "    " << (nameLength ? name.substr(0, nameLength) : "(Default)") << "    "
             << TypeText(type) << "    " << DataText(type, data) << "\n";
    }
    for (DWORD index = 0;; ++index) {
        char name[kMaxKeyNameLength + 1];
        DWORD length = sizeof(name);
        LONG code = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS) return Fail("cannot list " + shown, code);
        const std::string child = shown + "\\" + std::string(name, length);
        if (!deep) {
            // The blank line sets the subkeys apart from the values, and is left out when there
            // are none.
            if (index == 0) out_ << "\n";
            out_ << child << "\n";
            continue;
        }
        OpenKey subkey;
        if (LONG opened = subkey.Open(key, name, KEY_READ); opened != ERROR_SUCCESS)
            return Fail("cannot open " + child, opened);
        // The level below has printed its failure; the status is only passed up, which ends the
        // whole walk at the first fault.
        if (QueryKey(subkey, child, true) != 0) return 1;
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
    // /s matters only when no value is named; with /v or /ve the query stays at this one key.
    if (!ValueName(line, name)) return QueryKey(key, shown, line.Has("s"));
    DWORD size = 0, type = 0;
    LONG code = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (code == ERROR_SUCCESS)
        code = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                reinterpret_cast<LPBYTE>(data.data()), &size);
    const std::string shownName = name.empty() ? "(Default)" : name;
    if (code != ERROR_SUCCESS) return Fail("the value " + shownName + " of " + shown, code);
    out_ << "\n"
         << shown << "\n    " << shownName << "    " << TypeText(type) << "    "
         << DataText(type, data) << "\n\n";
    return 0;
}

// Turns /t, /d and /s into the type number and the bytes to store. On false the reason is already
// printed, and type and data must not be used.
bool ZepRegRun::ParseData(const CommandLine& line, DWORD& type, std::string& data) {
    const std::string typeName = line.Value("t").value_or("REG_SZ");
    bool known = false;
    for (const TypeName& t : kTypes)
        if (strcasecmp(t.name, typeName.c_str()) == 0) {
            type = t.type;
            known = true;
        }
    if (!known) {
        Fail("unknown type " + typeName + "; see zepreg --help");
        return false;
    }
    // A missing /d is the same as an empty one: a text becomes a lone NUL, hexadecimal data has no
    // bytes, and a number is refused for want of digits.
    const std::string given = line.Value("d").value_or("");
    data.clear();
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            data = given + '\0';
            return true;
        case REG_MULTI_SZ: {
            // The default separator is two characters, a backslash and a zero, as typed on the
            // command line, not a NUL byte.
            const std::string separator = line.Value("s").value_or("\\0");
            if (separator.empty()) {
                Fail("the separator is empty");
                return false;
            }
            // Each string gets its own NUL, and the one added after the loop closes the list: a\0b
            // is stored as a, NUL, b, NUL, NUL. Empty data skips the loop and stores the closing
            // NUL alone.
            for (size_t from = 0; !given.empty();) {
                const size_t at = given.find(separator, from);
                data += given.substr(from, at - from) + '\0';
                if (at == std::string::npos) break;
                from = at + separator.size();
            }
            data += '\0';
            return true;
        }
        case REG_DWORD:
        case kQword: {
            // Decimal, or hexadecimal after 0x; no sign, no blanks, no octal.
            const bool hex =
                given.size() > 2 && given[0] == '0' && (given[1] == 'x' || given[1] == 'X');
            const std::string digits = hex ? given.substr(2) : given;
            const bool wellFormed =
                !digits.empty() &&
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                    std::string::npos;
            // strtoull reports a number too large for 64 bits through errno and leaves errno alone
            // on success, so an old value would be taken for an overflow.
            errno = 0;
            const unsigned long long number =
                wellFormed ? std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
            // The bound for REG_DWORD is checked apart, since 4294967296 fits strtoull's result
            // but not four bytes.
            const unsigned long long most = type == REG_DWORD ? 0xFFFFFFFFull : ~0ull;
            if (!wellFormed || errno || number > most) {
                Fail("the data " + given + " is no number of " + typeName);
                return false;
            }
            // Stored lowest byte first, as DataText reads it back: 258 as a REG_DWORD becomes 02
            // 01 00 00.
            for (int i = 0; i < (type == REG_DWORD ? 4 : 8); ++i)
                data += static_cast<char>((number >> (8 * i)) & 0xFF);
            return true;
        }
        default: {
            // Passing this test means that stoi below gets two hexadecimal digits each time and
            // cannot throw: 0aFF gives the bytes 0A and FF.
            if (given.size() % 2 != 0 ||
                given.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                Fail("the data " + given + " is not pairs of hexadecimal digits");
                return false;
            }
            for (size_t i = 0; i < given.size(); i += 2)
                data += static_cast<char>(std::stoi(given.substr(i, 2), nullptr, 16));
            return true;
        }
    }
}

int ZepRegRun::Add(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("add takes one KEY; see zepreg --help");
    std::string path, shown, name, data;
    DWORD type = REG_SZ;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    // Without /v or /ve only the key is created, and /t, /d and /s are not looked at.
    const bool withValue = ValueName(line, name);
    // What an export could not write out again is not let in.
    if (withValue && (name.size() > kMaxValueNameLength || !IsUtf8(name) ||
                      name.find_first_of(std::string("\0\r\n", 3)) != std::string::npos))
        return Fail("the value name must be one line of UTF-8 text, at most 16383 characters");
    // The name and data are checked before the key is created, so that a refused value does not
    // leave a new key behind.
    if (withValue && !ParseData(line, type, data)) return 1;
    if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && !IsUtf8(data))
        return Fail("the data is not UTF-8 text");
    OpenKey key;
    if (LONG code = key.Create(HKEY_LOCAL_MACHINE, path.c_str()); code != ERROR_SUCCESS)
        return Fail("cannot create " + shown, code);
    if (withValue) {
        const std::string shownName = name.empty() ? "(Default)" : name;
        // With no buffers the call only tells whether the value exists. /f skips both the lookup
        // and the question.
        if (!line.Has("f") &&
            RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                ERROR_SUCCESS &&
            !Confirm("Value " + shownName + " exists, overwrite"))
            return 1;
        if (LONG code = RegSetValueExA(key, name.c_str(), 0, type,
                                       reinterpret_cast<const BYTE*>(data.data()),
                                       static_cast<DWORD>(data.size()));
            code != ERROR_SUCCESS)
            return Fail("cannot set " + shownName + " of " + shown, code);
    }
    out_ << kDone << "\n";
    return 0;
}

int ZepRegRun::Delete(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("delete takes one KEY; see zepreg --help");
    std::string path, shown, name;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    OpenKey key;
    // Opening the key first makes a missing key a failure in all three forms of delete; DeleteTree
    // on its own would take it as done.
    if (LONG code = key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS);
        code != ERROR_SUCCESS)
        return Fail("the key " + shown, code);
    const bool force = line.Has("f");
    // A named value goes before /va, and with neither the key itself is deleted with everything
    // below it.
    if (ValueName(line, name)) {
        const std::string shownName = name.empty() ? "(Default)" : name;
        if (!force && !Confirm("Delete the registry value " + shownName)) return 1;
        if (LONG code = RegDeleteValueA(key, name.c_str()); code != ERROR_SUCCESS)
            return Fail("the value " + shownName + " of " + shown, code);
    } else if (line.Has("va")) {
        if (!force && !Confirm("Delete all values under the registry key " + shown)) return 1;
        // The deletions are gathered in one write scope. Once begun, it is closed by exactly one
        // call: RegCancelWriteScope when a step fails, otherwise RegEndWriteScope, whose own
        // result must be checked before success is told.
        if (LONG code = RegBeginWriteScope(); code != ERROR_SUCCESS) {
            RegEndWriteScope();
            return Fail("cannot delete the values of " + shown, code);
        }
        std::string valueName(kMaxValueNameLength + 1, '\0');
        for (;;) {
            DWORD length = static_cast<DWORD>(valueName.size());
            // Index 0 is asked for each time, because the value found there is deleted and the
            // rest move up. Counting on would skip every second value.
            LONG code = RegEnumValueA(key, 0, valueName.data(), &length, nullptr, nullptr, nullptr,
                                      nullptr);
            if (code == ERROR_NO_MORE_ITEMS) break;
            if (code == ERROR_SUCCESS) code = RegDeleteValueA(key, valueName.c_str());
            if (code != ERROR_SUCCESS) {
                RegCancelWriteScope();
                return Fail("cannot delete the values of " + shown, code);
            }
        }
        if (LONG code = RegEndWriteScope(); code != ERROR_SUCCESS)
            return Fail("cannot delete the values of " + shown, code);
    } else {
        if (!force && !Confirm("Permanently delete the registry key " + shown)) return 1;
        // The handle is replaced by an empty one before the tree goes, since DeleteTree works from
        // the root by path and needs no open key here.
        key = OpenKey();
        if (LONG code = RegBeginWriteScope(); code != ERROR_SUCCESS) {
            RegEndWriteScope();
            return Fail("cannot delete " + shown, code);
        }
        if (LONG code = DeleteTree(HKEY_LOCAL_MACHINE, path.c_str()); code != ERROR_SUCCESS) {
            RegCancelWriteScope();
            return Fail("cannot delete " + shown, code);
        }
        if (LONG code = RegEndWriteScope(); code != ERROR_SUCCESS)
            return Fail("cannot delete " + shown, code);
    }
    out_ << kDone << "\n";
    return 0;
}

// Written beside the target and renamed over it, so that a reader never sees half a
// file; readable by its owner only, as the hive is: records may hold passwords.
bool WriteFileWhole(const std::string& file, const std::string& bytes, std::string& problem) {
    // The temporary name lies in the target's own directory, and so on the same file system, which
    // rename needs.
    const std::string temporary = file + ".zepreg-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    // mkstemp writes the chosen name back into the buffer, hence the copy with its own NUL. It
    // creates the file with access for the owner alone.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        problem = std::string("cannot create ") + name.data() + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is tried again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // The bytes must be on the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    const bool whole = written == bytes.size() && ::fsync(fd) == 0;
    // Kept now, because close may change errno before the message is made.
    const int error = errno;
    ::close(fd);
    // The rename is tried only for a complete file. When either fails, the temporary file is
    // removed and the old target stays as it was.
    if (!whole || ::rename(name.data(), file.c_str()) != 0) {
        problem = "cannot write " + file + ": " + std::strerror(whole ? errno : error);
        ::unlink(name.data());
        return false;
    }
    return true;
}

int ZepRegRun::Export(const CommandLine& line) {
    if (line.Positional().size() != 2) return Fail("export takes KEY and FILE; see zepreg --help");
    std::string path, shown;
    if (!Key(line.Positional()[0], path, shown)) return 1;
    const std::string& file = line.Positional()[1];
    struct stat existing {};
    if (!line.Has("y") && ::stat(file.c_str(), &existing) == 0 &&
        !Confirm("File " + file + " already exists. Overwrite it"))
        return 1;
    RegFileWriter writer;
    std::string problem;
    // The whole tree is gathered in memory before the file is touched, so a key that cannot be
    // read leaves an existing file unchanged.
    if (LONG code = ExportTree(path, shown, writer, problem); code != ERROR_SUCCESS)
        return Fail(problem.empty() ? "cannot export " + shown : problem, code);
    if (!WriteFileWhole(file, writer.Finish(), problem)) return Fail(problem);
    out_ << kDone << "\n";
    return 0;
}

// A line on the terminal that counts on, or a line each tenth when the output is a
// file; only for files large enough to wait for.
Progress ProgressLine(std::ostream& err, size_t total) {
    constexpr size_t kWorthShowing = 20000;
    // The empty function stands for no progress at all, so whoever takes a Progress must test it
    // before calling.
    if (total < kWorthShowing) return nullptr;
    const bool terminal = ::isatty(STDERR_FILENO);
    return [&err, terminal, shown = size_t(0)](size_t done, size_t all) mutable {
        const size_t percent = done * 100 / all;
        // In a file a line appears when the tens change: after 10 percent the next comes at 20 or
        // above. On a terminal each new percent rewrites the line. The last step is shown in both
        // cases.
        if (!terminal && percent / 10 == shown / 10 && done != all) return;
        if (terminal && percent == shown && done != all) return;
        shown = percent;
        err << (terminal ? "\r" : "") << "zepreg: imported " << done << " of " << all << " steps ("
            << percent << "%)" << (terminal && done != all ? "" : "\n") << std::flush;
    };
}

int ZepRegRun::Import(const CommandLine& line) {
    if (line.Positional().size() != 1) return Fail("import takes one FILE; see zepreg --help");
    const std::string& file = line.Positional()[0];
    struct stat info {};
    // Directories, pipes and devices are refused before the open, which could wait on a pipe
    // without a writer. A file that is not there passes on to the open, whose error names the
    // reason.
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return Fail(file + " is not a file; nothing was imported");
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return Fail("cannot open " + file + ": " + std::strerror(errno));
    std::stringstream bytes;
    bytes << stream.rdbuf();
    if (stream.bad()) return Fail("cannot read " + file);
    RegFileReader reader;
    // The reader goes through the complete file before the first change to the registry, so a
    // fault on the last line still leaves the hive as it was.
    if (!reader.Read(bytes.str()))
        return Fail(file + ": " + reader.Problem() + "; nothing was imported");
    std::string problem;
    if (LONG code = ApplyOperations(reader.Operations(),
                                    ProgressLine(err_, reader.Operations().size()), problem);
        code != ERROR_SUCCESS)
        return Fail(file + ": " + problem + "; nothing was imported", code);
    out_ << kDone << "\n";
    // Comes after the commit, because the check looks for the imported records in the registry.
    // What it finds does not change the exit status.
    ReportUsersWithoutAccounts(reader.Operations(), out_);
    return 0;
}

// Returns the exit status. The verb is matched in any case, and help asked for in place of a verb
// or after one goes to the normal output with status 0.
int ZepRegRun::Run(const std::vector<std::string>& args) {
    if (args.empty()) return Fail("no verb; see zepreg --help");
    const std::string& verb = args[0];
    if (verb == "--help" || verb == "-h" || verb == "/?" || verb == "-?") {
        out_ << kUsage;
        return 0;
    }
    // The flag beside each switch tells whether it takes a value. The same letter can differ by
    // verb: s stands alone for query but takes the separator for add.
    struct Verb {
        const char* name;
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
        // This looks at every argument before the parsing, so /? prints the help even where it
        // stands as the data of /d.
        for (const std::string& arg : rest)
            if (arg == "/?" || arg == "-?" || arg == "--help") {
                out_ << kUsage;
                return 0;
            }
        CommandLine line;
        std::string problem;
        std::vector<CommandLine::Switch> switches = v.switches;
        switches.insert(switches.end(), views.begin(), views.end());
        if (!line.Parse(rest, switches, problem)) return Fail(problem);
        // Each Has counts as 0 or 1, so /v NAME together with /ve gives 2 and is refused before
        // the verb runs.
        int chosen = line.Has("v") + line.Has("ve") + line.Has("va");
        if (chosen > 1) return Fail("give only one of /v, /ve and /va");
        return (this->*v.run)(line);
    }
    return Fail("unknown verb " + verb + "; see zepreg --help");
}

}  // namespace

int RunZepReg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::istream& in) {
    return ZepRegRun(out, err, in).Run(args);
}
