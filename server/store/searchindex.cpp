// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/store/searchindex.h"

#include "server/store/error.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <queue>

namespace server {

using store::exec;

namespace {

// Kept in `ayar` under "arama": a database indexed by an older layout is
// indexed again on start.
const QString IndexLayout = QStringLiteral("2");
// A word whose name part spans more vocabulary words than this, or whose
// code part more items than CodeCap, is "broad": it never drives the plan.
constexpr int MaxTokens = 64;
constexpr int CodeCap = 100000;
// A word other than the driver whose name words hold at most this many items
// is read whole into memory instead of being checked item by item (its code
// hits are at hand anyway).
constexpr qint64 HoldCap = 20000;
// The ordered walk over every item (all words broad) gives up after this
// many items, so a text like "A 1" costs a bounded time.
constexpr int MaxWalk = 300000;
// From this many queued items on, when they are half the catalogue or more,
// the whole index is made anew instead.
constexpr int BulkFrom = 5000;

bool isPostgres() { return store::config().isPostgres(); }

// Above every other text: the end of a prefix range.
const QString &rangeEnd()
{
    static const QString end = QString::fromUcs4(U"\U0010FFFF", 1);
    return end;
}

bool hasLetterOrDigit(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString trimPunctuation(QStringView word)
{
    qsizetype from = 0, to = word.size();
    while (from < to && !word[from].isLetterOrNumber() && !word[from].isSurrogate())
        ++from;
    while (to > from && !word[to - 1].isLetterOrNumber() && !word[to - 1].isSurrogate())
        --to;
    return word.sliced(from, to - from).toString();
}

// Suffixes of at least three characters (code points, not UTF-16 units):
// "the middle of a word" is the start of one of them.
QStringList suffixes(const QString &word)
{
    QStringList out;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i].isLowSurrogate())
            continue;
        const QStringView rest = QStringView(word).sliced(i);
        if (rest.toUcs4().size() < 3)
            break;
        out << rest.toString();
    }
    return out;
}

qsizetype codePoints(const QString &s)
{
    return s.toUcs4().size();
}

struct ItemKeys
{
    QString sira;
    QStringList words; // distinct name words
    QStringList codes; // distinct code keys
    QString adlar() const { return words.isEmpty() ? QString() : u' ' + words.join(u' ') + u' '; }
    QString kodlar() const { return codes.isEmpty() ? QString() : u' ' + codes.join(u' ') + u' '; }
};

