// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/quickorder.h"

#include "platform/dataset/dataset.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace quickorder {

namespace {

// Header cells a spreadsheet's first lines may carry instead of an item.
bool isHeaderWord(const QString &code)
{
    // Compared by codeKey, so "Stok Kodu", "stok-kodu" and "STOKKODU" all count as the same header
    // word.
    static const QSet<QString> words = {
        QStringLiteral("KOD"),       QStringLiteral("KODU"),      QStringLiteral("STOKKODU"),
        QStringLiteral("STOKKOD"),   QStringLiteral("URUNKODU"),  QStringLiteral("PARCAKODU"),
        QStringLiteral("PARCANO"),   QStringLiteral("BARKOD"),    QStringLiteral("OEM"),
        QStringLiteral("OEMNO"),     QStringLiteral("MALZEMEKODU"), QStringLiteral("CODE"),
        QStringLiteral("PARTNO"),    QStringLiteral("PARTNUMBER"), QStringLiteral("ADET"),
        QStringLiteral("MIKTAR"),    QStringLiteral("SIRA"),      QStringLiteral("SIRANO"),
        QStringLiteral("NO"),        QStringLiteral("ACIKLAMA"),
    };
    return words.contains(codeKey(code));
}

// Most of a binary file's bytes decode to controls or replacement marks.
bool looksBinary(const QString &text)
{
    // A single NUL character is enough to call the text binary.
    if (text.contains(QChar(0)))
        return true;
    // Only the first 4096 characters are sampled.
    const int sample = std::min<int>(text.size(), 4096);
    int odd = 0;
    for (int i = 0; i < sample; ++i) {
        const QChar c = text.at(i);
        if (c == QChar::ReplacementCharacter || (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n'
                                                 && c != u'\r'))
            ++odd;
    }
    // Binary when more than one sampled character in twenty is odd: 100 characters with 6 odd
    // gives 120 > 100, true; with 5, 100 > 100 is false. Empty text is never binary.
    return sample > 0 && odd * 20 > sample;
}

// The fields of one line: by tabs, else by ";", else the code and a
// quantity at the end after blanks or a comma, else the line before and
// after its first comma.
QStringList fieldsOf(const QString &raw)
{
    const QString line = raw.trimmed();
    // Tabs win over every other separator, then semicolons; a line holding both is split on tabs
    // only.
    if (line.contains(u'\t'))
        return line.split(u'\t');
    if (line.contains(u';'))
        return line.split(u';');
    // The lazy first group stops at the last separator before a trailing number: "ABC 12" gives
    // "ABC" and "12"; "12-345,5" gives "12-345" and "5".
    static const QRegularExpression tail(QStringLiteral(R"(^(.*?\S)[\s,]+([-+]?[0-9][0-9.,eE+-]*)$)"));
    const QRegularExpressionMatch m = tail.match(line);
    // The tail counts only when readQuantity accepts it: "AB 1.2.3" fails there, has no comma, and
    // stays one field.
    if (m.hasMatch() && readQuantity(m.captured(2)))
        return {m.captured(1), m.captured(2)};
    const int comma = line.indexOf(u',');
    // comma > 0, so a leading comma gives no empty code; everything after the first comma stays
    // one field.
    if (comma > 0)
        return {line.left(comma), line.mid(comma + 1)};
    return {line};
}

QString cleaned(QString text)
{
    // Control characters and the byte order mark U+FEFF are removed wherever they stand.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c == QChar(0xFEFF); });
    // Non-breaking spaces become plain blanks before trimming.
    text.replace(QChar(0xA0), u' ');
    text = text.trimmed();
    // A spreadsheet's quoted cell.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).trimmed();
    // A quoted cell loses its quotes and its doubled quotes are halved: "AB""C" with its outer
    // quotes gives AB"C.
    return text;
}

} // namespace

