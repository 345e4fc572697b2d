// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Customers (accounts), sales representatives, their portfolios, and the
// users of the accounts with their workstations.
#include "server/admin/sinks.h"
#include "server/admin/users.h"

#include "server/store/passwords.h"
#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace server::admin {

using store::exec;
using store::scalar;

namespace {

// Each user matching the condition (one bound value) has another identity now.
void usersChanged(QSqlDatabase db, const QString &where, const QVariant &value)
{
    // The ids are gathered into a vector before any identityChanged call, so the SELECT is read to
    // its end before further statements run on the same connection.
    std::vector<qint64> users;
    // The caller's condition is appended as it is and must hold exactly one placeholder, which
    // receives value; the callers here pass "carino = ?" or "saticino = ?".
    QSqlQuery q = exec(db, QStringLiteral("SELECT sirano FROM kullanici WHERE ") + where, {value});
    while (q.next())
        users.push_back(q.value(0).toLongLong());
    for (qint64 user : users)
        identityChanged(db, user);
}

// A row exists when scalar returns a valid QVariant; when no row matches, the result is invalid
// and this gives false.
bool representativeExists(QSqlDatabase db, qint64 saticino)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM satici WHERE saticino = ?"), {saticino}).isValid();
}

bool accountExists(QSqlDatabase db, qint64 carino)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM musteri WHERE carino = ?"), {carino}).isValid();
}

// header is the file's column name and column is the musteri column it fills. number picks numeric
// parsing and a COALESCE update, so an empty cell keeps the stored value. fallback is what a new
// account gets when the file gives no valid value.
struct CustomerColumn
{
    const char *header;
    const char *column;
    bool number;
    QVariant fallback;
};

// The table is built once on first call. Its order is the column order of the INSERT for new
// accounts; the defaults include customer type 5, active 1, term 30 and ULKE.
const std::vector<CustomerColumn> &customerColumns()
{
    static const std::vector<CustomerColumn> columns = {
        {"CARIKOD", "carikod", false, QString()},   {"CARIADI", "cariadi", false, QString()},
        {"MUSTERITIPI", "musteritipi", true, 5},    {"AKTIF", "aktif", true, 1},
        {"SATICINO", "saticino", true, 0},          {"ADRES1", "adres1", false, QString()},
        {"ADRES2", "adres2", false, QString()},     {"ILCE", "ilce", false, QString()},
        {"SEHIR", "sehir", false, QString()},       {"ULKE", "ulke", false, QStringLiteral("TÜRKİYE")},
        {"TEL1", "tel1", false, QString()},         {"TEL2", "tel2", false, QString()},
        {"GSM", "gsm", false, QString()},           {"FAX1", "fax1", false, QString()},
        {"FAX2", "fax2", false, QString()},         {"EMAIL", "email", false, QString()},
        {"VERGIDAIRESI", "vergidairesi", false, QString()}, {"VERGINO", "vergino", false, QString()},
        {"YETKILI", "yetkili", false, QString()},   {"ANAGRUP", "anagrup", false, QString()},
        {"ALTGRUP", "altgrup", false, QString()},   {"OZELKOD", "ozelkod", false, QString()},
        {"ISK1", "isk1", true, 0.0},                {"ISK2", "isk2", true, 0.0},
        {"ISK3", "isk3", true, 0.0},                {"ISK4", "isk4", true, 0.0},
        {"TLBORC", "tlborc", true, 0.0},            {"TLALACAK", "tlalacak", true, 0.0},
        {"SIPARISRED", "siparis_red", false, QString()}, {"VADE", "vade", true, 30},
    };
    return columns;
}

