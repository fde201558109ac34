#include "platform/utility.h"
#include "platform/toolbox.h"

// Placeholder: filled in by the module's own work.

double Timer() { return 0; }
void SyncWait(double /*start*/, double /*interval*/) {  }
void Delay(double /*seconds*/) {  }
int GetSystemDate(int& /*month*/, int& /*day*/, int& /*year*/) { return 0; }
int CVI_GetSystemTime(int& /*hours*/, int& /*minutes*/, int& /*seconds*/) { return 0; }
int FindPattern(std::string_view /*buffer*/, int /*start*/, int /*count*/, std::string_view /*pattern*/, int /*caseSensitive*/, int /*fromRight*/) { return 0; }
int CVI_OpenFile(std::string_view /*name*/, int /*access*/, int /*action*/, int /*type*/) { return 0; }
int ReadLine(int /*handle*/, std::string& /*line*/, int /*limit*/) { return 0; }
int WriteLine(int /*handle*/, std::string_view /*text*/, int /*count*/) { return 0; }
long SetFilePtr(int /*handle*/, long /*offset*/, int /*origin*/) { return 0; }
int FlushFile(int /*handle*/) { return 0; }
int CVI_CloseFile(int /*handle*/) { return 0; }
int SetFileAttrs(std::string_view /*name*/, int /*readOnly*/, int /*system*/, int /*hidden*/, int /*archive*/) { return 0; }
int CVI_DeleteFile(std::string_view /*name*/) { return 0; }
int CVI_RenameFile(std::string_view /*from*/, std::string_view /*to*/) { return 0; }
const char* GetFileErrorString(int /*status*/) { return nullptr; }
void CVI_Beep() {  }
int sndPlaySoundA(const char* /*file*/, unsigned /*flags*/) { return 0; }
int SystemHelp(std::string_view /*helpFile*/, int /*command*/, int /*topic*/, std::string_view /*text*/) { return 0; }
bool HelpWindowShown(std::string_view /*helpFile*/, int* /*topic*/) { return false; }
void StopPCSound() {  }
