// Panel and control ids of history.uir.
#pragma once

// Panel numbers are unique only within one panel file: ABOUT in launchexe.uir is 1 too.
constexpr int HISTPANEL = 1;

// Control ids repeat between panels, as ABOUT_OK is also 2.
constexpr int HIST_LIST = 2;
constexpr int HIST_WARN_LED = 3;
constexpr int HIST_ERR_LED = 4;
constexpr int HIST_INFO_LED = 5;
constexpr int HIST_DONE_LED = 6;
constexpr int HIST_DEBUG = 8;
constexpr int HIST_TIMER = 10;
constexpr int HIST_HIDE = 11;
constexpr int HIST_ERASE = 12;
constexpr int HIST_FIND = 13;
constexpr int HIST_WARN_LABEL = 14;
constexpr int HIST_ERR_LABEL = 15;
constexpr int HIST_INFO_LABEL = 16;
constexpr int HIST_DONE_LABEL = 17;