// Text columns come back as the cell's text. Numeric columns come back as an invalid QVariant when
// the cell is empty, and they throw RowError when out of range. For example, MUSTERITIPI 12
// throws, SATICINO -3 throws and ISK1 150 is rejected by the 0 to 100 bound.
QVariant customerValue(const Row &row, const CustomerColumn &c)
{
    const QString h = QLatin1StringView(c.header);
    if (!c.number)
        return row.text(c.header);
    // AKTIF is read as a flag and stored as 1 or 0; an unreadable or empty cell leaves it unset.
    if (h == u"AKTIF") {
        const auto v = row.flag(c.header);
        return v ? QVariant(*v ? 1 : 0) : QVariant();
    }
    if (h == u"MUSTERITIPI") {
        const auto v = row.integer(c.header);
        if (v && (*v < 1 || *v > 9))
            throw RowError{h, QStringLiteral("müşteri tipi 1 ile 9 arasında olmalı (1, 2: temsilci)")};
        return v ? QVariant(*v) : QVariant();
    }
    if (h == u"SATICINO" || h == u"VADE") {
        const auto v = row.integer(c.header);
        if (v && *v < 0)
            throw RowError{h, QStringLiteral("eksi olamaz")};
        return v ? QVariant(*v) : QVariant();
    }
    if (h.startsWith(u"ISK")) {
        const auto v = row.number(c.header, 0, 100);
        return v ? QVariant(*v) : QVariant();
    }
    // Each numeric header not handled above, such as TLBORC and TLALACAK, is bounded to plus or
    // minus 1e13.
    const auto v = row.number(c.header, -1e13, 1e13);
    return v ? QVariant(*v) : QVariant();
}

// Imports customer rows keyed by CARINO, inserting new accounts and updating changed ones. m_lines
// maps each accepted number to its file line so a repeat can name the earlier line.
class CustomerSink : public RowSink
{
public:
    explicit CustomerSink(QSqlDatabase db) : m_db(db) {}

    void row(const Row &row, ImportReport &report) override
    {
        const auto carino = row.integer("CARINO");
        // CARINO must lie in 1..2000000000; a missing, zero, negative or larger value rejects the
        // row before anything is written.
        if (!carino || *carino <= 0 || *carino > 2000000000)
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("cari numarası 0'dan büyük bir tam sayı olmalı")};
        if (const auto it = m_lines.constFind(*carino); it != m_lines.cend())
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("%1 dosyada %2. satırda da var").arg(*carino).arg(*it)};
        // Only columns present in the file's header are collected. Any validation error from
        // customerValue is thrown here, before the database is touched.
        std::vector<std::pair<const CustomerColumn *, QVariant>> values;
        for (const CustomerColumn &c : customerColumns()) {
            if (row.has(c.header))
                values.emplace_back(&c, customerValue(row, c));
        }
        const bool exists = accountExists(m_db, *carino);
        // A new account must have a name. An existing one may be updated from a file without
        // CARIADI.
        if (!exists && row.text("CARIADI").isEmpty())
            throw RowError{QStringLiteral("CARIADI"), QStringLiteral("yeni cari (%1) için gerekli").arg(*carino)};
        // SATICINO 0 or empty means no representative. A positive number must already be in
        // satici, so the representative file has to be loaded first.
        if (const auto s = row.integer("SATICINO"); s && *s > 0 && !representativeExists(m_db, *s))
            throw RowError{QStringLiteral("SATICINO"), QStringLiteral("%1 numaralı temsilci yok (önce temsilci dosyası yüklenmeli)").arg(*s)};
        // The line is recorded only after every check passes, so a rejected row does not make a
        // later row with the same number look like a duplicate.
        m_lines.insert(*carino, row.line());
        if (!exists) {
            // The INSERT names every table column. Each value is the file's value when it is valid
            // and the column's fallback otherwise. carino is first in both columns and binds,
            // which keeps the indexOf lookups below aligned with the bound values.
            QStringList columns{QStringLiteral("carino")}, marks{QStringLiteral("?")};
            QVariantList binds{*carino};
            for (const CustomerColumn &c : customerColumns()) {
                columns << QLatin1StringView(c.column);
                marks << QStringLiteral("?");
                QVariant v = c.fallback;
                for (const auto &[col, value] : values) {
                    if (col == &c && value.isValid())
                        v = value;
                }
                binds << v;
            }
            exec(m_db, QStringLiteral("INSERT INTO musteri (%1, ara) VALUES (%2, '')").arg(columns.join(u','), marks.join(u',')), binds);
            // A dealer starts in its own representative's portfolio.
            const int type = binds[columns.indexOf(QStringLiteral("musteritipi"))].toInt();
            const int saticino = binds[columns.indexOf(QStringLiteral("saticino"))].toInt();
            // Types 1 and 2 are representatives. For example, type 5 with SATICINO 12 adds the
            // pair (12, carino), and a pair that is already present is left alone.
            if (type > 2 && saticino > 0)
                exec(m_db, QStringLiteral("INSERT INTO portfoy (saticino, carino) VALUES (?, ?) ON CONFLICT DO NOTHING"), {saticino, *carino});
            ++report.inserted;
            return;
        }
        // An existing account whose file row carries none of the known columns is counted as
        // unchanged without a query.
        if (values.empty()) {
            ++report.unchanged;
            return;
        }
        // Numeric columns use COALESCE, so an empty numeric cell keeps the stored value, while a
        // text column is overwritten even when empty. The WHERE part matches the row only when
        // some column differs, so numRowsAffected counts real changes. The bind order is the SET
        // values, then carino, then the same values again for the tests.
        QStringList sets, changed;
        QVariantList binds, tests;
        for (const auto &[c, v] : values) {
            const QString col = QLatin1StringView(c->column);
            sets << (c->number ? QStringLiteral("%1 = COALESCE(?, %1)").arg(col) : QStringLiteral("%1 = ?").arg(col));
            changed << (c->number ? QStringLiteral("%1 %2 COALESCE(?, %1)").arg(col, differs()) : QStringLiteral("%1 %2 ?").arg(col, differs()));
            binds << v;
            tests << v;
        }
        // Who the account's users are when they sign in: active or not, a
        // dealer or a representative.
        QSqlQuery before = exec(m_db, QStringLiteral("SELECT aktif, musteritipi FROM musteri WHERE carino = ?"), {*carino});
        // The status is captured as "aktif/musteritipi", for example "1/5". If an update turns it
        // into "0/5", the account's users get a new identity; a missing account yields an empty
        // string.
        const QString was = before.next() ? QStringLiteral("%1/%2").arg(before.value(0).toInt()).arg(before.value(1).toInt()) : QString();
        // The representatives' customer search looks in a folded copy; it is
        // written again below.
        QSqlQuery q = exec(m_db, QStringLiteral("UPDATE musteri SET %1, ara = '' WHERE carino = ? AND (%2)").arg(sets.join(u','), changed.join(QStringLiteral(" OR "))),
                           binds + QVariantList{*carino} + tests);
        if (q.numRowsAffected() > 0) {
            ++report.updated;
            QSqlQuery after = exec(m_db, QStringLiteral("SELECT aktif, musteritipi FROM musteri WHERE carino = ?"), {*carino});
            if (after.next() && QStringLiteral("%1/%2").arg(after.value(0).toInt()).arg(after.value(1).toInt()) != was)
                usersChanged(m_db, QStringLiteral("carino = ?"), *carino);
        } else {
            ++report.unchanged;
        }
    }

    // Runs once after all rows and fills the folded search copy that inserts and changed updates
    // left empty.
    void finish(QSqlDatabase db, ImportReport &) override { writeCustomerSearchKeys(db); }

