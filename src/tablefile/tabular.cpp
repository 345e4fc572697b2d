// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "tablefile/tabular.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <csv.h>
#include <unzip.h>

#include <cmath>
#include <deque>

namespace tablefile {

namespace {

// A row longer than this is no table row: such a file (one line of two
// gigabytes) is refused at that line instead of being read into memory.
constexpr qint64 MaxRowBytes = 1 << 20;

// Every failure in this file is reported through here as "path: reason", so each message names the
// file it concerns.
TableError fileError(const QString &path, const QString &why)
{
    return TableError(QStringLiteral("%1: %2").arg(path, why));
}

// Decodes the bytes with a fresh stateless UTF-8 decoder and reports whether it hit any error;
// with allowCutEnd an incomplete last character is dropped first, because a peek cut mid-character
// is no sign of another encoding.
bool validUtf8(const QByteArray &bytes, bool allowCutEnd)
{
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArray b = bytes;
    if (allowCutEnd) {
        // A peek may end inside a character: drop an incomplete last one.
        qsizetype i = b.size() - 1, back = 0;
        // Walks back over at most four continuation bytes (10xxxxxx) to reach the lead byte of the
        // last character.
        while (i >= 0 && back < 4 && (uchar(b[i]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        // The lead byte says how many continuation bytes must follow: for bytes ending E2 82, back
        // is 1 and E2 needs 2, so both bytes are dropped before decoding.
        if (i >= 0 && uchar(b[i]) >= 0xC0) {
            const int need = uchar(b[i]) >= 0xF0 ? 3 : uchar(b[i]) >= 0xE0 ? 2 : 1;
            if (back < need)
                b.truncate(i);
        }
    }
    const QString s = d(b);
    return !d.hasError();
}

// --- CSV through libcsv

class CsvSource : public TableSource
{
public:
    // Opening does all probing up front (encoding, separator, decimal style, header), so a caller
    // gets either a ready source or a TableError.
    CsvSource(const QString &path, const ReadOptions &o) : m_path(path), m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw fileError(path, QStringLiteral("dosya açılamadı (%1).").arg(m_file.errorString()));
        // peek does not consume, so the bytes examined here are read again by the parser.
        const QByteArray peek = m_file.peek(64 * 1024);
        if (peek.startsWith("\xFF\xFE") || peek.startsWith("\xFE\xFF"))
            throw fileError(path, QStringLiteral("UTF-16 ile kaydedilmiş; dosyayı UTF-8 ya da Windows-1254 (Türkçe) olarak kaydedin."));
        if (peek.contains('\0'))
            throw fileError(path, QStringLiteral("metin dosyası değil (CSV ya da XLSX bekleniyordu)."));
        m_encoding = o.encoding;
        // A UTF-8 byte order mark wins over the requested encoding and is skipped so the parser
        // never sees it.
        if (peek.startsWith("\xEF\xBB\xBF")) {
            m_file.skip(3);
            m_encoding = Encoding::Utf8;
        } else if (m_encoding == Encoding::Auto) {
            // An incomplete last character is tolerated only when the peek filled all 64 KiB, that
            // is, when the file may continue past it.
            m_encoding = validUtf8(peek, peek.size() == 64 * 1024) ? Encoding::Utf8 : Encoding::Windows1254;
        }
        m_describe = m_encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1254");
        if (m_encoding == Encoding::Windows1254) {
            m_decoder = QStringDecoder("windows-1254", QStringDecoder::Flag::Stateless);
            if (!m_decoder.isValid())
                throw fileError(path, QStringLiteral("Windows-1254 çözücüsü bu sistemde yok."));
        }
        // The destructor frees the parser only once m_parserReady is set, so a throw before this
        // point leaves nothing to free.
        if (csv_init(&m_parser, 0) != 0)
            throw fileError(path, QStringLiteral("CSV okuyucu başlatılamadı."));
        m_parserReady = true;
        // The separator is the one the header line uses most, outside quotes.
        QChar sep = o.separator;
        if (sep.isNull()) {
            // Only the first line of the peek is counted; with no line break in the peek, the
            // whole peek is counted.
            const QByteArray first = peek.left(peek.indexOf('\n') < 0 ? peek.size() : peek.indexOf('\n'));
            int counts[3] = {0, 0, 0};
            bool quoted = false;
            for (char c : first) {
                if (c == '"')
                    quoted = !quoted;
                else if (!quoted)
                    counts[c == ';' ? 0 : c == ',' ? 1 : c == '\t' ? 2 : 0] += (c == ';' || c == ',' || c == '\t');
            }
            // Ties are settled in a fixed order: "a,b\tc" counts comma 1 and tab 1, so comma wins;
            // a line with no separator at all gives ";".
            sep = counts[1] > counts[0] && counts[1] >= counts[2] ? QChar(u',') : counts[2] > counts[0] ? QChar(u'\t') : QChar(u';');
        }
        m_separator = sep;
        csv_set_delim(&m_parser, uchar(sep.toLatin1()));
        // Blanks around an unquoted field are dropped; a tab separator is no blank.
        csv_set_space_func(&m_parser, [](unsigned char c) { return c == ' ' ? CSV_SPACE : 0; });
        // Without a given style, a comma separator implies a decimal point, and any other
        // separator implies a decimal comma.
        m_decimal = o.decimal != Decimal::Auto ? o.decimal : sep == u',' ? Decimal::Point : Decimal::Comma;
        m_describe += QStringLiteral(", ayırıcı \"%1\", ondalık %2")
                          .arg(sep == u'\t' ? QStringLiteral("sekme") : QString(sep),
                               m_decimal == Decimal::Comma ? QStringLiteral("virgül") : QStringLiteral("nokta"));
        // The header goes through readRow, not next, so it gets no field-count check; an empty
        // file leaves the header empty and m_headerLine at 1.
        SourceRow head;
        if (readRow(head)) {
            m_header = head.fields;
            m_headerLine = head.line;
            if (!head.problem.isEmpty())
                throw fileError(path, QStringLiteral("%1. satır (başlık): %2").arg(head.line).arg(head.problem));
        }
    }
    ~CsvSource() override
    {
        if (m_parserReady)
            csv_free(&m_parser);
    }

    // Trailing empty fields are dropped only beyond the header's width, so with 3 columns "a;b;c;"
    // gives 3 fields, while "a;b" keeps 2 fields and gets the problem "2 alan var, başlıkta 3
    // sütun var".
    bool next(SourceRow &row) override
    {
        if (!readRow(row))
            return false;
        if (row.problem.isEmpty()) {
            // Empty fields after the last column (a separator at the end of
            // every line, as some programs write) are no extra fields.
            while (row.fields.size() > m_header.size() && row.fields.last().trimmed().isEmpty())
                row.fields.removeLast();
            if (row.fields.size() != m_header.size())
                row.problem = QStringLiteral("%1 alan var, başlıkta %2 sütun var").arg(row.fields.size()).arg(m_header.size());
        }
        return true;
    }

private:
    // libcsv callback: `data` is the CsvSource passed to csv_parse, and each field's bytes are
    // copied into the record being built.
    static void onField(void *s, size_t len, void *data)
    {
        auto *self = static_cast<CsvSource *>(data);
        self->m_fields.push_back(QByteArray(static_cast<const char *>(s), qsizetype(len)));
    }
    // Closes the record: it takes the collected fields and the line the record began on, and
    // queues it.
    static void onRowEnd(int, void *data)
    {
        auto *self = static_cast<CsvSource *>(data);
        Pending p;
        p.line = self->m_rowStart;
        p.fields = std::move(self->m_fields);
        // A moved-from vector is only valid, not necessarily empty; clear makes the next record
        // start empty.
        self->m_fields.clear();
        self->m_rows.push_back(std::move(p));
    }

    // Feeds the file to libcsv piece by piece until at least one record is complete, then decodes
    // the oldest queued record; false once the file is exhausted and the queue is empty.
    bool readRow(SourceRow &row)
    {
        while (m_rows.empty() && !m_finished) {
            // A new record can start only when the parser is in its initial state and the last
            // piece ended a line; then the record's first line and its byte count are reset.
            if (m_parser.pstate == 0 && m_lineDone) {
                m_rowStart = m_line + 1;
                m_rowBytes = 0;
            }
            // A line, or the next piece of a long one, into a buffer kept for
            // the whole file.
            const qint64 n = m_file.readLine(m_buffer.data(), m_buffer.size());
            // readLine gives 0 or a negative count when nothing more comes; a negative count away
            // from the end is a read error.
            if (n <= 0) {
                if (n < 0 && !m_file.atEnd())
                    throw fileError(m_path, QStringLiteral("okunamadı (%1).").arg(m_file.errorString()));
                // csv_fini hands over a last record that lacks a closing line break.
                csv_fini(&m_parser, onField, onRowEnd, this);
                m_finished = true;
                break;
            }
            const QByteArrayView line(m_buffer.constData(), n);
            // The line counter advances only when a new physical line begins, so the pieces of one
            // long line share its number.
            if (m_lineDone)
                ++m_line;
            m_lineDone = line.endsWith('\n');
            m_rowBytes += line.size();
            // Bytes are summed over all lines of one record, so an unclosed quote that swallows
            // the rest of the file stops here after 1 MiB.
            if (m_rowBytes > MaxRowBytes)
                throw fileError(m_path, QStringLiteral("%1. satırdan başlayan kayıt 1 MiB'tan uzun; dosya bir tablo değil ya da"
                                                       " bir tırnak kapanmamış.").arg(m_rowStart));
            // csv_parse returns how many bytes it consumed; fewer than given means a parse error,
            // reported with the current line.
            if (csv_parse(&m_parser, line.constData(), size_t(line.size()), onField, onRowEnd, this) != size_t(line.size()))
                throw fileError(m_path, QStringLiteral("%1. satır okunamadı: %2").arg(m_line).arg(
                                            QString::fromLatin1(csv_strerror(csv_error(&m_parser)))));
        }
        if (m_rows.empty())
            return false;
        Pending p = std::move(m_rows.front());
        m_rows.pop_front();
        row.line = p.line;
        row.fields.clear();
        row.problem.clear();
        // Every field is kept even when it does not decode; only the first problem of the record
        // is recorded.
        for (const QByteArray &f : p.fields) {
            if (m_encoding == Encoding::Utf8) {
                QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                QString s = d(f);
                if (d.hasError() && row.problem.isEmpty())
                    row.problem = QStringLiteral("UTF-8 olmayan bayt var (dosya Windows-1254 ise --kodlama 1254 verin)");
                row.fields << s;
            } else {
                QString s = m_decoder(f);
                // A byte with no Windows-1254 character shows up either as a decoder error or as
                // U+FFFD in the text, and both mark the row.
                if ((m_decoder.hasError() || s.contains(QChar::ReplacementCharacter)) && row.problem.isEmpty())
                    row.problem = QStringLiteral("Windows-1254'te tanımsız bayt var (dosyanın kodlaması yanlış)");
                row.fields << s;
            }
        }
        return true;
    }

    // A record that libcsv has finished but that readRow has not yet decoded; line is its first
    // physical line.
    struct Pending
    {
        qint64 line;
        std::vector<QByteArray> fields;
    };

    QString m_path;
    QFile m_file;
    Encoding m_encoding = Encoding::Utf8;
    QStringDecoder m_decoder;
    QChar m_separator;
    csv_parser m_parser{};
    bool m_parserReady = false;
    bool m_finished = false;
    // m_line is the number of the physical line the last piece belonged to, and m_rowStart is the
    // line where the current record began.
    qint64 m_line = 0;
    qint64 m_rowStart = 1;
    qint64 m_rowBytes = 0;
    bool m_lineDone = true; // the last piece read ended its line
    // readLine fills at most size − 1 bytes of this buffer, so a longer line arrives in several
    // pieces.
    QByteArray m_buffer = QByteArray(64 * 1024, Qt::Uninitialized);
    std::vector<QByteArray> m_fields;
    // One piece can complete more than one record, so finished records wait here in order.
    std::deque<Pending> m_rows;
};

// --- XLSX through minizip and QXmlStreamReader

class Zip
{
public:
    // unzOpen64 gives null when the archive cannot be opened; isOpen reports exactly that.
    explicit Zip(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
        if (m_zip)
            unzClose(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }
    // Only one member is open at a time: opening another closes the current one, so a member must
    // be read through before the next is opened; the name match is case-sensitive.
    bool open(const QString &name)
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
        m_open = false;
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK)
            return false;
        m_open = unzOpenCurrentFile(m_zip) == UNZ_OK;
        return m_open;
    }
    /// The next piece of the open member; empty at its end. Throws on damage.
    QByteArray read(const QString &path)
    {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        const int n = unzReadCurrentFile(m_zip, buffer.data(), unsigned(buffer.size()));
        if (n < 0)
            throw fileError(path, QStringLiteral("XLSX dosyası bozuk (sıkıştırılmış veri okunamadı)."));
        buffer.truncate(n);
        return buffer;
    }
    // A missing member gives an empty array rather than an error; a member over 64 MiB is refused.
    QByteArray readAll(const QString &path, const QString &name)
    {
        if (!open(name))
            return {};
        QByteArray all;
        for (QByteArray part = read(path); !part.isEmpty(); part = read(path)) {
            all += part;
            if (all.size() > 64 * 1024 * 1024)
                throw fileError(path, QStringLiteral("XLSX dosyasının %1 bölümü çok büyük.").arg(name));
        }
        return all;
    }

private:
    unzFile m_zip;
    bool m_open = false;
};

// Turns the letters of a cell reference into a zero-based column, stopping at the first
// non-capital: "AB12" gives 1·26+2 = 28, so 27; a reference with no letters gives −1.
int columnIndex(QStringView ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c.unicode() - u'A' + 1);
    }
    return col - 1;
}

// A number is rewritten with 15 significant digits, so a stored "0.30000000000000004" reads "0.3";
// text that is no number, including the empty text, comes back unchanged.
QString numberText(const QString &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v;
    return QString::number(d, 'g', 15);
}

class XlsxSource : public TableSource
{
public:
    // The order matters because Zip holds one open member: the workbook, its relations and the
    // shared strings are each read whole before the sheet is opened for streaming.
    XlsxSource(const QString &path) : m_path(path), m_zip(path)
    {
        if (!m_zip.isOpen())
            throw fileError(path, QStringLiteral("XLSX dosyası açılamadı."));
        // Numbers leave numberText with a point, so the decimal style is fixed to Point.
        m_decimal = Decimal::Point;
        m_describe = QStringLiteral("XLSX, ilk sayfa");
        const QString sheet = firstSheet();
        readSharedStrings();
        if (!m_zip.open(sheet))
            throw fileError(path, QStringLiteral("XLSX dosyasında %1 bulunamadı.").arg(sheet));
        SourceRow head;
        if (readRow(head)) {
            m_header = head.fields;
            m_headerLine = head.line;
            // Blank trailing header cells are dropped, so the header's width is the last named
            // column.
            while (!m_header.isEmpty() && m_header.last().trimmed().isEmpty())
                m_header.removeLast();
        }
    }

