// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// dalmiro-admin's commands: each opens the store, does its work in one
// transaction (rolled back with --dry-run) and says what it did in Turkish.
#include "server/admin/cli.h"

#include "server/admin/content.h"
#include "server/admin/importer.h"
#include "server/admin/maintenance.h"
#include "server/admin/orderflow.h"
#include "server/admin/users.h"
#include "server/config/settingsfile.h"
#include "server/mail/outbox.h"
#include "server/store/error.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>

namespace server::admin {

namespace {

// The text printed for help and usage. runCommandLine writes it to standard output for --help or
// -h with exit ExitOk. It goes to standard error with ExitUsage when no command word is given at
// all.
const char *const HelpText = R"HELP(Kullanım: dalmiro-admin [--database DOSYA | --pg "BAĞLANTI"] KOMUT [SEÇENEKLER]

Dağıtıcının B2B veritabanını yönetir: ERP dosyalarını yükler, siparişleri
dışarı verir, kayıt isteklerini, kullanıcıları ve iş istasyonlarını, bayilerin
açılışta ve sayfalarda gördüklerini düzenler. Çalışan sunucuların yanında
güvenle çalışır: her komut tek bir işlemdir; yarım kalan hiçbir şey kaydedilmez.

Veritabanı:
  --database DOSYA      SQLite dosyası
  --pg "BAĞLANTI"       PostgreSQL, ör. "host=db dbname=dalmiro user=dalmiro"
  --config DOSYA        sunucunun ayar dosyasındaki veritabanı (database ya da
                        pg ve pg-password-file)
  Hiçbiri verilmezse /etc/dalmiro/server.conf (kuruluysa), o da yoksa
  ~/.local/share/dalmiro-server/dalmiro.sqlite.

Yükleme (CSV: UTF-8 ya da Windows-1254, ";" "," ya da sekme ayırıcılı, başlık
satırıyla; ya da XLSX'in ilk sayfası). Her dosya anahtarına göre ekler ya da
günceller; tekrar yüklemek bir şey değiştirmez:
  yukle TÜR DOSYA [TÜR DOSYA ...]   hepsi tek işlemde, verilen sırayla
     stok       stok kartları (anahtar KOD)
     fiyat      fiyat ve stok güncellemesi (KOD, FIYAT, DURUM, KALAN, ...)
     resim      resim klasörü: stok koduyla adlandırılmış .jpg/.png dosyaları
     temsilci   satış temsilcileri (SATICINO)
     cari       cari hesaplar (CARINO)
     portfoy    temsilci portföyleri (SATICINO, CARINO); dosyadaki her
                temsilcinin portföyü dosyadakiyle değişir
     kullanici  kullanıcılar ve iş istasyonları (KULLANICI, CARINO)
     hareket    cari ekstre hareketleri (HAREKETNO)
     fatura     fatura satırları (HAREKETNO, STOKKODU, ...)
     tahsilat   tahsilat/tediye kalemleri (HAREKETNO, ...)
     ilerleme   sipariş ilerlemesi (SIPARISNO, DURUM, NOT, SATIRNO/STOKKODU,
                TESLIMEDILEN)
  --tam                 stok: dosyada olmayan stoklar pasif olur (silinmez)
  --skip-bad-rows       hatalı satırları atla, iyileri kaydet; hatalılar
                        DOSYA.hatali.csv'ye yazılır
  --kodlama utf8|1254   dosyanın kodlaması (varsayılan: kendiliğinden)
  --ayirici ";"|","|sekme   sütun ayırıcı (varsayılan: başlıktan)
  --ondalik virgul|nokta    ondalık ayırıcı (varsayılan: ";" ile virgül,
                        "," ile nokta; XLSX'te her zaman doğru)

Siparişlerin dışarı verilmesi:
  cikar siparis         henüz verilmemiş siparişler, başlık ve satırlarıyla
  --json                CSV yerine JSON
  --cikti DOSYA         dosya (varsayılan: siparisler-ZAMAN.csv; "-" ekrana)
  --baslangic TARİH --bitis TARİH   tarih aralığı (YYYY-AA-GG)
  --siparis NO          yalnızca bu sipariş
  --yeniden             daha önce verilmişleri de ver

Kayıt istekleri, kullanıcılar, iş istasyonları:
  istek liste [--hepsi]             bekleyen (--hepsi: karara bağlanmış da)
  istek goster NO                   F12: web formu, P7: istek postası
  istek onayla NO [--cari NO] [--kullanici AD]
                        iş istasyonunu kaydeder, kullanıcıyı açar ya da seçer,
                        yeni bir şifre üretir (yalnızca bir kez ekrana yazılır;
                        veritabanında yalnızca özeti tutulur) ve bayiye
                        bildirimi giden postaya koyar (şifresiz)
  istek reddet NO --sebep METİN
  istasyon liste | istasyon kapat KİMLİK | istasyon ac KİMLİK
  kullanici liste [--cari NO]
  kullanici kapat AD|#NO [--cari NO] | kullanici ac AD|#NO [--cari NO]
  kullanici sifre AD|#NO [--cari NO]   yeni şifre (bir kez yazılır)

Bayilerin gördükleri:
  duyuru liste | duyuru ekle --baslik METİN --resim DOSYA [--isaret İŞARET]
                 [--sira N] | duyuru sil NO
                        işaret: #KAMPANYA#, #YENİ# ya da bir stok arama metni
  belge liste | belge ekle DOSYA [--aciklama METİN] [--yol YOL] | belge sil NO
  afis ayarla DOSYA.gif | afis kaldir
  kayanyazi goster | kayanyazi ayarla "METİN (basit HTML)"
  surum goster | surum ayarla N [--kurulum DOSYA.exe --dosyalar KLASÖR]
                        kurulum programı önce yerine konur, sürüm sonra yükselir

Yedek, geri yükleme, PostgreSQL'e taşıma (SQLite):
  yedek DOSYA [--sikistir]
                        çalışan veritabanının tutarlı bir kopyası; sunucular
                        durmaz. Kopya denetlenir, yalnızca sahibi okuyabilir.
                        --sikistir: VACUUM INTO ile, boş sayfalar olmadan
  geriyukle YEDEK       yedeği --database ile verilen YENİ dosyaya açar
                        (önce bütünlüğü denetlenir); sunucuyu ona yöneltin
  tasi --hedef "BAĞLANTI"
                        SQLite veritabanını boş bir PostgreSQL veritabanına
                        tek işlemde kopyalar (ayarlar, TLS kimliği, şifre
                        özetleri, sayaçlar dahil; arama dizini yeniden kurulur)
  PostgreSQL yedeği için pg_dump kullanın (docs/operations.md).

Giden posta (sunucunun posta sunucusuyla teslimi):
  posta liste [--hepsi] gönderilmemiş postalar (--hepsi: hepsi), durum ve
                        sebebiyle
  posta yeniden NO      başarısız bir postayı yeniden sıraya koyar

Her yazan komutta:
  --dry-run             her şeyi dener ve denetler, hiçbir şey kaydetmez
  --json                listeleri JSON olarak yazar

Çıkış kodları:
  0  tamam
  1  veritabanı ya da dosya kullanılamadı; hiçbir şey kaydedilmedi
  2  komut satırı yanlış
  3  girdi reddedildi (hatalı satırlar, yanlış başlık, boş dosya, ...);
     hiçbir şey kaydedilmedi
  4  --skip-bad-rows ile: iyi satırlar kaydedildi, hatalılar ayrı dosyada
  5  adı verilen istek, kullanıcı, iş istasyonu ya da kayıt yok

Ayrıntılar: docs/operations.md
)HELP";

// Writes one line to standard output, converted with qPrintable's local 8-bit encoding. It flushes
// at once so that lines stay in order with err's lines on standard error when both go to the same
// terminal or log.
void out(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// Writes one line to standard error, prefixed with the program name so the message can be told
// apart in scripts and logs. It flushes at once, like out.
void err(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("dalmiro-admin: ") + text + u'\n'), stderr);
    std::fflush(stderr);
}

// Thrown for anything wrong with the command line. runCommandLine catches it, prints the message
// and returns ExitUsage. Before doing that it closes the thread's database, which may already be
// open if the check came after openStore.
struct UsageError
{
    QString message;
};

// Options and words of the command line.
class Args
{
public:
    // Splits arguments into options and words. "-h" means help. Anything not starting with "--",
    // and "--" itself, is a word. "--name=value" splits at the first '='. An option that needs a
    // value takes the next argument when it has no '=', even if that argument begins with "--". A
    // flag given with "=value" keeps an empty value. A repeated option keeps its last value.
    // Example: --pg "host=db" yukle stok a.csv gives pg = "host=db" and the words yukle, stok,
    // a.csv.
    explicit Args(const QStringList &arguments)
    {
        static const QSet<QString> withValue = {
            QStringLiteral("database"), QStringLiteral("pg"), QStringLiteral("kodlama"), QStringLiteral("ayirici"),
            QStringLiteral("ondalik"), QStringLiteral("cikti"), QStringLiteral("baslangic"), QStringLiteral("bitis"),
            QStringLiteral("siparis"), QStringLiteral("cari"), QStringLiteral("kullanici"), QStringLiteral("sebep"),
            QStringLiteral("baslik"), QStringLiteral("resim"), QStringLiteral("isaret"), QStringLiteral("sira"),
            QStringLiteral("aciklama"), QStringLiteral("yol"), QStringLiteral("kurulum"), QStringLiteral("dosyalar"),
            QStringLiteral("hedef"), QStringLiteral("config")};
        static const QSet<QString> flags = {QStringLiteral("dry-run"), QStringLiteral("skip-bad-rows"), QStringLiteral("tam"),
                                            QStringLiteral("json"), QStringLiteral("yeniden"), QStringLiteral("hepsi"),
                                            QStringLiteral("help"), QStringLiteral("sikistir")};
        for (int i = 0; i < arguments.size(); ++i) {
            const QString a = arguments[i];
            if (a == u"-h") {
                m_options.insert(QStringLiteral("help"), QString());
                continue;
            }
            // A lone "-x" or a negative number is kept as a word, not as an option.
            if (!a.startsWith(QLatin1StringView("--")) || a == u"--") {
                m_words << a;
                continue;
            }
            QString name = a.mid(2), value;
            const qsizetype eq = name.indexOf(u'=');
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
            }
            // A flag's value is always empty, so callers test it with has(), never with value().
            if (flags.contains(name)) {
                m_options.insert(name, QString());
            } else if (withValue.contains(name)) {
                if (eq < 0) {
                    // A value option as the last argument has nothing to take, so it is refused.
                    // "--cari=" is different: it is accepted with an empty value.
                    if (i + 1 >= arguments.size())
                        throw UsageError{QStringLiteral("--%1 bir değer ister.").arg(name)};
                    value = arguments[++i];
                }
                m_options.insert(name, value);
            } else {
                throw UsageError{QStringLiteral("bilinmeyen seçenek --%1 (dalmiro-admin --help)").arg(name)};
            }
        }
    }
    // True whenever the option was given, even with an empty value.
    bool has(const char *name) const { return m_options.contains(QLatin1StringView(name)); }
    // Empty when the option is absent, so callers cannot tell "absent" from "--name=".
    QString value(const char *name) const { return m_options.value(QLatin1StringView(name)); }
    // Returns 0 when the option is absent, so an explicit 0 and an absent option look the same to
    // callers. A value that is present but empty, not a number, or out of int range fails toInt
    // and throws a usage error. For example, "--sira=" is rejected.
    int integer(const char *name) const
    {
        if (!has(name))
            return 0;
        bool ok = false;
        const int v = value(name).toInt(&ok);
        if (!ok)
            throw UsageError{QStringLiteral("--%1 bir tam sayı olmalı.").arg(QLatin1StringView(name))};
        return v;
    }
    const QStringList &words() const { return m_words; }
    // Returns an empty string past the last word. Commands check a missing argument with isEmpty()
    // and do not compare the size first.
    QString word(int i) const { return i < m_words.size() ? m_words[i] : QString(); }

private:
    // Option name without the leading dashes, mapped to its value, which is empty for flags.
    QHash<QString, QString> m_options;
    QStringList m_words;
};

// Turns a ServerError into an exit code by its class name. ENotFound gives ExitNotFound.
// EBadRequest and EConflict give ExitRejected, because the input was refused. Any other class,
// such as an unreadable database, gives ExitFailed.
int exitFor(const ServerError &e)
{
    if (e.className() == u"ENotFound")
        return ExitNotFound;
    if (e.className() == u"EBadRequest" || e.className() == u"EConflict")
        return ExitRejected;
    return ExitFailed;
}

// The service's settings, read when neither --database nor --pg names the
// database: the server's own file (--config, or the installed service's).
const char *const ServiceSettings = "/etc/dalmiro/server.conf";

// The database the options name: --database or --pg, else the settings
// file's database or pg (with its pg-password-file), else the server's
// default SQLite file.
StoreConfig storeConfig(const Args &a)
{
    // Precedence: --database or --pg on the command line wins outright, and the settings file is
    // then not read at all. Otherwise the settings file is used, then the default SQLite path.
    StoreConfig config;
    if (a.has("database") || a.has("pg")) {
        config.pgConnection = a.value("pg");
        config.sqlitePath = a.value("database");
        return config;
    }
    // --config names the file explicitly. Otherwise the service's file is used only when it is
    // readable. A missing or unreadable service file just falls through to the default path, with
    // no error.
    const QString path = a.has("config") ? a.value("config")
                         : QFileInfo(QLatin1StringView(ServiceSettings)).isReadable() ? QString::fromLatin1(ServiceSettings)
                                                                                       : QString();
    if (!path.isEmpty()) {
        config::File file;
        std::vector<config::Problem> problems;
        // A settings file that cannot be read or parsed fails as a usage error, showing only its
        // first problem.
        if (!config::read(path, &file, &problems))
            throw UsageError{problems.front().text()};
        const config::Entry *pg = file.find(QStringLiteral("pg"));
        // A pg entry that is blank or only spaces counts as absent, so the database entry is used
        // instead.
        if (pg && !pg->value.trimmed().isEmpty()) {
            config.pgConnection = pg->value;
            const config::Entry *secret = file.find(QStringLiteral("pg-password-file"));
            if (secret && !secret->value.isEmpty()) {
                QString password, why;
                if (!config::readSecret(secret->value, &password, &why))
                    throw ServerError(QStringLiteral("%1:%2: pg-password-file: %3").arg(path).arg(secret->line).arg(why));
                // The password file's content is rejected if it holds any whitespace, including a
                // trailing newline left in the file. The error names the file and the line of the
                // pg-password-file entry.
                if (password.contains(QRegularExpression(QStringLiteral("\\s"))))
                    throw ServerError(QStringLiteral("%1:%2: pg-password-file: şifrede boşluk var; PostgreSQL şifresi boşluksuz olmalı")
                                          .arg(path)
                                          .arg(secret->line));
                config.pgConnection = config::withPassword(config.pgConnection, password);
            }
        } else if (const config::Entry *database = file.find(QStringLiteral("database"))) {
            config.sqlitePath = database->value;
        }
    }
    // Reached when nothing named a database, or the settings file had neither a usable pg nor a
    // database entry. The server's default SQLite file under the user's data location is used
    // then.
    if (config.sqlitePath.isEmpty() && !config.isPostgres())
        config.sqlitePath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/dalmiro-server/dalmiro.sqlite");
    return config;
}

// The SQLite file of the database the options name.
QString sqlitePath(const Args &a)
{
    // For commands that work on the SQLite file itself instead of through the store. It resolves
    // the database the same way storeConfig does, but refuses a PostgreSQL setting, whether it
    // came from --pg or from the settings file.
    const StoreConfig config = storeConfig(a);
    if (config.isPostgres())
        throw UsageError{QStringLiteral("Bu komut SQLite içindir; ayarlarda PostgreSQL (pg) var. PostgreSQL için pg_dump kullanın.")};
    return config.sqlitePath;
}

// Opens the database for the commands that work through the store. A missing SQLite file stops the
// command before store::configure, with a hint to initialise it with the server first. Tables are
// brought up to date under the startup lock, and then the store must already be initialised. The
// returned handle is the thread's database, which runCommandLine closes at the end.
QSqlDatabase openStore(const Args &a)
{
    const StoreConfig config = storeConfig(a);
    if (!config.isPostgres() && !QFileInfo::exists(config.sqlitePath))
        throw ServerError(QStringLiteral("%1 veritabanı yok; önce sunucuyla kurun (dalmiro-server --database %1 --init).")
                              .arg(config.sqlitePath));
    store::configure(config);
    QSqlDatabase db = store::database();
    {
        // Tables this version adds: an older database gets them, as on the
        // server's start.
        const store::StartupLock lock(db);
        store::createSchema(db);
    }
    // createSchema only adds tables. A database that the server never initialised is refused here
    // rather than filled by the import.
    if (!store::isInitialised(db))
        throw ServerError(QStringLiteral("Veritabanı kurulmamış; önce dalmiro-server --init ile kurun."));
    return db;
}

// Turns --kodlama, --ayirici and --ondalik into read options. An absent or empty option leaves the
// field at its default, which the help text describes as automatic detection. Encoding and decimal
// are matched case-insensitively, but the separator is not. "\\t" means the two characters
// backslash and t as typed in a shell.
ReadOptions readOptions(const Args &a)
{
    ReadOptions r;
    const QString enc = a.value("kodlama").toLower();
    if (enc == u"utf8" || enc == u"utf-8")
        r.encoding = Encoding::Utf8;
    else if (enc == u"1254" || enc == u"windows-1254" || enc == u"cp1254")
        r.encoding = Encoding::Windows1254;
    else if (!enc.isEmpty())
        throw UsageError{QStringLiteral("--kodlama utf8 ya da 1254 olmalı.")};
    const QString sep = a.value("ayirici");
    if (sep == u";" || sep == u",")
        r.separator = sep.front();
    else if (sep == u"sekme" || sep == u"tab" || sep == u"\\t")
        r.separator = u'\t';
    else if (!sep.isEmpty())
        throw UsageError{QStringLiteral("--ayirici \";\", \",\" ya da sekme olmalı.")};
    const QString dec = a.value("ondalik").toLower();
    if (dec == u"virgul" || dec == u"virgül" || dec == u",")
        r.decimal = Decimal::Comma;
    else if (dec == u"nokta" || dec == u".")
        r.decimal = Decimal::Point;
    else if (!dec.isEmpty())
        throw UsageError{QStringLiteral("--ondalik virgul ya da nokta olmalı.")};
    return r;
}

// Prints one summary line per file to standard output and each rejected row to standard error. At
// most 50 rejected rows are listed. For example, 120 rejected rows show 50 lines and then "... ve
// 70 hatalı satır daha".
void printReport(const ImportReport &r, bool dryRun)
{
    QString line = QStringLiteral("%1 (%2): %3 satır, %4 yeni, %5 değişti, %6 aynı")
                       .arg(r.file, r.kind)
                       .arg(r.rows)
                       .arg(r.inserted)
                       .arg(r.updated)
                       .arg(r.unchanged);
    // The count of removed rows is worded by kind: portfolio links are removed from the portfolio,
    // while other kinds only become inactive.
    if (r.deactivated)
        line += QStringLiteral(", %1 %2").arg(r.deactivated).arg(r.kind == u"portfoy" ? QStringLiteral("çıkarıldı")
                                                                                      : QStringLiteral("pasif oldu"));
    if (!r.rejected.empty())
        line += QStringLiteral(", %1 hatalı").arg(r.rejected.size());
    out(line + (dryRun ? QStringLiteral(" (deneme)") : QString()));
    int shown = 0;
    for (const Rejected &x : r.rejected) {
        if (++shown > 50) {
            err(QStringLiteral("... ve %1 hatalı satır daha").arg(r.rejected.size() - 50));
            break;
        }
        // A rejected row with a line number is shown as file:line. Without one, such as an entry
        // in a picture folder, it is shown as the report's file followed by the entry's name.
        QString where = x.line > 0 ? QStringLiteral("%1:%2").arg(x.file).arg(x.line) : QStringLiteral("%1/%2").arg(r.file, x.file);
        err(QStringLiteral("%1: %2%3").arg(where, x.column.isEmpty() ? QString() : x.column + QStringLiteral(": "), x.reason));
    }
    for (const QString &n : r.notes)
        out(QStringLiteral("  ") + n);
}

// Loads every TÜR DOSYA pair in one transaction, in the order given. With any rejected row and no
// --skip-bad-rows, nothing is committed and the result is ExitRejected. With --skip-bad-rows, the
// good rows are committed, the bad ones are written to a separate file and the result is
// ExitPartly.
int commandImport(const Args &a)
{
    // words[0] is "yukle" and the rest must come in pairs, so the count must be odd and at least
    // 3. "yukle stok a.csv" (3) passes. "yukle stok" (2) and "yukle stok a.csv fiyat" (4) fail.
    if (a.words().size() < 3 || a.words().size() % 2 == 0)
        throw UsageError{QStringLiteral("yukle TÜR DOSYA [TÜR DOSYA ...] (türler: stok, fiyat, resim, temsilci, cari, portfoy,"
                                        " kullanici, hareket, fatura, tahsilat, ilerleme)")};
    // Every kind is checked before the database is opened, so a wrong kind in the last pair fails
    // before any file is read. "resim" is not an importer kind and is recognised by name.
    for (int i = 1; i < a.words().size(); i += 2) {
        if (a.word(i) != u"resim" && !findKind(a.word(i)))
            throw UsageError{QStringLiteral("bilinmeyen yükleme türü \"%1\"").arg(a.word(i))};
    }
    ImportOptions o;
    o.read = readOptions(a);
    o.dryRun = a.has("dry-run");
    o.skipBadRows = a.has("skip-bad-rows");
    o.fullCatalogue = a.has("tam");
    QSqlDatabase db = openStore(a);
    // The index is current before the import checks codes against it.
    searchindex::catchUp(db);
    std::vector<ImportReport> reports;
    {
        // All files share this one transaction. Returning from inside the block, or an exception
        // from an importer, leaves it uncommitted, so earlier files in the same run are not kept
        // either.
        store::Transaction t(db);
        for (int i = 1; i < a.words().size(); i += 2) {
            ImportReport r;
            if (a.word(i) == u"resim")
                importPictures(db, a.word(i + 1), r);
            else
                importFile(db, *findKind(a.word(i)), a.word(i + 1), o, r);
            reports.push_back(std::move(r));
        }
        // Rejections from any file refuse the whole run. A dry run with rejections also stops here
        // with ExitRejected when --skip-bad-rows is not given.
        bool rejected = false;
        for (const ImportReport &r : reports)
            rejected = rejected || !r.rejected.empty();
        if (rejected && !o.skipBadRows) {
            for (const ImportReport &r : reports)
                printReport(r, o.dryRun);
            err(QStringLiteral("Hatalı satırlar var; hiçbir şey kaydedilmedi (iyi satırları kaydetmek için --skip-bad-rows)."));
            return ExitRejected;
        }
        if (!o.dryRun)
            t.commit();
    }
    // Bad-row files are written only after the commit and only for a real run with
    // --skip-bad-rows. printReport comes after writeBadRows so that the report can name the file
    // that was written.
    for (ImportReport &r : reports) {
        if (!o.dryRun && o.skipBadRows)
            writeBadRows(r);
        printReport(r, o.dryRun);
        if (!r.badRowsFile.isEmpty())
            out(QStringLiteral("  Hatalı satırlar: %1").arg(r.badRowsFile));
    }
    // In a dry run, rejected rows give ExitRejected even with --skip-bad-rows, never ExitPartly,
    // because nothing was kept.
    if (o.dryRun) {
        out(QStringLiteral("Deneme: hiçbir şey kaydedilmedi."));
        bool rejected = false;
        for (const ImportReport &r : reports)
            rejected = rejected || !r.rejected.empty();
        return rejected ? ExitRejected : ExitOk;
    }
    for (const ImportReport &r : reports) {
        if (!r.rejected.empty())
            return ExitPartly;
    }
    return ExitOk;
}

// Exports orders not yet exported, or all of them with --yeniden, to CSV or JSON through
// exportOrders, optionally limited by date range or one order number. --siparis gives 0 when
// absent.
int commandExport(const Args &a)
{
    if (a.word(1) != u"siparis")
        throw UsageError{QStringLiteral("cikar siparis [--json] [--cikti DOSYA] [--baslangic T --bitis T] [--siparis NO] [--yeniden]")};
    ExportOptions o;
    o.json = a.has("json");
    o.output = a.value("cikti");
    o.again = a.has("yeniden");
    o.dryRun = a.has("dry-run");
    o.order = a.integer("siparis");
    // Each bound is checked first so that the error can name the option. The second parse below
    // then only gives the normalised value.
    for (const char *bound : {"baslangic", "bitis"}) {
        QString why;
        if (a.has(bound) && parseDate(a.value(bound), false, &why).isEmpty())
            throw UsageError{QStringLiteral("--%1: %2").arg(QLatin1StringView(bound), why)};
    }
    QString why;
    o.from = a.has("baslangic") ? parseDate(a.value("baslangic"), false, &why) : QString();
    o.to = a.has("bitis") ? parseDate(a.value("bitis"), false, &why) : QString();
    // Only the exact word "nokta" switches the export to decimal points. Any other --ondalik
    // value, including "virgul", leaves the export's default.
    if (a.value("ondalik") == u"nokta")
        o.decimal = Decimal::Point;
    QSqlDatabase db = openStore(a);
    const ExportResult r = exportOrders(db, o);
    // With --cikti - the orders themselves go to standard output. Status lines are then left out
    // so that the stream holds only the export, and an empty export prints nothing.
    if (r.orders == 0) {
        // Standard output carries the file itself when asked for it.
        if (o.output != u"-")
            out(QStringLiteral("Dışarı verilecek sipariş yok."));
        return ExitOk;
    }
    if (o.output != u"-")
        out(QStringLiteral("%1 sipariş (%2 satır) %3%4").arg(r.orders).arg(r.lines).arg(o.dryRun ? QStringLiteral("verilecekti (deneme)") : r.file,
                                                                                       o.dryRun ? QString() : QStringLiteral(" dosyasına yazıldı")));
    return ExitOk;
}

// Field names shared by the JSON list and the plain goster output. QJsonObject keeps its keys
// sorted, so goster prints the fields in alphabetical order, not in the order written here.
QJsonObject requestJson(const Request &r)
{
    return {{QStringLiteral("no"), r.id}, {QStringLiteral("zaman"), r.when}, {QStringLiteral("istasyon"), r.workstation},
            {QStringLiteral("firma"), r.firm}, {QStringLiteral("yetkili"), r.contact}, {QStringLiteral("telefon"), r.phone},
            {QStringLiteral("mail"), r.mail}, {QStringLiteral("adres"), r.address}, {QStringLiteral("yer"), r.city},
            {QStringLiteral("vergidairesi"), r.taxOffice}, {QStringLiteral("vergino"), r.taxNumber},
            {QStringLiteral("kullanici"), r.userName}, {QStringLiteral("cari"), r.carino}, {QStringLiteral("aciklama"), r.note},
            {QStringLiteral("durum"), r.state}, {QStringLiteral("sebep"), r.reason}};
}

// Writes an indented JSON array to standard output. An empty list prints "[]", not the plain-text
// "nothing to list" message.
void printJson(const QJsonArray &rows)
{
    std::fputs(QJsonDocument(rows).toJson(QJsonDocument::Indented).constData(), stdout);
}

// Runs f in one transaction, committed unless --dry-run.
template<typename F>
int inTransaction(QSqlDatabase db, const Args &a, F f)
{
    // Commits only when f returns ExitOk and this is not a dry run. A not-found or rejected code
    // leaves the transaction uncommitted. An exception thrown by f leaves this frame with t still
    // uncommitted. The dry-run notice is printed whatever f returned.
    store::Transaction t(db);
    const int rc = f();
    if (rc == ExitOk && !a.has("dry-run"))
        t.commit();
    if (a.has("dry-run"))
        out(QStringLiteral("Deneme: hiçbir şey kaydedilmedi."));
    return rc;
}

int commandRequests(const Args &a)
{
    const QString verb = a.word(1);
    // The store is opened before the verb is checked, so a wrong verb on an unusable database
    // reports the database error, not the usage.
    QSqlDatabase db = openStore(a);
    if (verb == u"liste") {
        const auto list = listRequests(db, a.has("hepsi"));
        if (a.has("json")) {
            QJsonArray rows;
            for (const Request &r : list)
                rows.append(requestJson(r));
            printJson(rows);
            return ExitOk;
        }
        // The empty-list message appears only in plain output. Each line shows the request time
        // cut to its first 16 characters, and the reason in parentheses when one exists.
        if (list.empty())
            out(QStringLiteral("Bekleyen kayıt isteği yok."));
        for (const Request &r : list)
            out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7%8")
                    .arg(r.id, r.when.left(16), r.workstation, r.firm, r.contact, r.mail, r.state,
                         r.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.reason)));
        return ExitOk;
    }
    if (verb == u"goster") {
        const Request r = findRequest(db, a.word(2));
        const QJsonObject o = requestJson(r);
        if (a.has("json")) {
            printJson(QJsonArray{o});
            return ExitOk;
        }
        for (auto it = o.begin(); it != o.end(); ++it)
            out(QStringLiteral("%1: %2").arg(it.key(), it.value().toVariant().toString()));
        return ExitOk;
    }
    if (verb == u"onayla") {
        if (a.word(2).isEmpty())
            throw UsageError{QStringLiteral("istek onayla NO [--cari NO] [--kullanici AD]")};
        // approveRequest receives cari 0 when --cari is absent and an empty user name when
        // --kullanici is absent. The password is printed only in a real run. In a dry run it is
        // produced and then discarded with the uncommitted transaction.
        return inTransaction(db, a, [&] {
            const Approval ap = approveRequest(db, a.word(2), a.integer("cari"), a.value("kullanici"));
            out(QStringLiteral("%1 onaylandı: iş istasyonu %2, cari %3, kullanıcı %4%5.")
                    .arg(a.word(2).toUpper(), ap.workstation)
                    .arg(ap.carino)
                    .arg(ap.userName, ap.createdUser ? QStringLiteral(" (yeni)") : QString()));
            if (!a.has("dry-run"))
                out(QStringLiteral("Şifre: %1   (yalnızca şimdi gösterilir; bayiye güvenli yoldan iletin)").arg(ap.password));
            out(ap.notifiedTo.isEmpty() ? QStringLiteral("Bildirim gönderilecek e-posta adresi yok.")
                                        : QStringLiteral("Bildirim giden postaya kondu: %1 (şifre içermez).").arg(ap.notifiedTo));
            return int(ExitOk);
        });
    }
    if (verb == u"reddet") {
        // A reason made only of spaces counts as missing. The untrimmed text is what gets stored.
        if (a.word(2).isEmpty() || a.value("sebep").trimmed().isEmpty())
            throw UsageError{QStringLiteral("istek reddet NO --sebep METİN")};
        return inTransaction(db, a, [&] {
            rejectRequest(db, a.word(2), a.value("sebep"));
            out(QStringLiteral("%1 reddedildi.").arg(a.word(2).toUpper()));
            return int(ExitOk);
        });
    }
    throw UsageError{QStringLiteral("istek liste | goster NO | onayla NO | reddet NO --sebep METİN")};
}

