#include "ui/tessel/text_measures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A font that differs from the plain one in one property that changes how
// wide a text is.
struct FontCase
{
    const char *label;
    std::function<void(QFont &)> change;
};

void PrintTo(const FontCase &c, std::ostream *os)
{
    *os << c.label;
}

QFont plainFont()
{
    QFont font;
    font.setPointSizeF(16);
    return font;
}

const QString kCaption = QStringLiteral("Welcome back, Alexandra Montgomery-Smith");

class TextMeasures : public ::testing::TestWithParam<FontCase>
{
};

} // namespace

// Each font is measured as itself, never given the measure kept for another
// font with the same text, and each measure is the one Qt gives.
TEST_P(TextMeasures, AreThoseOfTheirOwnFont)
{
    const QFont plain = plainFont();
    QFont changed = plain;
    GetParam().change(changed);
    for (int round = 0; round < 2; ++round) {
        for (const QFont &font : { plain, changed }) {
            const QFontMetricsF metrics(font);
            EXPECT_DOUBLE_EQ(textAdvance(font, kCaption), metrics.horizontalAdvance(kCaption));
            for (const double width : { 120.0, 300.0 }) {
                const int flags = Qt::AlignCenter | Qt::TextWordWrap;
                EXPECT_EQ(textBounds(font, width, flags, kCaption),
                    metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, kCaption));
            }
        }
    }
    EXPECT_NE(textAdvance(plain, kCaption), textAdvance(changed, kCaption));
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextMeasures,
    ::testing::Values(FontCase { "Size", [](QFont &f) { f.setPointSizeF(24); } },
        FontCase { "Weight", [](QFont &f) { f.setWeight(QFont::Black); } },
        FontCase { "LetterSpacing", [](QFont &f) { f.setLetterSpacing(QFont::AbsoluteSpacing, 3); } },
        FontCase { "WordSpacing", [](QFont &f) { f.setWordSpacing(8); } },
        FontCase { "Capitals", [](QFont &f) { f.setCapitalization(QFont::AllUppercase); } }),
    [](const auto &info) { return std::string(info.param.label); });

// A text is measured as itself: another text in the same font is not given
// the first one's measure, nor one within another width.
TEST(TextMeasuresOfTexts, AreThoseOfTheirOwnTextAndWidth)
{
    const QFont font = plainFont();
    const QString other = kCaption + QStringLiteral(" and friends");
    EXPECT_DOUBLE_EQ(textAdvance(font, kCaption), QFontMetricsF(font).horizontalAdvance(kCaption));
    EXPECT_DOUBLE_EQ(textAdvance(font, other), QFontMetricsF(font).horizontalAdvance(other));
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    EXPECT_NE(textBounds(font, 120, flags, kCaption).height(), textBounds(font, 2000, flags, kCaption).height());
    EXPECT_NE(textBounds(font, 120, flags, kCaption), textBounds(font, 120, Qt::AlignLeft, kCaption));
}
