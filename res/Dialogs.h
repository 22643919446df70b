/*
 * Declares the dialog templates whose addresses ZepResources keeps, so each returned object must
 * outlive the resource table.
 */
#pragma once

#include "framework/face/Resources.h"

const DialogTemplate& AboutBoxTemplate();
const DialogTemplate& MainWindowTemplate();
const DialogTemplate& UserDetailsTemplate();
const DialogTemplate& PickUserTemplate();
const DialogTemplate& EnvVarTemplate();
const DialogTemplate& AccountTemplate();
const DialogTemplate& OptionsTemplate();
const DialogTemplate& AddByNameTemplate();
