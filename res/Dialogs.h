#pragma once

#include "framework/Resources.h"

const DialogTemplate& AboutBoxTemplate();
const DialogTemplate& MainWindowTemplate();
