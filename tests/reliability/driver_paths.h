// Where the crash tests find the driver they kill and the program's shared
// files they start it with.
#pragma once

#include <QString>

inline const QString killDriver = QStringLiteral(RX_BUILD_DIR "/tests/rx7300-kill-driver");
inline const QString share = QStringLiteral(RX_BUILD_DIR "/share");
