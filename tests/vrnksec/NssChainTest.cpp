#include <gtest/gtest.h>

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
