#include "framework/widgets/Round.h"

#include "framework/face/CRound.h"