int commandWorkstations(const Args &a)
{
    const QString verb = a.word(1);
    QSqlDatabase db = openStore(a);
    if (verb == u"liste") {
        const auto list = listWorkstations(db);
        if (a.has("json")) {
            QJsonArray rows;
            for (const WorkstationLine &w : list)
                rows.append(QJsonObject{{QStringLiteral("istasyon"), w.ident}, {QStringLiteral("kullanici"), w.user},
                                        {QStringLiteral("cari"), w.carino}, {QStringLiteral("cariadi"), w.cariadi},
                                        {QStringLiteral("aktif"), w.aktif}});
            printJson(rows);
            return ExitOk;
        }
        for (const WorkstationLine &w : list)
            out(QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(w.ident, w.user).arg(w.carino).arg(w.cariadi, w.aktif ? QStringLiteral("açık") : QStringLiteral("kapalı")));
        return ExitOk;
    }
    // Without a KİMLİK word, kapat and ac fall through to the usage error below.
    if ((verb == u"kapat" || verb == u"ac") && !a.word(2).isEmpty()) {
        return inTransaction(db, a, [&] {
            // A false result is reported as "no workstation in the opposite state". For example,
            // ac on an unknown identity, or on one that is already open, gives ExitNotFound and
            // nothing is committed.
            if (!setWorkstationActive(db, a.word(2), verb == u"ac")) {
                err(QStringLiteral("%1 %2 bir iş istasyonu yok.").arg(a.word(2), verb == u"ac" ? QStringLiteral("kapalı") : QStringLiteral("açık")));
                return int(ExitNotFound);
            }
            out(QStringLiteral("%1 %2.").arg(a.word(2), verb == u"ac" ? QStringLiteral("açıldı") : QStringLiteral("kapatıldı")));
            return int(ExitOk);
        });
    }
    throw UsageError{QStringLiteral("istasyon liste | kapat KİMLİK | ac KİMLİK")};
}