QStringList wordsOfText(const QString &spaced)
{
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

// --- the statements of the index, written once for both databases

QString sql(const char *text) { return store::dialect(QString::fromLatin1(text)); }

const char *const SearchSchema[] = {
    "CREATE TABLE IF NOT EXISTS stok_ara (stokno INTEGER PRIMARY KEY, sira %KEY% NOT NULL, adlar TEXT NOT NULL,"
    " kodlar TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS stok_ara_sira ON stok_ara (sira, stokno)",
    "CREATE TABLE IF NOT EXISTS stok_kelime (kelime %KEY% NOT NULL, sira %KEY% NOT NULL, stokno INTEGER NOT NULL,"
    " PRIMARY KEY (kelime, sira, stokno))%WITHOUT_ROWID%",
    "CREATE TABLE IF NOT EXISTS kelime (kelime %KEY% PRIMARY KEY, adet INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS kelime_ek (ek %KEY% NOT NULL, kelime %KEY% NOT NULL,"
    " PRIMARY KEY (ek, kelime))%WITHOUT_ROWID%",
    "CREATE TABLE IF NOT EXISTS stok_kodlari (kod %KEY% NOT NULL, sira %KEY% NOT NULL, stokno INTEGER NOT NULL,"
    " PRIMARY KEY (kod, sira, stokno))%WITHOUT_ROWID%",
    "CREATE TABLE IF NOT EXISTS stok_degisen (stokno INTEGER NOT NULL)",
    // The stock stamp: raised by every change of `stok` (its triggers below),
    // so results kept ready know when they are out of date.
    "CREATE TABLE IF NOT EXISTS stok_surum (n BIGINT NOT NULL)",
    "INSERT INTO stok_surum (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM stok_surum)",
    // Replaced by the tables above.
    "DROP TABLE IF EXISTS stok_anahtar",
    "DROP INDEX IF EXISTS stok_barkod",
};

// What the index is made of: a change of price or stock (the ERP's update
// every few minutes) queues nothing, nor does an import that writes a name
// as it was.
#define IndexedColumns                                                                                            \
    "stokno, kod, kod_ara, adi, digeradi, marka, model, anagrup, barkod, oem1, oem2, oem3, oem4, oemno, ureticikodu," \
    " finishkod, aktif"
#define IndexedChanged(differs)                                                                                   \
    "OLD.stokno <> NEW.stokno OR OLD.kod " differs " NEW.kod OR OLD.kod_ara " differs " NEW.kod_ara OR OLD.adi " differs   \
    " NEW.adi OR OLD.digeradi " differs " NEW.digeradi OR OLD.marka " differs " NEW.marka OR OLD.model " differs          \
    " NEW.model OR OLD.anagrup " differs " NEW.anagrup OR OLD.barkod " differs " NEW.barkod OR OLD.oem1 " differs         \
    " NEW.oem1 OR OLD.oem2 " differs " NEW.oem2 OR OLD.oem3 " differs " NEW.oem3 OR OLD.oem4 " differs " NEW.oem4"        \
    " OR OLD.oemno " differs " NEW.oemno OR OLD.ureticikodu " differs " NEW.ureticikodu OR OLD.finishkod " differs        \
    " NEW.finishkod OR OLD.aktif <> NEW.aktif"

const char *const SqliteSchema[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS stok_kodara USING fts5(kodlar, content='stok_ara', content_rowid='stokno',"
    " tokenize='trigram case_sensitive 1', detail='none')",
    "CREATE TRIGGER IF NOT EXISTS stok_degisti_ekle AFTER INSERT ON stok BEGIN"
    " INSERT INTO stok_degisen (stokno) VALUES (NEW.stokno); END",
    "CREATE TRIGGER IF NOT EXISTS stok_degisti_guncelle AFTER UPDATE OF " IndexedColumns " ON stok"
    " WHEN " IndexedChanged("IS NOT") " BEGIN"
    " INSERT INTO stok_degisen (stokno) VALUES (OLD.stokno);"
    " INSERT INTO stok_degisen (stokno) SELECT NEW.stokno WHERE NEW.stokno <> OLD.stokno; END",
    "CREATE TRIGGER IF NOT EXISTS stok_degisti_sil AFTER DELETE ON stok BEGIN"
    " INSERT INTO stok_degisen (stokno) VALUES (OLD.stokno); END",
    "CREATE TRIGGER IF NOT EXISTS stok_surum_ekle AFTER INSERT ON stok BEGIN UPDATE stok_surum SET n = n + 1; END",
    "CREATE TRIGGER IF NOT EXISTS stok_surum_guncelle AFTER UPDATE ON stok BEGIN UPDATE stok_surum SET n = n + 1; END",
    "CREATE TRIGGER IF NOT EXISTS stok_surum_sil AFTER DELETE ON stok BEGIN UPDATE stok_surum SET n = n + 1; END",
};

const char *const PostgresSchema[] = {
    "CREATE EXTENSION IF NOT EXISTS pg_trgm",
    "CREATE INDEX IF NOT EXISTS stok_ara_kodlar ON stok_ara USING gin (kodlar gin_trgm_ops)",
    "CREATE OR REPLACE FUNCTION stok_degisti() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP <> 'INSERT' THEN INSERT INTO stok_degisen (stokno) VALUES (OLD.stokno); END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO stok_degisen (stokno) VALUES (NEW.stokno); END IF;"
    " RETURN NULL; END $$",
    // (A trigger's condition may name OLD only for updates: two triggers.)
    "CREATE OR REPLACE TRIGGER stok_degisti AFTER INSERT OR DELETE ON stok FOR EACH ROW EXECUTE FUNCTION stok_degisti()",
    "CREATE OR REPLACE TRIGGER stok_degisti_guncelle AFTER UPDATE OF " IndexedColumns " ON stok FOR EACH ROW"
    " WHEN (" IndexedChanged("IS DISTINCT FROM") ") EXECUTE FUNCTION stok_degisti()",
    "CREATE OR REPLACE FUNCTION stok_surum_art() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " UPDATE stok_surum SET n = n + 1; RETURN NULL; END $$",
    "CREATE OR REPLACE TRIGGER stok_surum AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON stok FOR EACH STATEMENT"
    " EXECUTE FUNCTION stok_surum_art()",
};

void run(QSqlDatabase db, const QString &statement, const QVariantList &binds)
{
    SqlRows q(db, statement, binds);
    while (q.next()) {
    }
}

// The columns an item's keys are read from, after its stock number: the sort
// key, five name fields, then the codes.
const QString ItemColumns = QStringLiteral(
    "stokno, kod_ara, adi, digeradi, marka, model, anagrup, kod, barkod, oem1, oem2, oem3, oem4, oemno, ureticikodu,"
    " finishkod");

ItemKeys keysOf(SqlRows &item)
{
    ItemKeys k;
    k.sira = item.text(1);
    QSet<QString> seen;
    for (int f = 2; f <= 6; ++f) {
        for (const QString &raw : searchKey(item.text(f)).split(u' ', Qt::SkipEmptyParts)) {
            const QString w = trimPunctuation(raw);
            if (hasLetterOrDigit(w) && !seen.contains(w)) {
                seen.insert(w);
                k.words << w;
            }
        }
    }
    seen.clear();
    for (int f = 7; f < item.columnCount(); ++f) {
        const QString c = codeKey(item.text(f));
        if (!c.isEmpty() && !seen.contains(c)) {
            seen.insert(c);
            k.codes << c;
        }
    }
    return k;
}

// The whole index made anew from the active items, table by table in bulk:
// for a catalogue loaded or changed as a whole (a first import, the demo).
void rebuildAll(QSqlDatabase db, const std::function<void(int)> &progress)
{
    for (const char *table : {"stok_ara", "stok_kelime", "kelime", "kelime_ek", "stok_kodlari"})
        exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    if (!isPostgres())
        exec(db, QStringLiteral("INSERT INTO stok_kodara (stok_kodara) VALUES ('delete-all')"));
    BulkRows ara = BulkRows::insert(db, "stok_ara", {{"stokno", BulkRows::Integer}, {"sira", BulkRows::Text}, {"adlar", BulkRows::Text}, {"kodlar", BulkRows::Text}});
    BulkRows words = BulkRows::insert(db, "stok_kelime", {{"kelime", BulkRows::Text}, {"sira", BulkRows::Text}, {"stokno", BulkRows::Integer}});
    BulkRows codes = BulkRows::insert(db, "stok_kodlari", {{"kod", BulkRows::Text}, {"sira", BulkRows::Text}, {"stokno", BulkRows::Integer}});
    QHash<QString, qint64> counts;
    qint64 after = -1;
    int done = 0;
    for (;;) {
        std::vector<std::pair<qint64, ItemKeys>> page;
        {
            SqlRows item(db,
                         QStringLiteral("SELECT ") + ItemColumns
                             + QStringLiteral(" FROM stok WHERE stokno > ? AND aktif = 1 ORDER BY stokno LIMIT 5000"),
                         {after});
            while (item.next())
                page.emplace_back(item.integer(0), keysOf(item));
        }
        if (page.empty())
            break;
        for (const auto &[stokno, k] : page) {
            ara.add({stokno, k.sira, k.adlar(), k.kodlar()});
            for (const QString &w : k.words) {
                words.add({w, k.sira, stokno});
                ++counts[w];
            }
            for (const QString &c : k.codes)
                codes.add({c, k.sira, stokno});
            if (progress && ++done % 50000 == 0)
                progress(done);
        }
        after = page.back().first;
    }
    ara.flush();
    words.flush();
    codes.flush();
    BulkRows vocabulary = BulkRows::insert(db, "kelime", {{"kelime", BulkRows::Text}, {"adet", BulkRows::Integer}});
    BulkRows suffixRows = BulkRows::insert(db, "kelime_ek", {{"ek", BulkRows::Text}, {"kelime", BulkRows::Text}});
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        vocabulary.add({it.key(), it.value()});
        for (const QString &s : suffixes(it.key()))
            suffixRows.add({s, it.key()});
    }
    vocabulary.flush();
    suffixRows.flush();
    if (!isPostgres())
        exec(db, QStringLiteral("INSERT INTO stok_kodara (stok_kodara) VALUES ('rebuild')"));
}

// The given items indexed again (or dropped, when gone or inactive), a few
// hundred at a time; the vocabulary's counts change once per word at the end,
// not once per item (a row updated thousands of times in one transaction
// slows PostgreSQL with every version).
void indexItems(QSqlDatabase db, const std::vector<qint64> &ids, const std::function<void(int)> &progress)
{
    QHash<QString, qint64> delta;
    int done = 0;
    for (size_t from = 0; from < ids.size(); from += 500) {
        const std::vector<qint64> batch(ids.begin() + qsizetype(from), ids.begin() + qsizetype(std::min(ids.size(), from + 500)));
        const QString list = store::idList(batch);
        struct Old
        {
            qint64 stokno;
            QString sira, adlar, kodlar;
        };
        std::vector<Old> old;
        {
            SqlRows q(db, QStringLiteral("SELECT stokno, sira, adlar, kodlar FROM stok_ara WHERE stokno ") + store::inIdList(),
                      {list});
            while (q.next())
                old.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
        }
        for (const Old &o : old) {
            for (const QString &w : wordsOfText(o.adlar)) {
                run(db, QStringLiteral("DELETE FROM stok_kelime WHERE kelime = ? AND sira = ? AND stokno = ?"), {w, o.sira, o.stokno});
                --delta[w];
            }
            for (const QString &c : wordsOfText(o.kodlar))
                run(db, QStringLiteral("DELETE FROM stok_kodlari WHERE kod = ? AND sira = ? AND stokno = ?"), {c, o.sira, o.stokno});
            if (!isPostgres())
                run(db, QStringLiteral("INSERT INTO stok_kodara (stok_kodara, rowid, kodlar) VALUES ('delete', ?, ?)"),
                    {o.stokno, o.kodlar});
        }
        if (!old.empty())
            run(db, QStringLiteral("DELETE FROM stok_ara WHERE stokno ") + store::inIdList(), {list});
        std::vector<std::pair<qint64, ItemKeys>> items;
        {
            SqlRows item(db, QStringLiteral("SELECT ") + ItemColumns + QStringLiteral(" FROM stok WHERE aktif = 1 AND stokno ")
                                 + store::inIdList(),
                         {list});
            while (item.next())
                items.emplace_back(item.integer(0), keysOf(item));
        }
        for (const auto &[stokno, k] : items) {
            const QString kodlar = k.kodlar();
            run(db, QStringLiteral("INSERT INTO stok_ara (stokno, sira, adlar, kodlar) VALUES (?, ?, ?, ?)"),
                {stokno, k.sira, k.adlar(), kodlar});
            if (!isPostgres())
                run(db, QStringLiteral("INSERT INTO stok_kodara (rowid, kodlar) VALUES (?, ?)"), {stokno, kodlar});
            for (const QString &w : k.words) {
                run(db, QStringLiteral("INSERT INTO stok_kelime (kelime, sira, stokno) VALUES (?, ?, ?)"), {w, k.sira, stokno});
                ++delta[w];
            }
            for (const QString &c : k.codes)
                run(db, QStringLiteral("INSERT INTO stok_kodlari (kod, sira, stokno) VALUES (?, ?, ?)"), {c, k.sira, stokno});
        }
        done += int(batch.size());
        if (progress && done % 50000 < 500 && done >= 50000)
            progress(done);
    }
    for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
        if (it.value() == 0)
            continue;
        const QString &w = it.key();
        qint64 now = 0;
        {
            SqlRows count(db,
                          QStringLiteral("INSERT INTO kelime (kelime, adet) VALUES (?, ?) ON CONFLICT (kelime)"
                                         " DO UPDATE SET adet = kelime.adet + excluded.adet RETURNING adet"),
                          {w, it.value()});
            now = count.next() ? count.integer(0) : 0;
        }
        if (now <= 0) {
            run(db, QStringLiteral("DELETE FROM kelime WHERE kelime = ?"), {w});
            for (const QString &s : suffixes(w))
                run(db, QStringLiteral("DELETE FROM kelime_ek WHERE ek = ? AND kelime = ?"), {s, w});
        } else if (now == it.value()) {
            // A word the vocabulary did not have: its suffixes too.
            for (const QString &s : suffixes(w))
                run(db, QStringLiteral("INSERT INTO kelime_ek (ek, kelime) VALUES (?, ?) ON CONFLICT DO NOTHING"), {s, w});
        }
    }
}

