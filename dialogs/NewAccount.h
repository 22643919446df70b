#pragma once

#include <functional>

#include "framework/face/CDialog.h"

// The "create new user" command of both add dialogs: the account dialog in new
// mode, then a new account of the machine through the security library. After an
// attempt to create it, whether or not it succeeded, refresh runs with the name,
// inside the same wait-cursor bracket. The calling dialog stays open.
void CreateNewAccount(CDialog* parent, const std::function<void(const CString& user)>& refresh);