int commandUsers(const Args &a)
{
    const QString verb = a.word(1);
    QSqlDatabase db = openStore(a);
    if (verb == u"liste") {
        // --cari limits the list to one account. Absent, it gives 0 to listUsers.
        const auto list = listUsers(db, a.integer("cari"));
        if (a.has("json")) {
            QJsonArray rows;
            for (const UserLine &u : list)
                rows.append(QJsonObject{{QStringLiteral("no"), u.sirano}, {QStringLiteral("kullanici"), u.adi},
                                        {QStringLiteral("cari"), u.carino}, {QStringLiteral("cariadi"), u.cariadi},
                                        {QStringLiteral("mail"), u.mail}, {QStringLiteral("aktif"), u.aktif},
                                        {QStringLiteral("istasyonlar"), QJsonArray::fromStringList(u.workstations)},
                                        {QStringLiteral("kapali_istasyonlar"), QJsonArray::fromStringList(u.offWorkstations)}});
            printJson(rows);
            return ExitOk;
        }
        // Each plain line starts with the user's number after '#', which is the same form that
        // kapat, ac and sifre accept as AD|#NO.
        for (const UserLine &u : list)
            out(QStringLiteral("#%1\t%2\t%3\t%4\t%5\t%6%7")
                    .arg(u.sirano)
                    .arg(u.adi)
                    .arg(u.carino)
                    .arg(u.cariadi, u.aktif ? QStringLiteral("açık") : QStringLiteral("kapalı"), u.workstations.join(u' '),
                         u.offWorkstations.isEmpty() ? QString() : QStringLiteral(" (kapalı: %1)").arg(u.offWorkstations.join(u' '))));
        return ExitOk;
    }
    if ((verb == u"kapat" || verb == u"ac" || verb == u"sifre") && !a.word(2).isEmpty()) {
        return inTransaction(db, a, [&] {
            QString why;
            // The user is named by AD or #NO, optionally within --cari. A zero result means no
            // match, and findUser's reason is printed as it stands.
            const qint64 user = findUser(db, a.word(2), a.integer("cari"), &why);
            if (!user) {
                err(why);
                return int(ExitNotFound);
            }
            if (verb == u"sifre") {
                // The new password is made even in a dry run, so the reset is tried in full. It is
                // shown only in a real run, because a dry run rolls the change back.
                const QString password = resetPassword(db, user);
                out(QStringLiteral("Kullanıcı #%1 için yeni şifre%2").arg(user).arg(
                    a.has("dry-run") ? QStringLiteral(" üretildi (deneme).") : QStringLiteral(": %1   (yalnızca şimdi gösterilir)").arg(password)));
                return int(ExitOk);
            }
            setUserActive(db, user, verb == u"ac");
            out(QStringLiteral("Kullanıcı #%1 %2.").arg(user).arg(verb == u"ac" ? QStringLiteral("açıldı") : QStringLiteral("kapatıldı (iş istasyonlarıyla)")));
            return int(ExitOk);
        });
    }
    throw UsageError{QStringLiteral("kullanici liste | kapat AD|#NO | ac AD|#NO | sifre AD|#NO [--cari NO]")};
}

