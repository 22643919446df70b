#include <algorithm>

#include "EndToEnd.h"

using namespace regtest;

namespace {
// The main window's template, in dialog units.
constexpr int kMainCx = 280, kMainCy = 167;
}  // namespace

class WindowMenuKeys : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowMenuKeys, OpenTheWindowMenuWhoseAboutEscapeCloses) {
    Configure();
    Start();
    std::string main = Await("dialog opened 102");
    // The pointer far from the window: the menu opens at the window's corner regardless.
    person.MovePointer(1000, 750);
    PressIn(main, {GetParam()});
    std::string menu = Await("menu opened");
    EXPECT_NE(menu.find(" at=0,0"), std::string::npos) << menu;
    // The last item, behind the separator.
    person.Press({"Up", "Return"});
    std::string about = Await("dialog opened 100");
    EXPECT_NE(about.find("title=\"About ZEP Administrator\""), std::string::npos) << about;
    PressIn(about, {"Escape"});
    Await("dialog closed 100 result=2");
    PressIn(main, {"Escape"});
    Await("dialog closed 102");
    EXPECT_EQ(program->WaitForExit(), 0);
}

// Alt+Space is the platform's; a window manager may take it, so the context-menu keys too.
INSTANTIATE_TEST_SUITE_P(Keys, WindowMenuKeys, ::testing::Values("alt+space", "shift+F10", "Menu"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '+'), name.end());
                             return name;
                         });

TEST_F(EndToEnd, HelpOpensWithItsMnemonicAndClosesWithTheMainWindow) {
    Configure();
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"alt+h"});
    // The Help button opens it where F1 does: at the section of the dialog in use.
    EXPECT_NE(Await("help opened").find("section=dialog-102"), std::string::npos);
    PressIn(main, {"Escape"});
    Await("help closed");
    Await("dialog closed 102 result=2");
    EXPECT_EQ(program->WaitForExit(), 0);
}

TEST_F(EndToEnd, F1OpensTheHelpAtTheSectionOfTheDialogInUse) {
    Configure();
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"F1"});
    EXPECT_NE(Await("help opened").find("section=dialog-102"), std::string::npos);
    PressIn(main, {"alt+o"});
    std::string options = Await("dialog opened 139");
    PressIn(options, {"F1"});
    EXPECT_NE(Await("help opened").find("section=dialog-139"), std::string::npos);
    PressIn(options, {"Escape"});
    Await("dialog closed 139");
    PressIn(main, {"Escape"});
    Await("dialog closed 102 result=2");
    EXPECT_EQ(program->WaitForExit(), 0);
}

TEST_F(EndToEnd, AUserIsSelectedAndDeletedWithTheKeyboardAloneAndATemplateIsKept) {
    Configure();
    AddZepUser("asmith", 1001, "Anna Smith");
    AddZepUser("bwayne", 1002, "Bruce Wayne", "jdoe");
    AddZepUser("jdoe", 1003, "John Doe");
    Start();
    std::string main = Await("dialog opened 102");
    // OK, Cancel, Help, then the list; typing a letter selects the first entry with it.
    PressIn(main, {"Tab", "Tab", "Tab", "j", "Tab", "Tab", "Return"});
    std::string box = Await("text=\"Are you sure you want to delete user jdoe?\"");
    PressIn(box, {"Return"});
    box = Await("box shown");
    EXPECT_NE(box.find("text=\"This user cannot be deleted as it is used as a template for the "
                       "following users:\\nbwayne\""),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    // Back to the list, to the other user, and DEL again.
    PressIn(main, {"shift+Tab", "shift+Tab", "a", "Tab", "Tab", "Return"});
    PressIn(Await("text=\"Are you sure you want to delete user asmith?\""), {"Return"});
    Await("box answered 1");
    PressIn(main, {"Escape"});
    Await("dialog closed 102");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_FALSE(KeyExists(UserPath("asmith").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("jdoe").c_str()));
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:1999:bwayne,jdoe\n"), std::string::npos)
        << root.Read("etc/group");
}

TEST_F(EndToEnd, EnterOnAClickedDelRunsDeleteAgain) {
    Configure();
    AddZepUser("jdoe", 1003, "John Doe");
    Start();
    std::string main = Await("dialog opened 102");
    ASSERT_TRUE(person.Focus(WindowOf(main)));
    // The first entry of the list (15, 20), then DEL (180, 36, 24 by 12).
    ClickUnits(main, kMainCx, kMainCy, 40, 24);
    ClickUnits(main, kMainCx, kMainCy, 192, 42);
    PressIn(Await("text=\"Are you sure you want to delete user jdoe?\""), {"Escape"});
    Await("box answered 2");
    // The person only waits for the window to come back, and presses Enter.
    ASSERT_TRUE(person.WaitForFocus(WindowOf(main)))
        << "the main window did not get the focus back";
    person.Press({"Return"});
    std::string again = Await("box shown");
    EXPECT_NE(again.find("delete user jdoe?"), std::string::npos) << "Enter closed the window";
    PressIn(again, {"Escape"});
    PressIn(main, {"Escape"});
    Await("dialog closed 102");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_TRUE(KeyExists(UserPath("jdoe").c_str()));
}
