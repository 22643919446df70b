#include <gtest/gtest.h>

#include <ostream>
#include <random>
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

const std::string kZep = "SOFTWARE\\Quillmar\\ZEP";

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
    const std::vector<RegOperation>& got = reader.Operations();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].key, expected[i].key);
        EXPECT_EQ(got[i].name, expected[i].name);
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
    ASSERT_EQ(reader.Operations().size(), 3u);
    EXPECT_EQ(reader.Operations()[1].data, std::string("café €\0", 10));
    EXPECT_EQ(reader.Operations()[2].data, std::string("Aé\0", 4));
}

TEST(RegFileReader, MapsA32BitProgramsKeyOn64BitWindowsToZepsKey) {
    RegFileReader reader;
    ASSERT_TRUE(
        reader.Read(Unicode("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quillmar\\ZEP\\"
                            "2.0\\Settings]\n")))
        << reader.Problem();
    EXPECT_EQ(reader.Operations().at(0).key, kZep + "\\2.0\\Settings");
}

struct Hostile {
    const char* what;
    std::string bytes;
    std::string problem;  // what the message must say
};

void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.what;
}

class RegFileHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(RegFileHostile, IsRefusedWithItsLine) {
    RegFileReader reader;
    EXPECT_FALSE(reader.Read(GetParam().bytes));
    EXPECT_NE(reader.Problem().find(GetParam().problem), std::string::npos) << reader.Problem();
}

const std::string kHead = "Windows Registry Editor Version 5.00\n\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0]\n";

std::vector<Hostile> HostileFiles() {
    const std::string good = Unicode(kHead + kKey + "\"A\"=\"text\"\n");
    return {
        {"Empty", "", "line 1: the file does not begin with"},
        {"MissingHeader", Unicode(kKey + "\"A\"=\"x\"\n"), "line 1: the file does not begin"},
        {"OddUtf16Length", good.substr(0, good.size() - 1), "its length is odd"},
        {"TruncatedInAText", good.substr(0, good.size() - 8), "line 4: a text has no closing"},
        {"TruncatedInAContinuation", Unicode(kHead + kKey + "\"B\"=hex:01,02,\\\n"),
         "line 4: the value continues past the end"},
        {"BadHex", Unicode(kHead + kKey + "\"B\"=hex:01,zz\n"), "line 4: bad hex data at \"zz"},
        {"HexByteTooLong", Unicode(kHead + kKey + "\"B\"=hex:123\n"), "bad hex data"},
        {"DwordTooLong", Unicode(kHead + kKey + "\"D\"=dword:123456789\n"), "line 4: a dword"},
        {"DwordOfThreeBytes", Unicode(kHead + kKey + "\"D\"=hex(4):01,02,03\n"),
         "a dword must have 4 bytes"},
        {"OddUnicodeText", Unicode(kHead + kKey + "\"S\"=hex(2):41,00,42\n"), "not UTF-16"},
        {"LoneSurrogate", Unicode(kHead + kKey + "\"S\"=hex(1):00,d8,41,00\n"), "not UTF-16"},
        {"KeyOutsideZep", Unicode(kHead + kKey + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"),
         "line 4: the key lies outside HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP"},
        {"ParentOfZep", Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar]\n"),
         "lies outside"},
        {"AnotherRoot", Unicode(kHead + "[HKEY_CURRENT_USER\\SOFTWARE\\Quillmar\\ZEP]\n"),
         "not below HKEY_LOCAL_MACHINE"},
        {"ValueBeforeAnyKey", Unicode(kHead + "\"A\"=\"x\"\n"), "line 3: a value before any key"},
        {"ValueAfterADeletedKey",
         Unicode(kHead + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\X]\n\"A\"=\"x\"\n"),
         "line 4: a value before any key"},
        {"UnclosedKey", Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\n"),
         "no closing ]"},
        {"EmptyKeyPart", Unicode(kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\\\X]\n"),
         "empty part"},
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
                     for (int i = 0; i < 510; ++i) levels += "\\k";
                     return levels;
                 }() +
                 "]\n"),
         "line 3: the key lies more than 512 levels deep"},
        {"LongValueName", Unicode(kHead + kKey + "\"" + std::string(16384, 'n') + "\"=\"x\"\n"),
         "line 4: the value's name is longer than 16383 characters"},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, RegFileHostile, ::testing::ValuesIn(HostileFiles()),
                         [](const auto& info) { return std::string(info.param.what); });