std::optional<double> readQuantity(const QString &raw)
{
    QString t = raw.trimmed();
    // Inner blanks are dropped too, so "1 000" reads as 1000.
    t.remove(u' ');
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression plain(QStringLiteral(R"(^[-+]?\d+([.,]\d+)?$)"));
    static const QRegularExpression grouped(QStringLiteral(R"(^[-+]?\d{1,3}(\.\d{3})+(,\d+)?$)"));
    static const QRegularExpression exponent(QStringLiteral(R"(^[-+]?\d+(\.\d+)?[eE][-+]?\d+$)"));
    bool ok = false;
    double v = 0;
    // "1.000" is a thousand as a Turkish list writes it; "1.5" a point decimal.
    if (grouped.match(t).hasMatch()) {
        t.remove(u'.');
        t.replace(u',', u'.');
        v = t.toDouble(&ok);
    } else if (plain.match(t).hasMatch()) {
        // Either mark is the decimal point here: "2,5" and "2.5" both give 2.5.
        t.replace(u',', u'.');
        v = t.toDouble(&ok);
    } else if (exponent.match(t).hasMatch()) {
        v = t.toDouble(&ok);
    }
    // Both the conversion flag and finiteness are checked, so neither a failed conversion nor an
    // infinite value comes back.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString quantityProblem(double q)
{
    // NaN fails isfinite and both tests below, so it gets the "at least 1" text, as does 0.5.
    if (!std::isfinite(q) || q < 1) {
        if (q == 0)
            return QStringLiteral("Adet 0 olamaz.");
        return q < 0 ? QStringLiteral("Adet eksi olamaz.") : QStringLiteral("Adet en az 1 olmalı.");
    }
    // MaxQuantity itself passes; 10001 does not.
    if (q > MaxQuantity)
        return QStringLiteral("Adet en çok %1 olabilir.").arg(MaxQuantity);
    // Only whole numbers pass, so 2.5 read from "2,5" is refused here.
    if (q != std::floor(q))
        return QStringLiteral("Adet tam sayı olmalı.");
    return {};
}

QString codeKey(const QString &text)
{
    // Every Turkish letter maps to a plain upper-case ASCII letter, lower-case i included, so
    // "Çelik" and "celik" share the key CELIK.
    static const QHash<QChar, QChar> folded = {
        {u'ğ', u'G'}, {u'Ğ', u'G'}, {u'ü', u'U'}, {u'Ü', u'U'}, {u'ş', u'S'}, {u'Ş', u'S'}, {u'ö', u'O'},
        {u'Ö', u'O'}, {u'ç', u'C'}, {u'Ç', u'C'}, {u'ı', u'I'}, {u'İ', u'I'}, {u'i', u'I'},
    };
    QString key;
    key.reserve(text.size());
    for (QChar c : text) {
        // Separators are dropped: "AB-12/3" and "ab 12.3" both give AB123.
        if (c.isSpace() || c == u'.' || c == u'-' || c == u'/')
            continue;
        key += folded.value(c, c.toUpper());
    }
    return key;
}

Parsed parse(const QString &text, int maxLines)
{
    Parsed parsed;
    // A binary text returns at once with no entries and every count zero.
    if (looksBinary(text)) {
        parsed.binary = true;
        return parsed;
    }
    // Any of the three line endings splits, so lineNo counts the source's lines whatever ending it
    // uses.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i) {
        QStringList fields;
        // Fields empty after cleaning are dropped, so "ABC;;5" gives two fields.
        for (const QString &f : fieldsOf(lines.at(i))) {
            const QString c = cleaned(f);
            if (!c.isEmpty())
                fields << c;
        }
        // A blank line counts nowhere but still takes its number, so the next entry's lineNo skips
        // it.
        if (fields.isEmpty())
            continue;
        ++parsed.textLines;
        // Lines past maxLines are still counted in textLines and left, but not parsed.
        if (parsed.entries.size() >= maxLines) {
            ++parsed.left;
            continue;
        }
        Entry e;
        e.lineNo = i + 1;
        e.code = fields.first();
        // The quantity is the last field after the code that is a number; a
        // second field that is none is a quantity misread, unless the line
        // is a header.
        std::optional<double> q;
        // Scans from the last field back to the second, first number wins: "ABC;2;x" takes 2 with
        // code ABC.
        for (int f = fields.size() - 1; f > 0 && !q; --f)
            q = readQuantity(fields.at(f));
        // A header is taken only while fewer than ten entries exist, with two or more fields and
        // no number, as in "Kod;Adet".
        if (!q && fields.size() >= 2 && isHeaderWord(e.code) && parsed.entries.size() < 10) {
            // A spreadsheet's title lines above its header (text without a
            // digit, which no code is) go with it.
            static const QRegularExpression digit(QStringLiteral("\\d"));
            const qsizetype before = parsed.entries.size();
            // Entries so far without a digit are taken as title lines and removed; two of them
            // plus the header line make headers 3.
            parsed.entries.removeIf([](const Entry &t) { return !t.code.contains(digit); });
            parsed.headers += 1 + int(before - parsed.entries.size());
            continue;
        }
        if (q)
            e.quantity = *q;
        // Only a two-field line reports an unreadable quantity; with three or more fields and no
        // number the quantity stays 1 with no problem.
        if (!q && fields.size() == 2)
            e.quantityProblem = QStringLiteral("Adet okunamadı: %1").arg(fields.at(1).left(20));
        else
            e.quantityProblem = quantityProblem(e.quantity);
        // The lower limit is measured on the key, so "A-B" (key AB) is too short; the upper limit
        // is on the code as written.
        const int length = codeKey(e.code).size();
        if (length < MinCodeLength)
            e.problem = QStringLiteral("Kod en az %1 karakter olmalı.").arg(MinCodeLength);
        else if (e.code.size() > MaxCodeLength)
            e.problem = QStringLiteral("Kod çok uzun.");
        // Lines with a problem are kept, the problem set, not dropped.
        parsed.entries << e;
    }
    return parsed;
}