// --- matching, the same rules the index answers (docs/server.md)

struct Word
{
    QString text; // folded word
    QString code; // its code key
    bool longWord() const { return codePoints(text) >= 3; }
    bool longCode() const { return codePoints(code) >= 3; }
};

bool matches(const Word &w, const QString &adlar, const QString &kodlar)
{
    const bool name = w.longWord() ? adlar.contains(w.text) : adlar.contains(u' ' + w.text);
    if (name)
        return true;
    if (w.code.isEmpty())
        return false;
    return w.longCode() ? kodlar.contains(w.code) : kodlar.contains(u' ' + w.code);
}

// sira is kept as the database's UTF-8: compared byte by byte it sorts as
// the database sorts it (code point order), and needs no conversion.
struct Hit
{
    QByteArray sira;
    qint64 stokno;
    bool operator<(const Hit &o) const { return sira != o.sira ? sira < o.sira : stokno < o.stokno; }
    bool operator==(const Hit &o) const { return stokno == o.stokno; }
};

QString globPattern(const QString &code)
{
    QString p = QStringLiteral("*");
    for (QChar c : code) {
        if (c == u'*' || c == u'?' || c == u'[')
            p += u'[' + QString(c) + u']';
        else
            p += c;
    }
    return p + u'*';
}

QString likePattern(const QString &code)
{
    QString p = QStringLiteral("%");
    for (QChar c : code) {
        if (c == u'%' || c == u'_' || c == u'\\')
            p += u'\\';
        p += c;
    }
    return p + u'%';
}

