// Where things sit on the program's panels, read from the very panel files
// the program loads: each panel's title and size, each control's place in
// logical pixels within the panel's area, and the menu labels with their
// mnemonics. A test finds a control as a person does, by what the window
// shows, never by a screen position of its own.
#pragma once

#include "tests/e2e/x_display.h"

#include <cstdint>
#include <map>
#include <string>

namespace e2e {

struct PanelControl {
    Rect rect;          // within the panel's area
    std::string label;  // caption or text, as the panel file gives it
};

struct PanelLayout {
    std::string title;
    int width = 0;
    int height = 0;
    bool menuBar = false;
    uint32_t backColor = 0;                        // 0xRRGGBB of the panel's area
    std::map<std::string, PanelControl> controls;  // by constant name
};

struct MenuEntry {
    std::string label;       // with its & mnemonic marker
    std::string menuLabel;   // the label of the menu that holds it
    bool firstMenu = false;  // the menu is the first of its bar
};

class PanelMap {
public:
    // Reads every *.uir file of the folder; false and a reason on failure.
    bool Load(const std::string& folder, std::string& error);

    // By the panel's constant name ("MAIN", "MSPPANEL", "HISTPANEL").
    const PanelLayout* Panel(const std::string& constant) const;
    const MenuEntry* Menu(const std::string& constant) const;

private:
    std::map<std::string, PanelLayout> panels_;
    std::map<std::string, MenuEntry> menus_;
};

// The letter after '&' in a menu label, lower case ('\0' when none).
char Mnemonic(const std::string& label);

}  // namespace e2e
