/*
 * Declares the list of message texts that ZepResources includes.
 */
#pragma once

#include <vector>

#include "framework/face/Resources.h"

const std::vector<StringEntry>& ZepStringTable();
