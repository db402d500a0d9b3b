// The wizard's page machine, driven through recording operations: a model of the dialog's
// controls (text, shown, enabled) that starts as the dialog template does, and an
// installation whose outcome each test chooses.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "setup/wizard/pages.h"

namespace {

struct Control {
    int text; // a T_ number, -1 while the template's own text is shown
    bool shown;
    bool enabled;
};

Control g_controls[C_COUNT];
int g_focus;
std::deque<bool> g_install_results;
int g_installs;

// The template shows these controls; every other one starts hidden.
const std::set<int> k_template_shown = { C_TITLE, C_SUBTITLE, C_BODY, C_HINT, C_CANCEL, C_NEXT };

void record_text(unsigned slot, unsigned text)
{
    ASSERT_LT(slot, (unsigned)C_COUNT);
    g_controls[slot].text = (int)text;
}

void record_change(unsigned slot, unsigned how)
{
    ASSERT_LT(slot, (unsigned)C_COUNT);
    switch (how) {
    case CONTROL_SHOW:
    case CONTROL_HIDE:
        g_controls[slot].shown = how == CONTROL_SHOW;
        break;
    case CONTROL_ENABLE:
        g_controls[slot].enabled = true;
        break;
    case CONTROL_FOCUS:
        g_focus = (int)slot;
        break;
    default:
        ADD_FAILURE() << "unknown change " << how << " of slot " << slot;
    }
}

bool fake_install()
{
    g_installs++;
    if (g_install_results.empty()) {
        ADD_FAILURE() << "an installation that the test did not expect";
        return false;
    }
    bool result = g_install_results.front();
    g_install_results.pop_front();
    return result;
}

const PageOps k_ops = { record_text, record_change, fake_install };

// What each page shows: the controls visible, and the texts of the controls that the page
// sets (slot, T_ number).
struct PageView {
    WizardState state;
    const char *name;
    std::set<int> shown;
    std::vector<std::pair<int, int>> texts;
};

const PageView k_pages[] = {
    { STATE_WELCOME, "Welcome", { C_TITLE, C_SUBTITLE, C_BODY, C_HINT, C_CANCEL, C_NEXT },
      { { C_TITLE, T_WELCOME_TITLE }, { C_SUBTITLE, T_WELCOME_SUBTITLE }, { C_BODY, T_WELCOME_TEXT },
        { C_HINT, T_WELCOME_HINT }, { C_NEXT, T_NEXT } } },
    { STATE_LICENCE, "Licence",
      { C_TITLE, C_SUBTITLE, C_CANCEL, C_NEXT, C_BACK, C_LICENCE, C_PAGE_DOWN, C_ACCEPT },
      { { C_TITLE, T_LICENCE_TITLE }, { C_SUBTITLE, T_LICENCE_SUBTITLE }, { C_NEXT, T_AGREE },
        { C_LICENCE, T_LICENCE_TEXT }, { C_ACCEPT, T_ACCEPT } } },
    { STATE_DESTINATION, "Destination",
      { C_TITLE, C_SUBTITLE, C_HINT, C_CANCEL, C_NEXT, C_BACK, C_FOLDER_TEXT, C_FOLDER_GROUP, C_PATH, C_BROWSE },
      { { C_TITLE, T_DESTINATION_TITLE }, { C_SUBTITLE, T_DESTINATION_SUBTITLE }, { C_HINT, T_DESTINATION_HINT },
        { C_NEXT, T_NEXT }, { C_PATH, T_INSTALL_DIR }, { C_FOLDER_TEXT, T_FOLDER } } },
    { STATE_READY, "Ready", { C_TITLE, C_SUBTITLE, C_BODY, C_HINT, C_CANCEL, C_NEXT, C_BACK },
      { { C_TITLE, T_READY_TITLE }, { C_SUBTITLE, T_READY_SUBTITLE }, { C_BODY, T_READY_BODY },
        { C_HINT, T_READY_HINT }, { C_NEXT, T_INSTALL } } },
    { STATE_FINISHED, "Finished", { C_TITLE, C_SUBTITLE, C_BODY, C_HINT, C_CANCEL },
      { { C_TITLE, T_FINISHED_TITLE }, { C_SUBTITLE, T_FINISHED_SUBTITLE }, { C_BODY, T_FINISH_TEXT },
        { C_HINT, T_FINISHED_HINT }, { C_CANCEL, T_FINISH } } },
};

const PageView &page(WizardState state)
{
    for (const PageView &p : k_pages)
        if (p.state == state)
            return p;
    static const PageView none = { STATE_SETTING_UP, "none", {}, {} };
    ADD_FAILURE() << "no page for state " << state;
    return none;
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < C_COUNT; i++)
            g_controls[i] = { -1, k_template_shown.count(i) != 0, true };
        g_focus = -1;
        g_install_results.clear();
        g_installs = 0;
    }

    // The machine's state and the controls are exactly what the page shows; every
    // control the page leaves enabled may be used.
    void expect_page(WizardState state, const std::string &where)
    {
        const PageView &p = page(state);
        EXPECT_EQ(pages_state(), state) << where;
        for (int i = 0; i < C_COUNT; i++) {
            EXPECT_EQ(g_controls[i].shown, p.shown.count(i) != 0) << where << ": " << p.name << " page, slot " << i;
            if (g_controls[i].shown)
                EXPECT_TRUE(g_controls[i].enabled) << where << ": " << p.name << " page, slot " << i;
        }
        for (auto [slot, text] : p.texts)
            EXPECT_EQ(g_controls[slot].text, text) << where << ": " << p.name << " page, slot " << slot;
    }
};