private:
    QSqlDatabase m_db;
    QHash<qint64, qint64> m_lines;
};

// Imports representatives keyed by SATICINO, which must be above 0, and rejects a number repeated
// in the file. ADI is required, while an empty MAIL or TELEFON cell overwrites the stored value.
class RepresentativeSink : public RowSink
{
public:
    explicit RepresentativeSink(QSqlDatabase db) : m_db(db) {}
    void row(const Row &row, ImportReport &report) override
    {
        const auto no = row.integer("SATICINO");
        if (!no || *no <= 0)
            throw RowError{QStringLiteral("SATICINO"), QStringLiteral("temsilci numarası 0'dan büyük bir tam sayı olmalı")};
        if (const auto it = m_lines.constFind(*no); it != m_lines.cend())
            throw RowError{QStringLiteral("SATICINO"), QStringLiteral("%1 dosyada %2. satırda da var").arg(*no).arg(*it)};
        const QString adi = row.required("ADI");
        const QString mail = row.text("MAIL"), phone = row.text("TELEFON");
        m_lines.insert(*no, row.line());
        if (!representativeExists(m_db, *no)) {
            exec(m_db, QStringLiteral("INSERT INTO satici (saticino, adi, mail, telefon) VALUES (?, ?, ?, ?)"), {*no, adi, mail, phone});
            ++report.inserted;
            return;
        }
        // The row is updated only when one of the three fields differs, so re-importing the same
        // data counts as unchanged.
        QSqlQuery q = exec(m_db,
                           QStringLiteral("UPDATE satici SET adi = ?, mail = ?, telefon = ? WHERE saticino = ? AND"
                                          " (adi <> ? OR mail <> ? OR telefon <> ?)"),
                           {adi, mail, phone, *no, adi, mail, phone});
        if (q.numRowsAffected() > 0)
            ++report.updated;
        else
            ++report.unchanged;
    }

private:
    QSqlDatabase m_db;
    QHash<qint64, qint64> m_lines;
};