QList<Entry> orderEntries(const ds::DataSet &lines)
{
    QList<Entry> entries;
    const auto field = [&](const char *name) { return lines.findField(QLatin1StringView(name)); };
    const ds::Field *barkod = field("BARKOD");
    const ds::Field *finish = field("FINISHKOD");
    const ds::Field *stokno = field("STOKNO");
    const ds::Field *miktar = field("MIKTAR");
    for (int row = 0; row < lines.recordCount(); ++row) {
        Entry e;
        // lineNo is the row's 1-based position in the set.
        e.lineNo = row + 1;
        // The barcode is preferred; when its key is shorter than MinCodeLength the finish code is
        // used, if the set has that field.
        e.code = barkod ? barkod->asString(row).trimmed() : QString();
        if (codeKey(e.code).size() < MinCodeLength && finish)
            e.code = finish->asString(row).trimmed();
        e.stokno = stokno ? stokno->asInteger(row) : 0;
        // Without a MIKTAR field each line is taken at quantity 1.
        e.quantity = miktar ? miktar->asFloat(row) : 1;
        e.quantityProblem = quantityProblem(e.quantity);
        // Checked again after the fallback, so a line is marked only when neither code is long
        // enough.
        if (codeKey(e.code).size() < MinCodeLength)
            e.problem = QStringLiteral("Satırın kodu yok.");
        entries << e;
    }
    return entries;
}

