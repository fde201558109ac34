#include <cstdlib>
#include "platform/threadpool.h"

// Placeholder: filled in by the module's own work.

int CmtScheduleThreadPoolFunctionAdv(int /*poolHandle*/, ThreadFunctionPtr /*fn*/, void* /*data*/, int /*priority*/, ThreadFunctionCallbackPtr /*callback*/, unsigned /*eventMask*/, void* /*callbackData*/, unsigned /*callbackThreadId*/, int* /*functionId*/) { return 0; }
unsigned CmtGetCurrentThreadID() { return 0; }
int CmtWaitForThreadPoolFunctionCompletion(int /*poolHandle*/, int /*functionId*/, int /*options*/) { return 0; }
int CmtRunningThreadPoolFunctions() { return 0; }
[[noreturn]] void CmtExitThreadPoolThread(int) { std::abort(); }
