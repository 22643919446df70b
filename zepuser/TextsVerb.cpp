#include <utility>

#include "res/resource.h"
#include "zepuser/Verbs.h"

namespace {

// The questions and warnings a front end puts to a person itself, by a name that says
// what each is for; the texts stay in the program's string table.
constexpr std::pair<const char*, UINT> kTexts[] = {
    {"confirm_delete", IDS_CONFIRM_DELETE},       {"select_user", IDS_SELECT_USER},
    {"password_mismatch", IDS_PASSWORD_MISMATCH}, {"select_home", IDS_SELECT_HOME},
    {"envvar_needs_name", IDS_ENVVAR_NEEDS_NAME}, {"envvar_name_equals", IDS_ENVVAR_NAME_EQUALS},
    {"name_required", IDS_NAME_REQUIRED},         {"details_for", IDS_DETAILS_FOR},
    {"edit_details_for", IDS_EDIT_DETAILS_FOR},   {"add_envvar", IDS_ADD_ENVVAR},
    {"restart_service", IDS_RESTART_SERVICE},     {"domain_changed", IDS_DOMAIN_CHANGED},
    {"account_gone", IDS_ACCOUNT_GONE},           {"left_group", IDS_LEFT_GROUP},
};

}  // namespace

Outcome ListTexts() {
    Outcome outcome;
    Json texts = Json::Object();
    for (const auto& [name, id] : kTexts) {
        const std::string text = LoadedMessage(id);
        texts.Set(name, Json::Text(text));
        outcome.listing.push_back(std::string(name) + ": " + text);
    }
    outcome.report.Set("texts", std::move(texts));
    return outcome;
}
