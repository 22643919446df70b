#pragma once

#include "framework/face/CString.h"

// When the last question about an account got no answer from the account system, as
// when a directory is out of reach, tells the person so, naming what was asked about,
// and returns true: a "no" from that question means nothing then.
bool ReportNoAnswer(LPCSTR about);
// What ReportNoAnswer says, or an empty text when the last question was answered.
CString NoAnswerText(LPCSTR about);
