// Menu bars from the panel files, their items' dimming and callbacks.
#include "platform/ui/uicore.h"
#include "platform/userint_testing.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

namespace rtui {

namespace {

// Builds a panel's menu bar from the JSON of its panel file and later serves it by handle.
// BuildMenuBar registers a bar record, then buildMenuItems and addMenuEntry call each other down
// the nested "items" arrays, creating the Qt actions and filling the record's item map. A
// triggered action goes through FakeMenuEvent, which finds bar and item again by number and runs
// the callback; the attribute functions find their action the same way. A negative code from an
// entry ends the build at once and is passed up to BuildMenuBar's caller.
int buildMenuItems(MenuBarRec& bar, int panel, QWidget* container, const QJsonArray& items,
                   const QString& file, std::string& err);

int addMenuEntry(MenuBarRec& bar, int panel, QWidget* container, const QJsonObject& o,
                 const QString& file, std::string& err)
{
    // A separator is drawn only inside a drop-down. At the top level the container is the
    // QMenuBar, the cast gives nullptr and the entry is skipped without an error.
    if (o.value(QStringLiteral("separator")).toBool()) {
        if (auto* menu = qobject_cast<QMenu*>(container))
            menu->addSeparator();
        return 0;
    }
    const int id = o.value(QStringLiteral("id")).toInt();
    const QString label = o.value(QStringLiteral("label")).toString();
    MenuItem item;
    item.id = id;
    item.constant = ToUtf8(o.value(QStringLiteral("constant")).toString());
    QAction* action = nullptr;
    // An entry with "items" becomes a submenu, even if the array is empty; its "callback" and
    // "shortcut" are not read.
    if (o.contains(QStringLiteral("items"))) {
        auto* menu = new QMenu(label, container);
        action = menu->menuAction();
        container->addAction(action);
        const int rc =
            buildMenuItems(bar, panel, menu, o.value(QStringLiteral("items")).toArray(), file, err);
        if (rc < 0)
            return rc;
    } else {
        action = container->addAction(label);
        const QString cbName = o.value(QStringLiteral("callback")).toString();
        if (!cbName.isEmpty()) {
            // The name is resolved while building, so an unregistered callback fails the build
            // instead of doing nothing when clicked.
            const CallbackEntry* e = FindCallback(ToUtf8(cbName));
            if (e == nullptr || e->menu == nullptr) {
                err = "menu callback \"" + ToUtf8(cbName) + "\" of menu item " + item.constant +
                      " in " + ToUtf8(file) + " is not a registered menu callback";
                return UIE_UNKNOWN_CALLBACK;
            }
            item.callback = e->menu;
        }
        const QString shortcut = o.value(QStringLiteral("shortcut")).toString();
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        // The slot keeps numbers, not a reference to the record, so each click looks up what is
        // registered at that moment.
        const int barHandle = bar.handle;
        QObject::connect(action, &QAction::triggered,
                         [barHandle, id] { FakeMenuEvent(barHandle, id); });
    }
    if (o.value(QStringLiteral("dimmed")).toBool())
        action->setEnabled(false);
    item.action = action;
    // An entry without an id reads as 0 and is not recorded: it is shown, but can't be reached by
    // number. A repeated id replaces the earlier record.
    if (id != 0)
        bar.items[id] = item;
    return 0;
}

int buildMenuItems(MenuBarRec& bar, int panel, QWidget* container, const QJsonArray& items,
                   const QString& file, std::string& err)
{
    for (const QJsonValue& v : items) {
        const int rc = addMenuEntry(bar, panel, container, v.toObject(), file, err);
        if (rc < 0)
            return rc;
    }
    return 0;
}

}  // namespace

int BuildMenuBar(Panel& p, const QJsonArray& items, const QString& file, std::string& err)
{
    const int barHandle = NewMenuBarHandle();
    MenuBarRec& bar = MenuBars()[barHandle];
    bar.handle = barHandle;
    bar.panel = p.handle;
    p.menuBar = new QMenuBar(p.frame);
    // Keeps the bar inside the panel's frame on desktops that would otherwise move it to a global
    // menu.
    p.menuBar->setNativeMenuBar(false);
    p.menuBarHandle = barHandle;
    return buildMenuItems(bar, p.handle, p.menuBar, items, file, err);
}

}  // namespace rtui

using namespace rtui;

namespace {

// The menu item's action, or nullptr when the bar, the item or its action
// is gone.
QAction* FindMenuAction(int menuBar, int menuItem)
{
    auto it = MenuBars().find(menuBar);
    if (it == MenuBars().end())
        return nullptr;
    auto item = it->second.items.find(menuItem);
    return item == it->second.items.end() ? nullptr : item->second.action.data();
}

}  // namespace

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value)
{
    return UiCall([=]() -> int {
        QAction* action = FindMenuAction(menuBar, menuItem);
        if (action == nullptr)
            return UIE_BAD_MENU;
        if (attribute != ATTR_DIMMED)
            return UIE_BAD_ATTRIBUTE;
        // Dimmed is the inverse of enabled: 0 enables, any other value dims.
        action->setEnabled(value == 0);
        return 0;
    });
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int& value)
{
    return UiCall([&]() -> int {
        QAction* action = FindMenuAction(menuBar, menuItem);
        if (action == nullptr)
            return UIE_BAD_MENU;
        if (attribute != ATTR_DIMMED)
            return UIE_BAD_ATTRIBUTE;
        value = action->isEnabled() ? 0 : 1;
        return 0;
    });
}

// Doesn't look at the action, so a dimmed item's callback runs too when called from code. An item
// without a callback returns 0.
int FakeMenuEvent(int menuBar, int menuItem)
{
    return UiCall([=]() -> int {
        auto it = MenuBars().find(menuBar);
        if (it == MenuBars().end())
            return UIE_BAD_MENU;
        auto item = it->second.items.find(menuItem);
        if (item == it->second.items.end())
            return UIE_BAD_MENU;
        // Neither iterator is used once the callback has started, as it may change the menus.
        if (MenuCallbackPtr cb = item->second.callback)
            cb(menuBar, menuItem, nullptr, it->second.panel);
        return 0;
    });
}
