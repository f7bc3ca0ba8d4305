#pragma once

// The editor's small reusable controls, in one include.
#include "editor/widgets/TwChip.h"
#include "editor/widgets/TwGradientButton.h"
#include "editor/widgets/TwKnob.h"
#include "editor/widgets/TwSegControl.h"
#include "editor/widgets/TwStepper.h"
#include "editor/widgets/TwTextButton.h"
#include "editor/widgets/TwToggleCard.h"