    // Rows whose cells are all blank are skipped; missing cells are padded to the header width
    // without a problem, while surplus non-blank cells mark the row.
    bool next(SourceRow &row) override
    {
        for (;;) {
            if (!readRow(row))
                return false;
            while (row.fields.size() > m_header.size() && row.fields.last().trimmed().isEmpty())
                row.fields.removeLast();
            bool empty = true;
            for (const QString &f : std::as_const(row.fields))
                empty = empty && f.trimmed().isEmpty();
            if (empty)
                continue;
            if (row.fields.size() > m_header.size())
                row.problem = QStringLiteral("%1 alan var, başlıkta %2 sütun var").arg(row.fields.size()).arg(m_header.size());
            while (row.fields.size() < m_header.size())
                row.fields << QString(); // a sheet leaves empty cells out
            return true;
        }
    }

private:
    // The first <sheet> element's id attribute (matched by local name) is looked up in the
    // workbook's relations; a target starting with "/" is rooted at the archive, any other target
    // is relative to "xl/".
    QString firstSheet()
    {
        QXmlStreamReader wb(m_zip.readAll(m_path, QStringLiteral("xl/workbook.xml")));
        QString rid;
        while (!wb.atEnd() && rid.isEmpty()) {
            if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet") {
                for (const QXmlStreamAttribute &a : wb.attributes())
                    if (a.name() == u"id")
                        rid = a.value().toString();
            }
        }
        // A missing workbook.xml also ends here, because readAll then gives empty data and no id
        // is found.
        if (rid.isEmpty())
            throw fileError(m_path, QStringLiteral("XLSX çalışma kitabında sayfa yok (ya da dosya XLSX değil)."));
        QXmlStreamReader rels(m_zip.readAll(m_path, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship"
                && rels.attributes().value(QLatin1StringView("Id")) == rid) {
                QString target = rels.attributes().value(QLatin1StringView("Target")).toString();
                if (target.startsWith(u'/'))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
        // Relations without the id fall back to the usual first-sheet path.
        return QStringLiteral("xl/worksheets/sheet1.xml");
    }

    // The table is optional; each <si> becomes one entry, in order, with the text of all its <t>
    // runs joined, so a cell of type "s" indexes into m_strings.
    void readSharedStrings()
    {
        if (!m_zip.open(QStringLiteral("xl/sharedStrings.xml")))
            return;
        QXmlStreamReader x;
        QString current;
        bool inSi = false, inT = false;
        for (;;) {
            const QByteArray part = m_zip.read(m_path);
            if (part.isEmpty())
                break;
            x.addData(part);
            while (!x.atEnd()) {
                const auto t = x.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (x.name() == u"si") {
                        inSi = true;
                        current.clear();
                    } else if (x.name() == u"t" && inSi) {
                        inT = true;
                    } else if (x.name() == u"rPh") {
                        x.skipCurrentElement(); // reading aids, not the text
                    }
                } else if (t == QXmlStreamReader::Characters && inT) {
                    current += x.text();
                } else if (t == QXmlStreamReader::EndElement) {
                    if (x.name() == u"t")
                        inT = false;
                    else if (x.name() == u"si") {
                        m_strings << current;
                        inSi = false;
                    }
                }
            }
            // Data is added one piece at a time, so running out mid-document is expected and only
            // other errors are fatal.
            if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                throw fileError(m_path, QStringLiteral("XLSX metin tablosu bozuk: %1").arg(x.errorString()));
        }
    }

