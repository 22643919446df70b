#include "framework/widgets/ListBoxModel.h"
