// What a person who cannot see the screen hears: the program driven with the keyboard
// alone while the screen reader Orca speaks, and what Orca said checked, utterance by
// utterance, against what the person must hear.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "OrcaLog.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

class Heard : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        if (IsSkipped()) return;
        ASSERT_NE(std::getenv("ZEP_ORCA_LOG"), nullptr) << "not in tests/a11y/with-orca";
        Configure();
        AddZepUser("asmith", 1001, "Anna Smith");
        AddZepUser("bwayne", 1002, "Bruce Wayne", "jdoe");
        AddZepUser("jdoe", 1003, "John Doe");
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "Orca said, since the last step:\n" << orca.Said();
        // The whole of what was said, for a person to read, where ZEP_ORCA_TRANSCRIPT asks.
        if (const char* transcript = std::getenv("ZEP_ORCA_TRANSCRIPT")) {
            std::ofstream out(transcript, std::ios::app);
            out << "== " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << "\n";
            for (const std::string& utterance : orca.Since(started_)) out << utterance << "\n";
        }
        EndToEnd::TearDown();
    }

    // The program as the session starts it, or as pkexec does when the session's Orca
    // belongs to the person who started it.
    void StartHeard() {
        std::vector<std::string> environment;
        if (const char* xauthority = std::getenv("XAUTHORITY"))
            environment.push_back(std::string("XAUTHORITY=") + xauthority);
        if (std::getenv("ZEP_ORCA_LIKE_PKEXEC")) {
            environment.push_back(std::string("PKEXEC_UID=") + std::getenv("ZEP_ORCA_UID"));
        } else if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
        }
        orca.Mark();
        started_ = orca.Position();
        StartWith({ZEPADMIN_PATH}, environment);
    }
    void StartAtTheMainWindow() {
        StartHeard();
        main = Await("dialog opened 102");
        ExpectHeard({"ZEP Administrator dialog."});
    }

    // Presses the keys in the window of a log line, then expects every text to be
    // heard, each in an utterance of its own or within one, in any order.
    void Step(const std::string& line, const std::vector<std::string>& keys,
              const std::vector<std::string>& texts) {
        orca.Mark();
        PressIn(line, keys);
        ExpectHeard(texts);
    }
    void ExpectHeard(const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            EXPECT_TRUE(orca.WaitFor(text)) << "never heard: '" << text << "'";
    }

    // The dialog that adds a user, with its password fields: in registry-password mode.
    std::string OpenAdd() {
        EXPECT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
        StartAtTheMainWindow();
        orca.Mark();
        PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
        const std::string add = Await("dialog opened 137");
        ExpectHeard({"Add a new user to the system dialog."});
        return add;
    }
    // Each key moves the caret in the focused field and Orca, which then asks the field
    // for the character, word or line there, has had its answer: the program still
    // answers the next key, which opens its window menu.
    void ExpectAnsweringAfterEach(const std::string& window, const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            orca.Mark();
            PressIn(window, {key});
            orca.Settled();
            PressIn(window, {"shift+F10"});
            if (program->WaitForLine("menu opened").empty()) {
                ADD_FAILURE() << "no answer after " << key << ": the program hangs";
                return;
            }
            PressIn(window, {"Escape"});
            orca.Settled();
        }
    }
    // What was said since the mark that gives away a character of a password: an
    // utterance of the character alone ("Q", "capital q") or of the password.
    std::vector<std::string> GivenAway(const std::string& password) {
        const std::string secret = Lower(password);
        std::vector<std::string> given;
        for (const std::string& utterance : orca.Settled()) {
            const std::string said = Lower(utterance);
            bool gives = said.find(secret) != std::string::npos;
            for (char c : secret) {
                const std::string alone(1, c);
                gives = gives || said == alone ||
                        (said.size() > 2 && said.compare(said.size() - 2, 2, " " + alone) == 0);
            }
            if (gives) given.push_back(utterance);
        }
        return given;
    }

    OrcaLog orca{std::getenv("ZEP_ORCA_LOG") ? std::getenv("ZEP_ORCA_LOG") : ""};
    std::string main;

private:
    std::streamoff started_ = 0;
};

TEST_F(Heard, TheUserListWithItsFirstAndItsSelectedEntry) {
    StartAtTheMainWindow();
    // OK, Cancel, Help, then the list, nothing selected yet.
    Step(main, {"Tab", "Tab", "Tab"}, {"Users.", "List with 3 items."});
    // The first Down selects the first entry, not the second.
    Step(main, {"Down"}, {"asmith (Anna Smith)"});
    EXPECT_EQ(orca.Count("bwayne"), 0) << orca.Said();
    Step(main, {"Tab"}, {"ADD push button."});
    // Back in the list, the selected entry is heard with it.
    Step(main, {"shift+Tab"}, {"Users.", "asmith (Anna Smith)"});
}

TEST_F(Heard, TheOptionsComboBoxWithItsChoiceAndItsChanges) {
    StartAtTheMainWindow();
    const std::string options = [&] {
        orca.Mark();
        PressIn(main, {"alt+o"});
        return Await("dialog opened");
    }();
    ExpectHeard({"ZEP Administrator Options dialog."});
    // OK, Cancel, then the name display.
    Step(options, {"Tab", "Tab"}, {"Name Display combo box.", "User Name (Full Name)"});
    Step(options, {"Down"}, {"Full Name(User Name)"});
    Step(options, {"Up"}, {"User Name (Full Name)"});
    Step(options, {"Tab"}, {"Authentication Domain text."});
    Step(options, {"Escape"}, {"ZEP Administrator dialog."});
}

