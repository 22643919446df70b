#include <set>

#include "app/CAdminApp.h"
#include "registry/Hive.h"
#include "registry/RegWriteScope.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/ConsistencyCheck.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

namespace {

// A record whose account is not in order.
struct Finding {
    std::string name;
    bool gone = false;
};

// Every record is examined before anything is decided: without an answer about one of
// them, nothing is deleted. False, with why in outcome, then.
bool Examine(const std::vector<std::string>& users, std::vector<Finding>& findings,
             Outcome& outcome) {
    for (const std::string& name : users) {
        const Verdict verdict = ExamineUser(name.c_str());
        if (verdict == Verdict::Unreadable) {
            const std::string why = NoAnswerMessage(name);
            outcome.Fail(Outcome::kNoAnswer, why.empty() ? LoadedMessage(IDS_READ_ERROR) : why);
            return false;
        }
        if (verdict != Verdict::InOrder)
            findings.push_back({name, verdict == Verdict::AccountGone});
    }
    return true;
}

// Each user that takes a template, as stored, with its template's name folded: only
// the template is read of each record.
std::vector<std::pair<std::string, std::string>> Templates(const std::vector<std::string>& users) {
    std::vector<std::pair<std::string, std::string>> templates;
    RegKey records;
    if (records.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return templates;
    for (const std::string& user : users) {
        RegKey record;
        CString sameAs;
        if (record.Open(records, user.c_str(), KEY_READ) == ERROR_SUCCESS &&
            ReadStringValue(record, "ENVSAMEAS", sameAs))
            templates.emplace_back(user, registry::FoldName(sameAs.str()));
    }
    return templates;
}

bool AnyGone(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings)
        if (finding.gone) return true;
    return false;
}

// The folded names of the records whose accounts are gone that can go: not one that a
// record which stays takes as its template, or that record would point at nothing. A
// template whose users all go goes with them.
std::set<std::string> Going(const std::vector<Finding>& findings,
                            const std::vector<std::pair<std::string, std::string>>& templates) {
    std::set<std::string> going;
    for (const Finding& finding : findings)
        if (finding.gone) going.insert(registry::FoldName(finding.name));
    for (bool kept = true; kept;) {
        kept = false;
        for (const auto& [user, chosen] : templates)
            if (!going.count(registry::FoldName(user)) && going.erase(chosen)) kept = true;
    }
    return going;
}

// The users that stay and take name as their template, as a comma list.
std::string StayingUsersOf(const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& templates,
                           const std::set<std::string>& going) {
    std::string list;
    for (const auto& [user, chosen] : templates)
        if (chosen == registry::FoldName(name) && !going.count(registry::FoldName(user)))
            list += (list.empty() ? "" : ",") + user;
    return list;
}

// Deletes the records in one commit: a failure leaves every one of them in place.
bool DeleteRecords(const std::vector<std::string>& names, Outcome& outcome) {
    RegWriteScope scope;
    for (const std::string& name : names) {
        if (DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(name.c_str())) != ERROR_SUCCESS) {
            scope.Cancel();
            outcome.Fail(Outcome::kRefused, name + ": " + LoadedMessage(IDS_OPERATION_FAILED));
            return false;
        }
    }
    if (scope.End() != ERROR_SUCCESS) {
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_OPERATION_FAILED));
        return false;
    }
    // The name of an account that is gone would stay on the group's line.
    for (const std::string& name : names) RemoveUserFromGroup(name.c_str(), kZepGroup);
    return true;
}

}  // namespace

Outcome CheckUsers(const Request& request) {
    Outcome outcome;
    Json offered = Json::Array(), deleted = Json::Array();
    const auto report = [&]() -> Outcome& {
        outcome.report.Set("offered", offered).Set("deleted", deleted);
        return outcome;
    };
    if (IsRegistryMode())
        return report().Say("registry-password mode: every record is its own account");
    const std::vector<std::string> users = ZepUserNames();
    std::vector<Finding> findings;
    if (!Examine(users, findings, outcome)) return report();
    // Only an account that is certainly gone loses its record; one that merely left the
    // group may be coming back.
    // Templates matter only to what could be deleted.
    const auto templates = request.apply && AnyGone(findings)
                               ? Templates(users)
                               : std::vector<std::pair<std::string, std::string>>();
    const std::set<std::string> going =
        request.apply ? Going(findings, templates) : std::set<std::string>();
    std::vector<std::string> deleting;
    for (const Finding& finding : findings)
        if (going.count(registry::FoldName(finding.name))) deleting.push_back(finding.name);
    const bool removed = deleting.empty() || request.check || DeleteRecords(deleting, outcome);
    outcome.changed = removed && !deleting.empty();
    for (const Finding& finding : findings) {
        const std::string& name = finding.name;
        offered.Push(Json::Object()
                         .Set("name", Json::Text(name))
                         .Set("reason", Json::Text(finding.gone ? "account gone" : "left group")));
        outcome.Say(finding.gone ? name + ": the account is gone"
                                 : name + ": the account has left the group " + kZepGroup);
        if (!finding.gone || !request.apply || !removed) continue;
        if (!going.count(registry::FoldName(name))) {
            outcome.Say(name + ": record kept, as the template of " +
                        StayingUsersOf(name, templates, going));
            continue;
        }
        deleted.Push(Json::Text(name));
        outcome.Say(name + (request.check ? ": the record would be deleted" : ": record deleted"));
    }
    if (outcome.messages.empty()) outcome.Say("every ZEP user's account is in order");
    return report();
}