// A line, or a value with its continuations, longer than the bound is refused as soon as
// it is seen; the bound is made small here so that the test need not be huge.
TEST(RegFileReader, RefusesLinesAndValuesBeyondItsBound) {
    RegFileReader reader(1000);
    EXPECT_FALSE(reader.Read(Unicode(kHead + kKey + "\"A\"=\"" + std::string(1000, 'x') + "\"\n")));
    EXPECT_EQ(reader.Problem(), "line 4: the line is too long");
    std::string continued = kHead + kKey + "\"B\"=hex:\\\n";
    for (int i = 0; i < 60; ++i) continued += "  00,00,00,00,00,00,00,00,\\\n";
    EXPECT_FALSE(reader.Read(Unicode(continued + "  00\n")));
    EXPECT_EQ(reader.Problem(), "line 4: the value is too long");
    EXPECT_TRUE(RegFileReader().Read(Unicode(continued + "  00\n")));
}

TEST(RegFileWriter, WritesRegeditsLayout) {
    RegFileWriter writer;
    ASSERT_TRUE(writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP"));
    ASSERT_TRUE(writer.Value("", REG_SZ, std::string("x\0", 2)));
    ASSERT_TRUE(writer.Value("N", REG_DWORD, Bytes({0x2a, 0, 0, 1})));
    ASSERT_TRUE(writer.Value("B", REG_BINARY, std::string(40, '\x11')));
    const std::string bytes = writer.Finish();
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = regfile::Utf16leToUtf8(bytes.substr(2)).value();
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

TEST(RegFileWriter, RefusesTextThatIsNotUtf8) {
    RegFileWriter writer;
    EXPECT_FALSE(writer.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\\xFF"));
    EXPECT_FALSE(writer.Value("A", REG_EXPAND_SZ, std::string("\xC3\0", 2)));
    EXPECT_FALSE(writer.Value("\xC3", REG_BINARY, "x"));
    EXPECT_FALSE(writer.Value("two\nlines", REG_BINARY, "x"));
}

// Whatever the writer writes, the reader reads back as it was: random values of
// every type, texts with the characters that need care.
TEST(RegFileWriter, WhatItWritesReadsBackTheSame) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> pieces = {
        "a", "\\", "\"", "é", "€", "𝄞", " ", "=", "[", ";", "\n", "\r", std::string(1, '\0'), "\t"};
    const auto line = [](const std::string& piece) { return piece == "\n" || piece == "\r"; };
    // Names hold no NUL and span no lines; data may do both.
    const auto text = [&](bool forData) {
        std::string out;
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
        value.key = kZep;
        value.name = text(false);
        const DWORD types[] = {REG_SZ,    REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY,
                               REG_DWORD, REG_NONE,      11,           0x12345};
        value.type = types[random() % std::size(types)];
        if (value.type == REG_DWORD) {
            for (int b = 0; b < 4; ++b) value.data += static_cast<char>(random());
        } else if (value.type == REG_SZ || value.type == REG_EXPAND_SZ ||
                   value.type == REG_MULTI_SZ) {
            value.data = text(true) + '\0';
        } else {
            for (int n = random() % 100; n > 0; --n) value.data += static_cast<char>(random());
        }
        ASSERT_TRUE(writer.Value(value.name, value.type, value.data));
        written.push_back(value);
    }
    RegFileReader reader;
    ASSERT_TRUE(reader.Read(writer.Finish())) << reader.Problem();
    ASSERT_EQ(reader.Operations().size(), written.size() + 1);
    for (size_t i = 0; i < written.size(); ++i) {
        const RegOperation& got = reader.Operations()[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.name, written[i].name);
        EXPECT_EQ(got.type, written[i].type);
        EXPECT_EQ(got.data, written[i].data);
    }
}

TEST(RegText, ConvertsUtf16WithSurrogatesAndRefusesBrokenText) {
    EXPECT_EQ(regfile::Utf16leToUtf8(Bytes({0x3d, 0xd8, 0x00, 0xde})).value(), "😀");
    EXPECT_EQ(regfile::Utf8ToUtf16le("😀").value(), Bytes({0x3d, 0xd8, 0x00, 0xde}));
    EXPECT_FALSE(regfile::Utf16leToUtf8(Bytes({0x00, 0xdc})));
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xC0\x80"));      // overlong NUL
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xED\xA0\x80"));  // a surrogate in UTF-8
    EXPECT_FALSE(regfile::Utf8ToUtf16le("\xE2\x82"));      // cut short
}
