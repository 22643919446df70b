/*
 * Drives the account dialog through its controls without a modal loop, then compares the messages
 * shown, the end state, the dialog's public strings and what was left on disk. A test opens the
 * dialog, fills its boxes through Hands, queues the answers to the message boxes it expects, and
 * clicks OK or Cancel. The order matters: hands exists once Open has run, and an answer has to be
 * queued before the click that raises its box. Refusals are table-driven, with a message and a
 * focus for each row, while the single tests cover trimming, home creation, length limits and edit
 * mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "AppFixture.h"
#include "DialogSteps.h"
#include "dialogs/CAccountDlg.h"
#include "res/resource.h"

namespace {

// Expected boxes are written as text, a bar and the type flags in decimal; 0 means that no flag is
// set.
const std::string kMismatch = "Password does not match with confirmation\nPlease try again|0";
const std::string kNoHome = "Please select a home path for the user|0";
const std::string kTooShort = "User name must have at least two characters\nPlease try again|0";
// With the Win32 values the flags are 4 for Yes/No plus 64 for the icon, so the string ends in
// "|68".
const std::string kCreateHome =
    "The user's directory does not exist\nWould you like to create it?|" +
    std::to_string(MB_YESNO | MB_ICONASTERISK);

// The account dialog opened without its modal loop, typed into as a person would.
class AccountDialog : public AppFixture {
protected:
    // The home really exists, so entering it raises no question about creating it. Tests of a
    // missing home use a path below it.
    void SetUp() override {
        AppFixture::SetUp();
        home = hive.Dir() + "/home";
        std::filesystem::create_directory(home);
    }
    // The dialog is destroyed while the base fixture's setup still stands. Resetting an empty
    // pointer does nothing, so a test that opened no dialog may end here too.
    void TearDown() override {
        dialog.reset();
        AppFixture::TearDown();
    }
    // In edit mode the strings are set before Create, which carries them into the controls; set
    // later, they would not show in the boxes. The user argument is ignored in new mode. The
    // returned reference lasts until the next Open or the end of the fixture.
    Hands& Open(BOOL editMode, const std::string& user = "") {
        dialog = std::make_unique<CAccountDlg>(editMode, nullptr);
        if (editMode) {
            dialog->m_strUserName = user.c_str();
            dialog->m_strHomePath = home.c_str();
            dialog->m_strFullName = "John Doe";
        }
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(dialog->Create());
        dialog->Widget()->show();
        hands = std::make_unique<Hands>(*dialog);
        return *hands;
    }
    // Needs Open first. Typing replaces what a box held, so a test can fill again. Password and
    // confirmation are separate arguments so that a test can make them differ.
    void Fill(const std::string& user, const std::string& password, const std::string& confirm,
              const std::string& homePath) {
        hands->Type(IDC_ACCOUNT_USER, user);
        hands->Type(IDC_ACCOUNT_PASSWORD, password);
        hands->Type(IDC_ACCOUNT_CONFIRM, confirm);
        hands->Type(IDC_ACCOUNT_HOME, homePath);
    }

    std::string home;
    std::unique_ptr<CAccountDlg> dialog;
    std::unique_ptr<Hands> hands;
};

// One refused input and what must follow from it. The first failing check decides the message, so
// a row with two faults also fixes their order.
struct RefusalCase {
    const char* label;
    const char* user;
    const char* password;
    const char* confirm;
    // A flag and not a path, because the home directory's name is known only once the fixture is
    // set up; false leaves the box empty.
    bool withHome;
    std::string message;
    // Control ID that must hold the focus after the message is answered.
    int focus;
};

// Found by GoogleTest through the argument's type, so a failure prints the label and not the bytes
// of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class AccountRefusal : public AccountDialog, public ::testing::WithParamInterface<RefusalCase> {};

}  // namespace

// One answer is queued and one box is demanded, so a dialog that went on to its next check after a
// refusal would fail here.
TEST_P(AccountRefusal, ShowsOneMessageFocusesTheBoxAndStaysOpen) {
    const RefusalCase& c = GetParam();
    Open(FALSE);
    Fill(c.user, c.password, c.confirm, c.withHome ? home : "");
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    // Fatal on purpose: with no box or several, the comparisons below would only add noise.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(Box(0), c.message);
    EXPECT_FALSE(dialog->IsModalEnded());
    EXPECT_EQ(hands->FocusedId(), c.focus);
}

// The first row has both "a" against "b" and no home, and expects only the mismatch, so passwords
// are compared before the home is looked at. "j   " is four characters long but one after
// trimming, hence too short.
INSTANTIATE_TEST_SUITE_P(
    Checks, AccountRefusal,
    ::testing::Values(
        RefusalCase{"MismatchBeforeMissingHome", "jdoe", "a", "b", false, kMismatch,
                    IDC_ACCOUNT_PASSWORD},
        RefusalCase{"CaseCountsInPasswords", "jdoe", "Secret", "secret", true, kMismatch,
                    IDC_ACCOUNT_PASSWORD},
        RefusalCase{"MissingHome", "jdoe", "", "", false, kNoHome, IDC_ACCOUNT_HOME},
        RefusalCase{"EmptyName", "", "", "", true, kTooShort, IDC_ACCOUNT_PASSWORD},
        RefusalCase{"OneLetter", "j", "", "", true, kTooShort, IDC_ACCOUNT_PASSWORD},
        RefusalCase{"OnlySpaces", "    ", "", "", true, kTooShort, IDC_ACCOUNT_PASSWORD},
        RefusalCase{"OneLetterAndSpaces", "j   ", "", "", true, kTooShort, IDC_ACCOUNT_PASSWORD}),
    [](const auto& info) { return info.param.label; });

// The pasted name is eleven bytes, four letters and seven white-space characters, so it is within
// the box's limit of twenty and the trimming alone shortens it. Both the stored string and the
// visible box must end up as "jdoe".
TEST_F(AccountDialog, TrailingWhiteSpaceIsTrimmedAndShown) {
    Open(FALSE);
    Fill("jdoe", "pw", "pw", home);
    // The trim set: space, tab, line feed, vertical tab, form feed, carriage return.
    hands->Paste(IDC_ACCOUNT_USER, "jdoe \t\n\v\f\r ");
    hands->Click(IDOK);
    EXPECT_TRUE(dialog->IsModalEnded());
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_STREQ(dialog->m_strUserName, "jdoe");
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_USER), "jdoe");
    EXPECT_STREQ(dialog->m_strPassword, "pw");
    EXPECT_STREQ(dialog->m_strHomePath, home.c_str());
}

// A name of sufficient length that is still refused; fault is the clause that follows "it" in the
// message.
struct NameCase {
    const char* label;
    const char* typed;
    const char* fault;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class AccountDialogNames : public AccountDialog, public ::testing::WithParamInterface<NameCase> {};

// The home does not exist, so a dialog that looked at the home first would ask to create it and
// Box(0) would differ. A leading blank is a fault because trimming takes blanks from the end only.
TEST_P(AccountDialogNames, ANameNoAccountCouldHaveIsRefusedAtOkWithWhy) {
    Open(FALSE);
    Fill(GetParam().typed, "", "", home + "/new");
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_FALSE(dialog->IsModalEnded());
    // For "-x" the expected text reads: The user name "-x" cannot be used: it begins with "-".
    EXPECT_EQ(Box(0), std::string("The user name \"") + GetParam().typed +
                          "\" cannot be used: it " + GetParam().fault + ".\nPlease try again|0");
    EXPECT_EQ(hands->FocusedId(), IDC_ACCOUNT_USER);
    EXPECT_FALSE(std::filesystem::exists(home + "/new"))
        << "nothing made before the name is known good";
}

INSTANTIATE_TEST_SUITE_P(
    Typed, AccountDialogNames,
    ::testing::Values(
        NameCase{"LeadingSpace", " jdoe", "holds a blank, a control character or one of : , / \\"},
        NameCase{"Slash", "a/b", "holds a blank, a control character or one of : , / \\"},
        NameCase{"LeadingDash", "-x", "begins with \"-\""},
        NameCase{"Digits", "1234", "is made of digits only"}),
    [](const auto& info) { return info.param.label; });

// The path is resolved against the test's working directory, which must not already hold an entry
// of that name for the last check to mean anything.
TEST_F(AccountDialog, ARelativeHomeIsRefusedBeforeAnythingIsMade) {
    Open(FALSE);
    Fill("jdoe", "", "", "relhome");
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_FALSE(dialog->IsModalEnded());
    EXPECT_EQ(Box(0),
              "The home path must be a full path, beginning with \"/\".\nPlease try again|0");
    EXPECT_EQ(hands->FocusedId(), IDC_ACCOUNT_HOME);
    EXPECT_FALSE(std::filesystem::exists("relhome"));
}

// In UTF-8 the no-break space is the bytes C2 A0. A trim that asked a Latin-1 locale what is blank
// could remove A0 alone and leave half a character.
TEST_F(AccountDialog, OnlyTheSixWhiteSpaceBytesAreTrimmed) {
    Open(FALSE);
    Fill("jd", "", "", home);
    hands->Paste(IDC_ACCOUNT_USER, "jd\xC2\xA0");  // a no-break space stays
    hands->Click(IDOK);
    EXPECT_STREQ(dialog->m_strUserName, "jd\xC2\xA0");
}

// The path is tested for existence, not for being a directory. No answer is queued, since no box
// may appear.
TEST_F(AccountDialog, EmptyPasswordsAreAcceptedAndAnExistingFileCountsAsAHome) {
    std::string file = hive.Dir() + "/plainfile";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    Open(FALSE);
    Fill("jdoe", "", "", file);
    hands->Click(IDOK);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_TRUE(boxes.Calls().empty()) << "no question for a path that exists";
}

// The flag m_bCreatedHome records that the dialog itself made the directory, as opposed to finding
// it there or being told not to make it.
TEST_F(AccountDialog, AMissingHomeIsCreatedOnYesOneLevelOwnerWritable) {
    const std::string missing = home + "/jdoe";
    Open(FALSE);
    Fill("jdoe", "", "", missing);
    boxes.Answer(IDYES);
    hands->Click(IDOK);
    EXPECT_EQ(Box(0), kCreateHome);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    struct stat st {};
    ASSERT_EQ(stat(missing.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the set-id and sticky bits as well as the permissions, so a stray one of
    // those would fail the comparison.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(dialog->m_bCreatedHome);
}

// Answering No refuses the creation, not the dialog: OK still succeeds and the path is kept as
// typed.
TEST_F(AccountDialog, NoToTheQuestionClosesWithoutCreating) {
    const std::string missing = home + "/jdoe";
    Open(FALSE);
    Fill("jdoe", "", "", missing);
    boxes.Answer(IDNO);
    hands->Click(IDOK);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_STREQ(dialog->m_strHomePath, missing.c_str());
    EXPECT_FALSE(dialog->m_bCreatedHome);
}

// Creation makes the last directory of the path only. Here "no" is missing above "jdoe", so the
// system reports error 2. The first answer agrees to the creation and the second dismisses the
// report.
TEST_F(AccountDialog, AHomeWhoseParentIsMissingIsReportedWithTheSystemsCode) {
    const std::string missing = home + "/no/jdoe";
    Open(FALSE);
    Fill("jdoe  ", "", "", missing);
    boxes.Answer(IDYES).Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_EQ(Box(1), "ERROR 2: The directory could not be created|0") << "ENOENT";
    EXPECT_FALSE(dialog->IsModalEnded());
    EXPECT_EQ(hands->FocusedId(), IDC_ACCOUNT_HOME);
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_USER), "jdoe") << "the name was trimmed before";
}

// Typing drops the characters that no longer fit, one at a time, and never splits a two-byte one.
// A paste is taken whole or not at all, so 300 characters leave the box empty and not filled to
// its limit.
TEST_F(AccountDialog, TypingStopsAtTheLimitsCountedInBytes) {
    Open(FALSE);
    hands->Type(IDC_ACCOUNT_USER, std::string(25, 'x'));
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_USER), std::string(20, 'x'));
    // Two bytes each: ten fit in twenty bytes.
    hands->Type(IDC_ACCOUNT_USER, "ééééééééééé");
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_USER), "éééééééééé");
    hands->Type(IDC_ACCOUNT_PASSWORD, std::string(16, 'p'));
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_PASSWORD), std::string(14, 'p'));
    hands->Paste(IDC_ACCOUNT_CONFIRM, std::string(300, 'c'));
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_CONFIRM), "") << "a paste that does not fit is refused";
}

// The limit on typing does not apply to text the program sets before Create, so 21 characters
// reach the box and the check at OK has to catch them.
TEST_F(AccountDialog, ALongerTextFromTheProgramIsRefusedWhenTakenBack) {
    dialog = std::make_unique<CAccountDlg>(TRUE, nullptr);
    dialog->m_strUserName = std::string(21, 'u').c_str();
    dialog->m_strHomePath = home.c_str();
    ASSERT_TRUE(dialog->Create());
    Hands edit(*dialog);
    boxes.Answer(IDOK);
    edit.Click(IDOK);
    EXPECT_EQ(Box(0), "Enter no more than 20 characters.|" + std::to_string(MB_ICONEXCLAMATION));
    EXPECT_FALSE(dialog->IsModalEnded());
}

TEST_F(AccountDialog, EditModeShowsTheUserLocksTheNameAndFocusesTheFullName) {
    Open(TRUE, "jdoe");
    EXPECT_EQ(dialog->Widget()->windowTitle(), "Edit details for user jdoe");
    EXPECT_TRUE(hands->Item<QLineEdit>(IDC_ACCOUNT_USER)->isReadOnly());
    EXPECT_EQ(hands->FocusedId(), IDC_ACCOUNT_FULLNAME);
    const std::string placeholder = hands->Text(IDC_ACCOUNT_PASSWORD);
    EXPECT_EQ(placeholder.size(), 11u);
    // No position found means that the whole string consists of capital letters.
    EXPECT_EQ(placeholder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_CONFIRM), placeholder);
    EXPECT_EQ(hands->Item<QLineEdit>(IDC_ACCOUNT_PASSWORD)->echoMode(), QLineEdit::Password);
    hands->Click(IDOK);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_FALSE(dialog->m_bPasswordChanged) << "the dialog's own transfers are no change";
}

TEST_F(AccountDialog, NewModeFocusesTheNameAndStartsEmpty) {
    Open(FALSE);
    EXPECT_EQ(hands->FocusedId(), IDC_ACCOUNT_USER);
    EXPECT_EQ(dialog->Widget()->windowTitle(), "Add a new user to the system");
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_PASSWORD), "");
}

// Change is noted when the box is edited, not by comparing texts at OK. The final text equals the
// placeholder, so the flag alone tells it from an untouched box.
TEST_F(AccountDialog, RestoringThePlaceholderStillCountsAsAChange) {
    Open(TRUE, "jdoe");
    const std::string placeholder = hands->Text(IDC_ACCOUNT_PASSWORD);
    hands->Type(IDC_ACCOUNT_PASSWORD, "x");
    hands->Type(IDC_ACCOUNT_PASSWORD, placeholder);
    hands->Click(IDOK);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_TRUE(dialog->m_bPasswordChanged);
    EXPECT_STREQ(dialog->m_strPassword, placeholder.c_str());
}

// The password box still holds the placeholder, which differs from "new". Editing the confirmation
// alone is enough to set the flag.
TEST_F(AccountDialog, EditModeWithOnlyTheConfirmationChangedIsAMismatch) {
    Open(TRUE, "jdoe");
    hands->Type(IDC_ACCOUNT_CONFIRM, "new");
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_EQ(Box(0), kMismatch);
    EXPECT_TRUE(dialog->m_bPasswordChanged);
}

// The name box is read-only in this mode, so the person cannot cure the short name and OK is
// refused each time.
TEST_F(AccountDialog, EditModeForAOneLetterNameCanOnlyBeCancelled) {
    Open(TRUE, "j");
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_EQ(Box(0), kTooShort);
    hands->Click(IDCANCEL);
    EXPECT_EQ(dialog->ModalResult(), IDCANCEL);
}

// The passwords differ and the home is missing, so either check would raise a box if Cancel ran
// it.
TEST_F(AccountDialog, CancelAsksNothingAndCreatesNothing) {
    const std::string missing = home + "/jdoe";
    Open(FALSE);
    Fill("jdoe", "a", "b", missing);
    hands->Click(IDCANCEL);
    EXPECT_EQ(dialog->ModalResult(), IDCANCEL);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The keys go straight to the line edit because Hands::Type replaces the contents itself and would
// hide whether the dialog left the old password selected.
TEST_F(AccountDialog, AfterAMismatchWhatIsTypedReplacesThePassword) {
    Open(FALSE);
    Fill("jdoe", "first", "other", home);
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    ASSERT_EQ(hands->FocusedId(), IDC_ACCOUNT_PASSWORD);
    QTest::keyClicks(hands->Item<QLineEdit>(IDC_ACCOUNT_PASSWORD), "new");
    EXPECT_EQ(hands->Text(IDC_ACCOUNT_PASSWORD), "new");
}