// Every key that moves the choice is heard with the choice it lands on, alone and whole:
// the first after Home, not its first letter; the last after End, not "blank"; a typed
// letter's choice, and every arrow's after it.
TEST_F(Heard, EveryKeyThatMovesTheChoiceWithTheChoice) {
    StartAtTheMainWindow();
    orca.Mark();
    PressIn(main, {"alt+o"});
    const std::string options = Await("dialog opened");
    Step(options, {"Tab", "Tab"}, {"Name Display combo box.", "User Name (Full Name)"});
    struct Case {
        std::string key;
        std::string choice;
    };
    for (const Case& step : std::vector<Case>{{"Home", "User Name"},
                                              {"Down", "Full Name"},
                                              {"End", "Full Name(User Name)"},
                                              {"Up", "User Name (Full Name)"},
                                              {"Page_Up", "Full Name"},
                                              {"Page_Down", "User Name (Full Name)"},
                                              {"Home", "User Name"},
                                              // A typed letter, and the arrows after it.
                                              {"f", "Full Name"},
                                              {"Down", "User Name (Full Name)"},
                                              {"f", "Full Name(User Name)"},
                                              {"Up", "User Name (Full Name)"}}) {
        orca.Mark();
        PressIn(options, {step.key});
        const std::vector<std::string> said = orca.Settled();
        // After a letter the choice is heard as the drop-down list's entry, with its stop.
        EXPECT_TRUE(std::find(said.begin(), said.end(), step.choice) != said.end() ||
                    std::find(said.begin(), said.end(), step.choice + ".") != said.end())
            << "after " << step.key << ", never heard '" << step.choice << "' alone:\n"
            << orca.Said();
    }
}

TEST_F(Heard, TheDetailsOfAUserWithATemplateWithWholeTexts) {
    StartAtTheMainWindow();
    Step(main, {"Tab", "Tab", "Tab", "Down", "Down"}, {"bwayne (Bruce Wayne)"});
    orca.Mark();
    PressIn(main, {"Tab", "Tab", "Tab", "Return"});
    const std::string details = Await("dialog opened");
    ExpectHeard({"ZEP user details for: bwayne dialog."});
    // OK, Cancel, Help, then the home: the whole of it, its last letter too.
    Step(details, {"Tab", "Tab", "Tab"}, {"Home directory text.", "/home/bwayne"});
    Step(details, {"Tab", "Tab"}, {"Same as check box checked."});
    Step(details, {"Tab"}, {"Same as combo box.", "jdoe (John Doe)"});
}

TEST_F(Heard, AQuestionWithItsKindAndItsTextOnce) {
    // A record whose account is gone: the start asks whether to delete it.
    ASSERT_TRUE(regtest::CreateKey((UserPath("ghost") + "\\Environment").c_str()));
    StartHeard();
    Await("box shown");
    const std::string text = "The user ghost has been deleted as a Windows NT user.";
    ExpectHeard({"alert ZEP Administrator - Warning.", text, "Yes push button."});
    orca.Settled();
    EXPECT_EQ(orca.Count(text), 1) << orca.Said();
}

TEST_F(Heard, TheHelpReadLineByLineFromTheDialogsSection) {
    StartAtTheMainWindow();
    orca.Mark();
    PressIn(main, {"alt+o"});
    const std::string options = Await("dialog opened");
    PressIn(options, {"F1"});
    const std::string help = Await("help opened");
    EXPECT_NE(help.find("section=dialog-139"), std::string::npos) << help;
    // The caret starts at the section's heading; the arrows move it a line at a time,
    // as the lines are shown, and each is read.
    Step(help, {"Down"}, {"The name display applies at once."});
    const std::string next = "Name Display chooses how users are named";
    int downs = 1;
    for (orca.Mark(); downs < 4 && orca.Count(next) == 0; ++downs) {
        orca.Mark();
        PressIn(help, {"Down"});
        EXPECT_FALSE(orca.Settled().empty()) << "a Down heard as nothing";
    }
    EXPECT_GT(orca.Count(next), 0) << "never reached by Down";
    Step(help, {"Up"}, {"the ZEP service is started again."});
}

TEST_F(Heard, APasswordTypedIsHeardAsNothingButItsLength) {
    const std::string add = OpenAdd();
    // User Name, Full Name, Description, then the password.
    Step(add, {"Tab", "Tab", "Tab"}, {"Password"});
    orca.Mark();
    person.Type("Qz8k");
    EXPECT_EQ(GivenAway("Qz8k"), std::vector<std::string>{}) << orca.Said();
    orca.Mark();
    PressIn(add, {"BackSpace"});
    EXPECT_EQ(GivenAway("Qz8k"), std::vector<std::string>{}) << orca.Said();
}

TEST_F(Heard, AFilledPasswordFieldAnswersAsTheCaretMoves) {
    const std::string add = OpenAdd();
    Step(add, {"Tab", "Tab", "Tab"}, {"Password"});
    person.Type("a");
    ExpectAnsweringAfterEach(add, {"Left", "End", "Home", "ctrl+Right", "ctrl+Left"});
}

TEST_F(Heard, AFieldAnswersAsTheCaretMovesByWord) {
    StartAtTheMainWindow();
    Step(main, {"Tab", "Tab", "Tab", "Down", "Down"}, {"bwayne (Bruce Wayne)"});
    orca.Mark();
    PressIn(main, {"Tab", "Tab", "Tab", "Return"});
    const std::string details = Await("dialog opened");
    Step(details, {"Tab", "Tab", "Tab"}, {"Home directory text.", "/home/bwayne"});
    // Word by word to the start of the home and back, then to its ends.
    ExpectAnsweringAfterEach(details, {"ctrl+Left", "ctrl+Left", "ctrl+Left", "ctrl+Left",
                                       "ctrl+Right", "ctrl+Right", "Home", "End", "Left"});
}

}  // namespace