// Handles duyuru, belge, afis, kayanyazi and surum. runCommandLine sends every first word it does
// not know here. The store is opened first, so a misspelt command on a missing database reports
// the database error and exit code rather than "bilinmeyen komut".
int commandContent(const Args &a)
{
    const QString what = a.word(0), verb = a.word(1);
    QSqlDatabase db = openStore(a);
    if (what == u"duyuru") {
        if (verb == u"liste") {
            for (const Announcement &x : listAnnouncements(db))
                out(QStringLiteral("%1\t%2\t%3\t%4 bayt resim").arg(x.sirano).arg(x.title, x.marker).arg(x.pictureBytes));
            return ExitOk;
        }
        if (verb == u"ekle")
            return inTransaction(db, a, [&] {
                // A missing --baslik, --resim or --isaret reaches addAnnouncement as an empty
                // string, and a missing --sira as 0.
                const int n = addAnnouncement(db, a.value("baslik"), a.value("isaret"), a.value("resim"), a.integer("sira"));
                out(QStringLiteral("Duyuru %1 eklendi.").arg(n));
                return int(ExitOk);
            });
        if (verb == u"sil" && !a.word(2).isEmpty())
            return inTransaction(db, a, [&] {
                // toInt gives 0 for text that is not a number, so "duyuru sil abc" asks to remove
                // number 0.
                if (!removeAnnouncement(db, a.word(2).toInt())) {
                    err(QStringLiteral("%1 numaralı duyuru yok.").arg(a.word(2)));
                    return int(ExitNotFound);
                }
                out(QStringLiteral("Duyuru %1 silindi; sonrakiler bir öne geldi.").arg(a.word(2)));
                return int(ExitOk);
            });
        throw UsageError{QStringLiteral("duyuru liste | ekle --baslik METİN --resim DOSYA [--isaret İŞARET] [--sira N] | sil NO")};
    }
    if (what == u"belge") {
        if (verb == u"liste") {
            for (const Document &d : listDocuments(db))
                out(QStringLiteral("%1\t%2\t%3\t%4 bayt").arg(d.sirano).arg(d.description, d.path).arg(d.size));
            return ExitOk;
        }
        if (verb == u"ekle" && !a.word(2).isEmpty())
            return inTransaction(db, a, [&] {
                const int n = addDocument(db, a.word(2), a.value("aciklama"), a.value("yol"));
                out(QStringLiteral("Belge %1 eklendi.").arg(n));
                return int(ExitOk);
            });
        if (verb == u"sil" && !a.word(2).isEmpty())
            return inTransaction(db, a, [&] {
                if (!removeDocument(db, a.word(2).toInt())) {
                    err(QStringLiteral("%1 numaralı belge yok.").arg(a.word(2)));
                    return int(ExitNotFound);
                }
                out(QStringLiteral("Belge %1 silindi.").arg(a.word(2)));
                return int(ExitOk);
            });
        throw UsageError{QStringLiteral("belge liste | ekle DOSYA [--aciklama METİN] [--yol YOL] | sil NO")};
    }
    if (what == u"afis") {
        // ayarla needs a file word, while kaldir takes none. kaldir passes an empty path to
        // setBanner.
        if ((verb == u"ayarla" && !a.word(2).isEmpty()) || verb == u"kaldir")
            return inTransaction(db, a, [&] {
                setBanner(db, verb == u"kaldir" ? QString() : a.word(2));
                out(verb == u"kaldir" ? QStringLiteral("Afiş kaldırıldı.") : QStringLiteral("Afiş ayarlandı."));
                return int(ExitOk);
            });
        throw UsageError{QStringLiteral("afis ayarla DOSYA.gif | afis kaldir")};
    }
    if (what == u"kayanyazi") {
        if (verb == u"goster") {
            out(scrollingText(db));
            return ExitOk;
        }
        if (verb == u"ayarla" && a.words().size() >= 3)
            return inTransaction(db, a, [&] {
                // Every word after "ayarla" is joined with single spaces. Unquoted text therefore
                // loses repeated spaces, and quoted text is kept as one word as given.
                setScrollingText(db, a.words().mid(2).join(u' '));
                out(QStringLiteral("Kayan yazı ayarlandı."));
                return int(ExitOk);
            });
        throw UsageError{QStringLiteral("kayanyazi goster | kayanyazi ayarla METİN")};
    }
    if (what == u"surum") {
        if (verb == u"goster") {
            out(QString::number(expectedVersion(db)));
            return ExitOk;
        }
        if (verb == u"ayarla" && !a.word(2).isEmpty()) {
            bool ok = false;
            const int version = a.word(2).toInt(&ok);
            if (!ok)
                throw UsageError{QStringLiteral("sürüm bir tam sayı olmalı.")};
            // --kurulum and --dosyalar must come as a pair. Either one alone is a usage error.
            if (a.has("kurulum") != a.has("dosyalar"))
                throw UsageError{QStringLiteral("--kurulum ve --dosyalar birlikte verilir.")};
            return inTransaction(db, a, [&] {
                setExpectedVersion(db, version);
                // The program is in place before the version that sends
                // clients to it commits.
                if (a.has("kurulum") && !a.has("dry-run"))
                    placeSetupProgram(a.value("kurulum"), a.value("dosyalar"));
                out(QStringLiteral("Beklenen istemci sürümü %1.").arg(version));
                return int(ExitOk);
            });
        }
        throw UsageError{QStringLiteral("surum goster | surum ayarla N [--kurulum DOSYA --dosyalar KLASÖR]")};
    }
    throw UsageError{QStringLiteral("bilinmeyen komut \"%1\" (dalmiro-admin --help)").arg(what)};
}

