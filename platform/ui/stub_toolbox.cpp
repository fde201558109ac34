#include "platform/toolbox.h"

// Placeholder: filled in by the module's own work.

int AnimateCtrl_ConvertFromPictRing(int /*panel*/, int /*control*/) { return 0; }
int AnimateCtrl_SetAttribute(int /*panel*/, int /*control*/, int /*attribute*/, double /*value*/) { return 0; }
int AnimateCtrl_GetAttribute(int /*panel*/, int /*control*/, int /*attribute*/, double& /*value*/) { return 0; }
int CenterCtrl(int /*panel*/, int /*control*/, int /*top*/, int /*left*/, int /*height*/, int /*width*/) { return 0; }
int PasswordCtrl_ConvertFromString(int /*panel*/, int /*control*/) { return 0; }
int PasswordCtrl_SetAttribute(int /*panel*/, int /*control*/, int /*attribute*/, int /*value*/) { return 0; }
int PasswordCtrl_SetAttribute(int /*panel*/, int /*control*/, int /*attribute*/, std::string_view /*value*/) { return 0; }
int PasswordCtrl_GetAttribute(int /*panel*/, int /*control*/, int /*attribute*/, std::string& /*value*/) { return 0; }
