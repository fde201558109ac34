// The application every benchmark program runs in: offscreen, with the
// program's callbacks and the panel files of the build tree.
#pragma once

#include "app/launchexe.h"
#include "platform/userint.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

inline bool StartBenchApp(int& argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (InitRunTime(argc, argv) == 0)
        return false;
    SetResourceDir(RX_BUILD_DIR "/share");
    RegisterAppCallbacks();
    return true;
}

inline void StopBenchApp()
{
    benchmark::Shutdown();
    CloseRunTime();
}
