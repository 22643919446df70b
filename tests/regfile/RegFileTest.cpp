/*
 * Checks registry export text in both directions, with the file contents built as strings in
 * memory. On the reading side, bytes go into Read, and the tests look at the ordered operations,
 * at the shared list of key paths they refer to, or at the message that comes with a refusal. On
 * the writing side, keys and values go in one by one, and the bytes come out of Finish or, for
 * large files, partly through a sink. The round-trip test joins the two halves, so a change to
 * either one's idea of the format shows up there. The last tests check the UTF-8 and UTF-16
 * conversions on their own.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RegeditText.h"
#include "regfile/RegFileReader.h"
#include "regfile/RegFileWriter.h"
#include "regfile/RegText.h"
#include "registry/WinReg.h"

using regfile::RegFileReader;
using regfile::RegFileWriter;
using regfile::RegOperation;
using Kind = RegOperation::Kind;

namespace {

// Expected paths start here, without the HKEY_LOCAL_MACHINE root, because the reader reports keys
// relative to it.
const std::string kZep = "SOFTWARE\\Quillmar\\ZEP";

// Takes ints so that a list may hold 0xff, which would be a narrowing error in a braced list of
// signed chars. Zero bytes are kept, since each one is appended as a character and not as part of
// a C string.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

}  // namespace

TEST(RegFileReader, ReadsEveryFormRegeditWrites) {
    const std::string file = Unicode(
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "; a comment\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe]\n"
        "@=\"default\"\n"
        "\"HOMEDIR\"=\"C:\\\\Users\\\\J \\\"Doe\\\"\"\n"
        "\"Größe\"=\"Zoë\"\n"
        "\"Flag\"=dword:0000002a\n"
        "\"Blob\"=hex:01,ff,\\\n"
        "  00\n"
        "\"Path\"=hex(2):25,00,41,00,00,00\n"
        "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
        "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
        "\"Gone\"=-\n"
        "\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\Old]\n");
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(file)) << reader.Problem();
    const std::string user = kZep + "\\2.0\\USERS\\jdoe";
    struct Expected {
        Kind kind;
        std::string key, name;
        DWORD type;
        std::string data;
    };
    // Operations are expected in file order. Data with a NUL needs its length spelled out, because
    // a string built from a bare literal would stop at the NUL: "default" is 7 letters plus the
    // terminator, 8 bytes, and "Zoë" is 5, as ë takes two bytes in UTF-8. The UTF-16 bytes of
    // hex(2) and hex(7) are expected as UTF-8 too, so the 10 listed bytes of "List" become 5. The
    // dword 0000002a is stored little-endian as 42, 0, 0, 0, and the b of hex(b) is type 11.
    const std::vector<Expected> expected = {
        {Kind::CreateKey, user, "", 0, ""},
        {Kind::SetValue, user, "", REG_SZ, std::string("default\0", 8)},
        {Kind::SetValue, user, "HOMEDIR", REG_SZ, std::string("C:\\Users\\J \"Doe\"\0", 17)},
        {Kind::SetValue, user, "Größe", REG_SZ, std::string("Zoë\0", 5)},
        {Kind::SetValue, user, "Flag", REG_DWORD, Bytes({42, 0, 0, 0})},
        {Kind::SetValue, user, "Blob", REG_BINARY, Bytes({1, 0xff, 0})},
        {Kind::SetValue, user, "Path", REG_EXPAND_SZ, std::string("%A\0", 3)},
        {Kind::SetValue, user, "List", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {Kind::SetValue, user, "Q", 11, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
        {Kind::DeleteValue, user, "Gone", 0, ""},
        {Kind::DeleteKey, kZep + "\\Old", "", 0, ""},
    };
    const std::vector<RegOperation>& got = reader.Content().operations;
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(reader.Content().KeyOf(got[i]), expected[i].key);
        EXPECT_EQ(got[i].name, expected[i].name);
        // The other kinds are checked by kind, key and name alone, since they carry no type or
        // data to compare.
        if (got[i].kind != Kind::SetValue) continue;
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_EQ(got[i].data, expected[i].data);
    }
    EXPECT_EQ(got[5].line, 9u);  // a continued value is told by its first line
}

TEST(RegFileReader, ReadsRegedit4InTheWesternCodePage) {
    // 0xE9 is é, 0x80 the euro sign; hex(2) bytes are 8-bit there too.
    const std::string file =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0]\r\n"
        "\"Name\"=\"caf\xE9 \x80\"\r\n\"Path\"=hex(2):41,e9,00\r\n";
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(file)) << reader.Problem();
    ASSERT_EQ(reader.Content().operations.size(), 3u);
    // The length counts decoded UTF-8: "caf" is 3, é 2, the space 1, € 3 and the terminator 1,
    // which makes 10.
    EXPECT_EQ(reader.Content().operations[1].data, std::string("café €\0", 10));
    EXPECT_EQ(reader.Content().operations[2].data, std::string("Aé\0", 4));
}

TEST(RegFileReader, MapsA32BitProgramsKeyOn64BitWindowsToZepsKey) {
    RegFileReader reader;
    ASSERT_TRUE(
        reader.Read(Unicode("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP\\"
                            "2.0\\Settings]\n")))
        << reader.Problem();
    // The WOW6432Node part is gone from the path, so an export made through the 32-bit view lands
    // on the same key as one made through the 64-bit view.
    EXPECT_EQ(reader.Content().keys.at(0), kZep + "\\2.0\\Settings");
}

// One file that must be refused. The field what becomes part of the gtest name, so it must be
// unique in the table and made of letters and digits.
struct Hostile {
    const char* what;
    std::string bytes;
    std::string problem;  // what the message must say
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct.
// Without it a parameter would be printed as the raw bytes of the object.
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.what;
}

class RegFileHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(RegFileHostile, IsRefusedWithItsLine) {
    RegFileReader reader;
    EXPECT_FALSE(reader.Read(GetParam().bytes));
    // Looks for a fragment and not for the whole message, so a table entry can pin down just the
    // part that matters. Where the fragment starts with "line N", the reported position is checked
    // as well.
    EXPECT_NE(reader.Problem().find(GetParam().problem), std::string::npos) << reader.Problem();
}

const std::string kHead = "Windows Registry Editor Version 5.00\n\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0]\n";

// The deletion entries show how keys are matched: letter case, a WOW6432Node part and a trailing
// backslash make no difference, while the message quotes the key as the file spells it. A deleted
// key does not become the current key, so a value right after it counts as a value before any key.
std::vector<Hostile> HostileFiles() {
    // Cut in two ways below. Dropping one byte leaves half a UTF-16 unit. Dropping 8 bytes removes
    // four units, which is enough to take the closing quote along with the line end, so the text
    // is left open.
    const std::string good = Unicode(kHead + kKey + "\"A\"=\"text\"\n");
    // Several entries sit just past a limit, such as the name of 16384 characters against 16383.
    // In LoneSurrogate the bytes 00,d8,41,00 are the units D800 and 0041, a high surrogate with no
    // low one after it. In the entry with control characters the quotation starts at the z,
    // escapes what cannot be printed, and stops after 24 characters counted before escaping: the 6
    // of z, \x01, \x1b and [2J, then 18 times y.
    return {
        {"Empty", "", "line 1: the file does not begin with"},
        {"MissingHeader", Unicode(kKey + "\"A\"=\"x\"\n"), "line 1: the file does not begin"},
        {"OddUtf16Length", good.substr(0, good.size() - 1), "its length is odd"},
        {"TruncatedInAText", good.substr(0, good.size() - 8), "line 4: a text has no closing"},
        {"BadHex", Unicode(kHead + kKey + "\"B\"=hex:01,zz\n"), "line 4: bad hex data at \"zz"},
        {"HexByteTooLong", Unicode(kHead + kKey + "\"B\"=hex:123\n"), "bad hex data"},
        {"DwordTooLong", Unicode(kHead + kKey + "\"D\"=dword:123456789\n"), "line 4: a dword"},
        {"DwordOfThreeBytes", Unicode(kHead + kKey + "\"D\"=hex(4):01,02,03\n"),
         "line 4: the value \"D\" is a REG_DWORD of 3 bytes"},
        {"DwordOfNoBytes", Unicode(kHead + kKey + "@=hex(4):\n"),
         "line 4: the value \"(Default)\" is a REG_DWORD of 0 bytes"},
        {"OddUnicodeText", Unicode(kHead + kKey + "\"S\"=hex(2):41,00,42\n"), "not UTF-16"},
        {"LoneSurrogate", Unicode(kHead + kKey + "\"S\"=hex(1):00,d8,41,00\n"), "not UTF-16"},
        {"DeletingZepsKey", Unicode(kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP]\n"),
         "line 3: the file would delete HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP"},
        {"DeletingAParentOfZep",
         Unicode(kHead + kKey + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\]\n"),
         "line 4: the file would delete"},
        {"DeletingZepsVersionKey",
         Unicode(kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0]\n"),
         "line 3: the file would delete HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0, and "
         "every "
         "ZEP user with it"},
        {"DeletingTheKeyOfUsersAsWritten",
         "REGEDIT4\r\n" + kKey +
             "[-hkey_local_machine\\software\\WOW6432Node\\quillmar\\zep\\2.0\\users\\]\r\n",
         "line 3: the file would delete "
         "hkey_local_machine\\software\\WOW6432Node\\quillmar\\zep\\2.0\\users\\, and every ZEP "
         "user with it"},
        {"AKeyNameLongerThanAnyKeys",
         "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\" +
             std::string(1u << 20, '\xE9') + "]\r\n",
         "line 2: the key name is longer than any key's: "
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\é"},
        {"AHugeText", Unicode(kHead + kKey + "\"A\"=\"" + std::string(17u << 20, 'x') + "\"\n"),
         "line 4: the line is longer than any line an import takes"},
        {"ValueBeforeAnyKey", Unicode(kHead + "\"A\"=\"x\"\n"), "line 3: a value before any key"},
        {"ValueAfterADeletedKey",
         Unicode(kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\X]\n\"A\"=\"x\"\n"),
         "line 4: a value before any key"},
        {"UnclosedKey", Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\n"),
         "no closing ]"},
        {"EmptyKeyPart", Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\\\X]\n"),
         "empty part"},
        {"ControlCharactersQuotedEscaped",
         Unicode(kHead + kKey + "\"B\"=hex:01,z\x01\x1b[2J" + std::string(100, 'y') + "\n"),
         "bad hex data at \"z\\x01\\x1b[2J" + std::string(18, 'y') + "...\""},
        {"BadEscape", Unicode(kHead + kKey + "\"A\"=\"a\\tb\"\n"), "a backslash in a text"},
        {"GarbageAfterText", Unicode(kHead + kKey + "\"A\"=\"a\" junk\n"), "follows the text"},
        {"UnknownData", Unicode(kHead + kKey + "\"A\"=qword:1\n"), "line 4: the data is none"},
        {"NoEquals", Unicode(kHead + kKey + "\"A\" \"x\"\n"), "has no ="},
        {"StrayLine", Unicode(kHead + kKey + "hello\n"), "neither a key, a value"},
        {"BigEndian", "\xFE\xFF" + std::string(10, 'a'), "big-endian"},
        {"FalseUtf8Mark", "\xEF\xBB\xBF" + kHead + "\xC3(", "marked UTF-8 but is not"},
        {"NulInAKeyName",
         "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS" +
             std::string(1, '\0') + "\\x]\r\n",
         "line 2: a key name holds a control character"},
        {"TooDeep",
         Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP" +
                 [] {
                     std::string levels;
                     // The path already has three levels below the root, so 510 more make 513, one
                     // over the 512 that the message names.
                     for (int i = 0; i < 510; ++i) levels += "\\k";
                     return levels;
                 }() +
                 "]\n"),
         "line 3: the key lies more than 512 levels deep"},
        {"LongValueName", Unicode(kHead + kKey + "\"" + std::string(16384, 'n') + "\"=\"x\"\n"),
         "line 4: the value's name is longer than 16383 characters"},
    };
}

// Names each case after its what, as in Files/RegFileHostile.IsRefusedWithItsLine/BadHex, so a
// single file can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Files, RegFileHostile, ::testing::ValuesIn(HostileFiles()),
                         [](const auto& info) { return std::string(info.param.what); });

// A value's data longer than the bound is refused as soon as it is seen; the bound is
// made small here so that the test need not be huge.
TEST(RegFileReader, RefusesValuesBeyondItsBound) {
    RegFileReader reader(400);
    EXPECT_FALSE(reader.Read(Unicode(kHead + kKey + "\"A\"=\"" + std::string(401, 'x') + "\"\n")));
    EXPECT_EQ(reader.Problem(), "line 4: a text is longer than an import takes");
    std::string continued = kHead + kKey + "\"B\"=hex:\\\n";
    for (int i = 0; i < 60; ++i) continued += "  00,00,00,00,00,00,00,00,\\\n";
    EXPECT_FALSE(reader.Read(Unicode(continued + "  00\n")));
    EXPECT_EQ(reader.Problem(), "line 4: the value's data is longer than an import takes");
    // The same file passes with the default bound, which shows that the size alone caused the
    // refusal above and not the way the value is written.
    EXPECT_TRUE(RegFileReader().Read(Unicode(continued + "  00\n")));
}

// What people write by hand for deployment, which regedit takes and never writes: each
// file stores the same value "V" (the bytes 01 02 03, or the text "v").
struct HandWritten {
    const char* what;
    std::string text;
    DWORD type;
    std::string data;
};

void PrintTo(const HandWritten& c, std::ostream* os) {
    *os << c.what;
}

class RegFileHandWritten : public ::testing::TestWithParam<HandWritten> {};

// Runs each file both as UTF-16 and as plain 8-bit text. The second run also shows that the
// "Version 5.00" header is accepted in a file that is not UTF-16.
TEST_P(RegFileHandWritten, IsReadAsRegeditReadsIt) {
    for (bool unicode : {true, false}) {
        SCOPED_TRACE(unicode ? "UTF-16" : "8-bit");
        const std::string& text = GetParam().text;
        RegFileReader reader;
        ASSERT_TRUE(reader.Read(unicode ? Unicode(text) : text)) << reader.Problem();
        const std::vector<RegOperation>& got = reader.Content().operations;
        // One step creates the key and one sets the value. Comments and blank lines must leave no
        // step behind, not even inside a continued value.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].kind, Kind::SetValue);
        EXPECT_EQ(got[1].name, "V");
        EXPECT_EQ(got[1].type, GetParam().type);
        EXPECT_EQ(got[1].data, GetParam().data);
    }
}

std::vector<HandWritten> HandWrittenFiles() {
    const std::string head = "Windows Registry Editor Version 5.00\n\n" + kKey;
    const std::string bytes = Bytes({1, 2, 3});
    const std::string text = std::string("v\0", 2);
    const std::string number = Bytes({3, 0, 0, 0});
    return {
        {"HashCommentLines",
         "Windows Registry Editor Version 5.00\n# made by hand\n" + kKey +
             "# the value\n\"V\"=\"v\"\n",
         REG_SZ, text},
        {"CommentAfterText", head + "\"V\"=\"v\" ;c\n", REG_SZ, text},
        {"CommentRightAfterText", head + "\"V\"=\"v\";c\n", REG_SZ, text},
        {"SemicolonInsideText", head + "\"V\"=\"v;\" ;c\n", REG_SZ, std::string("v;\0", 3)},
        {"CommentAfterDword", head + "\"V\"=dword:00000003;c\n", REG_DWORD, number},
        {"SpacesAfterDword", head + "\"V\"=dword: 00000003 ; c\n", REG_DWORD, number},
        {"CommentAfterHex", head + "\"V\"=hex:01,02,03 ;c\n", REG_BINARY, bytes},
        {"CommentAfterContinuation", head + "\"V\"=hex:01,\\ ;c\n  02,03\n", REG_BINARY, bytes},
        {"BlankAndCommentLinesInContinuation",
         head + "\"V\"=hex:01,\\\n\n; between\n# and more\n  02,\\\n  03\n", REG_BINARY, bytes},
        {"EndOfFileAfterBackslash", head + "\"V\"=hex:01,02,03,\\", REG_BINARY, bytes},
        {"SpacesAroundEquals", head + "\"V\" = \"v\"\n", REG_SZ, text},
        {"IndentedHeader", "   Windows Registry Editor Version 5.00\n\n" + kKey + "\"V\"=\"v\"\n",
         REG_SZ, text},
        {"LinesEndedByCrAlone",
         "Windows Registry Editor Version 5.00\r\r" + kKey.substr(0, kKey.size() - 1) +
             "\r\"V\"=hex:01,\\\r  02,03\r",
         REG_BINARY, bytes},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, RegFileHandWritten, ::testing::ValuesIn(HandWrittenFiles()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(RegFileReader, ADeletedValueMayCarryAComment) {
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(kHead + kKey + "\"W\"=- ;gone\n")) << reader.Problem();
    ASSERT_EQ(reader.Content().operations.size(), 2u);
    EXPECT_EQ(reader.Content().operations[1].kind, Kind::DeleteValue);
    // Only blanks or a comment may follow the minus sign. Anything else refuses the file, so a
    // mistyped value is not taken for a deletion.
    EXPECT_FALSE(RegFileReader().Read(kHead + kKey + "\"W\"=-x\n"));
}

TEST(RegFileReader, TakesWhatLiesUnderZepsKeyFromAnExportAboveItAndNamesTheRest) {
    RegFileReader reader;
    ASSERT_TRUE(
        reader.Read(Unicode("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar]\n"
                            "\"Vendor\"=\"Quillmar\"\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling]\n"
                            "\"Other\"=hex:01,\\\n  02\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP]\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP\\2.0]\n"
                            "\"Kept\"=\"yes\"\n\n"
                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling\\Old]\n"
                            "[HKEY_CURRENT_USER\\Software\\Quillmar\\ZEP]\n"
                            "\"Mine\"=\"no\"\n")))
        << reader.Problem();
    const std::vector<RegOperation>& got = reader.Content().operations;
    // The three are the creation of two keys and the value "Kept". The second line of "Other" has
    // to be skipped together with its value; taken by itself it would be a stray line and the
    // whole file would be refused.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(reader.Content().KeyOf(got[0]), kZep);
    EXPECT_EQ(reader.Content().KeyOf(got[2]), kZep + "\\2.0");
    EXPECT_EQ(got[2].name, "Kept");
    // Left-out keys are listed in file order with their brackets, their minus sign and their
    // WOW6432Node part as written. Deleting a sibling is merely left out, whereas deleting a
    // parent of the program's key refuses the file, as the table of refused files shows.
    EXPECT_EQ(reader.LeftOut(),
              (std::vector<std::string>{
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar]",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling]",
                  "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\Sibling\\Old]",
                  "[HKEY_CURRENT_USER\\Software\\Quillmar\\ZEP]"}));
}

// Deleting a key below those that hold every user, or beside them, is no deletion of
// them.
TEST(RegFileReader, DeletesKeysThatHoldSomeOfTheUsers) {
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(
        Unicode(kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe]\n"
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS2]\n"
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.00]\n"
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\3.0\\USERS]\n")))
        << reader.Problem();
    // Keys must be compared part by part and not as string prefixes: USERS2 begins with USERS and
    // 2.00 begins with 2.0, yet both are different keys that may be deleted. A deleted key's path
    // is kept in keys just like a created one's.
    EXPECT_EQ(reader.Content().keys,
              (std::vector<std::string>{kZep + "\\2.0\\USERS\\jdoe", kZep + "\\2.0\\USERS2",
                                        kZep + "\\2.00", kZep + "\\3.0\\USERS"}));
}

// What a Western file names and holds is decoded where it is taken from the line, and
// measured decoded: names, texts with their escapes, what a message quotes.
TEST(RegFileReader, DecodesTheTextsOfAWesternFile) {
    RegFileReader reader;
    ASSERT_TRUE(
        reader.Read("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\"
                    "USERS\\J\xF6rg]\r\n\"\x80\\\"q\\\\\"=\"a\\\"\xE9\\\\\x9F\" ; \xE9\r\n"))
        << reader.Problem();
    ASSERT_EQ(reader.Content().operations.size(), 2u);
    EXPECT_EQ(reader.Content().keys.at(0), kZep + "\\2.0\\USERS\\Jörg");
    EXPECT_EQ(reader.Content().operations[1].name, "€\"q\\");
    // The escapes are resolved and the Western bytes decoded: a, the quote and the backslash take
    // 1 byte each, é and Ÿ take 2 each, and the terminator brings the total to 8.
    EXPECT_EQ(reader.Content().operations[1].data, std::string("a\"é\\Ÿ\0", 8));

    // The reader that has just succeeded is used again, so Read must start afresh and Problem must
    // speak of the latest file.
    EXPECT_FALSE(reader.Read("REGEDIT4\r\n" + kKey + "\"B\"=hex:01,\xE9\xE9\r\n"));
    EXPECT_EQ(reader.Problem(), "line 3: bad hex data at \"éé\"");
    EXPECT_FALSE(reader.Read("REGEDIT4\r\n" + kKey + std::string(30, '\x80') + "\r\n"));
    // The quotation is cut by its decoded length: eight euro signs of 3 bytes each fill 24 bytes,
    // although the line holds 30 of them.
    EXPECT_EQ(reader.Problem(), "line 3: a line that is neither a key, a value nor a comment: " +
                                    std::string("€€€€€€€€..."));

    // 300 bytes of the file, 600 of the hive.
    RegFileReader bounded(400);
    EXPECT_FALSE(
        bounded.Read("REGEDIT4\r\n" + kKey + "\"A\"=\"" + std::string(300, '\xE9') + "\"\r\n"));
    EXPECT_EQ(bounded.Problem(), "line 3: a text is longer than an import takes");
    // The same measure applies to hex data. The 301 listed bytes would fit into 400, but each e9
    // decodes to two bytes, so the text comes to 601.
    std::string hex = "REGEDIT4\r\n" + kKey + "\"S\"=hex(2):";
    for (int i = 0; i < 300; ++i) hex += "e9,";
    EXPECT_FALSE(bounded.Read(hex + "00\r\n"));
    EXPECT_EQ(bounded.Problem(), "line 3: the value's data is longer than an import takes");
}

TEST(RegFileReader, TakesAFileNotUtf8AsTheWesternCodePageEveryLineAlike) {
    RegFileReader reader;
    // The first text would be UTF-8 on its own; the file as a whole is not.
    ASSERT_TRUE(reader.Read("REGEDIT4\r\n\r\n" + kKey + "\"a\"=\"\xC3\xA9\"\r\n\"b\"=\"\xE9\"\r\n"))
        << reader.Problem();
    ASSERT_EQ(reader.Content().operations.size(), 3u);
    // C3 A9 would be é in UTF-8. Read as the Western code page it is two characters, Ã and ©, of 2
    // bytes each, so 5 with the terminator. The lone E9 on the next line decides this for the
    // whole file, so the encoding must be settled before the first value is decoded.
    EXPECT_EQ(reader.Content().operations[1].data, std::string("Ã©\0", 5));
    EXPECT_EQ(reader.Content().operations[2].data, std::string("é\0", 3));
}

TEST(RegFileReader, NamesAtMostFiftyKeysLeftOutAndCountsThemAll) {
    std::string file = kHead;
    for (int i = 0; i < 70; ++i)
        file += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other" + std::to_string(i) + "]\n";
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(file)) << reader.Problem();
    // The list of names stops at its limit while the count goes on to 70, so a huge foreign export
    // cannot make the list grow without end.
    EXPECT_EQ(reader.LeftOut().size(), RegFileReader::kLeftOutNamed);
    EXPECT_EQ(reader.LeftOutCount(), 70u);
    // A key with no path at all is an error, not one more key to leave out.
    EXPECT_FALSE(RegFileReader().Read(kHead + "[]\n"));
    EXPECT_FALSE(RegFileReader().Read(kHead + "[-]\n"));
}

// Streamed, the steps go to the sink as they are read and nothing is kept; the
// path of a key is handed over as one string for all its values.
TEST(RegFileReader, HandsEveryStepToASinkAndKeepsNone) {
    std::string file = kHead + kKey;
    for (int i = 0; i < 100; ++i) file += "\"v" + std::to_string(i) + "\"=dword:00000001\n";
    RegFileReader reader;
    size_t steps = 0;
    std::set<const std::string*> paths;
    ASSERT_TRUE(reader.Read(file, [&](const RegOperation& step, const std::string& key) {
        EXPECT_EQ(key, kZep + "\\2.0");
        // Collects the addresses of the key strings. A single address at the end means that all
        // steps of the key were handed the same string and no copy was made per value. The
        // pointers are only counted, not followed, after Read returns.
        paths.insert(&key);
        // The sink is also called for the creation of the key, so only the SetValue steps are
        // counted to arrive at 100.
        steps += step.kind == Kind::SetValue;
        return true;
    })) << reader.Problem();
    EXPECT_EQ(steps, 100u);
    EXPECT_EQ(paths.size(), 1u);
    EXPECT_TRUE(reader.Content().operations.empty());
    EXPECT_TRUE(reader.Content().keys.empty());
    // A sink that says stop stops the reading.
    size_t seen = 0;
    // Returns true twice and false on the third call. If seen is still 3 afterwards, no step was
    // offered after the stop. Read gives false here as it does for a bad file, and StoppedBySink
    // tells the two apart.
    EXPECT_FALSE(
        reader.Read(file, [&](const RegOperation&, const std::string&) { return ++seen < 3; }));
    EXPECT_TRUE(reader.StoppedBySink());
    EXPECT_EQ(seen, 3u);
}

// One key path, however long, is held once however many values follow it.
TEST(RegFileReader, HoldsAKeysPathOnceForAllItsValues) {
    std::string deep = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP";
    // Adds 100 parts of 251 characters with their backslashes, a path of over 25,000 characters.
    // Copied into each of the 1000 values that follow, it would take some 25 MB. Each part stays
    // below the registry's limit of 255 characters for a key name.
    for (int i = 0; i < 100; ++i) deep += "\\" + std::string(250, 'k');
    std::string file = kHead + deep + "]\n";
    for (int i = 0; i < 1000; ++i) file += "@=-\n";
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(file)) << reader.Problem();
    EXPECT_EQ(reader.Content().keys.size(), 1u);
    EXPECT_EQ(reader.Content().operations.size(), 1001u);
}

TEST(RegFileWriter, WritesRegeditsLayout) {
    RegFileWriter writer;
    ASSERT_TRUE(writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP"));
    ASSERT_TRUE(writer.Value("", REG_SZ, std::string("x\0", 2)));
    // The bytes are the little-endian form of the number, so 2a,00,00,01 must be written as
    // 0100002a.
    ASSERT_TRUE(writer.Value("N", REG_DWORD, Bytes({0x2a, 0, 0, 1})));
    ASSERT_TRUE(writer.Value("B", REG_BINARY, std::string(40, '\x11')));
    const std::string bytes = writer.Finish();
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The first two bytes are the UTF-16LE byte order mark, which is taken off before the text is
    // converted.
    const std::string text = regfile::Utf16leToUtf8(bytes.substr(2)).value();
    // The name and "=hex:" count towards the width of the first line: 8 characters plus 23 times 3
    // and the backslash make 78, and one more byte would make 81. The second line starts with two
    // spaces and holds the other 17 bytes, the last without a comma.
    const std::string hexLines = "\"B\"=hex:" + [] {
        std::string first;
        for (int i = 0; i < 23; ++i) first += "11,";
        std::string second = "  ";
        for (int i = 0; i < 16; ++i) second += "11,";
        return first + "\\\r\n" + second + "11";
    }();
    EXPECT_EQ(text,
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP]\r\n"
              "@=\"x\"\r\n\"N\"=dword:0100002a\r\n" +
                  hexLines + "\r\n\r\n");
}

// A large file given to a sink a chunk at a time is the same file, byte for byte; a
// sink that refuses is told.
TEST(RegFileWriter, ASinkGetsTheSameBytesAChunkAtATime) {
    // The assertions leave only this lambda when they fail, which is why it returns nothing. It
    // also runs with the refusing sink further down, so Key and Value must go on returning true
    // after a refusal; that failure is reported by SinkFailed alone.
    auto fill = [](RegFileWriter& writer) {
        for (int i = 0; i < 20000; ++i) {
            ASSERT_TRUE(
                writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\"
                           "user" +
                           std::to_string(i)));
            // The literal is split after \xA9 because the a that follows is a hex digit and would
            // be read as part of the escape.
            ASSERT_TRUE(writer.Value("FULLNAME", REG_SZ,
                                     "B\xC3\xA9"
                                     "atrice " +
                                         std::to_string(i) + '\0'));
            ASSERT_TRUE(writer.Value("N", REG_DWORD, Bytes({1, 2, 3, 4})));
        }
    };
    RegFileWriter whole;
    fill(whole);
    const std::string expected = whole.Finish();
    ASSERT_GT(expected.size(), 4u << 20) << "more than a few chunks";

    std::string streamed;
    int chunks = 0;
    RegFileWriter writer([&](std::string_view bytes) {
        // The comparison is strict: the sink must not receive the end of the file, because Finish
        // returns what is still held back. A caller has to append that remainder, as is done
        // below, or the file is cut short.
        EXPECT_LT(streamed.size() + bytes.size(), expected.size()) << "the end waits for Finish";
        streamed += bytes;
        ++chunks;
        return true;
    });
    fill(writer);
    EXPECT_GT(chunks, 1);
    streamed += writer.Finish();
    EXPECT_FALSE(writer.SinkFailed());
    // Compares inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(streamed == expected) << streamed.size() << " bytes against " << expected.size();

    int offered = 0;
    RegFileWriter refused([&](std::string_view) {
        ++offered;
        return false;
    });
    fill(refused);
    EXPECT_TRUE(refused.SinkFailed());
    EXPECT_EQ(offered, 1) << "nothing more is offered after a refusal";
}

TEST(RegFileWriter, WritesAnEmptyTextAsTwoQuotesWithOrWithoutItsTerminator) {
    // A text of no bytes and one holding just its terminator both come out as "", so the file does
    // not keep the difference between them.
    for (const std::string& empty : {std::string(), std::string(1, '\0')}) {
        RegFileWriter writer;
        ASSERT_TRUE(writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP"));
        ASSERT_TRUE(writer.Value("E", REG_SZ, empty));
        const std::string text = regfile::Utf16leToUtf8(writer.Finish().substr(2)).value();
        EXPECT_NE(text.find("\r\n\"E\"=\"\"\r\n"), std::string::npos) << text;
    }
}

TEST(RegFileWriter, RefusesTextThatIsNotUtf8) {
    RegFileWriter writer;
    EXPECT_FALSE(writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\\xFF"));
    // C3 opens a two-byte sequence, and the NUL after it is no continuation byte. The data of text
    // types must be valid UTF-8, whereas names must be so for any type, as the next call shows
    // with REG_BINARY.
    EXPECT_FALSE(writer.Value("A", REG_EXPAND_SZ, std::string("\xC3\0", 2)));
    EXPECT_FALSE(writer.Value("\xC3", REG_BINARY, "x"));
    EXPECT_FALSE(writer.Value("two\nlines", REG_BINARY, "x"));
}

// Whatever the writer writes, the reader reads back as it was: random values of
// every type, texts with the characters that need care.
TEST(RegFileWriter, WhatItWritesReadsBackTheSame) {
    // A new seed is drawn on each run. The trace prints it on failure, and putting that number
    // here repeats the run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The NUL is built with a length because the literal "\0" would give an empty string. The
    // other pieces cover escapes, characters of two, three and four UTF-8 bytes (the last a
    // surrogate pair in UTF-16), and line breaks, which a quoted text on one line cannot hold.
    const std::vector<std::string> pieces = {
        "a", "\\", "\"", "é", "€", "𝄞", " ", "=", "[", ";", "\n", "\r", std::string(1, '\0'), "\t"};
    const auto line = [](const std::string& piece) { return piece == "\n" || piece == "\r"; };
    // Names hold no NUL and span no lines; data may do both.
    const auto text = [&](bool forData) {
        std::string out;
        // Draws 0 to 7 pieces, so empty names occur, which stand for the key's default value.
        // Names may also repeat, which does no harm because the results are compared by position.
        for (int n = random() % 8; n > 0; --n) {
            const std::string& piece = pieces[random() % pieces.size()];
            if (forData || (piece[0] != '\0' && !line(piece))) out += piece;
        }
        return out;
    };
    RegFileWriter writer;
    std::vector<RegOperation> written;
    const std::string root = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP";
    ASSERT_TRUE(writer.Key(root));
    for (int i = 0; i < 300; ++i) {
        RegOperation value;
        value.name = text(false);
        const DWORD types[] = {REG_SZ,    REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY,
                               REG_DWORD, REG_NONE,      11,           0x12345};
        value.type = types[random() % std::size(types)];
        // Exactly four bytes, because the reader refuses a REG_DWORD of any other length.
        if (value.type == REG_DWORD) {
            for (int b = 0; b < 4; ++b) value.data += static_cast<char>(random());
        } else if (value.type == REG_SZ || value.type == REG_EXPAND_SZ ||
                   value.type == REG_MULTI_SZ) {
            // The terminator is always added, since a text without one may not come back as it
            // was: the empty one is written just like a text holding only its terminator.
            value.data = text(true) + '\0';
        } else {
            // Up to 99 bytes, which covers empty data as well as values wrapped over several
            // lines.
            for (int n = random() % 100; n > 0; --n) value.data += static_cast<char>(random());
        }
        ASSERT_TRUE(writer.Value(value.name, value.type, value.data));
        written.push_back(value);
    }
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(writer.Finish())) << reader.Problem();
    // One more than the values written, for the step that creates the key. Hence the shift by one
    // in the loop below.
    ASSERT_EQ(reader.Content().operations.size(), written.size() + 1);
    for (size_t i = 0; i < written.size(); ++i) {
        const RegOperation& got = reader.Content().operations[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.name, written[i].name);
        EXPECT_EQ(got.type, written[i].type);
        EXPECT_EQ(got.data, written[i].data);
    }
}

TEST(RegText, ConvertsUtf16WithSurrogatesAndRefusesBrokenText) {
    // The character is U+1F600. Less 0x10000 this is 0xF600, whose upper ten bits 0x3D give D83D
    // and whose lower ten bits 0x200 give DE00, each stored low byte first.
    EXPECT_EQ(regfile::Utf16leToUtf8(Bytes({0x3d, 0xd8, 0x00, 0xde})).value(), "😀");
    EXPECT_EQ(regfile::Utf8ToUtf16le("😀").value(), Bytes({0x3d, 0xd8, 0x00, 0xde}));
    // DC00 is a low surrogate with no high one before it.
    EXPECT_FALSE(regfile::Utf16leToUtf8(Bytes({0x00, 0xdc})));
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xC0\x80"));      // overlong NUL
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xED\xA0\x80"));  // a surrogate in UTF-8
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xE2\x82"));      // cut short
}

// ASCII is converted eight bytes at a time: other letters at every place around it.
TEST(RegText, AsciiOfAnyLengthAroundOtherLettersConvertsBothWays) {
    // Twenty lengths on either side move the other letters through every position of an eight-byte
    // block, and leave tails shorter than a block as well.
    for (size_t before = 0; before < 20; ++before) {
        for (size_t after = 0; after < 20; ++after) {
            SCOPED_TRACE(std::to_string(before) + " " + std::to_string(after));
            const std::string ascii(before, 'a'), more(after, 'z');
            const std::string text = ascii + "é😀" + more;
            const std::optional<std::string> wide = regfile::Utf8ToUtf16le(text);
            ASSERT_TRUE(wide);
            // ASCII doubles in size, é takes one unit of 2 bytes and the emoji two units of 2.
            // With 3 letters before and 5 after, 14 bytes of UTF-8 become 22.
            EXPECT_EQ(wide->size(), 2 * (before + after) + 2 + 4);
            EXPECT_EQ(regfile::Utf16leToUtf8(*wide).value(), text);
            // A broken sequence must be caught at every position too, so the eight-byte step may
            // not skip over bytes that are not ASCII.
            EXPECT_FALSE(regfile::Utf8ToUtf16le(ascii + "\xC0\x80" + more));
        }
    }
}
