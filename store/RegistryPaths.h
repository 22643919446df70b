/*
 * Names the registry keys that the store code opens, and the group that account mode puts ZEP
 * users in.
 */
#pragma once

// Where the ZEP database lives under HKEY_LOCAL_MACHINE.
inline constexpr const char* kZepRootPath = "Software\\Quillmar\\ZEP\\2.0";
inline constexpr const char* kEnvironmentPath = "Software\\Quillmar\\ZEP\\2.0\\Environment";
inline constexpr const char* kSettingsPath = "Software\\Quillmar\\ZEP\\2.0\\Settings";
// UserKeyPath appends a backslash and the user's name.
inline constexpr const char* kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";
inline constexpr const char* kZepGroup = "ZEP_USERS";
