/*
 * Pairs each IDS_ number from res/resource.h with its English text. ZepResources puts the list
 * into the program's resource table, and other code then names a text by its number alone:
 * CheckUserConsistency passes IDS_READ_ERROR straight to AfxMessageBox, while AskToDelete and
 * NoAnswerText first fill a text's placeholders through CString::Format. A new message therefore
 * needs both a constant in resource.h and an entry here.
 */
#include "res/StringTable.h"

#include "res/resource.h"

// Texts with placeholders are a contract with the code that formats them: number, order and type
// of the arguments must match, and the compiler cannot check this because the caller gives only a
// number. IDS_ACCOUNT_GONE and IDS_LEFT_GROUP must both take exactly one string, since
// CheckUserConsistency picks one of them and AskToDelete fills either with the user's name.
// IDS_NO_ANSWER takes the subject first and the system's error text second, so for anna it can
// read "did not answer about anna (Input/output error)".
const std::vector<StringEntry>& ZepStringTable() {
    // Similar texts can want their arguments in a different order. IDS_GROUP_IN_DIRECTORY_ADD
    // wants group, user, user, whereas IDS_GROUP_IN_DIRECTORY_REMOVE wants user, group, user;
    // swapped names still compile and appear in the wrong places. IDS_WRONG_VERSION takes four
    // unsigned numbers and then a string, IDS_HOME_NOT_CREATED an int. IDS_BAD_USER_NAME closes
    // with "it %s", so its second argument has to begin with a verb. IDS_DETAILS_FOR has no
    // placeholder and ends in a space, ready for a name to follow. A literal percent sign in a
    // formatted text must be doubled.
    static const std::vector<StringEntry> table = {
        {IDS_ABOUTBOX, "&About ZEP Administrator"},
        {IDS_USER_EXISTS,
         "A user already exists with this user name. Please select another user name and try "
         "again."},
        {IDS_OPERATION_FAILED, "The operation was unsuccessful"},
        {IDS_GROUP_ADD_FAILED, "The user could not be added to the group"},
        {IDS_DELETE_INCOMPLETE, "The user's details were not completely deleted."},
        {IDS_NOT_CONFIGURED,
         "ZEP has not been configured on this machine.\nWould you like to do this now?"},
        {IDS_CONFIG_FAILED, "ZEP configuration was not successful"},
        {IDS_GROUP_CREATE_FAILED,
         "The user group could not be created\nZEP Administrator will terminate"},
        {IDS_NOT_ADMINISTRATOR,
         "Only Administrators have the necessary rights to run ZEP Administrator. ZEP "
         "Administrator will now terminate."},
        {IDS_GROUP_COMMENT, "Users of ZEP for Windows NT/95"},
        {IDS_CREATE_GROUP, "The group %s must be created. Is this OK?"},
        {IDS_SELECT_USER, "Please select a user, or press CANCEL"},
        {IDS_NT_ADD_FAILED, "The user could not be added to the Windows NT security system."},
        {IDS_NOT_ON_WIN95, "This feature is not implemented under Windows 95."},
        {IDS_SELECT_HOME, "Please select a home path for the user"},
        {IDS_NAME_TOO_SHORT, "User name must have at least two characters\nPlease try again"},
        {IDS_PASSWORD_MISMATCH, "Password does not match with confirmation\nPlease try again"},
        {IDS_ENVVAR_NEEDS_NAME, "An environment variable must have a name."},
        {IDS_CREATE_HOME, "The user's directory does not exist\nWould you like to create it?"},
        {IDS_HOME_NOT_CREATED, "ERROR %d: The directory could not be created"},
        {IDS_ZEP_ADD_FAILED, "The user could not be added to the ZEP security system."},
        {IDS_CONFIRM_DELETE, "Are you sure you want to delete user %s?"},
        {IDS_ENVVAR_STORE_FAILED, "An attempt to store the user environment variable failed."},
        {IDS_ENVVAR_DELETE_FAILED, "An attempt to delete the user environment variable failed."},
        {IDS_HOMEDIR_NOT_STORED, "The new home directory was not stored because of an error."},
        {IDS_ADD_ENVVAR, "Add an environment variable"},
        {IDS_DETAILS_FOR, "ZEP user details for: "},
        {IDS_REGISTRY_CORRUPT,
         "The ZEP section of the registry is corrupt, and some information is incomplete."},
        {IDS_ADMINKEY_FAILED, "Failed to store Administrator key."},
        {IDS_EDIT_DETAILS_FOR, "Edit details for user %s"},
        {IDS_UPDATE_FAILED,
         "An error occurred, and ZEP Administrator could not modify the user's details"},
        {IDS_ACCOUNT_GONE,
         "The user %s has been deleted as a Windows NT user. \nDo you also wish to remove this "
         "user's details from the ZEP database?"},
        {IDS_LEFT_GROUP,
         "The user %s has been manually removed from the ZEP user group. Do you want to delete "
         "this user's details from the ZEP database?"},
        {IDS_READ_ERROR, "An error occurred trying to read the user database."},
        {IDS_DOMAIN_CHANGED,
         "You have changed the authentification domain. This could prevent all existing ZEP "
         "accounts from working. Are you sure you want to do this?"},
        {IDS_RESTART_SERVICE,
         "You must stop and restart the ZEP service for this authentication domain change to "
         "take effect."},
        {IDS_WRONG_VERSION,
         "The wrong version of VRNKSec.dll is in use.\n\nVersion is %u.%u, should be at least "
         "%u.%u.  File is:-\n%s.\n\nZEP Administrator will now terminate."},
        {IDS_DOMAIN_CONTROLLER,
         "This computer is a Domain Controller.\nIt is not permissible to specify an "
         "Authentication Domain.\n\nThe Authentication Domain is currently set to '%s'.\nDo you "
         "wish to clear this setting?\n\nNOTE: Replying 'No' will cause ZEP Administrator to "
         "terminate."},
        {IDS_NAME_REQUIRED, "User name must be given."},
        {IDS_NO_SUCH_USER, "User %s does not exist."},
        {IDS_ALREADY_ZEP_USER, "%s is already a ZEP user."},
        {IDS_NO_ANSWER,
         "The account system did not answer about %s (%s).\nTry again when it can be "
         "reached."},
        {IDS_ENVVAR_NAME_EQUALS, "A variable name cannot contain \"=\"."},
        {IDS_HOME_NOT_ABSOLUTE,
         "The home path must be a full path, beginning with \"/\".\nPlease try again"},
        {IDS_BAD_USER_NAME, "The user name \"%s\" cannot be used: it %s.\nPlease try again"},
        {IDS_GROUP_IN_DIRECTORY_ADD,
         "The group %s is kept in the directory, not on this computer, and %s is not a "
         "member of it: whoever keeps the directory must add %s to the group there."},
        {IDS_GROUP_IN_DIRECTORY_REMOVE,
         "The details of %s were removed from the ZEP database. The group %s is kept in the "
         "directory, not on this computer: whoever keeps the directory must remove %s from "
         "the group there."},
        {IDS_GROUP_NOT_OURS,
         "The group %s is a system group that ZEP Administrator did not make, so it does not "
         "change its members: %s was neither added to it nor removed from it. Remove that "
         "group, or give it another name, so that ZEP Administrator can make its own."},
        {IDS_RECORD_KEPT,
         "The details of %s were stored, but could not be taken back: the user stays in the "
         "ZEP database without being a member of %s."},
        {IDS_HOME_NOT_HANDED,
         "The directory %s was made, but could not be handed to the new account %s: it "
         "still belongs to the administrator."},
    };
    // The table is built once, on the first call, and lives until the program ends, so callers may
    // keep the reference.
    return table;
}
