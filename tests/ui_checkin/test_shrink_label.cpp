#include "ui/components/shrink_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QFontMetricsF>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The check-in's texts that shrink: a student's name over up to four lines,
// a session's name and the sheet's message on one.
struct FitCase
{
    const char *label;
    const char *text;
    int lines;
    int width;
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.label;
}

TextStyle style()
{
    (void)TesselFonts::ensureLoaded();
    TextStyle s = TesselTheme::light().headlineSmall();
    s.fontSize = 26;
    s.fontWeight = 700;
    return s;
}

// The largest size from the style's down to 12 at which the text fits, the
// way a person would check it: one size at a time.
double largestThatFits(const QString &text, int lines, int width)
{
    for (double size = 26; size > 12; size -= 1) {
        TextStyle s = style();
        s.fontSize = size;
        const QFontMetricsF fm(s.font());
        // Within its width (a word longer than the width does not fit) and its lines.
        const QRectF wrapped = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text);
        if (lines == 1 ? fm.horizontalAdvance(text) <= width
                       : wrapped.width() <= width && wrapped.height() <= fm.lineSpacing() * lines + 0.5)
            return size;
    }
    return 12;
}

class ShrinkLabelFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ShrinkLabelFit, TakesTheLargestSizeThatFitsOnceItHasItsWidth)
{
    const FitCase &c = GetParam();
    QWidget holder;
    auto *label = new ShrinkLabel(QString::fromUtf8(c.text), style(), 12, c.lines, &holder);
    // Not laid out yet: the style's own size, nothing measured at a width it will not have.
    EXPECT_EQ(label->fittedSize(), 26);
    holder.resize(1000, 400);
    holder.show();
    label->resize(c.width, 200);
    EXPECT_EQ(label->fittedSize(), largestThatFits(label->text(), c.lines, c.width));
    // Narrower, then the text changed: measured again each time.
    label->resize(c.width / 2, 200);
    EXPECT_EQ(label->fittedSize(), largestThatFits(label->text(), c.lines, c.width / 2));
    const int tall = label->heightForWidth(c.width / 2);
    EXPECT_EQ(label->heightForWidth(c.width / 2), tall); // asked again: the same
    label->setShrinkText(label->text() + QStringLiteral(" and some more words after it"));
    EXPECT_EQ(label->fittedSize(), largestThatFits(label->text(), c.lines, c.width / 2));
    // What it answers now is what a label that never held the old text answers.
    auto *fresh = new ShrinkLabel(label->text(), style(), 12, c.lines, &holder);
    fresh->show();
    fresh->resize(c.width / 2, 200);
    EXPECT_EQ(fresh->fittedSize(), label->fittedSize());
    EXPECT_EQ(label->heightForWidth(c.width / 2), fresh->heightForWidth(c.width / 2));
    EXPECT_EQ(label->sizeHint(), fresh->sizeHint());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkLabelFit,
    ::testing::Values(FitCase { "ShortName", "Amy Pond", 4, 400 },
        FitCase { "LongName", "Maximiliana Wilhelmina Featherstonehaugh-Cholmondeley", 4, 300 },
        FitCase { "SessionName", "Juniors", 1, 226 },
        FitCase { "Message", "You're all set for Juniors, Seniors, Open Mat", 1, 500 }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
