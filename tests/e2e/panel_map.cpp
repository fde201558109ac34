/*
 * Parses a folder's panel files as JSON and turns them into two maps keyed by constant name, one
 * of panels with their controls, one of menu entries. Load fills both in one pass, flattening each
 * menu bar, submenus included, through AddMenuItems. Panel and Menu then only look names up, so
 * they find nothing before Load has run.
 */
#include "tests/e2e/panel_map.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>

namespace e2e {

namespace {

// Recurses into submenus: an item with its own "items" is stored as an entry, and its label
// becomes the menuLabel of its children. Those children get firstMenu false even under the bar's
// first menu, since they don't sit directly in it.
void AddMenuItems(std::map<std::string, MenuEntry>& menus, const QJsonArray& items,
                  const std::string& menuLabel, bool firstMenu)
{
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        if (o.value("separator").toBool())
            continue;
        const std::string label = o.value("label").toString().toStdString();
        menus[o.value("constant").toString().toStdString()] = {label, menuLabel, firstMenu};
        if (o.contains("items"))
            AddMenuItems(menus, o.value("items").toArray(), label, false);
    }
}

}  // namespace

bool PanelMap::Load(const std::string& folder, std::string& error)
{
    const QDir dir(QString::fromStdString(folder));
    const QStringList files = dir.entryList({"*.uir"}, QDir::Files);
    if (files.isEmpty()) {
        error = "no panel files in " + folder;
        return false;
    }
    // A failure stops at that file, but what earlier files put in the maps stays there.
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            error = "cannot read " + f.fileName().toStdString();
            return false;
        }
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
        if (doc.isNull()) {
            error = f.fileName().toStdString() + ": " + parse.errorString().toStdString();
            return false;
        }
        for (const QJsonValue& pv : doc.object().value("panels").toArray()) {
            const QJsonObject po = pv.toObject();
            PanelLayout& p = panels_[po.value("constant").toString().toStdString()];
            p.title = po.value("title").toString().toStdString();
            p.width = po.value("width").toInt();
            p.height = po.value("height").toInt();
            p.menuBar = po.contains("menuBar");
            // mid(1) drops the leading '#', so "#1A7F37" becomes 0x1A7F37; a missing colour gives
            // 0.
            p.backColor = po.value("backColor").toString().mid(1).toUInt(nullptr, 16);
            for (const QJsonValue& cv : po.value("controls").toArray()) {
                const QJsonObject co = cv.toObject();
                PanelControl& c = p.controls[co.value("constant").toString().toStdString()];
                c.rect = {co.value("left").toInt(), co.value("top").toInt(),
                          co.value("width").toInt(), co.value("height").toInt()};
                c.label = co.value("label").toString().toStdString();
            }
            bool first = true;
            for (const QJsonValue& mv : po.value("menuBar").toArray()) {
                const QJsonObject mo = mv.toObject();
                AddMenuItems(menus_, mo.value("items").toArray(),
                             mo.value("label").toString().toStdString(), first);
                first = false;
            }
        }
    }
    return true;
}

// The pointer leads into the map itself and stays valid as long as this PanelMap, since entries
// are never erased.
const PanelLayout* PanelMap::Panel(const std::string& constant) const
{
    const auto it = panels_.find(constant);
    return it == panels_.end() ? nullptr : &it->second;
}

const MenuEntry* PanelMap::Menu(const std::string& constant) const
{
    const auto it = menus_.find(constant);
    return it == menus_.end() ? nullptr : &it->second;
}

char Mnemonic(const std::string& label)
{
    const size_t amp = label.find('&');
    if (amp == std::string::npos || amp + 1 >= label.size())
        return '\0';
    // "E&xit" has its marker at 1 and gives 'x'. The cast matters because tolower is undefined for
    // negative char values, such as UTF-8 bytes where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(label[amp + 1])));
}

}  // namespace e2e
