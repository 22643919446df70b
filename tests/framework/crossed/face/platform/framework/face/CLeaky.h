#pragma once

#include "framework/accessibility/TextBoundaries.h"