Candidate candidateAt(const ds::DataSet &rows, int row)
{
    // Each call looks the field up by name; a missing field gives an empty text or 0.
    const auto text = [&](const char *name) {
        const ds::Field *f = rows.findField(QLatin1StringView(name));
        return f ? f->asString(row) : QString();
    };
    const auto number = [&](const char *name) {
        const ds::Field *f = rows.findField(QLatin1StringView(name));
        return f ? f->asFloat(row) : 0.0;
    };
    Candidate c;
    // STOK_STOKNO first; a zero there, or no such field, falls back to STOKNO.
    c.stokno = int(number("STOK_STOKNO"));
    if (c.stokno == 0)
        c.stokno = int(number("STOKNO"));
    c.kod = text("KOD");
    c.barkod = text("BARKOD");
    c.adi = text("ADI");
    if (c.adi.isEmpty())
        c.adi = text("STOKADI");
    c.marka = text("MARKA");
    c.model = text("MODEL");
    c.finishkod = text("FINISHKOD");
    c.birim = text("BIRIM");
    c.indirimyazi = text("INDIRIMYAZI");
    const ds::Field *durum = rows.findField(QStringLiteral("DURUM"));
    // A missing or null DURUM becomes -1, kept apart from a stored 0.
    c.durum = durum && !durum->isNull(row) ? durum->asInteger(row) : -1;
    c.k = int(number("K"));
    c.kdv = number("KDV");
    c.fiyat = number("FIYAT");
    c.netfiyat = number("NETFIYAT");
    c.kdvdahil = number("KDVDAHIL");
    c.ind[0] = number("IND1");
    c.ind[1] = number("IND2");
    c.ind[2] = number("IND3");
    c.ind[3] = number("IND4");
    // Trimmed, empty ones skipped, duplicates kept once in first-seen order, compared as exact
    // text rather than by codeKey.
    for (const char *oem : {"OEM1", "OEM2", "OEM3", "OEM4", "OEMNO"}) {
        const QString o = text(oem).trimmed();
        if (!o.isEmpty() && !c.oems.contains(o))
            c.oems << o;
    }
    return c;
}

Match match(const ds::DataSet &rows, const QString &code, int stokno, int cap)
{
    Match m;
    // A key that is empty, from a code made only of blanks and separators, matches no row exactly,
    // so every row goes to others.
    const QString key = codeKey(code);
    static const char *const codeFields[] = {"KOD", "BARKOD", "FINISHKOD", "URETICIKODU", "OEM1",
                                             "OEM2", "OEM3", "OEM4",    "OEMNO"};
    QList<const ds::Field *> fields;
    // Only the code fields the set actually has are compared.
    for (const char *name : codeFields)
        if (const ds::Field *f = rows.findField(QLatin1StringView(name)))
            fields << f;
    const ds::Field *number = rows.findField(QStringLiteral("STOK_STOKNO"));
    QList<int> exact;
    QList<int> others;
    for (int row = 0; row < rows.recordCount(); ++row) {
        // With a stokno, rows of other items are skipped, and every row is when the set has no
        // STOK_STOKNO field.
        if (stokno > 0 && (!number || number->asInteger(row) != stokno))
            continue;
        bool same = false;
        for (const ds::Field *f : fields)
            same = same || (!key.isEmpty() && codeKey(f->asString(row)) == key);
        (same ? exact : others) << row;
    }
    m.exact = !exact.isEmpty();
    // Exact rows, when any, replace the rest entirely; both lists are cut to cap in row order, so
    // 3 exact rows and 40 others with cap 20 give those 3 and exact true.
    const QList<int> &taken = m.exact ? exact : others;
    for (int i = 0; i < taken.size() && i < cap; ++i)
        m.candidates << candidateAt(rows, taken.at(i));
    return m;
}

QList<Candidate> equivalents(const ds::DataSet &rows, const Candidate &item)
{
    QSet<QString> keys;
    for (const QString &o : item.oems)
        keys.insert(codeKey(o));
    // The empty key is dropped, so OEM numbers made only of separators, such as "-", link nothing;
    // an item without OEMs finds nothing.
    keys.remove(QString());
    QList<Candidate> found;
    // Seeded with the item's own number so it is left out; each found number is added, so later
    // rows of the same item are skipped.
    QSet<int> seen{item.stokno};
    for (int row = 0; row < rows.recordCount(); ++row) {
        Candidate c = candidateAt(rows, row);
        if (seen.contains(c.stokno))
            continue;
        bool shares = false;
        for (const QString &o : c.oems)
            shares = shares || keys.contains(codeKey(o));
        if (shares) {
            seen.insert(c.stokno);
            found << c;
        }
    }
    return found;
}

} // namespace quickorder
