// The help file against the panel files: every window with controls an
// operator uses has its topic, the topic names each of those controls by the
// caption the panel shows, and every menu entry is named in the help. A
// control or a panel added without a word in the help fails here.
#include "settings/maintenance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// Which topic tells of which panel (by the panel's constant name).
const std::map<std::string, std::string> TOPIC_OF_PANEL{
    {"ABOUT", "topic1"}, {"MAIN", "topic3"},    {"MSPPANEL", "topic5"}, {"HISTPANEL", "topic6"},
    {"PASS", "topic7"},  {"CONSOLE", "topic7"}, {"REMOTE", "topic10"},
    {"PROGRAM", "topic12"}, {"ALARMS", "topic12"},
};

// Controls an operator acts on; what only shows something (texts, LEDs,
// gauges, the chart, decorations, timers) need not be named.
const std::set<std::string> OPERATED_KINDS{"command", "ring",     "checkbox", "listbox",
                                           "string",  "password", "knob"};

std::string ReadText(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return f.readAll().toStdString();
}

// The text a reader sees: no tags, entities as their characters, every run
// of white space one blank.
std::string PlainText(const std::string& html)
{
    static const std::map<std::string, std::string> named{
        {"amp", "&"},         {"lt", "<"},         {"gt", ">"},          {"quot", "\""},
        {"nbsp", " "},        {"deg", "\u00b0"},   {"plusmn", "\u00b1"}, {"rarr", "\u2192"},
        {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
    };
    const std::string untagged = std::regex_replace(html, std::regex("<[^>]*>"), "");
    std::string text;
    for (size_t i = 0; i < untagged.size(); ++i) {
        if (untagged[i] == '&') {
            const size_t end = untagged.find(';', i);
            if (end != std::string::npos && end - i <= 8) {
                const std::string name = untagged.substr(i + 1, end - i - 1);
                if (!name.empty() && name[0] == '#') {
                    text += QString(QChar(static_cast<char16_t>(std::stoi(name.substr(1)))))
                                .toStdString();
                    i = end;
                    continue;
                }
                if (const auto it = named.find(name); it != named.end()) {
                    text += it->second;
                    i = end;
                    continue;
                }
            }
        }
        text += untagged[i];
    }
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// From the topic's anchor to the next topic's (or the end).
std::string TopicText(const std::string& html, const std::string& anchor)
{
    const size_t start = html.find("<a name=\"" + anchor + "\">");
    if (start == std::string::npos)
        return {};
    const size_t next = html.find("<a name=\"topic", start + 1);
    return PlainText(
        html.substr(start, next == std::string::npos ? std::string::npos : next - start));
}

std::string WithoutMnemonic(std::string label)
{
    std::erase(label, '&');
    return label;
}

void CollectMenuLabels(const QJsonArray& items, std::vector<std::string>& labels)
{
    for (const auto& v : items) {
        const QJsonObject item = v.toObject();
        if (item.contains("label"))
            labels.push_back(WithoutMnemonic(item["label"].toString().toStdString()));
        CollectMenuLabels(item["items"].toArray(), labels);
    }
}

struct PanelCaptions {
    std::string file;
    std::vector<std::string> captions;
    std::vector<std::string> menuLabels;
};

// Every panel of every panel file, with its operated controls' captions.
std::map<std::string, PanelCaptions> ReadPanels()
{
    std::map<std::string, PanelCaptions> panels;
    const QDir ui(QStringLiteral(RX_SOURCE_DIR "/ui"));
    for (const QString& name : ui.entryList({QStringLiteral("*.uir")}, QDir::Files)) {
        const std::string text = ReadText(ui.filePath(name).toStdString());
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        for (const auto& pv : doc["panels"].toArray()) {
            const QJsonObject panel = pv.toObject();
            PanelCaptions& p = panels[panel["constant"].toString().toStdString()];
            p.file = name.toStdString();
            for (const auto& cv : panel["controls"].toArray()) {
                const QJsonObject c = cv.toObject();
                const std::string label = WithoutMnemonic(c["label"].toString().toStdString());
                const std::string kind = c["kind"].toString().toStdString();
                const bool operated = OPERATED_KINDS.count(kind) != 0 ||
                                      (kind == "numeric" && c["mode"].toString() == "hot");
                if (operated && !label.empty())
                    p.captions.push_back(label);
            }
            CollectMenuLabels(panel["menuBar"].toArray(), p.menuLabels);
        }
    }
    return panels;
}

std::string HelpHtml() { return ReadText(std::string(RX_SOURCE_DIR) + "/assets/" + HELP_FILE); }

TEST(HelpTopics, EveryPanelWithControlsHasATopicThatNamesThem)
{
    const std::string html = HelpHtml();
    const std::map<std::string, PanelCaptions> panels = ReadPanels();
    ASSERT_FALSE(panels.empty());
    for (const auto& [panel, p] : panels) {
        SCOPED_TRACE(p.file + " panel " + panel);
        if (p.captions.empty())
            continue;
        const auto topic = TOPIC_OF_PANEL.find(panel);
        ASSERT_NE(topic, TOPIC_OF_PANEL.end()) << "no help topic tells of this panel";
        const std::string text = TopicText(html, topic->second);
        ASSERT_FALSE(text.empty()) << "the help has no topic " << topic->second;
        for (const std::string& caption : p.captions)
            EXPECT_NE(text.find(caption), std::string::npos)
                << "topic " << topic->second << " does not name \"" << caption << "\"";
    }
}

TEST(HelpTopics, EveryMenuEntryIsNamed)
{
    const std::string text = PlainText(HelpHtml());
    size_t entries = 0;
    for (const auto& [panel, p] : ReadPanels()) {
        for (const std::string& label : p.menuLabels) {
            ++entries;
            EXPECT_NE(text.find(label), std::string::npos)
                << "the help does not name the menu entry \"" << label << "\" of " << panel;
        }
    }
    EXPECT_GT(entries, 0u);
}

}  // namespace
