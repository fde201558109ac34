// Toolbox pieces built on the user-interface run-time: animation from a
// picture ring, control centring, password control, PC-speaker stop.
#pragma once

#include <string>
#include <string_view>

// Animation.
enum {
    ATTR_ANIMATE_DELAY = 1,     // double seconds between pictures
    ATTR_ANIMATE_ONE_SHOT = 2,  // int: stop on the last picture
};
// Turns a picture ring into an animation control that starts at once.
// Returns the control id, or negative.
int AnimateCtrl_ConvertFromPictRing(int panel, int control);
int AnimateCtrl_SetAttribute(int panel, int control, int attribute, double value);

// Centres a control within the area given, in panel coordinates.
int CenterCtrl(int panel, int control, int top, int left, int height, int width);

// Password control: shows a mask character per typed character.
enum {
    ATTR_PASSWORD_MAX_LENGTH = 1,  // int 0..255; longer input is cut
    ATTR_PASSWORD_VAL = 2,         // text typed
};
int PasswordCtrl_ConvertFromString(int panel, int control);
int PasswordCtrl_SetAttribute(int panel, int control, int attribute, int value);
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, std::string& value);

// Stops any sound started by this program.
void StopPCSound();
