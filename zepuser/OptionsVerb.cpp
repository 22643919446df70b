/*
 * Changes the program-wide options by comparing two states: the one read from the settings and a
 * copy with the request laid over it. Equal states end the verb early; otherwise the refusals come
 * first, then the database, and Store writes only the fields that differ. With check the verb
 * stops before Store and says what would change. The report's after is the wanted state at first,
 * put back to before on a refusal and read anew once stored.
 */
#include "app/CAdminApp.h"
#include "registry/RegWriteScope.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/Settings.h"
#include "zepuser/Setup.h"
#include "zepuser/Verbs.h"

namespace {

// With its terminating null such a domain just fills the 255-byte buffer in ReadOptions.
constexpr size_t kMaxDomain = 254;

struct OptionState {
    int nameDisplay = 2;
    // Empty when no domain is stored, which the report gives as null.
    std::optional<std::string> domain;
    bool addByName = false;

    Json ToJson() const {
        return Json::Object()
            .Set("name_display", Json::Number(nameDisplay))
            .Set("domain", domain ? Json::Text(*domain) : Json::Null())
            .Set("add_by_name", Json::Bool(addByName));
    }
    friend bool operator==(const OptionState&, const OptionState&) = default;
};

OptionState ReadOptions() {
    OptionState state;
    state.nameDisplay = static_cast<int>(GetSettingDword("NameDisplay", 2));
    char domain[255];
    if (GetSettingString("Domain", domain, sizeof(domain))) state.domain = domain;
    state.addByName = GetSettingFlag("AvoidUserList", false);
    return state;
}

OptionState Wanted(const Request& request, OptionState state) {
    if (request.nameDisplay) state.nameDisplay = *request.nameDisplay;
    if (request.domain) state.domain = *request.domain;
    // Comes after the domain is set, so noDomain wins when a request has both.
    if (request.noDomain) state.domain.reset();
    if (request.addByName) state.addByName = *request.addByName;
    return state;
}

// For example "name display 2 -> 1; add by name yes"; equal states give an empty string.
std::string Differences(const OptionState& from, const OptionState& to) {
    std::string said;
    const auto add = [&said](const std::string& what) {
        said += (said.empty() ? "" : "; ") + what;
    };
    if (from.nameDisplay != to.nameDisplay)
        add("name display " + std::to_string(from.nameDisplay) + " -> " +
            std::to_string(to.nameDisplay));
    if (from.domain != to.domain)
        add("domain " + from.domain.value_or("(none)") + " -> " + to.domain.value_or("(none)"));
    if (from.addByName != to.addByName)
        add(std::string("add by name ") + (to.addByName ? "yes" : "no"));
    return said;
}

// The first write that fails skips the rest, and the scope is then cancelled instead of ended, so
// success means that every write and End went through.
bool Store(const OptionState& from, const OptionState& to) {
    RegWriteScope scope;
    bool stored = true;
    if (to.nameDisplay != from.nameDisplay)
        stored = SetSettingDword("NameDisplay", static_cast<DWORD>(to.nameDisplay));
    if (stored && to.domain != from.domain)
        stored =
            to.domain ? SetSettingString("Domain", to.domain->c_str()) : DeleteSetting("Domain");
    if (stored && to.addByName != from.addByName)
        stored = SetSettingString("AvoidUserList", to.addByName ? "Y" : "N");
    if (stored && scope.End() == ERROR_SUCCESS) return true;
    scope.Cancel();
    return false;
}

}  // namespace

Outcome SetOptions(const Request& request) {
    Outcome outcome;
    // The longest domain the settings are read back with.
    if (request.domain && request.domain->size() > kMaxDomain)
        return outcome.Fail(Outcome::kRefused, "the domain is longer than 254 bytes");
    const OptionState before = ReadOptions();
    const OptionState wanted = Wanted(request, before);
    outcome.before = before.ToJson();
    outcome.after = wanted.ToJson();
    // Asked before the refusal below, so that naming the domain already stored is no error in
    // either mode.
    if (wanted == before) return outcome.Say("options: nothing to change");
    // The domain is the account system's, as in the dialog.
    if (wanted.domain != before.domain && (IsRegistryMode() || IsDomainController())) {
        outcome.after = before.ToJson();
        return outcome.Fail(Outcome::kRefused,
                            "the domain cannot be set in registry-password mode or on a "
                            "domain controller");
    }
    // Set with check too, where it means that the options would change.
    outcome.changed = true;
    if (!EnsureDatabase(outcome, request.check)) return outcome;
    if (request.check) return outcome.Say("options would change: " + Differences(before, wanted));
    if (!Store(before, wanted)) {
        outcome.after = before.ToJson();
        return outcome.Fail(Outcome::kRefused, "The options were not stored because of an error.");
    }
    LoadNameDisplay();
    outcome.Say("options changed: " + Differences(before, wanted));
    if (wanted.domain != before.domain) {
        outcome.Say(LoadedMessage(IDS_RESTART_SERVICE));
    }
    outcome.after = ReadOptions().ToJson();
    return outcome;
}
