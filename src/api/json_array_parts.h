#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QtGlobal>
#include <optional>
#include <vector>

// A JSON array answer read a part at a time: the UTF-8 bytes are split at
// their top-level elements and each part is decoded only when it is asked
// for, so a large answer is never held decoded whole, only as its bytes.
// The bytes stay in the pieces they arrived in (never joined into a second
// copy); an element cut by a piece's end is copied, alone, into a piece of
// its own. Pieces whose elements are all written can be let go early.
class JsonArrayParts
{
public:
    // Elements decoded at a time by forEach().
    static constexpr qsizetype kPartSize = 500;

    // The parts of `bytes` (or of `pieces`, the bytes in order) when they
    // are one JSON array; nullopt for anything else (no array, text that is
    // not JSON). The text is checked here without building any value, so an
    // answer is decoded once, when its elements are asked for.
    static std::optional<JsonArrayParts> read(QByteArray bytes);
    static std::optional<JsonArrayParts> read(std::vector<QByteArray> pieces);

    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }

    // Elements [from, from + count), decoded now. Throws std::runtime_error
    // in the rare case that the decoder refuses text the check passed, and
    // std::logic_error for an element let go (letGoBefore()).
    QJsonArray part(qsizetype from, qsizetype count) const;
    // The element at `index`, decoded now.
    QJsonValue at(qsizetype index) const { return part(index, 1).at(0); }

    // Lets go of the pieces that hold only elements before `index`: the
    // reader's word that it asks for none of them again. Called from one
    // thread at a time (the one that reads the parts).
    void letGoBefore(qsizetype index) const;

    // Calls f(index, element) for the elements [from, to), a part at a time;
    // f returns false to stop. Returns the index it stopped at.
    template <typename F> qsizetype forEach(qsizetype from, qsizetype to, F f) const
    {
        for (qsizetype i = from; i < to;) {
            const qsizetype n = qMin(kPartSize, to - i);
            const QJsonArray elements = part(i, n);
            for (qsizetype k = 0; k < n; ++k, ++i)
                if (!f(i, elements.at(k)))
                    return i;
        }
        return to;
    }
    template <typename F> void forEach(F f) const
    {
        forEach(0, size(), [&](qsizetype i, const QJsonValue &v) {
            f(i, v);
            return true;
        });
    }

private:
    JsonArrayParts() = default;
    class Reader;
    // "[" + the bytes of elements [from, from + count) + "]".
    QByteArray slice(qsizetype from, qsizetype count) const;
    // The piece that holds element `index`.
    size_t pieceOf(qsizetype index) const;

    struct Piece
    {
        QByteArray bytes; // null once let go
        qsizetype first = 0; // its first element
    };
    mutable std::vector<Piece> m_pieces;
    mutable size_t m_letGo = 0; // the pieces let go so far, from the first
    // Bytes let go since their pages were last handed back to the system.
    static constexpr qsizetype kTrimBytes = 8 * 1024 * 1024;
    mutable qsizetype m_untrimmed = 0;
    // Each element's bytes in its piece: [start, end).
    std::vector<quint32> m_starts;
    std::vector<quint32> m_ends;
};
