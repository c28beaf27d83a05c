/*
 * Checks that MeasuredLabel sizes and paints exactly as QLabel does. Each case builds both labels
 * in one window with the same font, colour, alignment, wrapping, style sheet and size. It then
 * compares their size hints, their heights at three widths and their grabbed pixels, drawing the
 * measured label several times and then drawing a second copy of it. A separate test changes the
 * text after a first measure and expects the new size.
 */
#include "ui/tessel/measured_label.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <tuple>
#include <gtest/gtest.h>

namespace {

// One row of the parameter table; its name also becomes the test's suffix through the
// instantiation's name generator.
struct MeasuredCase
{
    const char *name;
    QString text;
    Qt::Alignment alignment;
    bool wrap;
    QSize size;
    const char *styleSheet = nullptr; // as ShrinkLabel sets its size
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const MeasuredCase &c, std::ostream *os)
{
    *os << c.name;
}

// The same label as QLabel and as MeasuredLabel, side by side in a window.
template <typename Label> Label *labelIn(QWidget &window, const MeasuredCase &c)
{
    // Parented to the window, so the window deletes both labels when the test body ends.
    auto *label = new Label(c.text, &window);
    QFont font(QStringLiteral("Ubuntu"));
    font.setPixelSize(18);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x1C, 0x44, 0x94));
    label->setPalette(palette);
    label->setAlignment(c.alignment);
    label->setWordWrap(c.wrap);
    // Only cases that give one get a style sheet; a font set there takes precedence over the pixel
    // size set above, as Qt style sheets do.
    if (c.styleSheet)
        label->setStyleSheet(QString::fromLatin1(c.styleSheet));
    label->resize(c.size);
    return label;
}

class MeasuredLabelMatchesQLabel : public ::testing::TestWithParam<MeasuredCase>
{
};

// It measures and draws what QLabel measures and draws, the first time and
// again (from its kept picture), for every text, alignment and wrapping.
TEST_P(MeasuredLabelMatchesQLabel, InItsMeasuresAndItsPixels)
{
    const MeasuredCase &c = GetParam();
    QWidget window;
    window.resize(600, 400);
    QLabel *plain = labelIn<QLabel>(window, c);
    MeasuredLabel *measured = labelIn<MeasuredLabel>(window, c);
    EXPECT_EQ(measured->sizeHint(), plain->sizeHint());
    EXPECT_EQ(measured->minimumSizeHint(), plain->minimumSizeHint());
    // Narrow, middle and wide widths; with word wrap on, a narrower width gives the text more
    // lines and so a greater height.
    for (int width : { 40, 120, 300 })
        EXPECT_EQ(measured->heightForWidth(width), plain->heightForWidth(width)) << width;
    const QImage expected = plain->grab().toImage();
    // Grabbing three times compares the first paint with later ones, which the heading says come
    // from a kept picture.
    for (int time = 1; time <= 3; ++time)
        EXPECT_EQ(measured->grab().toImage(), expected) << "drawn otherwise the " << time << ". time";
    // A second label alike is measured from the table, and alike.
    MeasuredLabel *again = labelIn<MeasuredLabel>(window, c);
    EXPECT_EQ(again->sizeHint(), plain->sizeHint());
    EXPECT_EQ(again->grab().toImage(), expected);
}

// The cases cover wrapping, alignment, mnemonic ampersands, bidirectional text, a box too narrow
// for its text, a style sheet, empty text and rich text.
INSTANTIATE_TEST_SUITE_P(Cases, MeasuredLabelMatchesQLabel,
    ::testing::Values(MeasuredCase { "Centred", "Or select the classes", Qt::AlignCenter, false, QSize(300, 40) },
        MeasuredCase { "Wrapped", "you are attending today and every other day of the week", Qt::AlignCenter, true,
            QSize(180, 120) },
        MeasuredCase { "LeftTop", "10:00 - 11:00", Qt::AlignLeft | Qt::AlignTop, false, QSize(200, 30) },
        MeasuredCase { "Ampersand", "Tom & Jerry && Co", Qt::AlignCenter, false, QSize(300, 40) },
        MeasuredCase { "RightToLeft", QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 Sara"),
            Qt::AlignLeft | Qt::AlignVCenter, false, QSize(300, 40) },
        MeasuredCase { "NeutralFirst", QString::fromUtf8("10:00 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"),
            Qt::AlignLeft | Qt::AlignVCenter, false, QSize(300, 40) },
        MeasuredCase { "TooNarrow", "Juniors Advanced Gymnastics", Qt::AlignCenter, false, QSize(60, 30) },
        MeasuredCase { "StyleSheet", "You're all set for Juniors", Qt::AlignCenter, true, QSize(260, 80),
            "color: #FFFFFF; font-family: \"Ubuntu\"; font-size: 22px; font-weight: 700;" },
        MeasuredCase { "Empty", "", Qt::AlignCenter, false, QSize(100, 30) },
        MeasuredCase { "RichTextIsQLabels", "<b>FULL!</b> Juniors", Qt::AlignCenter, false, QSize(300, 40) }),
    [](const auto &info) { return std::string(info.param.name); });

// A label whose text changes is measured for its new text.
TEST(MeasuredLabel, ANewTextIsMeasuredAnew)
{
    QWidget window;
    auto *measured = new MeasuredLabel(QStringLiteral("Amy"), &window);
    auto *plain = new QLabel(QStringLiteral("Amy"), &window);
    (void)measured->sizeHint();
    measured->setText(QStringLiteral("Amy Pond-Williams"));
    plain->setText(QStringLiteral("Amy Pond-Williams"));
    EXPECT_EQ(measured->sizeHint(), plain->sizeHint());
}

} // namespace
