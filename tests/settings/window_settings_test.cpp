// The main window's size and maximized state beside the six settings: what
// a stored size gives the window at the next start, and what a quit keeps.
#include "tests/settings/settings_fixture.h"

#include "app/window_settings.h"

#include <QCoreApplication>

using namespace settingstest;

namespace {

// Writes straight to the store and not through the program's own saving, so a test can plant sizes
// that no real window would leave.
int WriteWindowValue(const char* name, unsigned value)
{
    return RegWriteULong(REGKEY_HKLM, WINDOW_KEY, name, value, 0);
}

QSize ScaledSize(int panel)
{
    int width = 0, height = 0;
    GetPanelAttribute(panel, ATTR_SCALED_WIDTH, width);
    GetPanelAttribute(panel, ATTR_SCALED_HEIGHT, height);
    return {width, height};
}

// One row of the size test. A false hasWidth or hasHeight means that the value is not written at
// all, which differs from writing a zero.
struct StoredSize {
    const char* what;
    bool hasWidth, hasHeight;
    unsigned width, height;
    QSize expected;  // the main panel's area before it is shown
};

const QSize mainDesignSize{1100, 716};

// 0xFFFFFF9C is -100 when read as a signed 32-bit number. A quarter of 1100 by 716 is 275 by 179,
// so 200 by 150 is too small both ways. One missing or bad dimension rejects the pair: both fall
// back to the design size.
const StoredSize storedSizes[] = {
    {"a size a person left", true, true, 900, 586, {900, 586}},
    {"nothing stored", false, false, 0, 0, mainDesignSize},
    {"half a size", true, false, 900, 0, mainDesignSize},
    {"a width of zero", true, true, 0, 586, mainDesignSize},
    {"a negative size", true, true, 0xFFFFFF9Cu, 586, mainDesignSize},
    {"past any screen", true, true, 40000, 30000, mainDesignSize},
    {"smaller than a quarter of the panel", true, true, 200, 150, mainDesignSize},
};

class WindowSettingsTest : public SettingsTest, public ::testing::WithParamInterface<StoredSize> {
protected:
    // Resets the window settings first, while the panels and the test's store still stand, and
    // then hands over to the shared clean-up.
    void TearDown() override
    {
        ResetWindowSettings();
        SettingsTest::TearDown();
    }
};

}  // namespace

TEST_P(WindowSettingsTest, AStoredSizeIsTakenOnlyWhenAWindowCanHaveIt)
{
    const StoredSize& c = GetParam();
    if (c.hasWidth) {
        ASSERT_EQ(WriteWindowValue("WIDTH", c.width), 0);
    }
    if (c.hasHeight) {
        ASSERT_EQ(WriteWindowValue("HEIGHT", c.height), 0);
    }
    GetRegistrySettings();
    ApplyWindowSettings(mainPanel);
    EXPECT_EQ(ScaledSize(mainPanel), c.expected) << c.what;
    int zoom = -1;
    GetPanelAttribute(mainPanel, ATTR_WINDOW_ZOOM, zoom);
    EXPECT_EQ(zoom, VAL_NO_ZOOM);
    // A stored 900 changes the scaled width alone; ATTR_WIDTH must still read 1100.
    int width = 0;
    GetPanelAttribute(mainPanel, ATTR_WIDTH, width);
    EXPECT_EQ(width, mainDesignSize.width()) << "the panel file's size is the program's";
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSettingsTest, ::testing::ValuesIn(storedSizes));

TEST_F(SettingsTest, AQuitKeepsTheShownWindowsSizeAndMaximizedStateAndNotTheSixValuesCount)
{
    ASSERT_EQ(WriteWindowValue("MAXIMIZED", 1), 0);
    GetRegistrySettings();
    ApplyWindowSettings(mainPanel);
    int zoom = -1;
    GetPanelAttribute(mainPanel, ATTR_WINDOW_ZOOM, zoom);
    EXPECT_EQ(zoom, VAL_MAXIMIZE) << "maximized at quit, maximized at the next start";

    // Not shown yet: a quit keeps nothing of the window.
    ASSERT_EQ(SetPanelAttribute(mainPanel, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM), 0);
    SaveRegistrySettings();
    // A negative result from the read shows that the value is absent, so the save wrote no width
    // for the unshown window.
    unsigned stored = 0;
    EXPECT_LT(RegReadULong(REGKEY_HKLM, WINDOW_KEY, "WIDTH", stored, 0), 0);

    // Nine tenths of the 1100 by 716 design, with 644.4 cut to 644, so the two sides keep the
    // panel's proportions.
    ASSERT_EQ(SetPanelAttribute(mainPanel, ATTR_SCALED_WIDTH, 990), 0);
    ASSERT_EQ(SetPanelAttribute(mainPanel, ATTR_SCALED_HEIGHT, 644), 0);
    DisplayPanel(mainPanel);
    testutil::PumpEvents(20);
    SaveRegistrySettings();
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, WINDOW_KEY, "WIDTH", stored, 0), 0);
    EXPECT_EQ(stored, 990u);
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, WINDOW_KEY, "HEIGHT", stored, 0), 0);
    EXPECT_EQ(stored, 644u);
    // The test stored 1 at its start, so reading 0 proves that the save overwrote the old state.
    ASSERT_EQ(RegReadULong(REGKEY_HKLM, WINDOW_KEY, "MAXIMIZED", stored, 0), 0);
    EXPECT_EQ(stored, 0u);
    unsigned values = 0;
    ASSERT_EQ(
        RegQueryInfoOnKey(REGKEY_HKLM, REGISTRY_KEY, nullptr, &values, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(values, 6u) << "the window's values are a subkey's, not the program key's";
    HidePanel(mainPanel);
}