    // Reads the sheet's XML up to the end of the next <row>.
    bool readRow(SourceRow &row)
    {
        // The XML position lives in m_xml across calls; each call starts outside a row and returns
        // at </row>, feeding more pieces as needed.
        row.fields.clear();
        row.problem.clear();
        bool inRow = false, inValue = false;
        QString type, value;
        int col = -1;
        for (;;) {
            while (!m_xml.atEnd()) {
                const auto t = m_xml.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    const auto n = m_xml.name();
                    if (n == u"row") {
                        inRow = true;
                        row.line = m_xml.attributes().value(QLatin1StringView("r")).toLongLong();
                        // A row without an r attribute, or with one that is not a positive number,
                        // is numbered one past the previous row.
                        if (row.line <= 0)
                            row.line = ++m_rowCount;
                        m_rowCount = row.line;
                    } else if (n == u"c" && inRow) {
                        const QStringView ref = m_xml.attributes().value(QLatin1StringView("r"));
                        // A cell without a reference goes to the next position in the row.
                        col = ref.isEmpty() ? int(row.fields.size()) : columnIndex(ref);
                        type = m_xml.attributes().value(QLatin1StringView("t")).toString();
                        value.clear();
                    } else if ((n == u"v" || n == u"t") && inRow) {
                        inValue = true;
                    }
                } else if (t == QXmlStreamReader::Characters && inValue) {
                    value += m_xml.text();
                } else if (t == QXmlStreamReader::EndElement) {
                    const auto n = m_xml.name();
                    if (n == u"v" || n == u"t") {
                        inValue = false;
                    } else if (n == u"c" && inRow && col >= 0 && col < 16384) {
                        QString cell;
                        // "s" takes a shared string (an index out of range gives an empty cell);
                        // "b" becomes "0" or "1"; "str", "inlineStr" and "e" keep the text; any
                        // other type is treated as a number.
                        if (type == u"s") {
                            const int i = value.toInt();
                            cell = i >= 0 && i < m_strings.size() ? m_strings[i] : QString();
                        } else if (type == u"b") {
                            cell = value == u"1" ? QStringLiteral("1") : QStringLiteral("0");
                        } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
                            cell = value;
                        } else {
                            cell = numberText(value);
                        }
                        // A sheet may skip empty cells, so the gap is filled with empty fields
                        // before the cell is stored at its column.
                        while (row.fields.size() <= col)
                            row.fields << QString();
                        row.fields[col] = cell;
                    } else if (n == u"row" && inRow) {
                        return true;
                    }
                }
            }
            if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                throw fileError(m_path, QStringLiteral("XLSX sayfası bozuk: %1").arg(m_xml.errorString()));
            const QByteArray part = m_zip.read(m_path);
            // An empty piece means the sheet member is exhausted, and a row left unfinished there
            // is not returned.
            if (part.isEmpty())
                return false;
            m_xml.addData(part);
        }
    }

    QString m_path;
    Zip m_zip;
    QStringList m_strings;
    QXmlStreamReader m_xml;
    qint64 m_rowCount = 0;
};

} // namespace