// One decimal place of binary megabytes. For example, 1572864 bytes gives "1.5" and 5242880 gives
// "5.0".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Copies the SQLite file without opening the store. An explicit --pg is refused here, and a pg
// taken from the settings file is refused by sqlitePath. Any word after DOSYA is a usage error.
int commandBackup(const Args &a)
{
    if (a.has("pg"))
        throw UsageError{QStringLiteral("PostgreSQL veritabanının yedeği pg_dump ile alınır (docs/operations.md, \"Yedek\").")};
    if (a.word(1).isEmpty() || a.words().size() > 2)
        throw UsageError{QStringLiteral("yedek DOSYA [--sikistir]")};
    const CopyReport r = backupSqlite(sqlitePath(a), a.word(1), a.has("sikistir"));
    out(QStringLiteral("Yedek %1 yazıldı: %2 MB, %3 ms; bütünlük denetimi tamam.").arg(r.file, megabytes(r.bytes)).arg(r.milliseconds));
    return ExitOk;
}

int commandRestore(const Args &a)
{
    if (a.has("pg"))
        throw UsageError{QStringLiteral("PostgreSQL'e geri yükleme pg_restore ile yapılır (docs/operations.md, \"Yedek\").")};
    // The restore target must be named with --database. The settings file and the default path are
    // never used here.
    if (!a.has("database") || a.word(1).isEmpty() || a.words().size() > 2)
        throw UsageError{QStringLiteral("--database YENİ_DOSYA geriyukle YEDEK")};
    const CopyReport r = restoreSqlite(a.word(1), a.value("database"));
    out(QStringLiteral("%1 geri yüklendi: %2 (%3 MB, %4 ms); bütünlük denetimi tamam.")
            .arg(a.word(1), r.file, megabytes(r.bytes))
            .arg(r.milliseconds));
    out(QStringLiteral("Sunucuyu bu dosyayla başlatın (database = %1).").arg(r.file));
    return ExitOk;
}

