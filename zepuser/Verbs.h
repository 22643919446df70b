#pragma once

#include "zepuser/MessageLog.h"
#include "zepuser/Outcome.h"
#include "zepuser/Request.h"

// The verbs, each on the program's own code as its dialog works it. The operating
// mode and domain are set up by the caller; what the program's code says goes to log,
// and whatever a verb leaves there is reported after its own messages.
Outcome ShowUsers(const Request& request);
// Every ZEP user as the main list shows it, with its template: what a front end lists.
Outcome ListUsers();
// The accounts the pick list offers: those not yet ZEP users.
Outcome ListAccounts();
// The messages a front end asks a person with, as the program words them.
Outcome ListTexts();
Outcome SetUser(const Request& request, MessageLog& log);
Outcome DeleteZepUser(const Request& request, MessageLog& log);
Outcome CheckUsers(const Request& request);
Outcome SetOptions(const Request& request);

// The message that the account system gave no answer about name, when the last
// question about it got none; empty otherwise.
std::string NoAnswerMessage(const std::string& name);
// A message from the string table as it stands.
std::string LoadedMessage(UINT id);
// A message from the string table, formatted with one text.
std::string Message(UINT id, const std::string& text);