// Only the first four bytes decide the reader: the ZIP signature "PK\3\4" goes to the XLSX reader,
// and anything else to the CSV reader, which alone uses the options.
std::unique_ptr<TableSource> openTableFile(const QString &path, const ReadOptions &options)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("dosya açılamadı (%1).").arg(probe.errorString()));
    const QByteArray magic = probe.read(4);
    probe.close();
    if (magic == QByteArrayView("PK\x03\x04", 4))
        return std::make_unique<XlsxSource>(path);
    return std::make_unique<CsvSource>(path, options);
}

// `why` is written on every failure and must not be null; it is left untouched on success.
std::optional<double> parseNumber(const QString &raw, Decimal decimal, QString *why)
{
    QString t = raw.trimmed();
    // No-break spaces are removed anywhere, so a value grouped with them still parses.
    t.remove(QChar(0x00A0));
    if (t.isEmpty()) {
        *why = QStringLiteral("boş");
        return std::nullopt;
    }
    const QChar dec = decimal == Decimal::Comma ? u',' : u'.';
    const QChar group = decimal == Decimal::Comma ? u'.' : u',';
    // Thousands separators only in groups of three before the decimal mark:
    // "1.234,56" with a comma; with a point, "1.234,56" is no number.
    static const QRegularExpression exponent(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?[eE][-+]?[0-9]+$"));
    // Exponent notation is accepted only with a decimal point: "1.5e3" gives 1500.
    if (decimal == Decimal::Point && exponent.match(t).hasMatch()) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok && std::isfinite(v))
            return v;
    }
    static const QRegularExpression withComma(QStringLiteral("^[-+]?([0-9]{1,3}(\\.[0-9]{3})+|[0-9]+)(,[0-9]+)?$"));
    static const QRegularExpression withPoint(QStringLiteral("^[-+]?([0-9]{1,3}(,[0-9]{3})+|[0-9]+)(\\.[0-9]+)?$"));
    const QRegularExpression &number = decimal == Decimal::Comma ? withComma : withPoint;
    // The hints cover a mixed-up style: with Comma, "12.34" fails because a point must precede
    // three digits, and the message suggests the point style.
    if (!number.match(t).hasMatch()) {
        if (decimal == Decimal::Point && t.contains(u','))
            *why = QStringLiteral("\"%1\" sayı değil (ondalık ayırıcı nokta olmalı; Türkçe biçim için --ondalik virgul)").arg(raw.trimmed());
        else if (decimal == Decimal::Comma && t.contains(u'.') && !t.contains(u','))
            *why = QStringLiteral("\"%1\" sayı değil (ondalık ayırıcı virgül olmalı; nokta ile yazılmışsa --ondalik nokta)").arg(raw.trimmed());
        else
            *why = QStringLiteral("\"%1\" sayı değil").arg(raw.trimmed());
        return std::nullopt;
    }
    t.remove(group);
    t.replace(dec, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Digits too many for a double give infinity and are refused.
    if (!ok || !std::isfinite(v)) {
        *why = QStringLiteral("\"%1\" sayı değil").arg(raw.trimmed());
        return std::nullopt;
    }
    return v;
}

