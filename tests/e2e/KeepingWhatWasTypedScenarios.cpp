// What a person types or another program stored is never lost or applied to the
// wrong thing, and a refusal says why: each as a person meets it.
#include <unistd.h>

#include <filesystem>

#include "EndToEnd.h"

using namespace regtest;

namespace {

// Reads the hive itself, whatever the program displays. A value that is not stored comes back as
// "<absent>", which the deletion test below counts on.
std::string Variable(const std::string& user, const char* name) {
    return ReadString((std::string(kUsersPath) + "\\" + user + "\\Environment").c_str(), name);
}

}  // namespace

TEST_F(EndToEnd, AVariableWhoseNameHoldsEqualsIsDeletedAsItself) {
    Configure();
    AddZepUser("kim", 1003, "Kim Lee");
    // Stored by another program, beside one whose name is the first part of it.
    ASSERT_TRUE(SetString((UserPath("kim") + "\\Environment").c_str(), "X", "1"));
    // The list shows this one as "X=Y=z". Cut at the first equals sign, that text gives the name
    // "X" and the value "Y=z", so a DEL working from it would remove the neighbour "X" and leave
    // this one.
    ASSERT_TRUE(SetString((UserPath("kim") + "\\Environment").c_str(), "X=Y", "z"));
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "k", "Tab", "Tab", "Tab", "Return"});
    // The list is filled before the dialog logs that it is open. Each wait drops the lines it
    // passes, so these two must stay in this order.
    Await("list 1007 added \"X=Y=z\"");
    std::string details = Await("dialog opened 129");
    // OK, Cancel, Help, home, rights, Same as, then the variables: the last entry, DEL.
    PressIn(details, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "End", "Tab", "Tab", "Return"});
    Await("list 1007 emptied");
    Await("list 1007 added \"X=1\"");
    // Escape ends the dialog with result 2, yet the variable must be gone from the hive below: DEL
    // takes effect without OK.
    PressIn(details, {"Escape"});
    Await("dialog closed 129 result=2");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(Variable("kim", "X=Y"), "<absent>");
    EXPECT_EQ(Variable("kim", "X"), "1");
}

TEST_F(EndToEnd, AHomeLongerThanUsualSurvivesOpeningTheDetailsAndOk) {
    Configure();
    AddZepUser("kim", 1003, "Kim Lee");
    // 295 characters: the five of "/srv/" and 290 more. A shorter buffer on the way from the hive
    // to the dialog and back would show as a cut value at the end.
    const std::string home = "/srv/" + std::string(290, 'h');
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "HOMEDIR", home));
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "k", "Tab", "Tab", "Tab", "Return"});
    PressIn(Await("dialog opened 129"), {"Return"});
    Await("dialog closed 129 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), home);
}

// The inner dialog stores a new home while the outer one, opened with the earlier value, is still
// up. OK on the outer one must not put the earlier value back.
TEST_F(EndToEnd, AHomeStoredThroughUserDetailsIsWhatOkKeeps) {
    Configure();
    ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
    AddZepUser("kim", 1003, "Kim Lee");
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "k", "Tab", "Tab", "Tab", "Return"});
    std::string details = Await("dialog opened 129");
    // Back from OK to the last button, "User Details".
    PressIn(details, {"shift+Tab", "Return"});
    std::string account = Await("dialog opened 137");
    // From the full name past description, password and confirmation to the home.
    PressIn(account, {"Tab", "Tab", "Tab", "Tab", "ctrl+a"});
    // This directory exists already, so the question about making a missing home does not come up
    // and Return closes the dialog.
    person.Type(root.Dir());
    person.Press({"Return"});
    Await("dialog closed 137 result=1");
    // Back on "User Details": on round to OK.
    ASSERT_TRUE(person.WaitForFocus(WindowOf(details)));
    person.Press({"Tab", "Return"});
    Await("dialog closed 129 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), root.Dir());
}

