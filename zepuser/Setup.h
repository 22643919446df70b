#pragma once

#include <cstdint>
#include <string>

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

// Whether the security library would let the user join, or leave, the group ZEP_USERS:
// asked before anything is written, so that a refusal writes nothing and a check meets
// it as the change would. False, with the reason in outcome, when it would refuse or
// cannot say. A group this run makes refuses nobody, and an account this run makes
// (madeNow) cannot be asked about; a group kept in a directory lets a member's record
// go, and refusal says that whoever keeps it must finish.
bool JoinAllowed(const std::string& name, bool madeNow, Outcome& outcome);
bool LeaveAllowed(const std::string& name, std::int32_t& refusal, Outcome& outcome);
