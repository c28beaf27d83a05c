#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <optional>
#include <vector>

// A JSON array answer read a part at a time: the UTF-8 bytes are split at
// their top-level elements and each part is decoded only when it is asked
// for, so a large answer is never held decoded whole, only as its bytes.
class JsonArrayParts
{
public:
    // Elements decoded at a time by forEach().
    static constexpr qsizetype kPartSize = 500;

    // The parts of `bytes` when they are one JSON array; nullopt for anything
    // else (no array, text that is not JSON). The text is checked here
    // without building any value, so an answer is decoded once, when its
    // elements are asked for.
    static std::optional<JsonArrayParts> read(QByteArray bytes);

    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }

    // Elements [from, from + count), decoded now. Throws std::runtime_error
    // in the rare case that the decoder refuses text the check passed.
    QJsonArray part(qsizetype from, qsizetype count) const;
    // The element at `index`, decoded now.
    QJsonValue at(qsizetype index) const { return part(index, 1).at(0); }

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
    // "[" + the bytes of elements [from, from + count) + "]".
    QByteArray slice(qsizetype from, qsizetype count) const;

    QByteArray m_bytes;
    // Where each element starts; it ends at the comma or bracket before the next.
    std::vector<qsizetype> m_starts;
    // Where the closing bracket is.
    qsizetype m_end = 0;
};
