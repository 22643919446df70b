/*
 * Runs the registry tool inside the test process through RunZepReg, with string streams for its
 * output, errors and answers, and checks the exit status, the text and what is left in the hive or
 * in files. Each test gets its own temporary hive. Many tests seed keys with the registry helpers,
 * take a Dump, run one or more commands and compare; the helpers touch the hive without the tool,
 * so a wrong command cannot hide behind its own reading. Two parameterised suites cover broken
 * imports and the type and data rules of the add verb. Injected registry faults are state of the
 * whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "RegTestUtil.h"
#include "RegeditText.h"
#include "RegistryFaults.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "regfile/RegText.h"
#include "registry/WinReg.h"
#include "zepreg/ZepReg.h"

using namespace regtest;

namespace {

// Relative to HKEY_LOCAL_MACHINE, as the helpers take their paths. The commands spell the first
// part SOFTWARE, so the tests also rely on key names matching whatever their case.
const std::string kZep = "Software\\Quillmar\\ZEP";
const std::string kUsers = kZep + "\\2.0\\USERS";

struct Result {
    int status;
    std::string out, err;
};

// One run of the tool. The answers are its standard input, one line per prompt; with the default
// empty text a prompt meets the end of input at once, which the tool takes as a no. A test that
// passes neither /f nor /y nor answers therefore cannot hang.
Result Zepreg(std::vector<std::string> args, const std::string& answers = "") {
    std::ostringstream out, err;
    std::istringstream in(answers);
    // Run first and on its own: the streams may be read only once the tool has written all its
    // text.
    const int status = RunZepReg(args, out, err, in);
    return {status, out.str(), err.str()};
}

// Binary, so that CR LF pairs and zero bytes come through unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream is a temporary that is flushed and closed at the end of the statement, so a command
// run next finds the bytes on disk.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Stores the bytes exactly as given, under any type, creating the key if needed. No terminator is
// added: a caller that wants one must put it in the data, and must give std::string an explicit
// length, since a plain literal would be cut at its first zero byte.
bool SetRaw(const std::string& path, const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG code = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size()));
    // Closed before the result is looked at, so a failed write leaves no key open either.
    RegCloseKey(key);
    return code == ERROR_SUCCESS;
}

// A database with every kind of thing an export must carry.
void SeedDatabase() {
    // The assertions leave this function alone when they fail, not the test that called it; the
    // test then goes on with a partly filled hive and reports further failures.
    ASSERT_TRUE(SetString((kZep + "\\2.0\\Environment").c_str(), "ZEPNTREGPASSWORD", "N"));
    ASSERT_TRUE(SetDword((kZep + "\\2.0\\Settings").c_str(), "NameDisplay", 3));
    // A quote and a final backslash both need escaping between the quotes of a .reg file, and the
    // ö must survive the way to UTF-16 and back.
    ASSERT_TRUE(SetString((kUsers + "\\jdoe").c_str(), "FULLNAME", "Jöhn \"J\" Doe\\"));
    // The empty name is the key's default value, which a .reg file writes as @ and not as a quoted
    // name.
    ASSERT_TRUE(SetString((kUsers + "\\jdoe").c_str(), "", "default"));
    // Starts with a zero byte and ends with one that is not valid UTF-8, so a path that treats the
    // data as text would lose or alter it.
    ASSERT_TRUE(SetRaw(kUsers + "\\jdoe", "PASSWORD", REG_BINARY, std::string("\0\x01\xff", 3)));
    // Ten characters and the terminator make 11 bytes.
    ASSERT_TRUE(SetRaw(kUsers + "\\jdoe\\Environment", "PATH", REG_EXPAND_SZ,
                       std::string("%HOME%/bin\0", 11)));
    // Two strings and the closing empty one: a, zero, the three bytes of €, zero, zero make 7
    // bytes.
    ASSERT_TRUE(
        SetRaw(kUsers + "\\jdoe\\Environment", "LIST", REG_MULTI_SZ, std::string("a\0€\0\0", 7)));
    // A line break inside the data, which a reader that simply splits the file into lines would
    // tear apart.
    ASSERT_TRUE(
        SetRaw(kUsers + "\\jdoe\\Environment", "NOTES", REG_SZ, std::string("two\r\nlines\0", 11)));
    // Two keys without any value, one with a name outside ASCII. An export that wrote only keys
    // with values would drop them.
    ASSERT_TRUE(CreateKey((kUsers + "\\Émilie\\Empty").c_str()));
}

class ZepReg : public ::testing::Test {
protected:
    // Reset before the test as well as after it, so that a fault left behind by a test of another
    // suite in the same process cannot fail a write here.
    void SetUp() override { RegistryFaults::Get() = RegistryFaults(); }
    void TearDown() override { RegistryFaults::Get() = RegistryFaults(); }
    // A file beside the hive, in the temporary folder of this test, so names may repeat from test
    // to test.
    std::string File(const char* name) const { return hive.Dir() + "/" + name; }
    TempHive hive;
};

}  // namespace

TEST_F(ZepReg, ExportThenImportGivesTheSameHive) {
    SeedDatabase();
    // The dump is the reference for the whole round trip: it is taken before the key is deleted
    // and compared again after the import.
    const std::string before = Dump(kZep);
    const std::string file = File("zep.reg");
    Result exported = Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string bytes = FileBytes(file);
    // The little-endian byte order mark, by which readers tell UTF-16 from older single-byte
    // files.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask leaves the permission bits without the file type. An export carries PASSWORD
    // values, so nobody but its owner may read it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Without this the import could write nothing and the comparison would still hold. The check
    // after it makes sure that the hive is really empty there.
    ASSERT_EQ(Zepreg({"delete", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/f"}).status, 0);
    ASSERT_FALSE(KeyExists(kZep.c_str()));
    Result imported = Zepreg({"import", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Dump(kZep), before);
    // And the file it gives again is the same, byte for byte.
    ASSERT_EQ(Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("again.reg")}).status, 0);
    // Holds only if keys and values are written in an order that the import preserves, and if
    // nothing that varies, such as a time, goes into the file.
    EXPECT_EQ(FileBytes(File("again.reg")), bytes);
}

// Windows keeps the keys of 32-bit programs below WOW6432Node. The import drops that part of the
// path, so SOFTWARE\WOW6432Node\Quillmar\... lands in SOFTWARE\Quillmar\..., and no key of the
// name WOW6432Node is made.
TEST_F(ZepReg, ImportTakesAWindowsExportOfA32BitProgram) {
    WriteFile(File("win.reg"),
              Unicode("Windows Registry Editor Version 5.00\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP\\2.0\\USERS\\"
                      "jdoe]\n\"FULLNAME\"=\"John\"\n"));
    ASSERT_EQ(Zepreg({"import", File("win.reg")}).status, 0);
    EXPECT_EQ(ReadString((kUsers + "\\jdoe").c_str(), "FULLNAME"), "John");
    EXPECT_FALSE(KeyExists("SOFTWARE\\WOW6432Node"));
}

// A minus before the key path deletes the key with all below it, and a minus as the data deletes
// one value. Deleting something that is not there counts as done: NEVERTHERE and NeverThere must
// not turn the status into a failure.
TEST_F(ZepReg, ImportDeletesKeysAndValuesTheFileTakesAway) {
    SeedDatabase();
    WriteFile(File("del.reg"),
              Unicode("Windows Registry Editor Version 5.00\n\n"
                      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe]\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\Environment]\n"
                      "\"ZEPNTREGPASSWORD\"=-\n\"NEVERTHERE\"=-\n\n"
                      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\NeverThere]\n"));
    Result result = Zepreg({"import", File("del.reg")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(KeyExists((kUsers + "\\jdoe").c_str()));
    // The neighbour of the deleted user stays, so the deletion went no higher than the key named.
    EXPECT_TRUE(KeyExists((kUsers + "\\Émilie").c_str()));
    EXPECT_EQ(ReadRaw((kZep + "\\2.0\\Environment").c_str(), "ZEPNTREGPASSWORD"), "<absent>");
}

// A file that cannot be taken whole changes nothing, whatever the fault and wherever
// it lies.
struct BadImport {
    // Also the last part of the test's name, so it may hold letters and digits but no blanks or
    // dashes.
    const char* what;
    std::string text;
    std::string failValue;  // a value whose write fails, for faults of the hive itself
    // Must occur somewhere in the error output; the rest of that output is free.
    std::string message;
};

// Found by GoogleTest through the namespace of the type. Without it a failing case would be shown
// as a dump of the struct's bytes.
void PrintTo(const BadImport& c, std::ostream* os) {
    *os << c.what;
}

class ZepRegBadImport : public ZepReg, public ::testing::WithParamInterface<BadImport> {};

TEST_P(ZepRegBadImport, ChangesNothing) {
    SeedDatabase();
    const std::string before = Dump(kZep);
    // Valid on its own, and it changes the hive twice: it deletes a user and adds another. If the
    // import applied lines as it read them, or did not take them back after a later fault, the
    // final dump would differ.
    const std::string head =
        "Windows Registry Editor Version 5.00\n\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\new]\n"
        "\"FULLNAME\"=\"New\"\n";
    WriteFile(File("bad.reg"), Unicode(head + GetParam().text));
    // Armed after the seeding, so the fault hits the import alone. An empty name means that the
    // file itself is at fault.
    if (!GetParam().failValue.empty())
        RegistryFaults::Get().failSetValue.insert(GetParam().failValue);
    Result result = Zepreg({"import", File("bad.reg")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was imported"), std::string::npos) << result.err;
    EXPECT_EQ(Dump(kZep), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZepRegBadImport,
    ::testing::Values(
        BadImport{"SyntaxOnTheLastLine", "\"DESCRIPTION\"=hex:zz\n", "", "line 7: bad hex"},
        BadImport{"DeletingAParentAtTheEnd", "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar]\n", "",
                  "line 7: the file would delete"},
        BadImport{"DeletingEveryUserAtTheEnd",
                  "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS]\n", "",
                  "line 7: the file would delete"},
        BadImport{"WriteFailsMidway", "\"POISON\"=\"x\"\n\"AFTER\"=\"y\"\n", "POISON",
                  "line 7 could not be written"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ZepReg, QueryShowsValuesAsRegDoes) {
    SeedDatabase();
    Result result = Zepreg({"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe", "/s"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe";
    // Values come in the order in which they were set, not by name, and the default value is shown
    // as (Default). Binary data is upper-case hex without gaps, so 00 01 FF becomes 0001FF. In a
    // multi-string the zero between two strings is shown as the two characters \0, and the closing
    // zeros are left out. A line break in text is printed as it is.
    EXPECT_EQ(result.out, "\n" + key +
                              "\n"
                              "    FULLNAME    REG_SZ    Jöhn \"J\" Doe\\\n"
                              "    (Default)    REG_SZ    default\n"
                              "    PASSWORD    REG_BINARY    0001FF\n"
                              "\n" +
                              key +
                              "\\Environment\n"
                              "    PATH    REG_EXPAND_SZ    %HOME%/bin\n"
                              "    LIST    REG_MULTI_SZ    a\\0€\n"
                              "    NOTES    REG_SZ    two\r\nlines\n"
                              "\n");
    // A switch may start with a dash and be in upper case. The value is found whatever the case of
    // its name, and is shown under the name as asked for, not as stored.
    Result one =
        Zepreg({"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0\\Settings", "-V", "namedisplay"});
    EXPECT_NE(one.out.find("    namedisplay    REG_DWORD    0x3\n"), std::string::npos) << one.out;
    Result missing = Zepreg({"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0\\Settings", "/v", "X"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not found"), std::string::npos);
}

// One call of add. For a refused call the status is 1, the data is the <absent> mark that ReadRaw
// gives for a missing value, and the type stays unused.
struct AddCase {
    const char* what;
    // Added after /v V /f, so these cases also show that switches for the data may follow /f.
    std::vector<std::string> switches;
    int status;
    DWORD type;
    std::string data;
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.what;
}

class ZepRegAdd : public ZepReg, public ::testing::WithParamInterface<AddCase> {};

// Reads the value back as raw bytes, so terminators count. A refused call must leave no value
// behind, and for it the type is not compared.
TEST_P(ZepRegAdd, SetsTheTypeAndDataAsGiven) {
    std::vector<std::string> args = {"add", "HKLM\\SOFTWARE\\Quillmar\\ZEP\\T", "/v", "V", "/f"};
    args.insert(args.end(), GetParam().switches.begin(), GetParam().switches.end());
    Result result = Zepreg(args);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    DWORD type = 0;
    EXPECT_EQ(ReadRaw((kZep + "\\T").c_str(), "V", &type), GetParam().data);
    if (GetParam().status == 0) {
        EXPECT_EQ(type, GetParam().type);
    }
}

// Numbers are decimal unless they start with 0x: 010 is ten, stored as 0a 00 00 00, and 4294967296
// is one too many for 32 bits. An odd count of binary digits gives the first digit a byte of its
// own: DeAdBeEf0DD becomes 0d ea db ee f0 dd. REG_NONE keeps its text as UTF-16, so eight letters
// and a terminator take 18 bytes. A multi-string may end with a separator, but an empty string
// before or between others is refused. The bare types 5 and 11 are REG_DWORD_BIG_ENDIAN and
// REG_QWORD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZepRegAdd,
    ::testing::Values(
        AddCase{"TextByDefault", {"/d", "hello"}, 0, REG_SZ, std::string("hello\0", 6)},
        AddCase{"DwordInHex",
                {"/t", "reg_dword", "/d", "0x10"},
                0,
                REG_DWORD,
                std::string("\x10\0\0\0", 4)},
        AddCase{"DwordDecimal",
                {"/t", "REG_DWORD", "/d", "4294967295"},
                0,
                REG_DWORD,
                "\xff\xff\xff\xff"},
        AddCase{"DwordTooLarge", {"/t", "REG_DWORD", "/d", "4294967296"}, 1, 0, "<absent>"},
        AddCase{"DwordNegative", {"/t", "REG_DWORD", "/d", "-1"}, 1, 0, "<absent>"},
        AddCase{"LeadingZeroIsDecimal",
                {"/t", "REG_DWORD", "/d", "010"},
                0,
                REG_DWORD,
                std::string("\x0a\0\0\0", 4)},
        AddCase{"EightIsNoOctalDigit",
                {"/t", "REG_DWORD", "/d", "08"},
                0,
                REG_DWORD,
                std::string("\x08\0\0\0", 4)},
        AddCase{"QwordWithABlankAndSign", {"/t", "REG_QWORD", "/d", " -1"}, 1, 0, "<absent>"},
        AddCase{"HexWithoutDigits", {"/t", "REG_DWORD", "/d", "0x"}, 1, 0, "<absent>"},
        AddCase{"WithTheRegistryView", {"/d", "v", "/reg:32"}, 0, REG_SZ, std::string("v\0", 2)},
        AddCase{"TextNotUtf8", {"/d", "caf\xe9"}, 1, 0, "<absent>"},
        AddCase{"MultiWithSeparator",
                {"/t", "REG_MULTI_SZ", "/s", ";", "/d", "a;b"},
                0,
                REG_MULTI_SZ,
                std::string("a\0b\0\0", 5)},
        AddCase{"MultiDefaultSeparator",
                {"/t", "REG_MULTI_SZ", "/d", "a\\0b"},
                0,
                REG_MULTI_SZ,
                std::string("a\0b\0\0", 5)},
        AddCase{"Binary",
                {"/t", "REG_BINARY", "/d", "00ff10"},
                0,
                REG_BINARY,
                std::string("\0\xff\x10", 3)},
        AddCase{"BinaryOddDigitsMakeAFirstByte",
                {"/t", "REG_BINARY", "/d", "DeAdBeEf0DD"},
                0,
                REG_BINARY,
                "\x0d\xea\xdb\xee\xf0\xdd"},
        AddCase{"BinaryWithoutData", {"/t", "REG_BINARY"}, 0, REG_BINARY, ""},
        AddCase{"BinaryWith0x", {"/t", "REG_BINARY", "/d", "0xDeAd"}, 1, 0, "<absent>"},
        AddCase{"UnknownType", {"/t", "REG_TEXT", "/d", "x"}, 1, 0, "<absent>"},
        AddCase{"EmptyType", {"/t", "", "/d", "x"}, 1, 0, "<absent>"},
        AddCase{"NoneTakesTextAsRegStoresIt",
                {"/t", "REG_NONE", "/d", "deadbeef"},
                0,
                REG_NONE,
                std::string("d\0e\0a\0d\0b\0e\0e\0f\0\0\0", 18)},
        AddCase{"NoneWithoutData", {"/t", "reg_none"}, 0, REG_NONE, std::string(2, '\0')},
        AddCase{"DataThatLooksLikeHelp", {"/d", "-h"}, 0, REG_SZ, std::string("-h\0", 3)},
        AddCase{"DwordWithoutData", {"/t", "REG_DWORD"}, 1, 0, "<absent>"},
        AddCase{"DwordHexPrefixTwice", {"/t", "REG_DWORD", "/d", "00x123"}, 1, 0, "<absent>"},
        AddCase{"DwordLittleEndianName",
                {"/t", "REG_DWORD_LITTLE_ENDIAN", "/d", "456"},
                0,
                REG_DWORD,
                std::string("\xc8\x01\0\0", 4)},
        AddCase{"DwordBigEndianStoredAsWindowsStoresIt",
                {"/t", "REG_DWORD_BIG_ENDIAN", "/d", "456"},
                0,
                5,
                std::string("\xc8\x01\0\0", 4)},
        AddCase{"QwordWithoutDataIsZero", {"/t", "REG_QWORD"}, 0, 11, std::string(8, '\0')},
        AddCase{"QwordNegative", {"/t", "REG_QWORD", "/d", "-1"}, 1, 0, "<absent>"},
        AddCase{"QwordNegativeHex", {"/t", "REG_QWORD", "/d", "-0x1"}, 1, 0, "<absent>"},
        AddCase{"DwordNegativeHex", {"/t", "REG_DWORD", "/d", "-0x1"}, 1, 0, "<absent>"},
        AddCase{"QwordAllOnesWrittenOut",
                {"/t", "REG_QWORD", "/d", "0xFFFFFFFFFFFFFFFF"},
                0,
                11,
                std::string(8, '\xff')},
        AddCase{"MultiEmptyStringInside",
                {"/t", "REG_MULTI_SZ", "/s", "#", "/d", "a##b"},
                1,
                0,
                "<absent>"},
        AddCase{"MultiLeadingSeparator",
                {"/t", "REG_MULTI_SZ", "/s", "#", "/d", "#a"},
                1,
                0,
                "<absent>"},
        AddCase{
            "MultiLeadingDefaultSeparator", {"/t", "REG_MULTI_SZ", "/d", "\\0a"}, 1, 0, "<absent>"},
        AddCase{"MultiTwoDefaultSeparators",
                {"/t", "REG_MULTI_SZ", "/d", "two\\0\\0strings"},
                1,
                0,
                "<absent>"},
        AddCase{"MultiLongSeparator",
                {"/t", "REG_MULTI_SZ", "/s", "#x", "/d", "a#xb"},
                1,
                0,
                "<absent>"},
        AddCase{"MultiSeparatorBackslashZero",
                {"/t", "REG_MULTI_SZ", "/s", "\\0", "/d", "a\\0b"},
                1,
                0,
                "<absent>"},
        AddCase{"MultiTrailingSeparator",
                {"/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#"},
                0,
                REG_MULTI_SZ,
                std::string("a\0\0", 3)},
        AddCase{"MultiLoneSeparator",
                {"/t", "REG_MULTI_SZ", "/s", "#", "/d", "#"},
                0,
                REG_MULTI_SZ,
                std::string(2, '\0')},
        AddCase{"MultiWithoutData", {"/t", "REG_MULTI_SZ"}, 0, REG_MULTI_SZ, std::string(1, '\0')},
        AddCase{"MultiBackslashZeroIsTextWithASeparator",
                {"/t", "REG_MULTI_SZ", "/s", "#", "/d", "two\\0#strings"},
                0,
                REG_MULTI_SZ,
                std::string("two\\0\0strings\0\0", 15)}),
    [](const auto& info) { return std::string(info.param.what); });

// Keys outside the tool's own are skipped and listed, and the import still succeeds, unlike a
// deletion of such a parent, which refuses the whole file.
TEST_F(ZepReg, AnExportTakenAboveZepsKeyImportsWhatLiesUnderItAndNamesTheRest) {
    WriteFile(File("above.reg"),
              Unicode("Windows Registry Editor Version 5.00\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar]\n"
                      "\"Vendor\"=\"Quillmar\"\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling]\n"
                      "\"X\"=dword:00000001\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP\\2.0\\Settings]\n"
                      "\"NameDisplay\"=dword:00000002\n"));
    Result result = Zepreg({"import", File("above.reg")});
    ASSERT_EQ(result.status, 0) << result.err;
    // The listing goes to the normal output, in the order of the file and with the paths as the
    // file spells them, WOW6432Node included.
    EXPECT_NE(result.out.find("These keys of the file lie outside "
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP and were left out:\n"
                              "  [HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar]\n"
                              "  [HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling]\n"),
              std::string::npos)
        << result.out;
    // A dword is stored with its lowest byte first, so 2 is 02 00 00 00.
    EXPECT_EQ(ReadRaw((kZep + "\\2.0\\Settings").c_str(), "NameDisplay"),
              std::string("\x02\0\0\0", 4));
    EXPECT_FALSE(KeyExists("Software\\Quillmar\\Sibling"));
    // The key Software\Quillmar exists by now as the parent of the imported one, so the test must
    // look for the value, not for the key.
    EXPECT_EQ(ReadRaw("Software\\Quillmar", "Vendor"), "<absent>");
}

// A file may not delete the keys that hold every user; the delete verb names its key on
// the command line and asks, unless told /f, and deletes them as it deletes ZEP's key.
TEST_F(ZepReg, DeleteTakesTheKeysThatHoldEveryUserWhenAsked) {
    SeedDatabase();
    const std::string users = "HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS";
    // A no ends with status 1, so a script can tell it from a deletion that was carried out.
    EXPECT_EQ(Zepreg({"delete", users}, "n\n").status, 1);
    EXPECT_TRUE(KeyExists((kUsers + "\\jdoe").c_str()));
    EXPECT_EQ(Zepreg({"delete", users, "/f"}).status, 0);
    EXPECT_FALSE(KeyExists(kUsers.c_str()));
    // The deletion stops at the key named; its neighbour Settings is still there.
    EXPECT_TRUE(KeyExists((kZep + "\\2.0\\Settings").c_str()));
}

TEST_F(ZepReg, AddWithoutAValueNameSetsTheKeysDefaultValue) {
    const std::string key = "HKLM\\SOFTWARE\\Quillmar\\ZEP\\T";
    ASSERT_EQ(Zepreg({"add", key, "/t", "REG_DWORD", "/d", "0x5", "/f"}).status, 0);
    DWORD type = 0;
    EXPECT_EQ(ReadRaw((kZep + "\\T").c_str(), "", &type), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(type, REG_DWORD);
    // Without /t and /d the same call sets an empty string: one terminator byte of type REG_SZ. It
    // replaces the dword set just before, type and all.
    ASSERT_EQ(Zepreg({"add", key, "/f"}).status, 0);
    EXPECT_EQ(ReadRaw((kZep + "\\T").c_str(), "", &type), std::string(1, '\0'));
    EXPECT_EQ(type, REG_SZ);
}

// What reg.exe refuses on its command line, refused before anything is written.
TEST_F(ZepReg, RefusesWhatRegRefuses) {
    const std::string key = "HKLM\\SOFTWARE\\Quillmar\\ZEP\\T";
    // In turn: a value named twice, a named value together with the default one, /f twice, /d with
    // nothing after it, both registry views at once, two backslashes at the end of the key, one
    // before it, and /s twice.
    const std::vector<std::vector<std::string>> refused = {
        {"add", key, "/v", "A", "/v", "B", "/f"},
        {"add", key, "/v", "A", "/ve", "/f"},
        {"add", key, "/f", "/f"},
        {"add", key, "/v", "A", "/d"},
        {"add", key, "/v", "A", "/reg:32", "/reg:64", "/f"},
        {"add", key + "\\\\", "/f"},
        {"add", "\\" + key, "/f"},
        {"query", key, "/s", "/s"},
    };
    for (const auto& args : refused) {
        Result result = Zepreg(args);
        EXPECT_EQ(result.status, 1) << args.back();
        EXPECT_FALSE(result.err.empty());
    }
    // Must come before the accepted call below, which creates this very key.
    EXPECT_FALSE(KeyExists((kZep + "\\T").c_str()));
    EXPECT_EQ(Zepreg({"add", key + "\\", "/f"}).status, 0) << "one trailing backslash is the key";
    EXPECT_TRUE(KeyExists((kZep + "\\T").c_str()));
}

// Help wins over the arguments a verb would otherwise need, goes to the normal output and ends
// with status 0. It is recognised with a slash or a dash and in either case. After /d the same
// text is data, as the add cases show with -h.
TEST_F(ZepReg, HelpIsThereForEveryVerbAndEveryWayOfAsking) {
    for (const char* ask : {"/?", "-?", "/h", "-H", "--help"}) {
        for (const char* verb : {"add", "query", "delete", "export", "import"}) {
            Result result = Zepreg({verb, ask});
            EXPECT_EQ(result.status, 0) << verb << " " << ask;
            EXPECT_NE(result.out.find("Usage: zepreg"), std::string::npos) << verb << " " << ask;
        }
        EXPECT_EQ(Zepreg({ask}).status, 0) << ask;
    }
}

TEST_F(ZepReg, QueryLaysOutKeysAsRegDoes) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\Q";
    for (const char* sub : {"sub1", "sub2"}) ASSERT_TRUE(CreateKey((kZep + "\\Q\\" + sub).c_str()));
    // Only subkeys: the key itself is not named.
    EXPECT_EQ(Zepreg({"query", key}).out, "\n" + key + "\\sub1\n" + key + "\\sub2\n");
    // With /s each subkey gets a block of its own that ends with an empty line, even when it holds
    // no values.
    EXPECT_EQ(Zepreg({"query", key, "/s"}).out, "\n" + key + "\\sub1\n\n" + key + "\\sub2\n\n");
    // A default value never set, asked for, is shown as not set.
    Result unset = Zepreg({"query", key, "/ve"});
    // A success, while asking by name for a value that is not there ends with status 1.
    EXPECT_EQ(unset.status, 0) << unset.err;
    EXPECT_EQ(unset.out, "\n" + key + "\n    (Default)    REG_SZ    (value not set)\n\n");
    // A value looked for below too.
    ASSERT_TRUE(SetString((kZep + "\\Q").c_str(), "Wine", "First"));
    ASSERT_TRUE(SetString((kZep + "\\Q\\sub2").c_str(), "Wine", "Second"));
    // Only keys that hold the value are shown, so sub1 does not appear. The name is printed as
    // asked for, wine, though it is stored as Wine.
    Result search = Zepreg({"query", key, "/v", "wine", "/s"});
    EXPECT_EQ(search.status, 0) << search.err;
    EXPECT_EQ(search.out, "\n" + key + "\n    wine    REG_SZ    First\n\n" + key +
                              "\\sub2\n    wine    REG_SZ    Second\n\n" +
                              "End of search: 2 match(es) found.\n");
    // Now that the key has a value it is named with it, and the list of subkeys follows after an
    // empty line. A plain query shows the stored spelling of the name.
    EXPECT_EQ(Zepreg({"query", key}).out, "\n" + key + "\n    Wine    REG_SZ    First\n\n" + key +
                                              "\\sub1\n" + key + "\\sub2\n");
}

TEST_F(ZepReg, AsksBeforeOverwritingOrDeletingAndANoKeepsEverything) {
    SeedDatabase();
    const std::string before = Dump(kZep);
    const std::string user = "HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe";
    // The value exists and /f is not given, so the tool must ask.
    Result overwrite = Zepreg({"add", user, "/v", "FULLNAME", "/d", "X"}, "no\n");
    EXPECT_EQ(overwrite.status, 1);
    EXPECT_NE(overwrite.out.find("Value FULLNAME exists, overwrite (Yes/No)?"), std::string::npos);
    EXPECT_EQ(Zepreg({"delete", user}, "n\n").status, 1);
    EXPECT_EQ(Zepreg({"delete", user, "/va"}, "").status, 1);  // no answer is no
    // One dump covers all three refusals above: the overwrite, the deletion of the key and that of
    // its values.
    EXPECT_EQ(Dump(kZep), before);
    EXPECT_EQ(Zepreg({"delete", user, "/v", "FULLNAME"}, "yes\n").status, 0);
    EXPECT_EQ(ReadRaw((kUsers + "\\jdoe").c_str(), "FULLNAME"), "<absent>");
    // Takes all values of the key, the default one included, but neither the key nor what lies
    // below it; the checks that follow need both halves of this.
    EXPECT_EQ(Zepreg({"delete", user, "/va", "/f"}).status, 0);
    EXPECT_EQ(ReadRaw((kUsers + "\\jdoe").c_str(), ""), "<absent>");
    EXPECT_TRUE(KeyExists((kUsers + "\\jdoe\\Environment").c_str()));
    // A single letter in upper case is a yes too. This time the key goes with its subkeys.
    EXPECT_EQ(Zepreg({"delete", user}, "Y\n").status, 0);
    EXPECT_FALSE(KeyExists((kUsers + "\\jdoe").c_str()));
}

TEST_F(ZepReg, ExportAsksBeforeReplacingAFile) {
    SeedDatabase();
    WriteFile(File("old.reg"), "keep");
    // The tool finds the file in place and asks; here /y takes the part that /f has for add and
    // delete.
    EXPECT_EQ(Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("old.reg")}, "no\n").status,
              1);
    EXPECT_EQ(FileBytes(File("old.reg")), "keep");
    EXPECT_EQ(Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("old.reg"), "/y"}).status, 0);
    // The byte order mark at the start shows that the old content was replaced, not added to.
    EXPECT_EQ(FileBytes(File("old.reg")).substr(0, 2), "\xFF\xFE");
}

// A large export goes to its file as it is read; one that fails after megabytes of it
// were written leaves the old file as it was, and nothing beside it.
TEST_F(ZepReg, AnExportThatFailsHalfWayLeavesTheOldFileAndNothingElse) {
    // Three megabytes of binary data in a key that comes before the bad one, so much of the file
    // is written by the time the export fails.
    ASSERT_TRUE(SetRaw(kUsers + "\\alice", "BIG", REG_BINARY, std::string(3 << 20, '\x5a')));
    // A lone byte EB is no complete UTF-8 sequence, so this text cannot be turned into UTF-16.
    ASSERT_TRUE(SetString((kUsers + "\\zoe").c_str(), "FULLNAME", "Zo\xEB"));
    WriteFile(File("old.reg"), "keep");
    Result result = Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("old.reg"), "/y"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot be written"), std::string::npos) << result.err;
    EXPECT_EQ(FileBytes(File("old.reg")), "keep");
    std::vector<std::string> left;
    // Looks at the names that contain .reg and so passes over the hive's own files in the same
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(hive.Dir()))
        if (entry.path().filename().string().find(".reg") != std::string::npos)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.reg"});

    // Without the bad text, the same export is whole, and reads back.
    ASSERT_TRUE(SetString((kUsers + "\\zoe").c_str(), "FULLNAME", "Zo\xC3\xAB"));
    ASSERT_EQ(Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("old.reg"), "/y"}).status, 0);
    const std::string bytes = FileBytes(File("old.reg"));
    // In the file each byte of the big value takes two hex digits, and each digit two bytes of
    // UTF-16, so a whole export is well above this bound.
    EXPECT_GT(bytes.size(), 3u << 20);
    // The byte order mark is not part of the text and is cut off before the conversion.
    const std::string text = regfile::Utf16leToUtf8(bytes.substr(2)).value();
    EXPECT_NE(text.find("\"FULLNAME\"=\"Zo\xC3\xAB\"\r\n\r\n"), std::string::npos);
}

// The tool makes no folders for its output. The error names the failed creation, not a failed
// write as in a broken export.
TEST_F(ZepReg, AnExportToAFolderThatIsNotThereSaysSo) {
    SeedDatabase();
    Result result = Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("none/x.reg"), "/y"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot create"), std::string::npos) << result.err;
}

TEST_F(ZepReg, ReachesNoKeyOutsideZepsAndRefusesBadCommandLines) {
    // A key that really exists outside the tool's reach, so that a refusal cannot be mistaken for
    // a key not found.
    ASSERT_TRUE(SetString("Software\\Other", "V", "x"));
    // Two kinds of refusal: keys outside the permitted one, among them its own parent and the same
    // path under another root, and command lines that are incomplete or contradict themselves,
    // down to an empty one. A value name with a line break is refused as well.
    const std::vector<std::vector<std::string>> refused = {
        {"query", "HKLM\\SOFTWARE\\Other"},
        {"add", "HKLM\\SOFTWARE\\Other", "/v", "V", "/d", "y", "/f"},
        {"delete", "HKLM\\SOFTWARE\\Other", "/f"},
        {"delete", "HKLM\\SOFTWARE\\Quillmar", "/f"},
        {"export", "HKCU\\SOFTWARE\\Quillmar\\ZEP", File("x.reg")},
        {"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/v", "A", "/ve"},
        {"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/v"},
        {"query"},
        {"add", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/v", "two\nlines", "/d", "x", "/f"},
        {"import", "/"},
        {"frobnicate"},
        {},
    };
    for (const auto& args : refused) {
        Result result = Zepreg(args);
        // The check for an empty list comes first, because the last command line has no argument
        // to print.
        EXPECT_EQ(result.status, 1) << (args.empty() ? "" : args[0]);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(result.err.rfind("zepreg: ", 0), 0u) << result.err;
    }
    EXPECT_EQ(ReadString("Software\\Other", "V"), "x");
    // The refused add named this key itself, with a bad value name; it must not have created the
    // key before it looked at the name.
    EXPECT_FALSE(KeyExists("Software\\Quillmar\\ZEP"));
    Result help = Zepreg({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("zepreg import FILE"), std::string::npos);
}

// The platform's 512 levels, all of them, go in and come out again; the walks hold no
// large buffer per level.
TEST_F(ZepReg, TheDeepestKeysGoInAndOutAndAreDeleted) {
    std::string deep = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP";
    // The root and the three keys below it are the first 4 levels; 508 more make 512.
    for (int level = 4; level < 512; ++level) deep += "\\k";
    WriteFile(File("deep.reg"), Unicode("Windows Registry Editor Version 5.00\n\n[" + deep +
                                        "]\n\"V\"=\"bottom\"\n"));
    Result imported = Zepreg({"import", File("deep.reg")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    Result shown = Zepreg({"query", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/s"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("    V    REG_SZ    bottom\n"), std::string::npos);
    // The second half of the round trip: the exported file, not the one written by hand, must
    // bring the deepest value back after the deletion.
    ASSERT_EQ(Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", File("out.reg")}).status, 0);
    ASSERT_EQ(Zepreg({"delete", "HKLM\\SOFTWARE\\Quillmar\\ZEP", "/f"}).status, 0);
    EXPECT_FALSE(KeyExists(kZep.c_str()));
    ASSERT_EQ(Zepreg({"import", File("out.reg")}).status, 0);
    // ReadString wants the path without the root, so its name and the backslash after it are cut
    // off.
    EXPECT_EQ(ReadString(deep.substr(std::string("HKEY_LOCAL_MACHINE\\").size()).c_str(), "V"),
              "bottom");
}

TEST_F(ZepReg, AfterAnImportNamesTheUsersWithoutAnAccountInAccountMode) {
    TempAccountRoot root;
    // Only alice is in the group. carol has an account, but neither her own group 1003 nor the
    // member list puts her into ZEP_USERS.
    root.Append("etc/passwd",
                "alice:x:1001:1001::/home/alice:/bin/sh\ncarol:x:1003:1003::/home/carol:/bin/sh\n");
    root.Append("etc/group", "ZEP_USERS:x:1500:alice\n");
    // bob comes with two keys and must be named once. erin is there only through a subkey and must
    // still be named. dave is created and then deleted by the same file, so he is not an imported
    // user in the end.
    const std::string users =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\alice]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\bob]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\bob\\Environment]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\carol]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\dave]\n\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\dave]\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\erin\\Environment]\n";
    WriteFile(File("users.reg"), Unicode(users));
    Result result = Zepreg({"import", File("users.reg")});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole output is compared, so alice and dave must not be mentioned anywhere in it.
    EXPECT_EQ(result.out,
              "The operation completed successfully.\n"
              "These imported users have no account on this machine; ZEP Administrator's next "
              "start will offer to delete their records:\n  bob\n  erin\n"
              "These imported users have an account that is not in the group ZEP_USERS; ZEP "
              "Administrator's next start will offer to delete their records:\n  carol\n");

    // In registry-password mode users need no accounts.
    WriteFile(File("mode.reg"),
              Unicode(users + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\Environment]\n"
                              "\"ZEPNTREGPASSWORD\"=\"Yes\"\n"));
    // The mode comes from the imported file itself, so the tool must look at it after the import,
    // not before. The same users are in the file as above, yet none is named.
    result = Zepreg({"import", File("mode.reg")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "The operation completed successfully.\n");
}