// Items whose code keys contain code (three or more characters), through the
// trigram index; at most cap + 1, unordered, without their sort keys.
std::vector<Hit> codesContaining(QSqlDatabase db, const QString &code, int cap)
{
    QString sql, pattern;
    if (isPostgres()) {
        sql = QStringLiteral("SELECT stokno FROM stok_ara WHERE kodlar LIKE ? LIMIT ?");
        pattern = likePattern(code);
    } else if (codePoints(code) == 3) {
        // One trigram is the whole answer: no second look at the text.
        sql = QStringLiteral("SELECT rowid FROM stok_kodara WHERE stok_kodara MATCH ? LIMIT ?");
        pattern = u'"' + QString(code).replace(u'"', QStringLiteral("\"\"")) + u'"';
    } else {
        sql = QStringLiteral("SELECT rowid FROM stok_kodara WHERE kodlar GLOB ? LIMIT ?");
        pattern = globPattern(code);
    }
    std::vector<Hit> hits;
    SqlRows q(db, sql, {pattern, cap + 1});
    while (q.next())
        hits.push_back({QByteArray(), q.integer(0)});
    return hits;
}

// The hits with their sort keys, in result order.
void sortWithKeys(QSqlDatabase db, std::vector<Hit> &hits)
{
    if (!hits.empty() && hits.front().sira.isNull()) {
        std::vector<qint64> ids;
        ids.reserve(hits.size());
        for (const Hit &h : hits)
            ids.push_back(h.stokno);
        hits.clear();
        SqlRows q(db, QStringLiteral("SELECT sira, stokno FROM stok_ara WHERE stokno ") + store::inIdList(),
                  {store::idList(ids)});
        while (q.next())
            hits.push_back({q.utf8(0).toByteArray(), q.integer(1)});
    }
    std::sort(hits.begin(), hits.end());
}

