#include "app/launchexe.h"

// Placeholder: filled in by the module's own work.

int LaunchMain(int /*argc*/, char** /*argv*/) { return 0; }

void BuildMainWindow() {  }
int AppTimer(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int MainCallback(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
int QuitCB(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) { return 0; }
void MenuQuit(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {  }
void QuitProgram() {  }
int16_t PlayWaveFile(const char* /*waveFile*/, int16_t /*async*/, int16_t /*loop*/, int16_t /*useDefault*/, int16_t /*interrupt*/) { return 0; }
int bannerText{};
int bannerTextWidth{};
int bannerX{};
std::string bannerLine{};
