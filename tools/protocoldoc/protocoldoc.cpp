// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "protocoldoc.h"

#include "remote/catalogue.h"
#include "server/methods/methods.h"
#include "server/rpc/dispatcher.h"

#include <QRegularExpression>
#include <QStringList>

namespace protocoldoc {

namespace {

// Wraps text in backticks so it renders as inline code in the Markdown tables.
QString code(const QString &text)
{
    return u'`' + text + u'`';
}

// Gives the word shown for a record field type in the records table; a value outside the five
// listed cases yields an empty string.
QString fieldKind(rpc::FieldType type)
{
    switch (type) {
    case rpc::FieldType::Text: return QStringLiteral("text");
    case rpc::FieldType::Int: return QStringLiteral("int");
    case rpc::FieldType::Float: return QStringLiteral("float");
    case rpc::FieldType::Bool: return QStringLiteral("bool");
    case rpc::FieldType::Date: return QStringLiteral("date");
    }
    return QString();
}

// An Object parameter with a factory is shown by the class name of the record that factory builds;
// without a factory it takes any record; every other kind is shown by its value type name.
QString paramKind(const rpc::ParamDef &p)
{
    if (p.type == rpc::ValueType::Object)
        return p.factory ? code(p.factory()->meta().className) : QStringLiteral("object (any record)");
    return rpc::valueTypeName(p.type);
}

// Builds one Markdown row per method, in catalogue order, with the parameters, the result and
// whether the reference server answers it.
QString methodsTable()
{
    QStringList lines{QStringLiteral("| method | parameters: ordinal, direction, name, kind | result: ordinal, kind | reference server |"),
                      QStringLiteral("|---|---|---|---|")};
    const rpc::MethodCatalogue &catalogue = remote::catalogue();
    for (int i = 0; i < catalogue.count(); ++i) {
        const rpc::MethodDef &m = catalogue.at(i);
        QStringList params;
        for (size_t o = 0; o < m.params.size(); ++o) {
            const rpc::ParamDef &p = m.params[o];
            // The ordinal is the parameter's index starting at 0, and only out parameters get a
            // direction word, so a second parameter that is an output reads as 1 out, its name in
            // backticks, then its kind.
            params << QStringLiteral("%1 %2%3 %4")
                          .arg(o)
                          .arg(p.direction == rpc::Direction::Out ? QStringLiteral("out ") : QString(), code(p.name),
                               paramKind(p));
        }
        QString result = QStringLiteral("none");
        // A method without a result shows none; otherwise the ordinal comes from resultOrdinal and
        // an Object result is shown by its declared class rather than the generic type name.
        if (m.hasResult()) {
            result = QString::number(m.resultOrdinal()) + u' '
                     + (m.result == rpc::ValueType::Object ? code(m.resultClass) : rpc::valueTypeName(m.result));
        }
        // The last column asks the default server dispatcher whether it has a handler for the
        // method name; any method without one is marked ENotAvailable.
        lines << QStringLiteral("| %1 | %2 | %3 | %4 |")
                     .arg(code(m.name), params.isEmpty() ? QStringLiteral("none") : params.join(QStringLiteral("; ")),
                          result,
                          server::defaultDispatcher().has(m.name) ? QStringLiteral("yes") : QStringLiteral("ENotAvailable"));
    }
    return lines.join(u'\n');
}

// One row per record class name, each built through createRecord so its field metadata can be read
// in declaration order.
QString recordsTable()
{
    QStringList lines{QStringLiteral("| class | fields in declaration order |"), QStringLiteral("|---|---|")};
    for (const QString &className : remote::recordClassNames()) {
        const std::unique_ptr<rpc::Record> record = remote::createRecord(className);
        QStringList fields;
        for (const rpc::FieldDef &f : record->meta().fields)
            fields << code(QString::fromLatin1(f.name)) + u' ' + fieldKind(f.type);
        // Record lists get one more entry after their declared fields: the items field, described
        // as an array of the item class.
        if (auto list = dynamic_cast<const rpc::RecordList *>(record.get()))
            fields << code(QString::fromLatin1(list->itemsFieldName())) + QStringLiteral(" array of ")
                          + code(list->itemClassName());
        lines << QStringLiteral("| %1 | %2 |").arg(code(className), fields.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

// Only methods that declare result columns get a row; each column is shown by its name and data
// set field type, next to the method's result type.
QString columnsTable()
{
    QStringList lines{QStringLiteral("| method | result | columns in order |"), QStringLiteral("|---|---|---|")};
    const rpc::MethodCatalogue &catalogue = remote::catalogue();
    for (int i = 0; i < catalogue.count(); ++i) {
        const rpc::MethodDef &m = catalogue.at(i);
        if (m.columns.empty())
            continue;
        QStringList columns;
        for (const rpc::ResultColumn &c : m.columns)
            columns << code(c.name) + u' ' + ds::fieldTypeName(c.type);
        lines << QStringLiteral("| %1 | %2 | %3 |")
                     .arg(code(m.name), rpc::valueTypeName(m.result), columns.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

} // namespace

// Maps a marker name to its table; any other name yields an empty string, which regenerate treats
// as an unknown section.
QString section(const QString &name)
{
    if (name == QLatin1StringView("methods"))
        return methodsTable();
    if (name == QLatin1StringView("records"))
        return recordsTable();
    if (name == QLatin1StringView("columns"))
        return columnsTable();
    return QString();
}

QString regenerate(const QString &document, QString *error)
{
    // The begin marker must be followed directly by a newline, and its captured word is the
    // section name.
    static const QRegularExpression begin(QStringLiteral("<!-- generated:(\\w+) -->\n"));
    QString out;
    qsizetype from = 0;
    QStringList seen;
    // Each search starts at from, the end of the previous end marker, so the text between sections
    // is copied once and the old contents of every section are skipped.
    for (QRegularExpressionMatch m = begin.match(document); m.hasMatch(); m = begin.match(document, from)) {
        const QString name = m.captured(1);
        const QString table = section(name);
        const QString endMarker = QStringLiteral("<!-- end generated:%1 -->").arg(name);
        // The end marker is searched only after this begin marker, so the first later end marker
        // with the same name closes the section.
        const qsizetype end = document.indexOf(endMarker, m.capturedEnd());
        if (table.isEmpty() || end < 0) {
            *error = table.isEmpty() ? QStringLiteral("unknown generated section \"%1\"").arg(name)
                                     : QStringLiteral("\"%1\" is missing").arg(endMarker);
            return QString();
        }
        // Copies everything from the previous end marker up to and including the begin marker
        // line, then the fresh table, a newline and the end marker; whatever stood between the
        // markers is dropped.
        out += QStringView(document).sliced(from, m.capturedEnd() - from) + table + u'\n' + endMarker;
        from = end + endMarker.size();
        seen << name;
    }
    // Each of the three known sections must occur at least once; a section that occurs twice is
    // regenerated both times.
    for (const char *name : {"methods", "records", "columns"}) {
        if (!seen.contains(QLatin1StringView(name))) {
            *error = QStringLiteral("no generated section \"%1\"").arg(QLatin1StringView(name));
            return QString();
        }
    }
    // The text after the last end marker is appended unchanged.
    return out + QStringView(document).sliced(from);
}

} // namespace protocoldoc
