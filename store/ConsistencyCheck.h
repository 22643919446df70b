#pragma once

// Offers to delete every record whose account is gone or has left the group.
// Returns 1 in every case.
int CheckUserConsistency();
