#include "framework/face/CRound.h"

#include "framework/widgets/Round.h"
