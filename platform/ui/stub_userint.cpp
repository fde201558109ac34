#include "platform/userint.h"

// Placeholder: filled in by the module's own work.

void RegisterCallbacks(std::span<const CallbackEntry> /*table*/) {  }
const CallbackEntry* FindCallback(std::string_view /*name*/) { return nullptr; }
const char* GetUILErrorString(int /*status*/) { return nullptr; }
std::string GetLastPanelLoadError() { return {}; }
int InitRunTime(int /*argc*/, char** /*argv*/) { return 0; }
void CloseRunTime() {  }
void SetResourceDir(std::string_view /*dir*/) {  }
std::string ResourcePath(std::string_view /*relative*/) { return {}; }
int RunUserInterface() { return 0; }
int QuitUserInterface(int /*returnCode*/) { return 0; }
int ProcessSystemEvents() { return 0; }
bool IsUIThread() { return false; }
int SetMouseCursor(int /*cursorStyle*/) { return 0; }
int InstallMainCallback(MainCallbackPtr /*fn*/, void* /*callbackData*/, int /*postIdle*/) { return 0; }
int SetIdleEventRate(int /*milliseconds*/) { return 0; }
int LoadPanel(int /*parent*/, std::string_view /*file*/, int /*panelNumber*/) { return 0; }
int NewPanel(int /*parent*/, std::string_view /*title*/, int /*top*/, int /*left*/, int /*height*/, int /*width*/) { return 0; }
int DisplayPanel(int /*panel*/) { return 0; }
int HidePanel(int /*panel*/) { return 0; }
int InstallPopup(int /*panel*/) { return 0; }
int RemovePopup(int /*hideOnly*/) { return 0; }
int DiscardPanel(int /*panel*/) { return 0; }
int SetPanelPos(int /*panel*/, int /*top*/, int /*left*/) { return 0; }
int SetPanelAttribute(int /*panel*/, int /*attribute*/, int /*value*/) { return 0; }
int SetPanelAttribute(int /*panel*/, int /*attribute*/, std::string_view /*value*/) { return 0; }
int GetPanelAttribute(int /*panel*/, int /*attribute*/, int& /*value*/) { return 0; }
int GetPanelAttribute(int /*panel*/, int /*attribute*/, std::string& /*value*/) { return 0; }
int SetCtrlAttribute(int /*panel*/, int /*control*/, int /*attribute*/, int /*value*/) { return 0; }
int SetCtrlAttribute(int /*panel*/, int /*control*/, int /*attribute*/, double /*value*/) { return 0; }
int SetCtrlAttribute(int /*panel*/, int /*control*/, int /*attribute*/, std::string_view /*value*/) { return 0; }
int GetCtrlAttribute(int /*panel*/, int /*control*/, int /*attribute*/, double& /*value*/) { return 0; }
int GetCtrlAttribute(int /*panel*/, int /*control*/, int /*attribute*/, std::string& /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, int /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, unsigned /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, unsigned char /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, unsigned short /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, float /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, double /*value*/) { return 0; }
int SetCtrlVal(int /*panel*/, int /*control*/, std::string_view /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, unsigned& /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, unsigned char& /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, unsigned short& /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, float& /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, double& /*value*/) { return 0; }
int GetCtrlVal(int /*panel*/, int /*control*/, std::string& /*value*/) { return 0; }
int NewCtrl(int /*panel*/, int /*style*/, std::string_view /*label*/, int /*top*/, int /*left*/) { return 0; }
int SetActiveCtrl(int /*panel*/, int /*control*/) { return 0; }
int GetActiveCtrl(int /*panel*/) { return 0; }
int GetTextDisplaySize(std::string_view /*text*/, std::string_view /*font*/, int& /*height*/, int& /*width*/) { return 0; }
int SetInputMode(int /*panel*/, int /*control*/, int /*mode*/) { return 0; }
int InsertListItem(int /*panel*/, int /*control*/, int /*index*/, std::string_view /*label*/, int /*value*/) { return 0; }
int DeleteListItem(int /*panel*/, int /*control*/, int /*index*/, int /*count*/) { return 0; }
int GetNumListItems(int /*panel*/, int /*control*/, int& /*count*/) { return 0; }
int GetLabelFromIndex(int /*panel*/, int /*control*/, int /*index*/, std::string& /*label*/) { return 0; }
int GetCtrlIndex(int /*panel*/, int /*control*/, int& /*index*/) { return 0; }
int SetCtrlIndex(int /*panel*/, int /*control*/, int /*index*/) { return 0; }
int ClearListCtrl(int /*panel*/, int /*control*/) { return 0; }
int GetValueFromIndex(int /*panel*/, int /*control*/, int /*index*/, int& /*value*/) { return 0; }
int ReplaceListItem(int /*panel*/, int /*control*/, int /*index*/, std::string_view /*label*/, int /*value*/) { return 0; }
int PlotStripChart(int /*panel*/, int /*control*/, std::span<const float> /*values*/) { return 0; }
int ClearStripChart(int /*panel*/, int /*control*/) { return 0; }
int SetAxisScalingMode(int /*panel*/, int /*control*/, int /*axis*/, int /*mode*/, double /*min*/, double /*max*/) { return 0; }
int GetAxisScalingMode(int /*panel*/, int /*control*/, int /*axis*/, int& /*mode*/, double& /*min*/, double& /*max*/) { return 0; }
int InsertAxisItem(int /*panel*/, int /*control*/, int /*axis*/, int /*index*/, std::string_view /*label*/, double /*value*/) { return 0; }
int DeleteAxisItem(int /*panel*/, int /*control*/, int /*axis*/, int /*index*/, int /*count*/) { return 0; }
int GetNumAxisItems(int /*panel*/, int /*control*/, int /*axis*/, int& /*count*/) { return 0; }
int GetAxisItem(int /*panel*/, int /*control*/, int /*axis*/, int /*index*/, std::string& /*label*/, double& /*value*/) { return 0; }
int SetNumericColorRamp(int /*panel*/, int /*control*/, std::span<const ColorMapEntry> /*entries*/, int /*hiColor*/, int /*numEntries*/, int /*options*/) { return 0; }
int MessagePopup(std::string_view /*title*/, std::string_view /*message*/) { return 0; }
int GenericMessagePopup(std::string_view /*title*/, std::string_view /*message*/, std::string_view /*button1*/, std::string_view /*button2*/, std::string_view /*button3*/, std::string* /*response*/, int /*maxResponseLength*/, int /*buttonAlignment*/, int /*activeCtrl*/, int /*enterButton*/, int /*escapeButton*/) { return 0; }
int SetMenuBarAttribute(int /*menuBar*/, int /*menuItem*/, int /*attribute*/, int /*value*/) { return 0; }
int GetMenuBarAttribute(int /*menuBar*/, int /*menuItem*/, int /*attribute*/, int& /*value*/) { return 0; }
void SetPopupHook(PopupHook /*hook*/) {  }
int FakeCtrlEvent(int /*panel*/, int /*control*/, int /*event*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int FakeMenuEvent(int /*menuBar*/, int /*menuItem*/) { return 0; }
int SavePanelImage(int /*panel*/, std::string_view /*pngFile*/) { return 0; }
