#pragma once

#include <vector>

#include "framework/Resources.h"

const std::vector<StringEntry>& ZepStringTable();
