/*
 * Seeds users, accounts or settings on the test machine, works the ZEP users page through the
 * shared browser, and compares what the page shows with what reached the registry hive and the
 * files under etc/. A scenario usually seeds before OpenPage, acts by clicks and keys, and waits
 * for a text or for the dialog to close before it reads the stored state. That wait matters
 * because the page works on its own time, so a read straight after a click could still find the
 * old state. Refusals and previews are checked the other way round: the message must appear while
 * the store stays as it was. The helpers below build the registry keys that the scenarios read and
 * write.
 */
#include <gtest/gtest.h>

#include <string>

#include "CockpitPage.h"
#include "RegTestUtil.h"
#include "store/RegistryPaths.h"

using regtest::KeyExists;
using regtest::ReadString;

namespace {

// Joins with a single backslash, so jdoe's record is the key jdoe directly below kUsersPath;
// HOMEDIR, FULLNAME and the other values read here sit on that key.
std::string UserKey(const std::string& name) {
    return std::string(kUsersPath) + "\\" + name;
}

// A user's variables are values of a subkey of the record, apart from the record's own values such
// as HOMEDIR.
std::string Variables(const std::string& name) {
    return UserKey(name) + "\\Environment";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Three users are seeded, but bwayne has only an account and no ZEP record. The list must
// therefore leave him out at first, and the Add dialog must offer him and nobody who is already a
// ZEP user.
TEST_F(CockpitPage, ListsZepUsersAsTheProgramDoesAndAddsAnAccountFromTheList) {
    AddZepUser("jdoe", 1001, "John Doe");
    AddZepUser("asmith", 1002, "Anna Smith");
    AddAccount("bwayne", 1003, "Bruce Wayne");
    OpenPage();
    AwaitText("2 ZEP users");
    // The whole list is compared as one string, which checks order as well as content: jdoe was
    // seeded first, yet asmith must come first. An extra or missing row would also break the
    // match.
    EXPECT_EQ(browser
                  ->Script("return [...document.querySelectorAll('#zep-user-list [role=option]')]"
                           ".map(n => n.textContent).join('|')")
                  .toString()
                  .toStdString(),
              "asmith (Anna Smith)|jdoe (John Doe)");
    Shoot("cockpit-users");
    EXPECT_EQ(AccessibilityFindings(), "");

    ClickButton("Add", false);
    AwaitText("Existing users not on ZEP", true);
    EXPECT_FALSE(Contains(DialogText(), "jdoe")) << "a ZEP user offered again";
    // OK is pressed with no row chosen on purpose. The dialog has to stay open with its message,
    // because the next steps choose a row in that same dialog.
    ClickButton("OK");
    AwaitText("Please select a user, or press CANCEL", true);
    Shoot("cockpit-pick-account");
    EXPECT_EQ(AccessibilityFindings(), "");
    ChooseRow("bwayne (Bruce Wayne)");
    ClickButton("OK");
    AwaitNoDialog();
    AwaitText("3 ZEP users");
    EXPECT_EQ(ReadString(UserKey("bwayne").c_str(), "HOMEDIR"), "/home/bwayne");
    // The new member must be appended to the group line; jdoe and asmith keep their places and the
    // group keeps its number.
    EXPECT_TRUE(Contains(root.Read("etc/group"), "ZEP_USERS:x:1999:jdoe,asmith,bwayne"))
        << root.Read("etc/group");
}

TEST_F(CockpitPage, AddsByNameRefusesWhatTheProgramRefusesAndMakesANewAccount) {
    AddZepUser("jdoe", 1001, "John Doe");
    // With this setting Add asks for a name in a field, where the scenario above gets a list of
    // accounts to pick from. It is set before OpenPage so that the page starts with it.
    ASSERT_TRUE(regtest::SetString(kSettingsPath, "AvoidUserList", "Y"));
    OpenPage();
    AwaitText("1 ZEP user");

    ClickButton("Add", false);
    TypeInto("User Name", "jdoe");
    ClickButton("OK");
    AwaitText("jdoe is already a ZEP user.", true);
    // The refused name is still in the field. Home puts the caret before it, the four Delete keys
    // (U+E017, three bytes each in UTF-8) remove the four letters of jdoe, and nosuch is typed in
    // their place. The literal is split because a hex escape would otherwise run on into any hex
    // digit after it.
    TypeInto("User Name", std::string(WebDriver::kHome) +
                              "\xee\x80\x97\xee\x80\x97\xee\x80\x97"
                              "\xee\x80\x97nosuch");
    ClickButton("OK");
    AwaitText("User nosuch does not exist", true);
    EXPECT_FALSE(KeyExists(UserKey("nosuch").c_str()));
    // Adding jdoe a second time was refused, so the record must still hold the home it was seeded
    // with.
    EXPECT_EQ(ReadString(UserKey("jdoe").c_str(), "HOMEDIR"), "/home/jdoe");

    ClickButton("Create New User");
    AwaitText("Personal Details", true);
    TypeInto("User Name", "cjones");
    EXPECT_FALSE(Contains(DialogText(), "Full Name")) << "an account takes no full name from here";
    TypeInto("Description", "Accounts");
    TypeInto("Password", "Tr0ub4dor&3");
    // Differs from the password in its last character only, so the mismatch can later be mended
    // with a single keystroke.
    TypeInto("Confirm", "Tr0ub4dor&4");
    const std::string home = Folder() + "/cjones";
    TypeInto("Home Path", home);
    ClickButton("OK");
    AwaitText("Password does not match with confirmation", true);
    EXPECT_FALSE(Contains(root.Read("etc/passwd"), "cjones"));
    Shoot("cockpit-new-account");
    EXPECT_EQ(AccessibilityFindings(), "");

    // End, one Backspace (U+E003) and a 3 turn the final 4 of the confirmation into the 3 of the
    // password. The 3 stands in a literal of its own, since \x83 followed directly by 3 would be
    // read as one longer hex escape.
    TypeInto("Confirm", std::string(WebDriver::kEnd) + "\xee\x80\x83" + "3");
    // The preview has to describe the account without making it. The etc/passwd check must
    // therefore come before OK, which applies the change.
    ClickButton("Show changes");
    AwaitText("cjones would be", true);
    EXPECT_FALSE(Contains(root.Read("etc/passwd"), "cjones")) << "a preview made the account";
    ClickButton("OK");
    AwaitNoDialog();
    AwaitText("2 ZEP users");
    EXPECT_TRUE(Contains(root.Read("etc/passwd"), "cjones:x:")) << root.Read("etc/passwd");
    EXPECT_FALSE(Contains(root.Read("etc/shadow"), "Tr0ub4dor")) << "the password in the clear";
    // A crypt hash starts with a dollar sign, while a locked or empty password field would not, so
    // this shows that a password was really set.
    EXPECT_TRUE(Contains(root.Read("etc/shadow"), "cjones:$")) << "no password hash";
    EXPECT_EQ(ReadString(UserKey("cjones").c_str(), "HOMEDIR"), home);
    EXPECT_FALSE(Contains(PageText(), "Tr0ub4dor"));
    // What an input holds is not part of the text of its page, so the PageText check above cannot
    // see it. The script looks at the value of every input instead.
    EXPECT_EQ(browser
                  ->Script("return [...document.querySelectorAll('input')]"
                           ".some(i => i.value.includes('Tr0ub4dor'))")
                  .toBool(),
              false)
        << "the password stayed in the page";
}

TEST_F(CockpitPage, InRegistryPasswordModeAddMakesARecordWithItsFullName) {
    // Switches the page to passwords kept in the registry. Users are then records alone: the
    // dialog takes a full name, and no line may appear in etc/passwd.
    ASSERT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
    OpenPage();
    AwaitText("Registry-password mode");
    ClickButton("Add", false);
    TypeInto("User Name", "zed");
    TypeInto("Full Name", "Zed Zero");
    TypeInto("Password", "Tr0ub4dor&3");
    TypeInto("Confirm", "Tr0ub4dor&3");
    TypeInto("Home Path", "/srv/zep/zed");
    ClickButton("OK");
    AwaitNoDialog();
    AwaitText("zed (Zed Zero)");
    EXPECT_EQ(ReadString(UserKey("zed").c_str(), "FULLNAME"), "Zed Zero");
    // Kept for the comparison after the password change further down. ReadString gives the text
    // <absent> for a missing value, so that text has to be ruled out before the clear-text check
    // means anything.
    const std::string stored = ReadString(UserKey("zed").c_str(), "VRNKPW");
    EXPECT_NE(stored, "<absent>");
    EXPECT_FALSE(Contains(stored, "Tr0ub4dor")) << "the password stored in the clear";
    EXPECT_FALSE(Contains(root.Read("etc/passwd"), "zed")) << "a record made an account";

    // The record's own details, from its details.
    browser->Press(WebDriver::kEnter);
    ClickButton("User Details");
    AwaitText("Edit details for user zed", true);
    // The field already holds Zed Zero and typing adds to it, so the leading space makes the
    // result Zed Zero II.
    TypeInto("Full Name", " II");
    TypeInto("Password", "N3wer&Better");
    TypeInto("Confirm", "N3wer&Better");
    ClickButton("OK");
    AwaitText("ZEP user details for: zed", true);
    // OK in the inner dialog leads back to the outer one. Cancelling the outer one must not undo
    // the edit: the new name and password are expected in the registry afterwards.
    ClickButton("Cancel");
    AwaitNoDialog();
    AwaitText("zed (Zed Zero II)");
    EXPECT_EQ(ReadString(UserKey("zed").c_str(), "FULLNAME"), "Zed Zero II");
    const std::string changed = ReadString(UserKey("zed").c_str(), "VRNKPW");
    EXPECT_NE(changed, stored) << "the new password was not stored";
    EXPECT_FALSE(Contains(changed, "N3wer")) << "the password stored in the clear";
}

// Many users: the page holds the rows in sight, not one per user, and the keys reach
// every user.
TEST_F(CockpitPage, ALongListKeepsOnlyTheRowsInSightAndTheKeysReachEveryUser) {
    ASSERT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
    // Far more users than fit in the window, so a page that built a row for each would go well
    // over the limit of 100 checked below.
    constexpr int kUsers = 5000;
    for (int i = 0; i < kUsers; ++i) {
        // Counting from 100000 gives every name six digits, so text order equals number order and
        // the last user is surely user104999. Registry-password mode lets these records stand
        // without 5000 accounts.
        const std::string name = "user" + std::to_string(100000 + i);
        ASSERT_TRUE(regtest::SetString(UserKey(name).c_str(), "FULLNAME", "Person " + name));
    }
    OpenPage();
    AwaitText("5000 ZEP users");
    const int rows =
        browser->Script("return document.querySelectorAll('#zep-user-list [role=option]').length")
            .toInt();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100) << "a row for every user";
    // Press sends keys to whatever has the focus, so a row is chosen first to bring End to the
    // list.
    ChooseRow("user100000 (Person user100000)");
    browser->Press(WebDriver::kEnd);
    // The last row need not exist until the list has scrolled, so the check is repeated until it
    // does. The listbox names its active row by id, and the position and set size must still count
    // all 5000 users although only a few rows are present.
    EXPECT_TRUE(browser->WaitFor(
        "const list = document.querySelector('[role=listbox]');"
        "const active = document.getElementById(list.getAttribute('aria-activedescendant'));"
        "return !!active && active.textContent === 'user104999 (Person user104999)' &&"
        " active.getAttribute('aria-posinset') === '5000' &&"
        " active.getAttribute('aria-setsize') === '5000'"))
        << PageText();
    TypeIntoPage("#zep-filter", "user10424");
    AwaitText("user104249 (Person user104249)");
    // The filter leaves user104240 to user104249, ten rows, which is few enough to be present
    // together and counted exactly.
    EXPECT_EQ(browser
                  ->Script("return document.querySelectorAll('#zep-user-list [role=option]')"
                           ".length")
                  .toInt(),
              10);
}

// One session in the details dialog changes the home, a checkbox, a new variable and an existing
// one. The preview must leave the home unwritten, and the final OK must leave all four stored.
TEST_F(CockpitPage, EditsDetailsAndVariablesAsOneChangeAndShowsItFirst) {
    AddZepUser("jdoe", 1001, "John Doe");
    AddZepUser("asmith", 1002, "Anna Smith");
    ASSERT_TRUE(regtest::SetString(Variables("jdoe").c_str(), "ZEP_LANG", "en"));
    OpenPage();
    ChooseRow("jdoe (John Doe)");
    browser->Press(WebDriver::kEnter);
    AwaitText("ZEP user details for: jdoe", true);
    AwaitText("ZEP_LANG", true);
    TypeInto("Home directory", std::string(WebDriver::kEnd) + "/zep");
    ClickOn("dialog[open] input[type=checkbox]");  // Give Administrator Rights
    ClickButton("Add variable");
    AwaitText("Add an environment variable", true);
    // The new name is the beginning of ZEP_LANG on purpose: the two must stay separate variables,
    // and the edit button below is found by its exact label.
    TypeInto("Name:", "ZEP_LAN");
    TypeInto("Value:", "CORP");
    ClickButton("OK");
    ClickOn("dialog[open] button[aria-label='Edit ZEP_LANG']");
    AwaitText("Change Environment Variable", true);
    // Two Backspaces after End take away the seeded en before de is typed.
    TypeInto("Value:", std::string(WebDriver::kEnd) + "\xee\x80\x83\xee\x80\x83" + "de");
    ClickButton("OK");
    Shoot("cockpit-details");
    EXPECT_EQ(AccessibilityFindings(), "");

    ClickButton("Show changes");
    AwaitText("jdoe would change", true);
    EXPECT_EQ(ReadString(UserKey("jdoe").c_str(), "HOMEDIR"), "/home/jdoe") << "a preview wrote";
    ClickButton("OK");
    AwaitNoDialog();
    EXPECT_EQ(ReadString(UserKey("jdoe").c_str(), "HOMEDIR"), "/home/jdoe/zep");
    EXPECT_NE(regtest::ReadRaw(UserKey("jdoe").c_str(), "ADMINKEY"), "<absent>");
    EXPECT_EQ(ReadString(Variables("jdoe").c_str(), "ZEP_LAN"), "CORP");
    EXPECT_EQ(ReadString(Variables("jdoe").c_str(), "ZEP_LANG"), "de");
}

// bwayne is seeded with jdoe as his template, so jdoe cannot be deleted while bwayne exists.
// Deleting bwayne himself is allowed.
TEST_F(CockpitPage, DeleteAsksFirstAndKeepsATemplateOthersTake) {
    AddZepUser("jdoe", 1001, "John Doe");
    AddZepUser("bwayne", 1002, "Bruce Wayne", "jdoe");
    OpenPage();
    ChooseRow("jdoe (John Doe)");
    ClickButton("Delete", false);
    AwaitText("Are you sure you want to delete user jdoe?", true);
    ClickButton("OK");
    // The confirmation was answered with OK, yet a second dialog must refuse and name the user who
    // depends on jdoe. Its own OK only closes it, and the record and the row remain.
    AwaitText("template", true);
    AwaitText("bwayne", true);
    Shoot("cockpit-template-guard");
    ClickButton("OK");
    EXPECT_TRUE(KeyExists(UserKey("jdoe").c_str()));
    AwaitText("jdoe (John Doe)");

    ChooseRow("bwayne (Bruce Wayne)");
    // The Delete key must ask the same question as the Delete button; Cancel must leave the record
    // alone.
    browser->Press(WebDriver::kDelete);
    AwaitText("Are you sure you want to delete user bwayne?", true);
    ClickButton("Cancel");
    AwaitNoDialog();
    EXPECT_TRUE(KeyExists(UserKey("bwayne").c_str()));
    // No row is chosen again here: bwayne has to stay selected after the cancelled dialog.
    ClickButton("Delete", false);
    ClickButton("OK");
    AwaitText("1 ZEP user");
    EXPECT_FALSE(KeyExists(UserKey("bwayne").c_str()));
    // The line break after jdoe makes him the last member, which proves that bwayne has left the
    // group and not just the registry.
    EXPECT_TRUE(Contains(root.Read("etc/group"), "ZEP_USERS:x:1999:jdoe\n"))
        << root.Read("etc/group");
}

TEST_F(CockpitPage, OptionsChangeHowTheListNamesUsers) {
    AddZepUser("jdoe", 1001, "John Doe");
    OpenPage();
    AwaitText("jdoe (John Doe)");
    ClickButton("Options", false);
    AwaitText("Name Display", true);
    Shoot("cockpit-options");
    EXPECT_EQ(AccessibilityFindings(), "");
    ClickOn("#zep-name-display");
    // End moves to the last entry of the opened choice and Enter takes it, so the test does not
    // depend on the entry's wording.
    browser->Press(std::string(WebDriver::kEnd) + WebDriver::kEnter);
    TypeInto("Authentication Domain", "CORP");
    ClickButton("OK");
    AwaitText("You have changed the authentification domain.", true);
    // No must return to the Options dialog with the domain still typed in and nothing stored; the
    // next OK asks again, and Yes stores it.
    ClickButton("No");
    AwaitText("Name Display", true);
    EXPECT_EQ(regtest::ReadRaw(kSettingsPath, "Domain"), "<absent>") << "stored after No";
    ClickButton("OK");
    ClickButton("Yes");
    AwaitText("You must stop and restart the ZEP service", true);
    ClickButton("OK");
    AwaitNoDialog();
    AwaitText("John Doe (jdoe)");
    // The raw value is four bytes with the lowest first, here the number 3. The length is given
    // because the string would otherwise end at its first zero byte.
    EXPECT_EQ(regtest::ReadRaw(kSettingsPath, "NameDisplay"), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(ReadString(kSettingsPath, "Domain"), "CORP");
}

TEST_F(CockpitPage, TheCheckAsksAboutEachRecordWhoseAccountIsNotInOrder) {
    AddZepUser("jdoe", 1001, "John Doe");
    AddZepUser("bwayne", 1002, "Bruce Wayne");
    // Two kinds of disorder are set up: bwayne keeps his account and record but drops out of the
    // group, and ghost gets a record with no account behind it.
    SetGroupMembers({"jdoe"});
    ASSERT_TRUE(regtest::SetString(UserKey("ghost").c_str(), "HOMEDIR", "/home/ghost"));
    OpenPage();
    AwaitText("ghost: the account is gone");
    AwaitText("bwayne: the account has left the group ZEP_USERS");
    ClickButton("Review", false);
    AwaitText("The user bwayne has been manually removed from the ZEP user group.", true);
    Shoot("cockpit-check");
    EXPECT_EQ(AccessibilityFindings(), "");
    // The questions come one after another, bwayne before ghost, so No and Yes must be given in
    // this order. Swapped, they would keep ghost and remove bwayne.
    ClickButton("No");
    AwaitText("The user ghost has been deleted", true);
    ClickButton("Yes");
    AwaitNoDialog();
    AwaitText("2 ZEP users");
    EXPECT_FALSE(KeyExists(UserKey("ghost").c_str()));
    EXPECT_TRUE(KeyExists(UserKey("bwayne").c_str())) << "kept when the person said No";
}

TEST_F(CockpitPage, WithoutAdministrativeAccessThePageSaysSoAndChangesNothing) {
    AddZepUser("jdoe", 1001, "John Doe");
    StartCockpit(true);
    OpenPage();
    AwaitText("Administrative access is needed");
    // Absence proves something only once the page has settled, hence the wait for the access
    // message first.
    EXPECT_FALSE(Contains(PageText(), "jdoe"));
    Shoot("cockpit-access-needed");
    EXPECT_EQ(AccessibilityFindings(), "");
}

TEST_F(CockpitPage, CockpitListsThePageUnderToolsAndOpensIt) {
    AddZepUser("jdoe", 1001, "John Doe");
    StartCockpit();
    browser->Go("http://127.0.0.1:" + std::to_string(port) + "/");
    const bool listed = browser->WaitFor(
        "return [...document.querySelectorAll('a')].some(a => a.textContent.trim() === 'ZEP "
        "users')");
    // Stops here when the link is missing, since the next script would call setAttribute on
    // nothing.
    ASSERT_TRUE(listed) << PageText();
    // CSS selectors cannot match an element by its text, so the link is marked with an attribute
    // that ClickOn can find.
    browser->Script(
        "[...document.querySelectorAll('a')].find(a => a.textContent.trim() === "
        "'ZEP users').setAttribute('data-zep-test', 'here')");
    ClickOn("[data-zep-test]");
    // Cockpit shows the page inside a frame, so the script searches the frames' documents. A frame
    // that is still loading or cannot be read throws; that counts as not yet, and the wait goes
    // on.
    EXPECT_TRUE(
        browser->WaitFor("return [...document.querySelectorAll('iframe')].some(f => { try { return "
                         "f.contentDocument.body.innerText.includes('jdoe (John Doe)') } catch (e) "
                         "{ return false } })"))
        << PageText();
    Shoot("cockpit-shell");
}