// Each representative named in the file gets exactly the file's customers.
class PortfolioSink : public RowSink
{
public:
    explicit PortfolioSink(QSqlDatabase db) : m_db(db) {}
    void row(const Row &row, ImportReport &report) override
    {
        const auto no = row.integer("SATICINO");
        const auto carino = row.integer("CARINO");
        // Both the representative and the account must already exist.
        if (!no || !representativeExists(m_db, *no))
            throw RowError{QStringLiteral("SATICINO"), QStringLiteral("%1 numaralı temsilci yok").arg(row.text("SATICINO"))};
        if (!carino || !accountExists(m_db, *carino))
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("%1 numaralı cari yok").arg(row.text("CARINO"))};
        const auto pair = std::make_pair(*no, *carino);
        // m_pairs rejects a repeated pair before the plain INSERT below would try to add it a
        // second time.
        if (m_pairs.contains(pair))
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("bu temsilci-cari çifti dosyada iki kez var")};
        m_pairs.insert(pair);
        // On the first row for a representative, all of its portfolio rows are deleted once and
        // then rebuilt from the file's rows. Representatives absent from the file keep their
        // portfolios.
        if (!m_cleared.contains(*no)) {
            m_cleared.insert(*no);
            QSqlQuery q = exec(m_db, QStringLiteral("DELETE FROM portfoy WHERE saticino = ?"), {*no});
            // m_removed totals the deleted rows across all representatives so that finish can net
            // them against the inserts.
            m_removed += q.numRowsAffected();
            // The accounts the representative's users may work for.
            usersChanged(m_db, QStringLiteral("saticino = ?"), *no);
        }
        exec(m_db, QStringLiteral("INSERT INTO portfoy (saticino, carino) VALUES (?, ?)"), {*no, *carino});
        ++report.inserted;
    }
    void finish(QSqlDatabase, ImportReport &report) override
    {
        // Rows that were there before and are again are no change.
        const qint64 kept = std::min<qint64>(m_removed, report.inserted);
        report.unchanged += kept;
        report.inserted -= kept;
        report.deactivated = m_removed - kept;
    }

private:
    QSqlDatabase m_db;
    QSet<qint64> m_cleared;
    QSet<std::pair<qint64, qint64>> m_pairs;
    qint64 m_removed = 0;
};

// Imports users keyed by account and upper-cased name, with their workstations. m_lines catches a
// repeated user and m_workstations catches a workstation named twice in the file.
class UserSink : public RowSink
{
public:
    explicit UserSink(QSqlDatabase db) : m_db(db) {}
    void row(const Row &row, ImportReport &report) override
    {
        const QString name = row.required("KULLANICI").toUpper();
        const auto carino = row.integer("CARINO");
        if (!carino || !accountExists(m_db, *carino))
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("%1 numaralı cari yok").arg(row.text("CARINO"))};
        // For example, "ali" under account 7 gives the key "7/ALI", so names that differ only in
        // case count as the same user.
        const QString key = QStringLiteral("%1/%2").arg(*carino).arg(name);
        if (const auto it = m_lines.constFind(key); it != m_lines.cend())
            throw RowError{QStringLiteral("KULLANICI"), QStringLiteral("%1 (cari %2) dosyada %3. satırda da var").arg(name).arg(*carino).arg(*it)};
        const auto saticino = row.integer("SATICINO");
        if (saticino && *saticino > 0 && !representativeExists(m_db, *saticino))
            throw RowError{QStringLiteral("SATICINO"), QStringLiteral("%1 numaralı temsilci yok").arg(*saticino)};
        static const QRegularExpression separators(QStringLiteral("[\\s,|]+"));
        // ISTASYON is split on whitespace, commas and pipes, so "PC1, PC2|PC3" gives three idents;
        // an empty cell gives none.
        const QStringList idents = row.text("ISTASYON").split(separators, Qt::SkipEmptyParts);
        for (const QString &ident : idents) {
            if (const auto it = m_workstations.constFind(ident); it != m_workstations.cend())
                throw RowError{QStringLiteral("ISTASYON"), QStringLiteral("%1 iş istasyonu dosyada %2. satırda da var").arg(ident).arg(*it)};
        }
        const QString password = row.text("SIFRE");
        const auto active = row.flag("AKTIF");
        // The name and the workstations are recorded only after every check, so a rejected row
        // blocks no later row.
        m_lines.insert(key, row.line());
        for (const QString &ident : idents)
            m_workstations.insert(ident, row.line());