int commandMove(const Args &a)
{
    // The source is always SQLite, so --pg is refused. The target is the --hedef connection, which
    // must not be blank.
    if (a.has("pg") || !a.has("hedef") || a.value("hedef").trimmed().isEmpty() || a.words().size() > 1)
        throw UsageError{QStringLiteral("[--database DOSYA] tasi --hedef \"host=... dbname=... user=...\"")};
    const QString source = sqlitePath(a);
    qint64 rows = 0;
    // The callback runs once per table. It adds every table's rows to the total but prints only
    // tables that have rows, while the final count includes empty tables too.
    const auto tables = moveToPostgres(source, a.value("hedef"), [&](const TableCount &t) {
        rows += t.rows;
        if (t.rows > 0)
            out(QStringLiteral("  %1: %2 satır").arg(t.table).arg(t.rows));
    });
    out(QStringLiteral("%1, PostgreSQL'e taşındı: %2 tablo, %3 satır; arama dizini kuruldu.").arg(source).arg(tables.size()).arg(rows));
    out(QStringLiteral("Sunucuları pg = \"...\" ayarıyla başlatın; SQLite dosyası olduğu gibi duruyor."));
    return ExitOk;
}

int commandMail(const Args &a)
{
    const QString verb = a.word(1);
    QSqlDatabase db = openStore(a);
    if (verb == u"liste") {
        // Without --hepsi, only unsent mail is listed. In plain output the subject is collapsed to
        // single spaces and cut to 40 characters. An empty recipient is shown as "(dağıtıcı)".
        const auto lines = mail::list(db, a.has("hepsi"));
        if (a.has("json")) {
            QJsonArray rows;
            for (const mail::Line &l : lines)
                rows.append(QJsonObject{{QStringLiteral("no"), l.id}, {QStringLiteral("zaman"), l.when},
                                        {QStringLiteral("baslik"), l.subject}, {QStringLiteral("alici"), l.recipient},
                                        {QStringLiteral("durum"), l.state}, {QStringLiteral("deneme"), l.attempts},
                                        {QStringLiteral("sebep"), l.reason}, {QStringLiteral("degisti"), l.changed}});
            printJson(rows);
            return ExitOk;
        }
        if (lines.empty())
            out(QStringLiteral("Gönderilmemiş posta yok."));
        for (const mail::Line &l : lines)
            out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6 deneme%7")
                    .arg(l.id)
                    .arg(l.when.left(16), l.subject.simplified().left(40), l.recipient.isEmpty() ? QStringLiteral("(dağıtıcı)") : l.recipient,
                         l.state)
                    .arg(l.attempts)
                    .arg(l.reason.isEmpty() ? QString() : QStringLiteral("\t") + l.reason));
        return ExitOk;
    }
    if (verb == u"yeniden" && !a.word(2).isEmpty()) {
        bool ok = false;
        // The number is parsed before any transaction, so text that is not a number is a usage
        // error, not "not found".
        const qint64 id = a.word(2).toLongLong(&ok);
        if (!ok)
            throw UsageError{QStringLiteral("posta yeniden NO: NO bir sayı olmalı.")};
        return inTransaction(db, a, [&] {
            QString state;
            // A false result with no state means the mail does not exist. A false result with a
            // state means the mail is not in a failed state and stays as it is. Both leave the
            // transaction uncommitted.
            if (!mail::retry(db, id, &state)) {
                if (state.isEmpty()) {
                    err(QStringLiteral("%1 numaralı posta yok.").arg(id));
                    return int(ExitNotFound);
                }
                err(QStringLiteral("%1 numaralı posta başarısız değil (%2); yeniden sıraya konmadı.").arg(id).arg(state));
                return int(ExitRejected);
            }
            out(QStringLiteral("Posta %1 yeniden sıraya kondu; sunucu ilk turda gönderir.").arg(id));
            return int(ExitOk);
        });
    }
    throw UsageError{QStringLiteral("posta liste [--hepsi] | posta yeniden NO")};
}

} // namespace

