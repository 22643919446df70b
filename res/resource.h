/*
 * Gives the numbers by which the program's code and its resources refer to each other. Dialogs,
 * strings and the icon are listed separately, so 102 is both a dialog and a string, and 128 both
 * the icon and a string. Control numbers need to be unique only within one dialog: 1005 is IDC_DEL
 * in the main window and IDC_DETAILS_HOME in the user details.
 */
#pragma once
// Resource IDs: dialog templates, strings, icon, controls and menu commands.

#include "framework/face/Resources.h"

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_ZEPADMIN_DIALOG = 102;
constexpr unsigned IDD_USER_DETAILS = 129;
constexpr unsigned IDD_PICK_USER = 130;
constexpr unsigned IDD_ENV_VAR = 131;
constexpr unsigned IDD_ACCOUNT = 137;
constexpr unsigned IDD_OPTIONS = 139;
constexpr unsigned IDD_ADD_BY_NAME = 144;
constexpr unsigned IDR_MAINFRAME = 128;

// Each text number needs an entry in ZepStringTable. It can stand in place of the text itself, as
// where CheckUserConsistency gives one to AfxMessageBox and AskToDelete gives one to
// CString::Format.
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDS_USER_EXISTS = 102;
constexpr unsigned IDS_OPERATION_FAILED = 103;
constexpr unsigned IDS_GROUP_ADD_FAILED = 104;
constexpr unsigned IDS_DELETE_INCOMPLETE = 105;
constexpr unsigned IDS_NOT_CONFIGURED = 106;
constexpr unsigned IDS_CONFIG_FAILED = 107;
constexpr unsigned IDS_GROUP_CREATE_FAILED = 108;
constexpr unsigned IDS_NOT_ADMINISTRATOR = 109;
constexpr unsigned IDS_GROUP_COMMENT = 110;
constexpr unsigned IDS_CREATE_GROUP = 111;
constexpr unsigned IDS_SELECT_USER = 112;
constexpr unsigned IDS_NT_ADD_FAILED = 113;
constexpr unsigned IDS_NOT_ON_WIN95 = 114;
constexpr unsigned IDS_SELECT_HOME = 115;
constexpr unsigned IDS_NAME_TOO_SHORT = 116;
constexpr unsigned IDS_PASSWORD_MISMATCH = 117;
constexpr unsigned IDS_ENVVAR_NEEDS_NAME = 118;
constexpr unsigned IDS_CREATE_HOME = 119;
constexpr unsigned IDS_HOME_NOT_CREATED = 120;
constexpr unsigned IDS_ZEP_ADD_FAILED = 121;
constexpr unsigned IDS_CONFIRM_DELETE = 122;
constexpr unsigned IDS_ENVVAR_STORE_FAILED = 123;
constexpr unsigned IDS_ENVVAR_DELETE_FAILED = 124;
constexpr unsigned IDS_HOMEDIR_NOT_STORED = 125;
constexpr unsigned IDS_ADD_ENVVAR = 126;
constexpr unsigned IDS_DETAILS_FOR = 127;
constexpr unsigned IDS_REGISTRY_CORRUPT = 128;
constexpr unsigned IDS_ADMINKEY_FAILED = 129;
constexpr unsigned IDS_EDIT_DETAILS_FOR = 130;
constexpr unsigned IDS_UPDATE_FAILED = 131;
constexpr unsigned IDS_ACCOUNT_GONE = 132;
constexpr unsigned IDS_LEFT_GROUP = 133;
constexpr unsigned IDS_READ_ERROR = 134;
constexpr unsigned IDS_DOMAIN_CHANGED = 135;
constexpr unsigned IDS_RESTART_SERVICE = 136;
constexpr unsigned IDS_WRONG_VERSION = 137;
constexpr unsigned IDS_DOMAIN_CONTROLLER = 138;
// 139 and 142 have no constant and no entry in the string table: the numbers run 138, 140, 141,
// 143.
constexpr unsigned IDS_NAME_REQUIRED = 140;
constexpr unsigned IDS_NO_SUCH_USER = 141;
constexpr unsigned IDS_ALREADY_ZEP_USER = 143;
// The program's own, beyond the texts it was given.
constexpr unsigned IDS_NO_ANSWER = 200;
constexpr unsigned IDS_ENVVAR_NAME_EQUALS = 201;
constexpr unsigned IDS_HOME_NOT_ABSOLUTE = 202;
constexpr unsigned IDS_BAD_USER_NAME = 203;
constexpr unsigned IDS_HOME_NOT_HANDED = 204;
constexpr unsigned IDS_GROUP_IN_DIRECTORY_ADD = 205;
constexpr unsigned IDS_GROUP_IN_DIRECTORY_REMOVE = 206;
constexpr unsigned IDS_GROUP_NOT_OURS = 207;
constexpr unsigned IDS_RECORD_KEPT = 208;

// A command in the window menu shares its range with the system's own. The low four bits are
// reserved there, so the number must be a multiple of 16, and it must stay below 0xF000.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

constexpr int IDC_USERLIST = 1003;
constexpr int IDC_ADD = 1004;
constexpr int IDC_DEL = 1005;
constexpr int IDC_EDIT = 1006;
// 57671 is above 32767, so it must not pass through a signed 16-bit value, where it would become
// -7865.
constexpr int IDC_OPTIONS = 57671;

// Result of the add-by-name dialog that hands over to the pick dialog.
constexpr int IDC_CHOOSE_FROM_LIST = 1017;

// Add by name (144) and pick (130).
constexpr int IDC_BYNAME_USER = 1037;
constexpr int IDC_CREATE_NEW_USER = 1016;
// The same number as IDC_USERLIST, but in the pick dialog instead of the main window.
constexpr int IDC_ACCOUNT_LIST = 1003;

// Account dialog (137).
constexpr int IDC_ACCOUNT_HOME = 1021;
constexpr int IDC_ACCOUNT_PASSWORD = 1022;
constexpr int IDC_ACCOUNT_CONFIRM = 1023;
constexpr int IDC_ACCOUNT_FULLNAME = 1024;
constexpr int IDC_ACCOUNT_USER = 1025;
constexpr int IDC_ACCOUNT_DESCRIPTION = 1026;

// User details (129) and environment variable (131).
constexpr int IDC_USER_DETAILS = 4;
constexpr int IDC_DETAILS_HOME = 1005;
constexpr int IDC_DETAILS_BROWSE = 1006;
constexpr int IDC_ENV_LIST = 1007;
constexpr int IDC_ENV_DEL = 1008;
constexpr int IDC_ENV_EDIT = 1009;
constexpr int IDC_ENV_ADD = 1010;
// Shares 1026 with IDC_ACCOUNT_DESCRIPTION, which belongs to another dialog.
constexpr int IDC_DETAILS_ADMIN = 1026;
constexpr int IDC_DETAILS_SAMEAS = 1029;
constexpr int IDC_DETAILS_TEMPLATE = 1030;
constexpr int IDC_ENV_NAME = 1012;
constexpr int IDC_ENV_VALUE = 1013;

// Options (139).
constexpr int IDC_OPTIONS_DOMAIN = 1017;
constexpr int IDC_OPTIONS_NAME_DISPLAY = 1028;
constexpr int IDC_OPTIONS_DOMAIN_LABEL = 1032;
constexpr int IDC_OPTIONS_AVOID_LIST = 1033;
constexpr int IDC_PICK_DIRECTORY_NOTE = 1100;

// The program's resources, for the framework.
const ResourceTable& ZepResources();
