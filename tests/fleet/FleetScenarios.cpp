// Playbooks of the quillmar.zep collection run by ansible-playbook over ssh against
// three hosts with the package installed, as an administrator runs them on a fleet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

// The variables of the test program itself; Capture hands them on, so the tools started find the
// settings that with-hosts made.
extern char** environ;

namespace {

const std::vector<std::string> kHosts = {"host1", "host2", "host3"};

struct Captured {
    // Stays -1 until a run has been waited for.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty text, not an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Output into files, not pipes: a long playbook run cannot block on a full pipe.
Captured Capture(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {},
                 int timeoutMs = 600000) {
    // The given variables come before the inherited ones: where a name occurs twice, a lookup from
    // the front, as in glibc's getenv, finds the given value.
    std::vector<std::string> environment = extra;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    char outPath[] = "/tmp/zep-fleet-out-XXXXXX";
    char errPath[] = "/tmp/zep-fleet-err-XXXXXX";
    // mkstemp writes the chosen name into the array, so the paths must be writable arrays, and
    // they are known only after these calls.
    const int out = mkstemp(outPath);
    const int err = mkstemp(errPath);
    Captured captured;
    {
        // The block ends the life of the child before its output is read.
        ChildProcess child(argv, environment, out, err);
        captured.status = child.Wait(timeoutMs);
    }
    close(out);
    close(err);
    // Opened anew by name: the descriptors above share their position with the child and would
    // stand at the end of what it wrote.
    captured.out = ReadWhole(outPath);
    captured.err = ReadWhole(errPath);
    unlink(outPath);
    unlink(errPath);
    return captured;
}

// Both outputs and the status as one text, for the message of a failed check.
std::string Said(const Captured& run) {
    return "exit " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "\n--- stderr\n" +
           run.err;
}

// One ansible-playbook run, as its json callback reports it.
class PlaybookRun {
public:
    explicit PlaybookRun(Captured captured) : captured_(std::move(captured)) {
        // Read from the member, as the parameter has been moved from. Output that is not JSON
        // gives an empty object, so the lookups below find nothing instead of failing here.
        json_ = QJsonDocument::fromJson(QByteArray::fromStdString(captured_.out)).object();
    }
    int Status() const { return captured_.status; }
    // The leading colons are needed: without them the name would mean this method, which takes no
    // argument.
    std::string Said() const { return ::Said(captured_); }
    // The recap's counts for one host: ok, changed, failures, unreachable...
    int Count(const std::string& host, const char* what) const {
        // A host or count that is not in the recap gives -1, which fails a check for 0 as well as
        // one for a change. A run that broke off is therefore not taken for one that changed
        // nothing.
        return json_["stats"][QString::fromStdString(host)][what].toInt(-1);
    }
    // A host's result of the task of that name.
    QJsonObject Result(const std::string& task, const std::string& host) const {
        // Goes through the plays in order and takes the first task of that name; a later one of
        // the same name is not reached.
        for (const QJsonValue& play : json_["plays"].toArray()) {
            for (const QJsonValue& entry : play["tasks"].toArray()) {
                if (entry["task"]["name"].toString().toStdString() == task)
                    return entry["hosts"][QString::fromStdString(host)].toObject();
            }
        }
        // No such task: the empty object makes Message an empty string, in which no expected words
        // are found.
        return {};
    }
    std::string Message(const std::string& task, const std::string& host) const {
        return Result(task, host)["msg"].toString().toStdString();
    }

private:
    Captured captured_;
    QJsonObject json_;
};

class Fleet : public ::testing::Test {
protected:
    // Every scenario starts from hosts as the harness makes them, run alone or not.
    void SetUp() override {
        // Goes through the control program named by ZEP_FLEET_CTL. A failed reset is fatal, so no
        // scenario runs on hosts left in an unknown state.
        Captured reset =
            Capture({std::getenv("ZEP_FLEET_CTL"), "reset", "host1", "host2", "host3"});
        ASSERT_EQ(reset.status, 0) << Said(reset);
    }

