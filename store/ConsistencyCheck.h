#pragma once

// What the account system says of a record's user: its account there and in the
// group, gone, out of the group, or no answer, so that an outage is never taken
// for a removal.
enum class Verdict { InOrder, AccountGone, LeftGroup, Unreadable };
Verdict ExamineUser(const char* name);

// Offers to delete every record whose account is gone or has left the group.
// Returns 1 in every case.
int CheckUserConsistency();
// The same, and says how many messages it showed. None means it ran through without
// waiting for the person, and deleted nothing.
int CheckUserConsistency(int& messagesShown);