// Parses the arguments, sends the first word to its command and turns the two expected exception
// types into exit codes. The thread's database is closed on every one of these paths. --help takes
// precedence over any command word.
int runCommandLine(const QStringList &arguments)
{
    try {
        const Args a(arguments);
        // With no words at all, the help text goes to standard error and the result is ExitUsage,
        // so a script that forgets the command fails.
        if (a.has("help") || a.words().isEmpty()) {
            std::fputs(HelpText, a.has("help") ? stdout : stderr);
            return a.has("help") ? ExitOk : ExitUsage;
        }
        const QString command = a.word(0);
        int rc = ExitUsage;
        if (command == u"yukle")
            rc = commandImport(a);
        else if (command == u"cikar")
            rc = commandExport(a);
        else if (command == u"istek")
            rc = commandRequests(a);
        else if (command == u"istasyon")
            rc = commandWorkstations(a);
        else if (command == u"kullanici")
            rc = commandUsers(a);
        else if (command == u"yedek")
            rc = commandBackup(a);
        else if (command == u"geriyukle")
            rc = commandRestore(a);
        else if (command == u"tasi")
            rc = commandMove(a);
        else if (command == u"posta")
            rc = commandMail(a);
        else
            rc = commandContent(a);
        // The thread's database is closed here and in both handlers, so a command that opened the
        // store does not leave its connection open when the process ends.
        store::closeThreadDatabase();
        return rc;
    } catch (const UsageError &e) {
        err(e.message);
        store::closeThreadDatabase();
        return ExitUsage;
    } catch (const ServerError &e) {
        err(e.message());
        store::closeThreadDatabase();
        return exitFor(e);
    }
}

} // namespace server::admin