    PlaybookRun Play(const std::string& playbook, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {"ansible-playbook",
                                         std::string(FLEET_PLAYBOOKS) + "/" + playbook};
        argv.insert(argv.end(), options.begin(), options.end());
        // The json callback makes the whole standard output one document, which PlaybookRun
        // parses.
        return PlaybookRun(Capture(argv, {"ANSIBLE_STDOUT_CALLBACK=json"}));
    }
    Captured OnHost(const std::string& host, std::vector<std::string> command) {
        // The control program, its verb and the host go in front: userdel dave on host2 becomes
        // run host2 userdel dave after the program's path.
        command.insert(command.begin(), {std::getenv("ZEP_FLEET_CTL"), "run", host});
        return Capture(command);
    }
    Captured Control(const std::string& verb, const std::string& host) {
        return Capture({std::getenv("ZEP_FLEET_CTL"), verb, host});
    }
    QJsonObject Users(const std::string& host) {
        Captured shown = OnHost(host, {"zepuser", "show", "--json"});
        // ASSERT would need a function that returns nothing, so a failure is noted here and the
        // caller goes on with an empty or partial result.
        EXPECT_EQ(shown.status, 0) << Said(shown);
        QJsonObject users;
        // Turns the list into an object keyed by user name, so two results can be compared
        // whatever order the command lists users in.
        for (const QJsonValue& user :
             QJsonDocument::fromJson(QByteArray::fromStdString(shown.out))["users"].toArray())
            users[user["name"].toString()] = user;
        return users;
    }
    // The members of ZEP_USERS on the host, as its account system lists them.
    std::set<std::string> Members(const std::string& host) {
        Captured group = OnHost(host, {"getent", "group", "ZEP_USERS"});
        EXPECT_EQ(group.status, 0) << host << Said(group);
        // The members follow the last colon: ZEP_USERS:x:1999:alice,bob gives alice,bob. With no
        // output at all rfind finds nothing, and adding one wraps to 0, so the result is the empty
        // text.
        std::string list = group.out.substr(group.out.rfind(':') + 1);
        while (!list.empty() && list.back() == '\n') list.pop_back();
        // A set, since the order of members in the group does not matter. An empty list gives an
        // empty set, not one empty name.
        std::set<std::string> members;
        std::stringstream names(list);
        for (std::string name; std::getline(names, name, ',');) members.insert(name);
        return members;
    }
    std::string Options(const std::string& host) {
        // Check mode with a diff and no option to set: its before part holds the options as they
        // are, and nothing is written.
        Captured options = OnHost(host, {"zepuser", "options", "--check", "--diff", "--json"});
        // QJsonObject keeps its keys sorted, so the compact text can be compared with a literal.
        // If the command gave no JSON, the text is {}, which does not match.
        return QJsonDocument(
                   QJsonDocument::fromJson(QByteArray::fromStdString(options.out))["before"]
                       .toObject())
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
    // Every byte of what ZEP and the account system keep on the host, -wal files included.
    std::string Fingerprint(const std::string& host) {
        // One line of hash and path for each file, so a file that appears or goes alters the
        // result as much as a changed byte.
        Captured sums = OnHost(
            host, {"find", "/var/lib/zepadmin", "/var/lib/vrnksec", "/etc/passwd", "/etc/group",
                   "/etc/shadow", "/etc/gshadow", "-type", "f", "-exec", "sha256sum", "{}", "+"});
        EXPECT_EQ(sums.status, 0) << host << Said(sums);
        return sums.out;
    }
    // The state that converge.yml describes, read back through the commands on the host and not
    // from what ansible reported.
    void ExpectConverged(const std::string& host) {
        const QJsonObject users = Users(host);
        EXPECT_EQ(users["alice"]["home"].toString().toStdString(), "/srv/zep/alice") << host;
        EXPECT_TRUE(users["alice"]["admin"].toBool()) << host;
        EXPECT_EQ(users["alice"]["env"]["LANG"].toString().toStdString(), "en_GB") << host;
        // Compared as a whole, so a further variable of bob's fails too; of alice's environment
        // only LANG is looked at.
        EXPECT_EQ(users["bob"]["env"].toObject(), QJsonObject({{"LANG", "de_DE"}})) << host;
        EXPECT_EQ(users["carol"]["same_as"].toString().toStdString(), "alice") << host;
        for (const char* name : {"alice", "bob", "carol"})
            EXPECT_EQ(users[name]["account"].toString().toStdString(), "yes")
                << host << " " << name;
        EXPECT_EQ(Options(host), R"({"add_by_name":true,"domain":null,"name_display":3})") << host;
        // Exactly these three: an additional member is a failure.
        EXPECT_EQ(Members(host), (std::set<std::string>{"alice", "bob", "carol"})) << host;
        Captured settings =
            OnHost(host, {"zepreg", "query", "HKLM\\Software\\Quillmar\\ZEP\\2.0\\Settings", "/v",
                          "ServerName"});
        EXPECT_NE(settings.out.find("zep.example.test"), std::string::npos)
            << host << Said(settings);
    }
};

TEST_F(Fleet, APlaybookConvergesEveryHostAndASecondRunChangesNothing) {
    PlaybookRun first = Play("converge.yml", {"--diff"});
    ASSERT_EQ(first.Status(), 0) << first.Said();
    for (const std::string& host : kHosts) {
        EXPECT_GT(first.Count(host, "changed"), 0) << host;
        EXPECT_EQ(first.Count(host, "failures"), 0) << host;
        ExpectConverged(host);
    }
    std::map<std::string, std::string> converged;
    // Taken after the first run and before the second, as the mark against which the second is
    // held.
    for (const std::string& host : kHosts) converged[host] = Fingerprint(host);
    PlaybookRun second = Play("converge.yml");
    ASSERT_EQ(second.Status(), 0) << second.Said();
    for (const std::string& host : kHosts) {
        // The recap tells what ansible believes, the fingerprint below what happened on the host;
        // a change that went unreported would pass the first and fail the second.
        EXPECT_EQ(second.Count(host, "changed"), 0) << host << second.Said();
        EXPECT_EQ(second.Count(host, "failures"), 0) << host;
        EXPECT_EQ(Fingerprint(host), converged[host]) << host << " changed, though said not";
    }
}

TEST_F(Fleet, CheckModeFindsAHostThatDriftedAndWritesNothing) {
    // The hosts have to be converged first, so that the changes made below are the whole
    // difference.
    ASSERT_EQ(Play("converge.yml").Status(), 0);
    // Someone at host2 took alice's rights and a variable, and made bob no ZEP user.
    ASSERT_EQ(
        OnHost("host2", {"zepuser", "set", "alice", "--admin", "no", "--unset-env", "LANG"}).status,
        0);
    ASSERT_EQ(OnHost("host2", {"zepuser", "delete", "bob"}).status, 0);
    // Both are recorded after the drift: check mode has to leave the drifted state, not the
    // converged one.
    const QJsonObject drifted = Users("host2");
    const std::string driftedBytes = Fingerprint("host2");

    PlaybookRun predicted = Play("converge.yml", {"--check", "--diff"});
    ASSERT_EQ(predicted.Status(), 0) << predicted.Said();
    // The count is of tasks, not of settings: alice's lost rights and lost variable fall into one
    // task, bob's missing record is the other.
    EXPECT_EQ(predicted.Count("host2", "changed"), 2) << predicted.Said();
    for (const char* host : {"host1", "host3"})
        EXPECT_EQ(predicted.Count(host, "changed"), 0) << host << predicted.Said();
    // The diff runs from the host's state to the playbook's: admin is false before and true after,
    // and LANG comes back as en_GB.
    const QJsonObject diff = predicted.Result("ZEP user alice", "host2")["diff"].toObject();
    EXPECT_FALSE(diff["before"]["admin"].toBool()) << predicted.Said();
    EXPECT_TRUE(diff["after"]["admin"].toBool()) << predicted.Said();
    EXPECT_EQ(diff["after"]["env"]["LANG"].toString().toStdString(), "en_GB") << predicted.Said();
    EXPECT_EQ(Users("host2"), drifted) << "check mode wrote";
    // Users compares what can be read of the records; the bytes also show a write that leaves
    // their meaning the same.
    EXPECT_EQ(Fingerprint("host2"), driftedBytes) << "check mode wrote";

    PlaybookRun mended = Play("converge.yml");
    ASSERT_EQ(mended.Status(), 0) << mended.Said();
    // The real run changes as many tasks as check mode predicted.
    EXPECT_EQ(mended.Count("host2", "changed"), 2) << mended.Said();
    for (const std::string& host : kHosts) ExpectConverged(host);
}

TEST_F(Fleet, AUserSetAbsentIsDeletedButATemplateIsKept) {
    ASSERT_EQ(Play("converge.yml").Status(), 0);
    PlaybookRun removed = Play("absent.yml", {"-e", "user=bob"});
    ASSERT_EQ(removed.Status(), 0) << removed.Said();
    for (const std::string& host : kHosts) {
        EXPECT_EQ(removed.Count(host, "changed"), 1) << host;
        // Both the record and the membership in the group have to go; either one could be left
        // behind without the other.
        EXPECT_FALSE(Users(host).contains("bob")) << host;
        EXPECT_EQ(Members(host).count("bob"), 0u) << host;
    }
    // Run again for the same user, the task finds nothing to do and reports no change.
    EXPECT_EQ(Play("absent.yml", {"-e", "user=bob"}).Count("host1", "changed"), 0);

    // carol takes her environment from alice, as ExpectConverged shows with same_as, so alice is
    // the template that may not be deleted.
    PlaybookRun refused = Play("absent.yml", {"-e", "user=alice"});
    EXPECT_NE(refused.Status(), 0) << refused.Said();
    for (const std::string& host : kHosts) {
        EXPECT_EQ(refused.Count(host, "failures"), 1) << host << refused.Said();
        EXPECT_NE(refused.Message("ZEP user absent", host).find("used as a template"),
                  std::string::npos)
            << host << refused.Said();
        EXPECT_TRUE(Users(host).contains("alice")) << host;
    }
}

TEST_F(Fleet, AHostThatCannotMakeTheUserFailsAloneWithTheCommandsMessage) {
    // dave has no account on host2; erin has one on host1 and host2 only, and host3's
    // account system, asked about her, does not answer.
    ASSERT_EQ(OnHost("host2", {"userdel", "dave"}).status, 0);
    for (const char* host : {"host1", "host2"})
        ASSERT_EQ(OnHost(host, {"useradd", "--create-home", "erin"}).status, 0);

    PlaybookRun dave = Play("newcomer.yml", {"-e", "user=dave"});
    EXPECT_NE(dave.Status(), 0) << dave.Said();
    EXPECT_EQ(dave.Count("host2", "failures"), 1) << dave.Said();
    EXPECT_NE(dave.Message("ZEP user newcomer", "host2").find("User dave does not exist."),
              std::string::npos)
        << dave.Said();
    // The failure on host2 does not stop the others: they finish the play and have the new record.
    for (const char* host : {"host1", "host3"}) {
        EXPECT_EQ(dave.Count(host, "failures"), 0) << host << dave.Said();
        EXPECT_TRUE(Users(host).contains("dave")) << host;
    }
    EXPECT_FALSE(Users("host2").contains("dave"));

    // Only after dave's run, in which host3 is expected to succeed.
    ASSERT_EQ(Control("no-answer", "host3").status, 0);
    PlaybookRun erin = Play("newcomer.yml", {"-e", "user=erin"});
    EXPECT_NE(erin.Status(), 0) << erin.Said();
    EXPECT_EQ(erin.Count("host3", "failures"), 1) << erin.Said();
    EXPECT_NE(erin.Message("ZEP user newcomer", "host3").find("did not answer about erin"),
              std::string::npos)
        << erin.Said();
    // Status 3 tells an account system that did not answer from an account that does not exist, so
    // the playbook's result keeps the difference.
    EXPECT_EQ(erin.Result("ZEP user newcomer", "host3")["rc"].toInt(), 3) << erin.Said();
    for (const char* host : {"host1", "host2"}) {
        EXPECT_EQ(erin.Count(host, "failures"), 0) << host << erin.Said();
        EXPECT_TRUE(Users(host).contains("erin")) << host;
    }
    // Without an answer no record is made, just as none was made for dave on host2.
    EXPECT_FALSE(Users("host3").contains("erin"));
}

}  // namespace