// The account dialog of "Create New User", reached from the by-name dialog.
class NewAccountEndToEnd : public EndToEnd {
protected:
    // Has to run before CancelAll, which needs main and byName, and before Fill, which needs the
    // focus it leaves in the account dialog. The checks are EXPECT because ASSERT returns without
    // a value, which a function returning a string does not allow.
    std::string OpenAccountDialog() {
        Configure();
        EXPECT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
        Start();
        main = Await("dialog opened 102");
        PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
        byName = Await("dialog opened 144");
        PressIn(byName, {"alt+n"});
        std::string account = Await("dialog opened 137");
        EXPECT_TRUE(person.Focus(WindowOf(account)));
        return account;
    }
    // Name, full name, description, password, confirmation, home, as typed.
    void Fill(const std::string& name, const std::string& home) {
        // The keys go to whatever has the focus, so the name field must have it here. Five Tabs
        // lead to the home and leave the four fields between untouched.
        person.Type(name);
        person.Press({"Tab", "Tab", "Tab", "Tab", "Tab"});
        person.Type(home);
    }
    // Works from the innermost dialog outwards. Waiting for 137 to close also proves that the
    // refusal before it had left that dialog open.
    void CancelAll(const std::string& account) {
        PressIn(account, {"Escape"});
        Await("dialog closed 137 result=2");
        PressIn(byName, {"Escape"});
        Await("dialog closed 144 result=2");
        PressIn(main, {"Escape"});
        EXPECT_EQ(program->WaitForExit(), 0);
    }

    std::string main, byName;
};

TEST_F(NewAccountEndToEnd, EscapeDoesNotAnswerTheQuestionToMakeTheHome) {
    const std::string home = root.Dir() + "/kim";
    std::string account = OpenAccountDialog();
    Fill("kim", home);
    person.Press({"Return"});
    std::string question = Await("box shown");
    EXPECT_NE(question.find("The user's directory does not exist"), std::string::npos);
    PressIn(question, {"Escape"});
    // Still asking: only Yes or No answers it.
    EXPECT_TRUE(program->WaitForLine("box answered", 500).empty()) << program->Log();
    PressIn(question, {"Return"});
    // 6 is IDYES: Return takes the default button, which is Yes.
    Await("box answered 6");
    Await("dialog closed 137 result=1");
    PressIn(byName, {"Escape"});
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_NE(root.Read("etc/passwd").find("kim:x:"), std::string::npos);
}

TEST_F(NewAccountEndToEnd, ARelativeHomeIsRefusedBeforeAnythingIsMade) {
    const std::string cwd = std::filesystem::current_path().string();
    // A folder left over from an earlier run would fail the last check for the wrong reason.
    std::filesystem::remove_all(cwd + "/relhome");
    std::string account = OpenAccountDialog();
    Fill("kim", "relhome");
    person.Press({"Return"});
    std::string box = Await("box shown");
    EXPECT_NE(box.find("The home path must be a full path"), std::string::npos) << box;
    PressIn(box, {"Return"});
    CancelAll(account);
    EXPECT_FALSE(std::filesystem::exists(cwd + "/relhome"));
    EXPECT_EQ(root.Read("etc/passwd").find("kim:x:"), std::string::npos);
}

TEST_F(NewAccountEndToEnd, ANameNoAccountCouldHaveIsRefusedWithWhyBeforeAnythingIsMade) {
    const std::string home = root.Dir() + "/new";
    std::string account = OpenAccountDialog();
    Fill("1234", home);
    person.Press({"Return"});
    std::string box = Await("box shown");
    // The log puts a backslash before quotes inside a text, hence the doubled escapes.
    EXPECT_NE(box.find("The user name \\\"1234\\\" cannot be used: it is made of digits only."),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    CancelAll(account);
    EXPECT_FALSE(std::filesystem::exists(home)) << "no home made for a name that cannot be";
    EXPECT_EQ(root.Read("etc/passwd").find("1234"), std::string::npos);
}