std::vector<Hit> codesStartingWith(QSqlDatabase db, const QString &code, int cap)
{
    std::vector<Hit> hits;
    SqlRows q(db, QStringLiteral("SELECT sira, stokno FROM stok_kodlari WHERE kod >= ? AND kod < ? LIMIT ?"),
              {code, QString(code + rangeEnd()), cap + 1});
    while (q.next())
        hits.push_back({q.utf8(0).toByteArray(), q.integer(1)});
    return hits;
}

// One vocabulary word's items in (sira, stokno) order, read page by page.
class WordStream
{
public:
    WordStream(QSqlDatabase db, QString word) : m_db(db), m_word(std::move(word)) {}
    const Hit *peek()
    {
        if (m_at >= m_page.size() && !m_done)
            fill();
        return m_at < m_page.size() ? &m_page[m_at] : nullptr;
    }
    void pop() { ++m_at; }

private:
    void fill()
    {
        const Hit after = m_page.empty() ? Hit{QByteArray(), -1} : m_page.back();
        m_page.clear();
        m_at = 0;
        SqlRows q(m_db,
                  QStringLiteral("SELECT sira, stokno FROM stok_kelime WHERE kelime = ? AND (sira, stokno) > (?, ?)"
                                 " ORDER BY sira, stokno LIMIT ?"),
                  {m_word, QString::fromUtf8(after.sira), after.stokno, m_pageSize});
        while (q.next())
            m_page.push_back({q.utf8(0).toByteArray(), q.integer(1)});
        m_done = int(m_page.size()) < m_pageSize;
        m_pageSize = std::min(m_pageSize * 4, 16384);
    }
    QSqlDatabase m_db;
    QString m_word;
    std::vector<Hit> m_page;
    size_t m_at = 0;
    int m_pageSize = 512;
    bool m_done = false;
};

// What one word of the text can match, and roughly how many items.
struct WordPlan
{
    Word word;
    QStringList vocabulary; // name words containing (or starting with) it
    std::vector<Hit> codeHits;
    qint64 estimate = 0;
    bool broad = false;
    // Every item it matches, when few enough to hold: checking the driver's
    // items then costs no database reads.
    QSet<qint64> members;
    bool held = false;
};

WordPlan planWord(QSqlDatabase db, const Word &w)
{
    WordPlan p;
    p.word = w;
    SqlRows names(db,
                  w.longWord()
                      ? QStringLiteral("SELECT k.kelime, k.adet FROM kelime k WHERE k.kelime IN"
                                       " (SELECT kelime FROM kelime_ek WHERE ek >= ? AND ek < ?) LIMIT ?")
                      : QStringLiteral("SELECT kelime, adet FROM kelime WHERE kelime >= ? AND kelime < ? LIMIT ?"),
                  {w.text, QString(w.text + rangeEnd()), MaxTokens + 1});
    while (names.next()) {
        p.vocabulary << names.text(0);
        p.estimate += names.integer(1);
    }
    if (p.vocabulary.size() > MaxTokens)
        p.broad = true;
    if (!w.code.isEmpty()) {
        p.codeHits = w.longCode() ? codesContaining(db, w.code, CodeCap) : codesStartingWith(db, w.code, CodeCap);
        if (int(p.codeHits.size()) > CodeCap)
            p.broad = true;
        p.estimate += qint64(p.codeHits.size());
    }
    if (p.broad)
        p.estimate = std::numeric_limits<qint64>::max();
    return p;
}

