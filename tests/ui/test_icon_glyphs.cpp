// Every icon the sources name is in the embedded icon font: a glyph outside
// it shows as a box. The code points are read from the sources themselves,
// so a new icon is checked as soon as it is written.

#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct IconUse
{
    QString where; // file:line
    char32_t codePoint;
    bool regular; // asked for in the regular face
};

char32_t codePointOf(const QString &literal)
{
    // "0xF030" or "U'\uF030'"
    const QString hex = literal.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? literal.mid(2) : literal.mid(4, 4);
    return char32_t(hex.toUInt(nullptr, 16));
}

QList<IconUse> iconUsesInSources()
{
    // A literal of the private-use range where icons live; colours have eight digits.
    static const QRegularExpression literal(QStringLiteral(R"((0x[EeFf][0-9A-Fa-f]{3}|U'\\u[EeFf][0-9A-Fa-f]{3}')(?![0-9A-Fa-f]))"));
    static const QRegularExpression regularCall(QStringLiteral(R"(TesselIcon::regular\(\s*$)"));
    QList<IconUse> uses;
    QDirIterator it(QStringLiteral(ROSTELA_SOURCE_DIR "/src/ui"), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            for (const QRegularExpressionMatch &m : literal.globalMatch(lines[i])) {
                const bool regular = regularCall.match(lines[i].left(m.capturedStart())).hasMatch();
                uses.append({ QStringLiteral("%1:%2").arg(path.mid(path.indexOf(QLatin1String("/src/")) + 1)).arg(i + 1),
                    codePointOf(m.captured(1)), regular });
            }
        }
    }
    return uses;
}

TEST(IconGlyphs, EveryIconOfTheSourcesIsInItsFont)
{
    ASSERT_TRUE(TesselFonts::ensureLoaded());
    const QRawFont solid = QRawFont::fromFont(TesselFonts::fontAwesomeSolid(24));
    const QRawFont regular = QRawFont::fromFont(TesselFonts::fontAwesomeRegular(24));
    ASSERT_TRUE(solid.isValid() && regular.isValid());
    const QList<IconUse> uses = iconUsesInSources();
    ASSERT_GT(uses.size(), 40); // the scan found the icons
    for (const IconUse &u : uses) {
        const QString hex = QString::number(uint(u.codePoint), 16).toUpper();
        if (u.regular)
            EXPECT_TRUE(regular.supportsCharacter(u.codePoint)) << u.where.toStdString() << ": regular U+" << hex.toStdString();
        else
            EXPECT_TRUE(solid.supportsCharacter(u.codePoint) || regular.supportsCharacter(u.codePoint))
                << u.where.toStdString() << ": U+" << hex.toStdString() << " is in neither face";
    }
}

TEST(IconGlyphs, AGlyphOutsideItsFaceIsNoted)
{
    TesselIcon::clearMissingGlyphs();
    EXPECT_TRUE(TesselIcon::solid(0xF030).isSupported());
    EXPECT_FALSE(TesselIcon::regular(0xF030).isSupported()); // no outlined camera in the free faces
    (void)TesselIcon::regular(0xF030).pixmap(Qt::black);
    EXPECT_EQ(TesselIcon::missingGlyphs(), QStringList { QStringLiteral("regular U+F030") });
    TesselIcon::clearMissingGlyphs(); // drawn on purpose: not a fault of a screen
}

} // namespace
