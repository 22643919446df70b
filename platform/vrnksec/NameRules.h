#pragma once

namespace vrnksec {

// A name shadow-utils would take for an account or group, checked before any
// command runs.
bool IsValidAccountName(const char* name);
// Free text for the comment field: no field or line separators.
bool IsValidComment(const char* text);

}  // namespace vrnksec
