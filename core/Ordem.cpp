// The one text order of the program: Brazilian Portuguese collation, case ignored, accented
// letters beside their plain ones; blanks, punctuation and digits before letters, so padded
// columns and right-aligned numbers keep their order.
#include "Kit.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace Kit {

namespace {

// The collator, and the rank of the characters whose place the collator gives without
// looking at their neighbours (printable ASCII and the accented Latin-1 letters): two texts
// that first differ at such characters of different ranks are ordered by those ranks alone,
// which is what the collator would answer, only without building its keys.
class Ordem {
public:
    Ordem() : m_col(QLocale(QLocale::Portuguese, QLocale::Brazil))
    {
        m_col.setCaseSensitivity(Qt::CaseInsensitive);
        m_col.setIgnorePunctuation(false);
        m_col.setNumericMode(false);
        m_rank.fill(0);
        QVector<QChar> ascii;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            ascii.append(QChar(c));
        std::stable_sort(ascii.begin(), ascii.end(),
                         [this](QChar a, QChar b) { return m_col.compare(QString(a), QString(b)) < 0; });
        quint16 r = 0;
        for (int i = 0; i < ascii.size(); ++i) {
            if (i == 0 || m_col.compare(QString(ascii[i - 1]), QString(ascii[i])) != 0)
                ++r;
            m_rank[ascii[i].unicode()] = r;
        }
        // An accented letter is its plain letter with a mark that only breaks ties.
        for (char16_t c = 0xC0; c <= 0xFF; ++c) {
            const QChar ch(c);
            const QString d = ch.decomposition();
            if (ch.isLetter() && ch.decompositionTag() == QChar::Canonical && d.size() == 2 && d[0].unicode() < 0x7F
                && d[0].isLetter())
                m_rank[c] = m_rank[d[0].unicode()];
        }
    }

    int compara(QStringView a, QStringView b) const
    {
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        // Padded lines share long beginnings: four characters at a time first.
        const char16_t *pa = a.utf16(), *pb = b.utf16();
        while (i + 4 <= n) {
            quint64 qa, qb;
            std::memcpy(&qa, pa + i, sizeof qa);
            std::memcpy(&qb, pb + i, sizeof qb);
            if (qa != qb)
                break;
            i += 4;
        }
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n) {
            if (a.size() == b.size())
                return 0;
            // The longer text goes after when what follows is a character of its own.
            const QStringView resto = a.size() > b.size() ? a : b;
            if (simples(resto, i))
                return a.size() < b.size() ? -1 : 1;
        } else if (simples(a, i) && simples(b, i)) {
            const quint16 ra = m_rank[a[i].unicode()], rb = m_rank[b[i].unicode()];
            if (ra != rb)
                return ra < rb ? -1 : 1;
        }
        if (const int c = m_col.compare(a, b); c != 0)
            return c < 0 ? -1 : 1;
        // Texts the collation holds equal (capitals and small letters) still have one order.
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

private:
    // A ranked character that no combining mark follows.
    bool simples(QStringView s, qsizetype i) const
    {
        const char16_t c = s[i].unicode();
        if (c > 0xFF || m_rank[c] == 0)
            return false;
        return i + 1 >= s.size() || s[i + 1].unicode() < 0x300;
    }

    QCollator m_col;
    std::array<quint16, 256> m_rank;
};

const Ordem &ordem()
{
    static const Ordem o;
    return o;
}

} // namespace

int Compara_Texto(QStringView a, QStringView b)
{
    return ordem().compara(a, b);
}

void Ordena_Textos(QStringList &textos)
{
    std::stable_sort(textos.begin(), textos.end(), Antes);
}

QVector<int> Ordem_Itens(const QVector<std::pair<QString, QVariant>> &itens)
{
    const std::pair<QString, QVariant> *dados = itens.constData();
    const Ordem &o = ordem();
    const auto antes = [dados, &o](int a, int b) { return o.compara(dados[a].first, dados[b].first) < 0; };
    QVector<int> lugares(itens.size());
    std::iota(lugares.begin(), lugares.end(), 0);
    if (!std::is_sorted(lugares.cbegin(), lugares.cend(), antes))
        std::stable_sort(lugares.begin(), lugares.end(), antes);
    return lugares;
}

} // namespace Kit