// The driving word's items in order: its vocabulary words' streams and its
// code hits, merged, each item once.
class DriverStream
{
public:
    DriverStream(QSqlDatabase db, const WordPlan &plan) : m_codes(plan.codeHits)
    {
        for (const QString &w : plan.vocabulary)
            m_streams.push_back(std::make_unique<WordStream>(db, w));
    }
    bool next(Hit &out)
    {
        for (;;) {
            const Hit *best = m_code < m_codes.size() ? &m_codes[m_code] : nullptr;
            WordStream *from = nullptr;
            for (const auto &s : m_streams) {
                const Hit *h = s->peek();
                if (h && (!best || *h < *best)) {
                    best = h;
                    from = s.get();
                }
            }
            if (!best)
                return false;
            out = *best;
            if (from)
                from->pop();
            else
                ++m_code;
            if (out.stokno != m_last) {
                m_last = out.stokno;
                return true;
            }
        }
    }

private:
    std::vector<std::unique_ptr<WordStream>> m_streams;
    const std::vector<Hit> &m_codes;
    size_t m_code = 0;
    qint64 m_last = -1;
};

// The name and code texts of a batch of items, for checking the other words.
QHash<qint64, std::pair<QString, QString>> textsOf(QSqlDatabase db, const std::vector<Hit> &batch)
{
    std::vector<qint64> ids;
    ids.reserve(batch.size());
    for (const Hit &h : batch)
        ids.push_back(h.stokno);
    QHash<qint64, std::pair<QString, QString>> texts;
    SqlRows q(db, QStringLiteral("SELECT stokno, adlar, kodlar FROM stok_ara WHERE stokno ") + store::inIdList(),
              {store::idList(ids)});
    while (q.next())
        texts.insert(q.integer(0), {q.text(1), q.text(2)});
    return texts;
}

} // namespace

QStringList searchWords(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString &part : searchKey(text).split(blanks, Qt::SkipEmptyParts)) {
        const QString w = trimPunctuation(part);
        if (hasLetterOrDigit(w))
            words << w;
    }
    return words;
}

QString codeKey(const QString &text)
{
    QString key = searchKey(text);
    key.removeIf([](QChar c) { return c.isSpace() || c == u'.' || c == u'-' || c == u'/'; });
    return key;
}

namespace searchindex {

void create(QSqlDatabase db)
{
    for (const char *statement : SearchSchema)
        exec(db, sql(statement));
    if (isPostgres()) {
        for (const char *statement : PostgresSchema)
            exec(db, sql(statement));
    } else {
        // A database from before the update trigger looked at what changed
        // queued every item whose price changed.
        const QString trigger = store::scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger'"
                                                                 " AND name = 'stok_degisti_guncelle'"))
                                    .toString();
        if (!trigger.isEmpty() && !trigger.contains(QLatin1StringView(" WHEN ")))
            exec(db, QStringLiteral("DROP TRIGGER stok_degisti_guncelle"));
        for (const char *statement : SqliteSchema)
            exec(db, sql(statement));
    }
    const QVariant layout = store::scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'arama'"));
    if (layout.toString() == IndexLayout)
        return;
    // A catalogue from before the index (or from an older layout): start
    // afresh and queue every item.
    store::Transaction t(db);
    for (const char *table : {"stok_ara", "stok_kelime", "kelime", "kelime_ek", "stok_kodlari", "stok_degisen"})
        exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    if (!isPostgres())
        exec(db, QStringLiteral("INSERT INTO stok_kodara (stok_kodara) VALUES ('delete-all')"));
    exec(db, QStringLiteral("INSERT INTO stok_degisen (stokno) SELECT stokno FROM stok"));
    exec(db, QStringLiteral("DELETE FROM ayar WHERE anahtar = 'arama'"));
    exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES ('arama', ?)"), {IndexLayout});
    t.commit();
}

int indexQueued(QSqlDatabase db, const std::function<void(int)> &progress)
{
    std::vector<qint64> queued;
    {
        SqlRows q(db, QStringLiteral("DELETE FROM stok_degisen RETURNING stokno"));
        while (q.next())
            queued.push_back(q.integer(0));
    }
    std::sort(queued.begin(), queued.end());
    queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
    if (queued.empty())
        return 0;
    // Half the catalogue or more (a first import, the demo): made anew in
    // bulk, which costs about what indexing a tenth of it item by item does.
    const qint64 items = store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok")).toLongLong();
    if (queued.size() >= size_t(BulkFrom) && qint64(queued.size()) * 2 >= items) {
        rebuildAll(db, progress);
        return int(queued.size());
    }
    indexItems(db, queued, progress);
    // Indexing item by item leaves the trigram index in many small segments,
    // which slows every code search several times; merge them after a bulk.
    if (!isPostgres() && queued.size() >= 10000)
        exec(db, QStringLiteral("INSERT INTO stok_kodara (stok_kodara) VALUES ('optimize')"));
    return int(queued.size());
}