TEST_F(Pages, StartShowsWelcome)
{
    EXPECT_EQ(pages_start(&k_ops, true), REPAINT_BANNER);
    expect_page(STATE_WELCOME, "start");
    EXPECT_EQ(g_installs, 0);
}

// Sequences of Next (N) and Back (B), with the page after each press. The Licence page
// comes only with a licence; an installation that fails brings the Destination page back.
struct Walk {
    bool licence;
    const char *keys;
    std::vector<WizardState> pages;
    std::deque<bool> installs; // the installation's results, in order
};

const Walk k_walks[] = {
    { true, "NNNN", { STATE_LICENCE, STATE_DESTINATION, STATE_READY, STATE_FINISHED }, { true } },
    { false, "NNN", { STATE_DESTINATION, STATE_READY, STATE_FINISHED }, { true } },
    { true, "NBN", { STATE_LICENCE, STATE_WELCOME, STATE_LICENCE }, {} },
    { true, "NNBBN", { STATE_LICENCE, STATE_DESTINATION, STATE_LICENCE, STATE_WELCOME, STATE_LICENCE }, {} },
    { false, "NBN", { STATE_DESTINATION, STATE_WELCOME, STATE_DESTINATION }, {} },
    { true, "NNNBN", { STATE_LICENCE, STATE_DESTINATION, STATE_READY, STATE_DESTINATION, STATE_READY }, {} },
    { false, "NNBBNN", { STATE_DESTINATION, STATE_READY, STATE_DESTINATION, STATE_WELCOME, STATE_DESTINATION, STATE_READY },
      {} },
    { true, "NNNN", { STATE_LICENCE, STATE_DESTINATION, STATE_READY, STATE_DESTINATION }, { false } },
    { false, "NNNNN", { STATE_DESTINATION, STATE_READY, STATE_DESTINATION, STATE_READY, STATE_FINISHED },
      { false, true } },
    { true, "NNNNBN", { STATE_LICENCE, STATE_DESTINATION, STATE_READY, STATE_DESTINATION, STATE_LICENCE, STATE_DESTINATION },
      { false } },
};

TEST_F(Pages, WalksThroughThePages)
{
    for (const Walk &w : k_walks) {
        SetUp();
        g_install_results = w.installs;
        std::string where = std::string(w.licence ? "with" : "without") + " licence, " + w.keys;
        pages_start(&k_ops, w.licence);
        ASSERT_EQ(std::string(w.keys).size(), w.pages.size()) << where;
        for (size_t i = 0; w.keys[i]; i++) {
            unsigned repaint = w.keys[i] == 'N' ? pages_next(&k_ops) : pages_back(&k_ops);
            std::string step = where + " at " + std::to_string(i);
            EXPECT_EQ(repaint, REPAINT_BANNER) << step << ": every page has its own title";
            expect_page(w.pages[i], step);
        }
        EXPECT_EQ(g_installs, (int)w.installs.size()) << where;
        EXPECT_TRUE(g_install_results.empty()) << where;
    }
}

// The licence box takes the focus, so that Page Down scrolls the licence.
TEST_F(Pages, LicenceTakesTheFocus)
{
    pages_start(&k_ops, true);
    EXPECT_EQ(g_focus, -1);
    pages_next(&k_ops);
    EXPECT_EQ(g_focus, C_LICENCE);
}

// An invalid folder disables Next on the Destination page (the path check does it); the
// page that follows, either way, has Next enabled again.
TEST_F(Pages, NextDisabledByThePathCheckComesBack)
{
    for (bool licence : { true, false })
        for (const char *key : { "N", "B" }) {
            SetUp();
            std::string where = std::string(licence ? "with" : "without") + " licence, " + key;
            pages_start(&k_ops, licence);
            if (licence)
                pages_next(&k_ops);
            pages_next(&k_ops);
            ASSERT_EQ(pages_state(), STATE_DESTINATION) << where;
            g_controls[C_NEXT].enabled = false;
            if (key[0] == 'N')
                pages_next(&k_ops);
            else
                pages_back(&k_ops);
            EXPECT_TRUE(g_controls[C_NEXT].enabled) << where;
            expect_page(key[0] == 'N' ? STATE_READY : licence ? STATE_LICENCE : STATE_WELCOME, where);
        }
}

// A new start puts the machine on the Welcome page, whatever page it was on.
TEST_F(Pages, StartAgainFromAnyPage)
{
    g_install_results = { true };
    pages_start(&k_ops, false);
    for (int i = 0; i < 3; i++)
        pages_next(&k_ops);
    ASSERT_EQ(pages_state(), STATE_FINISHED);
    SetUp();
    pages_start(&k_ops, true);
    expect_page(STATE_WELCOME, "second start");
    pages_next(&k_ops);
    expect_page(STATE_LICENCE, "second start, Next");
}

} // namespace
