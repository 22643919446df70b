/*
 * Exercises the registry calls against a temporary hive file, comparing result codes, output
 * arguments and what a later read shows. Most tests set up state with the path-based helpers of
 * regtest, then make the raw calls on handles held in Key, so that a wrong effect shows through a
 * second route. Three table-driven suites cover refused paths, enumerations that do not fit and
 * damaged hive files. The last test forks a reader to watch writes from another process. The calls
 * take no hive argument: they act on the hive of the TempHive made last, so the order in which
 * TempHive objects are made matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "RegTestUtil.h"
#include "TempHive.h"
#include "registry/WinReg.h"

using namespace regtest;

namespace {

// Closes its handle at the end of the scope, also when a failing ASSERT returns from the test
// early. Calls write straight into handle, which does not close what was there, so give one Key
// one successful open. A copy would close the same handle twice.
struct Key {
    HKEY handle = nullptr;
    ~Key() {
        if (handle) RegCloseKey(handle);
    }
};

std::vector<std::string> EnumKeys(HKEY key) {
    return SubkeyNames(key);
}

// Binary mode keeps the bytes exact for comparison. An empty file and one that cannot be opened
// both give an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class RegistryApi : public ::testing::Test {
protected:
    // As a fixture member it outlives the locals of the test body, so Key objects there close
    // their handles while the hive is still in place.
    TempHive hive;
};

}  // namespace

TEST_F(RegistryApi, OpeningAMissingKeyGivesFileNotFoundAndCreatesNothing) {
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key.handle),
              ERROR_FILE_NOT_FOUND);
    // Looks at the parent, not the missing leaf: an open that made the keys along its path would
    // be caught here.
    EXPECT_FALSE(KeyExists("Software"));
}

TEST_F(RegistryApi, CreatingAnExistingKeyOpensItAndSaysSo) {
    Key first, second;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\A\\B", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &first.handle, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path in other case must reach the same key. disposition still holds
    // REG_CREATED_NEW_KEY from the first call, so the check below passes only if this call writes
    // it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\a\\b", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &second.handle, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegistryApi, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(CreateKey("Software\\Quillmar\\JDoe"));
    // Two more spellings of the key and two of the value. The single entry "JDoe" below shows that
    // no second key was made, and "FullName" at index 0 shows that the later write as "FULLNAME"
    // changed the data but not the stored name.
    ASSERT_TRUE(SetString("SOFTWARE\\QUILLMAR\\jdoe", "FullName", "John"));
    ASSERT_TRUE(SetString("software\\quillmar\\JDOE", "FULLNAME", "John Doe"));
    EXPECT_EQ(ReadString("Software\\Quillmar\\jdoe", "fullname"), "John Doe");
    Key parent;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUILLMAR", 0, KEY_READ, &parent.handle),
              ERROR_SUCCESS);
    EXPECT_EQ(EnumKeys(parent.handle), std::vector<std::string>{"JDoe"});
    char name[32];
    DWORD length = sizeof(name), type = 0;
    Key user;
    ASSERT_EQ(RegOpenKeyExA(parent.handle, "jdoe", 0, KEY_READ, &user.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumValueA(user.handle, 0, name, &length, nullptr, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "FullName");
}

// One refused path. label also becomes the test name's suffix, so it must be unique and hold
// nothing but letters, digits and underscores.
struct BadPath {
    const char* label;
    std::string path;
    LONG code;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadPath.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadPath& c, std::ostream* os) {
    *os << c.label;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one RegistryApi has.
class RegistryBadPaths : public RegistryApi, public ::testing::WithParamInterface<BadPath> {};

TEST_P(RegistryBadPaths, AreRefusedAndCreateNothing) {
    Key key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, GetParam().path.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key.handle, nullptr),
              GetParam().code);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, GetParam().path.c_str(), 0, KEY_READ, &key.handle),
              GetParam().code);
    // Two of the paths start with a valid "Software", so this fails if the create makes the first
    // part before it has checked the rest.
    EXPECT_FALSE(KeyExists("Software"));
}

// 256 is one over the longest accepted name; AKeyNameOf255CharactersIsAccepted holds the other
// side of that limit. An empty part in the middle and one at the start are told apart by their
// codes.
INSTANTIATE_TEST_SUITE_P(
    Paths, RegistryBadPaths,
    ::testing::Values(BadPath{"NameOver255", "Software\\" + std::string(256, 'k'), ERROR_BADKEY},
                      BadPath{"EmptyPart", "Software\\\\Quillmar", ERROR_BADKEY},
                      BadPath{"LeadingBackslash", "\\Software", ERROR_BAD_PATHNAME}),
    [](const auto& info) { return info.param.label; });

TEST_F(RegistryApi, TrailingBackslashesNameTheKeyBeforeThem) {
    Key created, opened;
    // The literal ends in two backslashes and the open below uses one; both must mean Software\Q.
    // Empty parts are thus tolerated at the end of a path, though not in the middle.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Q\\\\", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &created.handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Q\\", 0, KEY_READ, &opened.handle),
              ERROR_SUCCESS);
    EXPECT_TRUE(KeyExists("Software\\Q"));
}

TEST_F(RegistryApi, AFailedOpenOrCreateLeavesANullHandle) {
    // A made-up non-null value, so that a null afterwards proves the call wrote it. This is a
    // plain HKEY because the destructor of Key would try to close the made-up value if the call
    // left it there.
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    key = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "\\Bad", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryApi, AnOpenFromANullRootIsAnInvalidHandleAndLeavesTheCallersHandle) {
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    // Unlike the failures in the test above, a null root is refused before the output handle is
    // written, so the made-up value must survive.
    EXPECT_EQ(RegOpenKeyExA(nullptr, "Software", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key, reinterpret_cast<HKEY>(0x1234));
}

TEST_F(RegistryApi, AnEmptyStringReadLeavesTheCallersBufferUntouched) {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key.handle, nullptr),
              ERROR_SUCCESS);
    // Null data of size 0 is stored as zero bytes, not as a lone terminator. The read therefore
    // reports size 0 and has nothing to copy, which the four 'x' bytes confirm.
    ASSERT_EQ(RegSetValueExA(key.handle, "E", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    char data[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof(data), type = 0;
    ASSERT_EQ(
        RegQueryValueExA(key.handle, "E", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(std::string(data, 4), "xxxx");
}

TEST_F(RegistryApi, DeletingWithoutASubkeyNameIsRefusedAndDeletesNothing) {
    ASSERT_TRUE(SetString("Software\\Rec", "HOMEDIR", "/home/kim"));
    Key key;
    // Full access, so the refusal below can come only from the null name and not from missing
    // rights.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Rec", 0, KEY_ALL_ACCESS, &key.handle),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key.handle, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadString("Software\\Rec", "HOMEDIR"), "/home/kim");
}

TEST_F(RegistryApi, AStringSetWithoutItsTerminatorIsStoredWithOne) {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key.handle, nullptr),
              ERROR_SUCCESS);
    for (DWORD type : {REG_SZ, REG_EXPAND_SZ}) {
        // Three bytes go in without a NUL and four must come back. The buffer is filled with 'x'
        // first, so the fourth byte is NUL only if the read put it there.
        ASSERT_EQ(RegSetValueExA(key.handle, "T", 0, type, reinterpret_cast<const BYTE*>("abc"), 3),
                  ERROR_SUCCESS);
        char data[8];
        std::memset(data, 'x', sizeof(data));
        DWORD size = sizeof(data), stored = 0;
        ASSERT_EQ(RegQueryValueExA(key.handle, "T", nullptr, &stored,
                                   reinterpret_cast<LPBYTE>(data), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(stored, type);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(std::string(data, 4), std::string("abc\0", 4));
    }
    // Bytes keep their length: only strings gain a terminator.
    ASSERT_EQ(
        RegSetValueExA(key.handle, "B", 0, REG_BINARY, reinterpret_cast<const BYTE*>("abc"), 3),
        ERROR_SUCCESS);
    EXPECT_EQ(ReadRaw("S", "B"), "abc");
}

TEST_F(RegistryApi, QueryInfoGivesCountsAndTheLongestNamesAndData) {
    // Values inside the subkeys must not count for "I" itself, so "x" and "y" are left out of the
    // totals below.
    ASSERT_TRUE(SetString("I\\short", "x", "1"));
    ASSERT_TRUE(SetString("I\\a-longer-name", "y", "2"));
    ASSERT_TRUE(SetString("I", "v", "12345"));
    // The longest name sits on the value with the shortest data, so the two maxima must be found
    // separately: 18 characters from this one, 6 bytes from "v". Name lengths leave out the
    // terminator, data sizes include it.
    ASSERT_TRUE(SetString("I", "longest-value-name", ""));
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "I", 0, KEY_READ, &key.handle), ERROR_SUCCESS);
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key.handle, nullptr, nullptr, nullptr, &subkeys, &longestSubkey,
                               nullptr, &values, &longestName, &longestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(longestSubkey, 13u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(longestName, 18u);
    EXPECT_EQ(longestData, 6u) << "\"12345\" with its terminator";
    Key writeOnly;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "I", 0, KEY_WRITE, &writeOnly.handle),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyA(writeOnly.handle, nullptr, nullptr, nullptr, &subkeys, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryApi, AKeyNameOf255CharactersIsAccepted) {
    // The limit applies to one name, not to the whole path, which is 9 + 255 = 264 characters
    // here.
    std::string path = "Software\\" + std::string(255, 'k');
    EXPECT_TRUE(CreateKey(path.c_str()));
    EXPECT_TRUE(KeyExists(path.c_str()));
}

TEST_F(RegistryApi, StringValuesKeepTheirNulAndEveryByte) {
    std::string bytes = "A";
    // b is an int so that the loop can pass 0xFF and end. With 'A' and the NUL this makes 130
    // bytes, many of them not valid UTF-8 in this order, so any text conversion on the way would
    // change them. The NUL is already there, so no second one may be added.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    bytes += '\0';
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "K", 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr,
                              &key.handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key.handle, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(ReadRaw("K", "V", &type), bytes);
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(RegistryApi, DwordValuesAreFourBytes) {
    ASSERT_TRUE(SetDword("K", "N", 0xA1B2C3D4));
    DWORD type = 0;
    std::string raw = ReadRaw("K", "N", &type);
    ASSERT_EQ(raw.size(), 4u);
    DWORD value = 0;
    std::memcpy(&value, raw.data(), 4);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(type, REG_DWORD);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_WRITE, &key.handle), ERROR_SUCCESS);
    // A REG_DWORD must come with its four bytes; a shorter one is refused, not padded.
    BYTE two[2] = {1, 2};
    EXPECT_EQ(RegSetValueExA(key.handle, "Short", 0, REG_DWORD, two, 2), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, ATooSmallBufferGivesMoreDataWithTheSizeAndStaysUntouched) {
    ASSERT_TRUE(SetString("K", "V", "twelve chars"));
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key.handle), ERROR_SUCCESS);
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    DWORD size = sizeof(buffer), type = 0;
    EXPECT_EQ(
        RegQueryValueExA(key.handle, "V", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
        ERROR_MORE_DATA);
    // 12 characters and the NUL. The size needed replaces the 8 passed in, so a caller can
    // allocate that much and ask again.
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(8, '#'));
    // With no buffer the call is a size query: it succeeds even though the room given is 0.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key.handle, "V", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(RegQueryValueExA(key.handle, "Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

// An enumeration that does not fit: which room is short, and what the caller gets back.
struct EnumOverflow {
    const char* what;
    // Counts the terminator, so "Name" needs 5.
    DWORD nameRoom;
    DWORD dataRoom;
    bool withData;
    LONG code;
    // On success the length without the terminator; on ERROR_MORE_DATA the room passed in,
    // unchanged.
    DWORD nameLengthAfter;
    // The full data size, 13 in each case below, whether or not the data was copied.
    DWORD sizeAfter;
};

void PrintTo(const EnumOverflow& c, std::ostream* os) {
    *os << c.what;
}

class RegistryEnumOverflow : public ::testing::TestWithParam<EnumOverflow> {
protected:
    TempHive hive;
};

TEST_P(RegistryEnumOverflow, SaysTheTypeAndSizeAndLeavesTheBuffers) {
    const EnumOverflow& c = GetParam();
    ASSERT_TRUE(SetString("K", "Name", "twelve chars"));  // 13 bytes with the NUL
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key.handle), ERROR_SUCCESS);
    char name[16];
    BYTE data[32];
    std::memset(name, '#', sizeof(name));
    std::memset(data, '#', sizeof(data));
    // 99 is a filler that the call must replace with REG_SZ even when it returns ERROR_MORE_DATA.
    DWORD nameLength = c.nameRoom, size = c.dataRoom, type = 99;
    EXPECT_EQ(RegEnumValueA(key.handle, 0, name, &nameLength, nullptr, &type,
                            c.withData ? data : nullptr, &size),
              c.code);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(nameLength, c.nameLengthAfter);
    // Nothing may be copied in part. In DataShort the name would fit its 16 bytes, yet it must
    // stay untouched because the data is one byte short.
    if (c.code == ERROR_MORE_DATA) {
        EXPECT_EQ(std::string(name, sizeof(name)), std::string(sizeof(name), '#'));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), sizeof(data)),
                  std::string(sizeof(data), '#'));
    } else {
        EXPECT_STREQ(name, "Name");
    }
}

// NameShort and DataShort each miss by one byte (4 of 5, 12 of 13), and ExactFit has no byte to
// spare, so an off-by-one in either check shows. SizeOnly passes a null data buffer, for which a
// room of 0 is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryEnumOverflow,
    ::testing::Values(EnumOverflow{"NameShort", 4, 32, true, ERROR_MORE_DATA, 4, 13},
                      EnumOverflow{"DataShort", 16, 12, true, ERROR_MORE_DATA, 16, 13},
                      EnumOverflow{"BothShort", 2, 2, true, ERROR_MORE_DATA, 2, 13},
                      EnumOverflow{"SizeOnly", 16, 0, false, ERROR_SUCCESS, 4, 13},
                      EnumOverflow{"ExactFit", 5, 13, true, ERROR_SUCCESS, 4, 13}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RegistryApi, ACancelledScopeTakesBackEveryWriteAndOnlyTheOutermostMayCancel) {
    ASSERT_TRUE(SetString("K", "Kept", "before"));
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    ASSERT_TRUE(SetString("K", "Kept", "changed"));
    ASSERT_TRUE(CreateKey("K\\New"));
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    // The depth is two here. The refused cancel must leave both scopes open, which the successful
    // end and cancel below rely on.
    EXPECT_EQ(RegCancelWriteScope(), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegEndWriteScope(), ERROR_SUCCESS);
    EXPECT_EQ(RegCancelWriteScope(), ERROR_SUCCESS);
    // The cancel undoes both a changed value and a new key, while the write made before the scope
    // stays.
    EXPECT_EQ(ReadString("K", "Kept"), "before");
    EXPECT_FALSE(KeyExists("K\\New"));
    EXPECT_EQ(RegEndWriteScope(), ERROR_INVALID_PARAMETER);  // no scope is left open
    EXPECT_EQ(RegCancelWriteScope(), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, HandlesKeepToTheirAccess) {
    ASSERT_TRUE(SetString("K\\Sub", "V", "x"));
    Key reader, writer;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &reader.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K\\Sub", 0, KEY_WRITE, &writer.handle),
              ERROR_SUCCESS);
    const BYTE data[] = "y";
    Key created;
    char name[64];
    DWORD length = sizeof(name), size = 0;
    EXPECT_EQ(RegSetValueExA(reader.handle, "V", 0, REG_SZ, data, 2), ERROR_ACCESS_DENIED);
    // "V" lives in K\Sub, not in K, so a lookup would give ERROR_FILE_NOT_FOUND. The expected code
    // shows that rights are checked first.
    EXPECT_EQ(RegDeleteValueA(reader.handle, "V"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(reader.handle, "New", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &created.handle, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(writer.handle, "V", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumKeyExA(writer.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumValueA(writer.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_FALSE(KeyExists("K\\New"));
    EXPECT_EQ(ReadString("K\\Sub", "V"), "x");
}

TEST_F(RegistryApi, DeletingRefusesKeysWithSubkeysAndMissingValues) {
    ASSERT_TRUE(CreateKey("K\\Sub\\Leaf"));
    // Deleting does not recurse: a key with subkeys is refused, and the tree has to be removed
    // from the leaf upwards, as the next calls do.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K\\Sub"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(KeyExists("K\\Sub\\Leaf"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K\\Sub\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K\\Sub"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K\\Sub"), ERROR_FILE_NOT_FOUND);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_WRITE, &key.handle), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key.handle, "Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApi, AHandleToAKeyDeletedElsewhereReportsKeyDeletedForEveryCall) {
    ASSERT_TRUE(SetString("K\\Gone", "V", "x"));
    Key stale;
    // Full access, so no call below can fail for lack of rights instead of for the deleted key.
    // The open handle does not stop the delete that follows.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K\\Gone", 0, KEY_ALL_ACCESS, &stale.handle),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K\\Gone"), ERROR_SUCCESS);
    // The same name made again is another key; the stale handle must not reach it.
    ASSERT_TRUE(CreateKey("K\\Gone"));
    char name[64];
    DWORD length = sizeof(name), size = 0;
    const BYTE data[] = "y";
    Key child;
    EXPECT_EQ(RegQueryValueExA(stale.handle, "V", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExA(stale.handle, "V", 0, REG_SZ, data, 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValueA(stale.handle, "V"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyExA(stale.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValueA(stale.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    // An empty subkey name adds no path to look up, so the handle's own key has to be checked as
    // well.
    EXPECT_EQ(RegOpenKeyExA(stale.handle, "", 0, KEY_READ, &child.handle), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExA(stale.handle, "C", 0, nullptr, 0, KEY_WRITE, nullptr, &child.handle,
                              nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(stale.handle, ""), ERROR_KEY_DELETED);
    // "<absent>" is what ReadString gives for a missing value. Seeing "y" here would mean that the
    // stale handle wrote into the new key.
    EXPECT_EQ(ReadString("K\\Gone", "V"), "<absent>");
}

TEST_F(RegistryApi, SubkeysEnumerateSortedWithoutCaseThenNoMoreItems) {
    for (const char* name : {"bob", "Alice", "_sys", "carol", "ALAN"})
        ASSERT_TRUE(CreateKey((std::string("U\\") + name).c_str()));
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "U", 0, KEY_READ, &key.handle), ERROR_SUCCESS);
    // "_sys" comes last because '_' (0x5F) lies after 'Z' and before 'a': names compare as if in
    // upper case. Folding to lower case would put it first.
    EXPECT_EQ(EnumKeys(key.handle),
              (std::vector<std::string>{"ALAN", "Alice", "bob", "carol", "_sys"}));
    char name[256];
    DWORD length = sizeof(name);
    // Five keys have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExA(key.handle, 5, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    // Index 1 is "Alice", which needs 6 bytes with its NUL.
    char tiny[5];
    length = sizeof(tiny);
    EXPECT_EQ(RegEnumKeyExA(key.handle, 1, tiny, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // A change through another handle shows at the next call.
    ASSERT_TRUE(CreateKey("U\\Aaron"));
    // length is both input and output and was last set for tiny, so it must be set again. "Aaron"
    // now takes index 0 and moves the others up: an index holds only until the next change.
    length = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(key.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Aaron");
}

TEST_F(RegistryApi, ValuesEnumerateInAStableOrderThatRewritingKeeps) {
    ASSERT_TRUE(SetString("K", "Zeta", "1"));
    ASSERT_TRUE(SetString("K", "alpha", "2"));
    ASSERT_TRUE(SetDword("K", "Mid", 3));
    // Rewriting under another case must neither move the value nor rename it. The expected order
    // is that of creation; sorted by name, "alpha" would come first.
    ASSERT_TRUE(SetString("K", "ZETA", "rewritten"));
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key.handle), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[64];
    BYTE data[64];
    for (DWORD i = 0;; ++i) {
        // Both sizes are overwritten by each call, so they are set anew per round; otherwise a
        // short name would shrink the room for the next one.
        DWORD length = sizeof(name), size = sizeof(data), type = 0;
        LONG code = RegEnumValueA(key.handle, i, name, &length, nullptr, &type, data, &size);
        if (code == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(code, ERROR_SUCCESS);
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    char tiny[3];
    DWORD length = sizeof(tiny);
    EXPECT_EQ(RegEnumValueA(key.handle, 0, tiny, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
}

TEST_F(RegistryApi, TheHiveIsCreatedForItsOwnerOnly) {
    ASSERT_TRUE(CreateKey("K"));
    struct stat st {};
    ASSERT_EQ(stat(hive.Path().c_str(), &st), 0);
    // The mask drops the file type bits. A file made with 0666 under a umask of 022 would show
    // 0644 and fail.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryApi, ChangingTheHivePathOpensTheOtherHive) {
    ASSERT_TRUE(CreateKey("OnlyInFirst"));
    // From here the calls go to the second hive, while the first still exists.
    TempHive second;
    EXPECT_FALSE(KeyExists("OnlyInFirst"));
}

// One damaged file. make takes the bytes of a good hive and returns those to plant; it is a plain
// function pointer, so the lambdas given to it cannot capture.
struct BadFile {
    const char* label;
    std::string (*make)(const std::string& goodHive);
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.label;
}

class RegistryBadFiles : public RegistryApi, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RegistryBadFiles, AreReportedAndLeftByteForByte) {
    std::string good;
    {
        // Takes over as current hive for the writes below. The block ends before the damaged file
        // is tried, since those calls must act on the fixture's own hive.
        TempHive other;
        // Large enough that cutting the file in half loses real content.
        ASSERT_TRUE(SetString("K", "V", std::string(20000, 'v')));
        ASSERT_TRUE(CreateKey("Other"));
        TempHive flush;  // switching closes the first hive, folding its log into the file
        good = FileBytes(other.Path());
    }
    std::string content = GetParam().make(good);
    {
        // The inner block closes the stream, so the bytes are in the file before the registry
        // opens it.
        std::ofstream out(hive.Path(), std::ios::binary);
        out << content;
    }
    Key key;
    // A create is the harder case: it may make a new hive where there is none, but must not take
    // an existing file, even an empty one, as a place to start afresh.
    LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "K", 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key.handle, nullptr);
    EXPECT_EQ(code, ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key.handle), ERROR_BADDB);
    EXPECT_EQ(FileBytes(hive.Path()), content);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryBadFiles,
    ::testing::Values(
        BadFile{"Empty", [](const std::string&) { return std::string(); }},
        BadFile{"Text", [](const std::string&) { return std::string("not a hive at all\n"); }},
        BadFile{"Truncated",
                [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BadFile{"OtherSqliteDatabase",
                [](const std::string& good) {
                    // A real SQLite file, but without the hive's marker table.
                    std::string other = good;
                    // Changing one letter keeps the length, so the file is still well formed. If
                    // the marker is not found, the good hive is returned unchanged and the test
                    // fails on its expected ERROR_BADDB.
                    size_t at = other.find("zepadmin-hive-1");
                    if (at != std::string::npos) other[at] = 'Z';
                    return other;
                }}),
    [](const auto& info) { return info.param.label; });

TEST_F(RegistryApi, AnotherProcessReadingWhileWeWriteSeesOnlyWholeWritesAndTheLast) {
    constexpr int kRounds = 300;
    // ready tells the child that the first value is in place, done that the last one has been
    // written.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // Fork before this process touches the hive, so each side has its own connection.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char signal = 0;
        // The child must drop its own copies of the write ends. Otherwise its reads would not see
        // end of file if the parent stopped early, and it would wait for ever instead of leaving
        // with 2 or 3.
        close(ready[1]);
        close(done[1]);
        if (read(ready[0], &signal, 1) != 1) _exit(2);
        int bad = 0;
        for (int i = 0; i < kRounds * 2; ++i) {
            std::string value = ReadString("K", "A");
            // A whole write is 4000 copies of one letter, so a wrong length or a second letter
            // means a torn or missing value. The size test comes first and keeps value[0] from
            // being used on an empty string.
            if (value.size() != 4000 || value.find_first_not_of(value[0]) != std::string::npos)
                ++bad;
        }
        if (read(done[0], &signal, 1) != 1) _exit(3);
        // A snapshot serves reads for a few milliseconds only; then the last write shows.
        usleep(100 * 1000);
        if (ReadString("K", "A") != std::string(4000, 'Z')) _exit(4);
        // _exit skips the destructors and the test runner's own ending, which belong to the
        // parent.
        _exit(bad == 0 ? 0 : 1);
    }
    close(ready[0]);
    close(done[0]);
    // Must come before the signal: the child counts a missing value as bad.
    ASSERT_TRUE(SetString("K", "A", std::string(4000, 'a')));
    ASSERT_EQ(write(ready[1], "g", 1), 1);
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Runs through 'a' to 'z' and starts over, so round 27 writes 'b'. The final 'Z' is not
        // among these letters and cannot be mistaken for a write of the loop.
        char fill = static_cast<char>('a' + i % 26);
        // Failures are counted, not asserted, so that the loop runs on and the child still gets
        // its second signal and is waited for.
        if (!SetString("K", "A", std::string(4000, fill))) ++failures;
    }
    EXPECT_TRUE(SetString("K", "A", std::string(4000, 'Z')));
    ASSERT_EQ(write(done[1], "d", 1), 1);
    close(ready[1]);
    close(done[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(failures, 0);
    // The exit status means something only if the child ended by itself, so a child killed by a
    // signal has to stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a torn value, 4: the last write never showed";
}
