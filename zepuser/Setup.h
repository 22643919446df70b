#pragma once

#include "zepuser/Outcome.h"

// What a change needs before the first record is written, made on the way as the
// program's first start makes it: the database's keys, and in account mode the
// group ZEP_USERS. With check, only said. False, with the reason in outcome, when
// it cannot be had.
bool EnsureDatabase(Outcome& outcome, bool check);
bool EnsureZepGroup(Outcome& outcome, bool check);

// The account system's answer about an account: "yes", "no" or "no answer"; in
// registry-password mode every record is its own account.
const char* AccountAnswer(const char* name);