void catchUp(QSqlDatabase db, const std::function<void(int)> &progress)
{
    {
        SqlRows any(db, QStringLiteral("SELECT stokno FROM stok_degisen LIMIT 1"));
        if (!any.next())
            return;
    }
    store::Transaction t(db);
    indexQueued(db, progress);
    t.commit();
}

std::vector<qint64> find(QSqlDatabase db, const QString &text, int limit)
{
    std::vector<qint64> found;
    const QStringList texts = searchWords(text);
    if (texts.isEmpty() || limit <= 0)
        return found;
    std::vector<Word> words;
    for (const QString &t : texts)
        words.push_back({t, codeKey(t)});
    const QString whole = codeKey(texts.join(u' '));
    QSet<qint64> taken;
    auto take = [&](qint64 stokno) {
        if (int(found.size()) < limit && !taken.contains(stokno)) {
            taken.insert(stokno);
            found.push_back(stokno);
        }
    };

    // Exact codes, barcodes and OEM numbers first.
    {
        SqlRows exact(db, QStringLiteral("SELECT stokno FROM stok_kodlari WHERE kod = ? ORDER BY sira, stokno"), {whole});
        while (exact.next())
            take(exact.integer(0));
    }

    // Several words may also be one code typed with blanks ("627 98").
    std::vector<Hit> wholeCode;
    if (words.size() > 1 && codePoints(whole) >= 3) {
        wholeCode = codesContaining(db, whole, CodeCap);
        sortWithKeys(db, wholeCode);
    }

    // The plan: the word with the fewest matching keys drives; the others are
    // checked on its items. When every word is broad, walk all items in order.
    std::vector<WordPlan> plans;
    for (const Word &w : words)
        plans.push_back(planWord(db, w));
    const auto driver = std::min_element(plans.begin(), plans.end(),
                                         [](const WordPlan &a, const WordPlan &b) { return a.estimate < b.estimate; });
    if (!driver->broad)
        sortWithKeys(db, driver->codeHits);
    // The other words' items are held in memory when few (a code-only word's
    // hits are at hand already); the rest are checked on the item's texts.
    bool needTexts = false;
    for (WordPlan &p : plans) {
        if (&p == &*driver || p.broad || (!p.vocabulary.isEmpty() && p.estimate > HoldCap))
            continue;
        for (const Hit &h : p.codeHits)
            p.members.insert(h.stokno);
        for (const QString &w : std::as_const(p.vocabulary)) {
            WordStream all(db, w);
            for (const Hit *h = all.peek(); h; all.pop(), h = all.peek())
                p.members.insert(h->stokno);
        }
        p.held = true;
    }
    for (const WordPlan &p : plans)
        needTexts = needTexts || (&p != &*driver && !p.held);
    auto othersHold = [&](qint64 stokno) {
        for (const WordPlan &p : plans) {
            if (&p != &*driver && p.held && !p.members.contains(stokno))
                return false;
        }
        return true;
    };
    auto othersMatch = [&](const QString &adlar, const QString &kodlar) {
        for (const WordPlan &p : plans) {
            if (&p != &*driver && !p.held && !matches(p.word, adlar, kodlar))
                return false;
        }
        return true;
    };

    size_t inWhole = 0;
    auto emitUpTo = [&](const Hit *h) {
        // Whole-code hits that sort before h (or all of them at the end).
        while (inWhole < wholeCode.size() && (!h || wholeCode[inWhole] < *h))
            take(wholeCode[inWhole++].stokno);
    };

    if (!driver->broad) {
        DriverStream stream(db, *driver);
        const bool check = plans.size() > 1;
        std::vector<Hit> batch;
        Hit h;
        bool more = true;
        while (more && int(found.size()) < limit) {
            batch.clear();
            while (batch.size() < (check ? 512u : 4096u) && (more = stream.next(h)))
                batch.push_back(h);
            if (check)
                std::erase_if(batch, [&](const Hit &b) { return !othersHold(b.stokno); });
            const auto itemTexts = needTexts ? textsOf(db, batch) : QHash<qint64, std::pair<QString, QString>>();
            for (const Hit &b : batch) {
                emitUpTo(&b);
                if (!needTexts) {
                    take(b.stokno);
                    continue;
                }
                const auto t = itemTexts.constFind(b.stokno);
                if (t != itemTexts.cend() && othersMatch(t->first, t->second))
                    take(b.stokno);
            }
        }
    } else {
        Hit after{QByteArray(), -1};
        int walked = 0;
        bool more = true;
        while (more && int(found.size()) < limit && walked < MaxWalk) {
            SqlRows q(db,
                      QStringLiteral("SELECT sira, stokno, adlar, kodlar FROM stok_ara WHERE (sira, stokno) > (?, ?)"
                                     " ORDER BY sira, stokno LIMIT 2048"),
                      {QString::fromUtf8(after.sira), after.stokno});
            int rows = 0;
            while (q.next()) {
                ++rows;
                after = {q.utf8(0).toByteArray(), q.integer(1)};
                emitUpTo(&after);
                const QString adlar = q.text(2), kodlar = q.text(3);
                if (matches(driver->word, adlar, kodlar) && othersHold(after.stokno) && othersMatch(adlar, kodlar))
                    take(after.stokno);
            }
            walked += rows;
            more = rows == 2048;
        }
    }
    emitUpTo(nullptr);
    return found;
}

} // namespace searchindex

