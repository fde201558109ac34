// The settings dialog (launchexe.uir panel 5, "MSPPANEL"): opening it filled
// from programState (alike from the Settings button and the menu), OK with
// its check of the fixed limits and its ordered application of the changes,
// Cancel, and callbacks the panel files bind that do nothing. Beside the port
// ring, the list of serial devices present: a device picked there for a port
// number goes into the settings store's port map on OK (the port is opened
// anew when the one in use now leads elsewhere), never on Cancel.
//
// Threads: UI thread only. OK's controller exchanges (the unit change and,
// outside a run, the reading after it) each hold the controller-exchange
// lock, so they never meet a running monitoring worker's polling on the
// port.
#pragma once

#include <string>

int SettingsCB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
void MenuMsp430(int menuBar, int menuItem, void* callbackData, int panel);
int MSP430OkCB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int MSP430Cancel(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// Does nothing to the settings; refreshes the port's device line under the
// ring (display only).
int AdcComSelect(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// The list of serial devices beside the port ring: picking one maps the
// selected port number to it (written to the store's port map by OK).
int PortListCB(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int Op430OkCB(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
void MenuOp430(int menuBar, int menuItem, void* callbackData, int panel);
int Op430Cancel(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);

// "COM3 → /dev/ttyUSB0 (FT232R USB UART)": the device that a port number
// maps to (or, while the dialog is open, was picked for it), with the
// description of a device the machine has now. Whether it has it is shown
// beside the line, ahead of it.
std::string PortInfoText(int port);