        // A file without the column leaves the address as it is.
        const QVariant mail = row.has("MAIL") ? QVariant(row.text("MAIL")) : QVariant();
        bool created = false;
        // ensureUser returns the user's number and sets created when it made a new one. An absent
        // SATICINO is passed as 0.
        const qint64 user = ensureUser(m_db, int(*carino), name, row.text("MAIL"), int(saticino.value_or(0)), &created);
        bool changed = created;
        // For an existing user, an absent mail or SATICINO binds a null, so COALESCE keeps the
        // stored value. The row changes only when a given value differs, and only then does the
        // user get a new identity.
        if (!created) {
            QSqlQuery q = exec(m_db,
                               QStringLiteral("UPDATE kullanici SET mail = COALESCE(?, mail), saticino = COALESCE(?, saticino)"
                                              " WHERE sirano = ? AND (mail %1 COALESCE(?, mail) OR saticino %1 COALESCE(?, saticino))")
                                   .arg(differs()),
                               {mail, saticino ? QVariant(*saticino) : QVariant(), user, mail, saticino ? QVariant(*saticino) : QVariant()});
            changed = q.numRowsAffected() > 0;
            if (changed)
                identityChanged(m_db, user);
        }
        if (!password.isEmpty()) {
            // The file's password is kept only as its hash.
            const QString stored = scalar(m_db, QStringLiteral("SELECT sifre FROM kullanici WHERE sirano = ?"), {user}).toString();
            // The stored hash is checked against the file's password, so the same password in a
            // repeated import is neither re-hashed nor counted as a change.
            if (!passwords::verify(stored, password)) {
                setPassword(m_db, user, passwords::hash(password));
                changed = true;
            }
        } else if (created) {
            // A new user with no password in the file gets a generated one, and it is put in the
            // report notes in plain text.
            const QString generated = newPassword();
            setPassword(m_db, user, passwords::hash(generated));
            report.notes << QStringLiteral("Yeni kullanıcı %1 (cari %2) şifresi: %3").arg(name).arg(*carino).arg(generated);
        }
        for (const QString &ident : idents) {
            const QVariant owner = scalar(m_db, QStringLiteral("SELECT kullanici FROM istasyon WHERE bilgisayarid = ?"), {ident});
            // A workstation already assigned to this user is skipped. One that belonged to someone
            // else is reported and moved.
            if (owner.isValid() && owner.toLongLong() == user)
                continue;
            if (owner.isValid())
                report.notes << QStringLiteral("%1 iş istasyonu başka bir kullanıcıdan (%2) %3 kullanıcısına geçti.").arg(ident).arg(owner.toLongLong()).arg(name);
            assignWorkstation(m_db, ident, user);
            changed = true;
        }
        // When AKTIF is empty or unreadable, the user's status is left alone. Otherwise it is
        // compared with the stored aktif, which is active only when it equals 1.
        if (active) {
            const bool now = scalar(m_db, QStringLiteral("SELECT aktif FROM kullanici WHERE sirano = ?"), {user}).toInt() == 1;
            if (now != *active) {
                setUserActive(m_db, user, *active);
                changed = true;
            }
        }
        // Each row counts once: inserted if it was created, updated if anything changed, and
        // unchanged otherwise.
        if (created)
            ++report.inserted;
        else if (changed)
            ++report.updated;
        else
            ++report.unchanged;
    }

private:
    QSqlDatabase m_db;
    QHash<QString, qint64> m_lines;
    QHash<QString, qint64> m_workstations;
};

} // namespace

// The factories ignore the import options and bind each sink to the given connection.
std::unique_ptr<RowSink> makeCustomerSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<CustomerSink>(db);
}

std::unique_ptr<RowSink> makeRepresentativeSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<RepresentativeSink>(db);
}

std::unique_ptr<RowSink> makePortfolioSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<PortfolioSink>(db);
}

std::unique_ptr<RowSink> makeUserSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<UserSink>(db);
}

} // namespace server::admin