void writeCustomerSearchKeys(QSqlDatabase db)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT carino, carikod, cariadi, yetkili, ilce, sehir, ozelkod, anagrup, altgrup,"
                                      " vergino, tel1, gsm, email FROM musteri WHERE ara = ''"));
    QList<std::pair<int, QString>> keys;
    while (q.next()) {
        QStringList parts;
        for (int i = 1; i < 13; ++i)
            parts << q.value(i).toString();
        keys.append({q.value(0).toInt(), searchKey(parts.join(u' '))});
    }
    q.finish();
    if (keys.isEmpty())
        return;
    for (const auto &[carino, key] : std::as_const(keys))
        exec(db, QStringLiteral("UPDATE musteri SET ara = ? WHERE carino = ?"), {key, carino});
}


// --- many rows in few statements

BulkRows BulkRows::insert(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns)
{
    return BulkRows(db, table, columns, false);
}

BulkRows BulkRows::update(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns)
{
    return BulkRows(db, table, columns, true);
}

BulkRows::BulkRows(QSqlDatabase db, const QString &table, const std::vector<std::pair<QString, Type>> &columns, bool update)
    : m_db(db), m_update(update)
{
    static const char *const arrayType[] = {"TEXT[]", "BIGINT[]", "DOUBLE PRECISION[]"};
    QStringList names, marks, arrays, sets, pgSets;
    for (const auto &[name, type] : columns) {
        names << name;
        marks << QStringLiteral("?");
        arrays << QStringLiteral("CAST(? AS %1)").arg(QLatin1StringView(arrayType[type]));
        m_types.push_back(type);
        if (names.size() > 1) {
            sets << QStringLiteral("%1 = ?").arg(name);
            pgSets << QStringLiteral("%1 = u.%1").arg(name);
        }
    }
    m_arrays.resize(m_types.size());
    if (!isPostgres()) {
        m_sql = update ? QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(u','), names.first())
                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u','));
    } else {
        m_sql = update ? QStringLiteral("UPDATE %1 AS x SET %2 FROM unnest(%3) AS u (%4) WHERE x.%5 = u.%5")
                             .arg(table, pgSets.join(u','), arrays.join(u','), names.join(u','), names.first())
                       : QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)").arg(table, names.join(u','), arrays.join(u','));
    }
}

BulkRows::BulkRows(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns, bool update)
    : BulkRows(db, QLatin1StringView(table), [&] {
          std::vector<std::pair<QString, Type>> c;
          for (const auto &[name, type] : columns)
              c.emplace_back(QLatin1StringView(name), type);
          return c;
      }(), update)
{
}

BulkRows::~BulkRows() = default;

void BulkRows::add(const QVariantList &values)
{
    if (!isPostgres()) {
        if (!m_update) {
            run(m_db, m_sql, values);
            return;
        }
        QVariantList binds = values.mid(1);
        binds << values.first();
        run(m_db, m_sql, binds);
        return;
    }
    for (size_t i = 0; i < m_types.size(); ++i) {
        QString &a = m_arrays[i];
        a += m_rows ? u',' : u'{';
        const QVariant &v = values[int(i)];
        if (v.isNull() && v.typeId() != QMetaType::QString) {
            a += QStringLiteral("NULL");
        } else if (m_types[i] == Text) {
            QString t = v.toString();
            t.replace(u'\\', QStringLiteral("\\\\"));
            t.replace(u'"', QStringLiteral("\\\""));
            a += u'"' + t + u'"';
        } else if (m_types[i] == Integer) {
            a += QString::number(v.toLongLong());
        } else {
            a += QString::number(v.toDouble(), 'g', 17);
        }
    }
    if (++m_rows == 5000)
        flush();
}

void BulkRows::flush()
{
    if (!m_rows)
        return;
    QVariantList binds;
    for (QString &a : m_arrays) {
        binds << QString(a + u'}');
        a.clear();
    }
    m_rows = 0;
    run(m_db, m_sql, binds);
}

} // namespace server
