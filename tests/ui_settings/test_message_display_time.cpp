/*
 * Checks the message display time page: its five labelled options, which one shows as selected for
 * a stored settings record, and what choosing one writes. Selection needs the stored
 * MessageDisplayTime to equal a label exactly, while the seconds the result sheets use are parsed
 * from whatever text is stored. A choice writes the settings record to the in-memory store and
 * keeps its other fields, such as PIN. Choosing the option that is already selected writes
 * nothing.
 */
#include "settings_fixture.h"

#include "core/business_functions.h"
#include "ui/pages/settings/message_display_time_widget.h"
#include "ui/tessel/tessel_radio_button.h"

#include <QLabel>
#include <cctype>

namespace {

// Only the first label is capitalised, so a stored "1 second" matches none of them.
const QStringList kLabels { "1 Second", "2 seconds", "3 seconds", "5 seconds", "10 seconds" };

class MessageTime : public Settings
{
protected:
    // Null while the page is not on top.
    RadioButton *option(const QString &label) const
    {
        auto *w = page<MessageDisplayTimeWidget>();
        return w ? w->options()->button(label) : nullptr;
    }

    // The labels shown selected.
    QStringList chosen() const
    {
        QStringList out;
        for (const QString &l : kLabels)
            if (option(l) && option(l)->chosen())
                out << l;
        return out;
    }

    // Counts settings writes in the store's log, so a test can see whether a click wrote anything.
    int settingsWrites() const { return int(store->log.filter(QStringLiteral("write ff_Settings=")).size()); }
};

TEST_F(MessageTime, TitleAndTheFiveLabelsInOrder)
{
    openAt(QStringLiteral("MessageDisplayTime"));
    ASSERT_NE(page<MessageDisplayTimeWidget>(), nullptr);
    EXPECT_EQ(control<QLabel>("MessageDisplayTimeTitle")->text(), "Message display time");
    EXPECT_EQ(page<MessageDisplayTimeWidget>()->options()->shownOptions(), kLabels);
    EXPECT_NE(control("IconBarBack"), nullptr);
    EXPECT_EQ(control("IconBarLogOut"), nullptr);
    EXPECT_EQ(control("IconBarSettings"), nullptr);
}

// ---- what is selected for a stored value

struct StoredCase
{
    const char *label;
    std::optional<const char *> stored; // "ff_Settings"; none: a new installation
    std::optional<const char *> selected;
    // The number parsed from the stored text, even when no label matches it.
    qint64 seconds; // what the result sheets derive
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.label;
}

class MessageTimeStored : public SettingsParam<StoredCase>
{
};

TEST_P(MessageTimeStored, SelectsTheEqualLabelOnly)
{
    const StoredCase &c = GetParam();
    if (c.stored)
        restoreState({ { QStringLiteral("ff_Settings"), QString::fromUtf8(*c.stored) } });
    openAt(QStringLiteral("MessageDisplayTime"));
    auto *w = page<MessageDisplayTimeWidget>();
    ASSERT_NE(w, nullptr);
    QStringList shown;
    for (const QString &l : kLabels)
        if (w->options()->button(l)->chosen())
            shown << l;
    EXPECT_EQ(shown, c.selected ? QStringList { QString::fromUtf8(*c.selected) } : QStringList());
    EXPECT_EQ(findAndParseNumber(FFAppState::instance().Settings().messageDisplayTime()), c.seconds);
}

// A new installation selects "3 seconds". A missing or empty value selects nothing and gives 0. A
// text that is no label selects nothing but still gives its number, so "4 seconds" gives 4.
INSTANTIATE_TEST_SUITE_P(Values, MessageTimeStored,
    ::testing::Values(StoredCase { "NewInstallation", std::nullopt, "3 seconds", 3 },
        StoredCase { "Unset", "{}", std::nullopt, 0 },
        StoredCase { "Empty", R"({"MessageDisplayTime":""})", std::nullopt, 0 },
        StoredCase { "FiveSeconds", R"({"MessageDisplayTime":"5 seconds"})", "5 seconds", 5 },
        StoredCase { "NotALabel", R"({"MessageDisplayTime":"4 seconds"})", std::nullopt, 4 },
        StoredCase { "OtherCase", R"({"MessageDisplayTime":"1 second"})", std::nullopt, 1 }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- choosing

struct ChoiceCase
{
    const char *label;
    qint64 seconds;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.label;
}

class MessageTimeChoice : public SettingsParam<ChoiceCase>
{
};

TEST_P(MessageTimeChoice, StoresTheLabelExactly)
{
    const ChoiceCase &c = GetParam();
    // A stored PIN shows whether the choice's write keeps the record's other fields.
    restoreState({ { QStringLiteral("ff_Settings"), QStringLiteral(R"({"PIN":"1357"})") } }); // nothing selected
    openAt(QStringLiteral("MessageDisplayTime"));
    auto *w = page<MessageDisplayTimeWidget>();
    ASSERT_NE(w, nullptr);
    RadioButton *b = w->options()->button(QString::fromUtf8(c.label));
    ASSERT_NE(b, nullptr);
    click(b);
    EXPECT_TRUE(b->chosen());
    EXPECT_EQ(w->model()->radioButtonValue(), QString::fromUtf8(c.label));
    const std::optional<SettingsStruct> stored = storedSettings();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->MessageDisplayTime, QString::fromUtf8(c.label));
    EXPECT_EQ(stored->PIN, QString("1357"));
    EXPECT_EQ(findAndParseNumber(FFAppState::instance().Settings().messageDisplayTime()), c.seconds);
    // Opened again, the page shows the stored choice.
    m_router->pop();
    // The page built again reads its choice back from the stored state.
    m_router->push(QStringLiteral("MessageDisplayTime"));
    flush();
    EXPECT_TRUE(page<MessageDisplayTimeWidget>()->options()->button(QString::fromUtf8(c.label))->chosen());
}

INSTANTIATE_TEST_SUITE_P(Labels, MessageTimeChoice,
    ::testing::Values(ChoiceCase { "1 Second", 1 }, ChoiceCase { "2 seconds", 2 }, ChoiceCase { "3 seconds", 3 },
        ChoiceCase { "5 seconds", 5 }, ChoiceCase { "10 seconds", 10 }),
    [](const auto &info) {
        // Test names keep only letters and digits, so "1 Second" becomes "1Second".
        std::string name;
        for (char ch : std::string(info.param.label))
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
        return name;
    });

TEST_F(MessageTime, ChoosingTheSelectedOptionStoresNothing)
{
    openAt(QStringLiteral("MessageDisplayTime")); // new installation: "3 seconds"
    // The new installation's own writes finish before the baseline is counted.
    runSync(FFAppState::instance().waitForWrites());
    const int writes = settingsWrites();
    click(option(QStringLiteral("3 seconds")));
    runSync(FFAppState::instance().waitForWrites());
    // Clicking the option already chosen adds no write.
    EXPECT_EQ(settingsWrites(), writes);
    EXPECT_EQ(chosen(), QStringList { "3 seconds" });

    click(option(QStringLiteral("10 seconds")));
    EXPECT_EQ(chosen(), QStringList { "10 seconds" });
    runSync(FFAppState::instance().waitForWrites());
    // Choosing another option adds exactly one write.
    EXPECT_EQ(settingsWrites(), writes + 1);
}

}
