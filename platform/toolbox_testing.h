// What the tests read back from the toolbox controls.
#pragma once

#include "platform/toolbox.h"

#include <string_view>

enum {
    ATTR_ANIMATE_RUNNING = 3,  // int (read): still animating
    ATTR_ANIMATE_FRAME = 4,    // int (read): index of the picture shown
};
// Also reads ATTR_ANIMATE_DELAY and ATTR_ANIMATE_ONE_SHOT.
int AnimateCtrl_GetAttribute(int panel, int control, int attribute, double& value);
// Sets ATTR_PASSWORD_VAL.
int PasswordCtrl_SetAttribute(int panel, int control, int attribute, std::string_view value);