QString parseDate(const QString &raw, bool withTime, QString *why)
{
    const QString t = raw.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression turkish(QStringLiteral("^(\\d{1,2})[./](\\d{1,2})[./](\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    // A plain number of up to six digits counts as a spreadsheet serial, which is how an XLSX date
    // cell arrives after numberText.
    static const QRegularExpression serial(QStringLiteral("^\\d{1,6}(\\.\\d+)?$"));
    QDate date;
    QTime time(0, 0);
    if (auto m = iso.match(t); m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    } else if (auto m = turkish.match(t); m.hasMatch()) {
        // The dotted and slashed forms are day first.
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    } else if (serial.match(t).hasMatch()) {
        // A spreadsheet's date: days since 1899-12-30, the fraction the time.
        const double days = t.toDouble();
        date = QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
        // The fraction is rounded to whole seconds: .5 gives 12:00:00 and .75 gives 18:00:00.
        time = QTime(0, 0).addSecs(int(std::lround((days - std::floor(days)) * 86400.0)) % 86400);
    }
    // Invalid parts (month 13, hour 25) and years outside 1900–2200 are refused, which also rules
    // out small serials such as "0" and six-digit ones.
    if (!date.isValid() || !time.isValid() || date.year() < 1900 || date.year() > 2200) {
        *why = t.isEmpty() ? QStringLiteral("boş") : QStringLiteral("\"%1\" tarih değil (2026-12-31 ya da 31.12.2026)").arg(t);
        return {};
    }
    return withTime ? QDateTime(date, time).toString(Qt::ISODate) : date.toString(Qt::ISODate);
}

// A field is quoted when it holds the separator, a quote, a line break, or a leading or trailing
// blank, which an unquoted read would drop; inner quotes are doubled, so ["a;b", "x"] gives
// "\"a;b\";x\r\n".
QString csvLine(const QStringList &fields, QChar separator)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields) {
        if (f.contains(separator) || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r')
            || f.startsWith(u' ') || f.endsWith(u' ')) {
            QString q = f;
            q.replace(u'"', QStringLiteral("\"\""));
            out << u'"' + q + u'"';
        } else {
            out << f;
        }
    }
    // Every line ends with CR LF.
    return out.join(separator) + QStringLiteral("\r\n");
}

} // namespace tablefile
