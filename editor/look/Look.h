#pragma once

// Everything the editor's look is made of, in one include.
#include "editor/look/ComboBoxLook.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "editor/look/Noise.h"
#include "editor/look/Palette.h"
#include "editor/look/SketchPaths.h"
