#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TempAccountRoot.h"
#include "vrnksec/NssChain.h"

using vrnksec::NssChain;

namespace {

struct Case {
    const char* name;
    const char* line;
    // What the walk says of a name no source has: 0 for a sure absence.
    int verdict;
};

// Every source answers as its module says, and each one's "no" is believed.
int Verdict(const std::string& line, NssChain::Database database) {
    TempAccountRoot root;
    root.Write("etc/nsswitch.conf",
               "# the host's\npasswd: " + line + "\ngroup:\t" + line + "  # the same\n", 0644);
    NssChain chain = NssChain::Read(root.Dir(), database);
    return chain.ConfirmAbsence("zep-nobody", [](const std::string&) { return 0; });
}

class NssChainVerdicts : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { NssChain::SetModuleFolder(NSS_TEST_MODULES); }
};

}  // namespace

TEST_P(NssChainVerdicts, AreThoseOfEverySourceAsked) {
    const Case& c = GetParam();
    EXPECT_EQ(Verdict(c.line, NssChain::Database::Passwd), c.verdict) << c.line;
    EXPECT_EQ(Verdict(c.line, NssChain::Database::Group), c.verdict) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NssChainVerdicts,
    ::testing::Values(
        Case{"FilesAlone", "files", 0}, Case{"FilesThenSystemd", "files systemd", 0},
        // glibc answers with systemd's NOTFOUND; the directory in between did not answer.
        Case{"UnreachableBeforeAnother", "files zepunavail systemd", EHOSTDOWN},
        Case{"UnreachableLast", "files zepunavail", EHOSTDOWN},
        Case{"UnreachableReturning", "files zepunavail [UNAVAIL=return] systemd", EHOSTDOWN},
        Case{"AskAgain", "files zeptryagain systemd", EAGAIN},
        Case{"EverySourceSaysNo", "files zepnotfound systemd", 0},
        // Not asked: glibc stops at the first source's NOTFOUND.
        Case{"StoppedBeforeTheUnreachable", "files [NOTFOUND=return] zepunavail systemd", 0},
        Case{"StoppedByANegation", "files [!SUCCESS=return] zepunavail", 0},
        Case{"ActionsSpacedAndInAnyCase", "files [ notfound = Return ] zepunavail", 0},
        Case{"ActionsThatGoOn", "files [NOTFOUND=continue] zepunavail", EHOSTDOWN},
        // A source whose module is not installed has no entries.
        Case{"ModuleNotInstalled", "files zepnosuchmodule systemd", 0},
        // glibc's silence for a missing module is UNAVAIL, and UNAVAIL=return stops it.
        Case{"ModuleNotInstalledReturning", "files zepnosuchmodule [UNAVAIL=return] zepunavail", 0},
        // The entry is there after all: what glibc said before is old.
        Case{"FoundAfterAll", "files zepfound", EAGAIN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NssChain, ASourcesNoIsBelievedOnlyWhenItCanBe) {
    NssChain::SetModuleFolder(NSS_TEST_MODULES);
    TempAccountRoot root;
    root.Write("etc/nsswitch.conf", "passwd: files zepnotfound zepnotfound\n", 0644);
    NssChain chain = NssChain::Read(root.Dir(), NssChain::Database::Passwd);
    std::vector<std::string> asked;
    EXPECT_EQ(chain.ConfirmAbsence("zep-nobody",
                                   [&](const std::string& service) {
                                       asked.push_back(service);
                                       return service == "zepnotfound" ? EHOSTDOWN : 0;
                                   }),
              EHOSTDOWN);
    EXPECT_EQ(asked, (std::vector<std::string>{"files", "zepnotfound", "zepnotfound"}));
}

TEST(NssChain, ALineItDoesNotNameIsGlibcsFiles) {
    TempAccountRoot root;
    root.Write("etc/nsswitch.conf", "hosts: files dns\npasswdx: ldap\n", 0644);
    NssChain chain = NssChain::Read(root.Dir(), NssChain::Database::Passwd);
    ASSERT_EQ(chain.Sources().size(), 1u);
    EXPECT_EQ(chain.Sources()[0].service, "files");
}

namespace {

struct PastFilesCase {
    const char* name;
    const char* line;
    // The entry's name when the sources after the files find it, as glibc's walk would.
    const char* found;
};

class FoundPastFiles : public ::testing::TestWithParam<PastFilesCase> {
protected:
    static void SetUpTestSuite() { NssChain::SetModuleFolder(NSS_TEST_MODULES); }

    static NssChain Chain(const std::string& line, NssChain::Database database) {
        TempAccountRoot root;
        root.Write("etc/nsswitch.conf", "passwd: " + line + "\ngroup: " + line + "\n", 0644);
        return NssChain::Read(root.Dir(), database);
    }
};

}  // namespace

TEST_P(FoundPastFiles, IsWhatGlibcsWalkWouldEndWith) {
    const PastFilesCase& c = GetParam();
    std::vector<char> accountBuffer(4096), groupBuffer(4096);
    passwd account{};
    const bool accountFound = Chain(c.line, NssChain::Database::Passwd)
                                  .FindPastFiles("ldapuser7", account, accountBuffer);
    group entry{};
    const bool groupFound =
        Chain(c.line, NssChain::Database::Group).FindPastFiles("ldapuser7", entry, groupBuffer);
    if (!c.found) {
        EXPECT_FALSE(accountFound) << c.line;
        EXPECT_FALSE(groupFound) << c.line;
        return;
    }
    ASSERT_TRUE(accountFound) << c.line;
    ASSERT_TRUE(groupFound) << c.line;
    EXPECT_STREQ(account.pw_name, c.found);
    EXPECT_STREQ(entry.gr_name, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FoundPastFiles,
    ::testing::Values(
        PastFilesCase{"AfterTheFiles", "files zepfound", "zepfound-user"},
        PastFilesCase{"AfterOneWithout", "files zepnotfound zepfound", "zepfound-user"},
        // glibc goes on past a source that did not answer, or asks to be asked again.
        PastFilesCase{"AfterAnUnreachable", "files zepunavail zepfound", "zepfound-user"},
        PastFilesCase{"AfterAskAgain", "files zeptryagain zepfound", "zepfound-user"},
        // Its strings in a buffer grown until they fit.
        PastFilesCase{"InABufferGrownForIt", "files zeplarge", "ldapuser7"},
        PastFilesCase{"NowhereAfterTheFiles", "files zepnotfound", nullptr},
        PastFilesCase{"FilesAlone", "files", nullptr},
        // What glibc says then, error or not, is glibc's to say.
        PastFilesCase{"OnlyPastAnUnreachableThatReturns",
                      "files zepunavail [UNAVAIL=return] zepfound", nullptr},
        PastFilesCase{"OnlyPastAskAgainThatReturns", "files zeptryagain [TRYAGAIN=return] zepfound",
                      nullptr},
        PastFilesCase{"OnlyPastFilesThatReturn", "files [NOTFOUND=return] zepfound", nullptr},
        // glibc stops at an entry that fits no buffer, with ERANGE.
        PastFilesCase{"OnlyPastAnEntryTooLarge", "files zeperange zepfound", nullptr},
        // glibc may load a module this library cannot.
        PastFilesCase{"OnlyPastAModuleNotLoaded", "files zepnosuchmodule zepfound", nullptr},
        // A source before the files may end a listing before the files.
        PastFilesCase{"BeforeTheFiles", "zepfound files", nullptr},
        PastFilesCase{"WithoutTheFiles", "zepnotfound zepfound", nullptr},
        PastFilesCase{"WhenTheWalkGoesOnAfterIt", "files zepfound [SUCCESS=merge] zepnotfound",
                      nullptr}),
    [](const auto& info) { return std::string(info.param.name); });
