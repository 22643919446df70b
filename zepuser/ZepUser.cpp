/*
 * Carries one command line from its arguments to an exit status. RunZepUser parses the request,
 * switches to read-only working when nothing may be written, builds the application object, lets
 * Run pick the verb, and has Print and ExitStatus turn the Outcome into output and a number. The
 * order matters: the read-only switch has to precede the application object, and the log has to
 * exist before it to catch what it says.
 */
#include "zepuser/ZepUser.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/CAdminApp.h"
#include "registry/WinReg.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegKey.h"
#include "store/RegistryPaths.h"
#include "store/Settings.h"
#include "zepuser/CommandLine.h"
#include "zepuser/MessageLog.h"
#include "zepuser/Verbs.h"

namespace {

// As the program's start: only an administrator, and the account system asked in the
// authentication domain chosen in the options.
bool Prepare(Outcome& outcome) {
    // Here neither the administrator test nor the authentication domain applies.
    if (IsWin95()) return true;
    if (!IsAdministrator()) {
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_NOT_ADMINISTRATOR));
        return false;
    }
    char domain[255];
    // The domain must be set before Run reaches a verb, since the verbs' account questions depend
    // on it. On a domain controller the setting is passed over.
    if (GetSettingString("Domain", domain, sizeof(domain)) && !IsDomainController())
        SetAuthDomain(domain);
    return true;
}

Outcome Run(const Request& request, MessageLog& log) {
    Outcome outcome;
    if (!Prepare(outcome)) return outcome;
    if (request.verb == "show") return ShowUsers(request);
    if (request.verb == "list") return ListUsers();
    if (request.verb == "accounts") return ListAccounts();
    if (request.verb == "texts") return ListTexts();
    if (request.verb == "set") return SetUser(request, log);
    if (request.verb == "delete") return DeleteZepUser(request, log);
    if (request.verb == "check") return CheckUsers(request);
    // Whatever verb was not matched above ends here, so a new verb needs its own line before this
    // one.
    return SetOptions(request);
}

bool EnvironmentKeyMissing() {
    RegKey environment;
    // Only a key that does not exist counts as missing; one that cannot be opened for another
    // reason does not.
    return environment.Open(HKEY_LOCAL_MACHINE, kEnvironmentPath, KEY_READ) == ERROR_FILE_NOT_FOUND;
}

// A message without what only a person at the dialog can do with it.
std::string ForScripts(std::string text) {
    // Cuts the first occurrence of each phrase and keeps the text around it: "Failed.\nPlease try
    // again" becomes "Failed.".
    for (const char* dialogOnly : {"\nPlease try again", " ZEP Administrator will now terminate.",
                                   "\nZEP Administrator will terminate"}) {
        const size_t at = text.find(dialogOnly);
        if (at != std::string::npos) text.erase(at, std::string(dialogOnly).size());
    }
    return text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + ForScripts(line);
    return text;
}

void Print(const Request& request, const Outcome& outcome, std::ostream& out, std::ostream& err) {
    if (request.json) {
        Json report = Json::Object()
                          .Set("changed", Json::Bool(outcome.changed))
                          .Set("msg", Json::Text(Joined(outcome.messages)));
        // The states are added only on request, and are null where the verb set no state to show.
        if (request.diff) report.Set("before", outcome.before).Set("after", outcome.after);
        report.Merge(outcome.report);
        out << report.Dump() << "\n";
        return;
    }
    for (const std::string& line : outcome.listing) out << line << "\n";
    // Messages of a failed run go to err with a prefix, but listing lines already gathered still
    // go to out.
    std::ostream& said = outcome.status == Outcome::kDone ? out : err;
    for (const std::string& line : outcome.messages)
        said << (outcome.status == Outcome::kDone ? "" : "zepuser: ") << ForScripts(line) << "\n";
    if (request.diff)
        out << "before: " << outcome.before.Dump() << "\nafter: " << outcome.after.Dump() << "\n";
}

int ExitStatus(const Request& request, const Outcome& outcome) {
    // A failure outranks the change flag: a run that changed something and then failed returns its
    // failure status, not 2.
    if (outcome.status != Outcome::kDone) return outcome.status;
    return request.detailedExitcodes && outcome.changed ? 2 : 0;
}

}  // namespace

void WriteNothing() {
    // Both halves are needed, as the registry and the security library are written to separately.
    RegUseReadOnlyHive();
    SetQueryOnly();
}

int RunZepUser(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               std::istream& in, const std::function<void()>& writeNothing) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << UsageText();
        return 0;
    }
    Request request;
    std::string error;
    if (!ParseCommandLine(args, request, error)) {
        // Parsing stopped at an error and may not have reached --json, so the raw arguments are
        // searched to give the error in the form asked for.
        request.json = std::find(args.begin(), args.end(), "--json") != args.end();
        Outcome refused;
        Print(request, refused.Fail(Outcome::kRefused, error), out, err);
        if (!request.json) err << UsageText();
        return Outcome::kRefused;
    }
    if (request.passwordStdin) {
        std::string line;
        // Only the first line is used. getline drops the "\n" and the next step a "\r" before it,
        // so "abc\r\n" gives "abc"; empty input gives an empty password.
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        request.password = line;
    }
    // The application object asks the library and reads the registry as it is made.
    if (IsReadingVerb(request.verb) || request.check) writeNothing();
    MessageLog log;
    CAdminApp app;
    // What the program says at its start is no reason not to go on, as it is not there;
    // a database that ZEP has not been installed on yet is no news for a script.
    std::vector<std::string> started = log.Take();
    // Asked before Run, because a verb may make the database and the key would then no longer be
    // missing. The warnings go to err, which keeps the JSON on out parseable.
    if (!EnvironmentKeyMissing())
        for (const std::string& warning : started)
            err << "zepuser: " << ForScripts(warning) << "\n";
    Outcome outcome = Run(request, log);
    // Added after Run returns, so they follow the verb's own messages.
    for (std::string& message : log.Take()) outcome.Say(std::move(message));
    Print(request, outcome, out, err);
    return ExitStatus(request, outcome);
}
