// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The protocol document as a contract: its generated tables match the code,
// and the reference server answers with the columns it lists.
#include "platform/dataset/dataset.h"
#include "platform/rpc/command.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/proxy.h"
#include "protocoldoc.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "remote/proxim.h"
#include "remote/resultcolumns.h"
#include "server/methods/methods.h"
#include "server/rpc/access.h"
#include "server/rpc/dispatcher.h"
#include "support/serverfixture.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A method returns rows when its result is a Reader or a DataPacket; only such methods may carry
// declared result columns.
bool isRows(const rpc::MethodDef &m)
{
    return m.result == rpc::ValueType::Reader || m.result == rpc::ValueType::DataPacket;
}

// Yields one "name type" entry per field in field order, the same form as the declared overload
// below, so the two lists compare element by element.
QStringList describe(const ds::DataSet &set)
{
    QStringList columns;
    for (int f = 0; f < set.fieldCount(); ++f)
        columns << set.field(f)->name() + u' ' + ds::fieldTypeName(set.field(f)->type());
    return columns;
}

// Each declared column becomes its name, a space and ds::fieldTypeName of its type, exactly as
// fields of a received DataSet are described.
QStringList describe(const std::vector<rpc::ResultColumn> &declared)
{
    QStringList columns;
    for (const rpc::ResultColumn &c : declared)
        columns << c.name + u' ' + ds::fieldTypeName(c.type);
    return columns;
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Reads docs/protocol.md from the source tree, rebuilds its generated tables from the code
    // with protocoldoc::regenerate and demands the whole text come back unchanged, so an edit to
    // the catalogue or declared columns fails here until the document is rebuilt.
    void documentTablesAreUpToDate()
    {
        const QString path = qEnvironmentVariable("DALMIRO_SOURCE_DIR") + u"/docs/protocol.md"_s;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString document = QString::fromUtf8(file.readAll());
        QString error;
        // An empty result means the regeneration itself failed, and error then holds the reason,
        // which is shown instead of a diff.
        const QString fresh = protocoldoc::regenerate(document, &error);
        QVERIFY2(!fresh.isEmpty(), qPrintable(error));
        if (fresh != document) {
            const QStringList had = document.split(u'\n'), wants = fresh.split(u'\n');
            qsizetype line = 0;
            while (line < had.size() && line < wants.size() && had[line] == wants[line])
                ++line;
            QFAIL(qPrintable(u"docs/protocol.md is stale from line %1 on; bring it up to date with "
                             "`cmake --build build --target protocol-doc`"_s.arg(line + 1)));
        }
    }

    // Each declared column list must belong to a catalogue method that returns rows or a packet,
    // must hold at least one column and must not name a column twice.
    void declaredColumnsBelongToRowsMethods()
    {
        const QHash<QString, std::vector<rpc::ResultColumn>> &declared = remote::declaredResultColumns();
        QVERIFY(!declared.isEmpty());
        for (auto it = declared.begin(); it != declared.end(); ++it) {
            const rpc::MethodDef *m = remote::catalogue().find(it.key());
            QVERIFY2(m && isRows(*m), qPrintable(it.key() + u" is not a rows or packet method"_s));
            QVERIFY2(!it->empty(), qPrintable(it.key()));
            QSet<QString> names;
            for (const rpc::ResultColumn &c : *it)
                names.insert(c.name.toCaseFolded());
            QVERIFY2(names.size() == qsizetype(it->size()), qPrintable(it.key() + u" repeats a column name"_s));
        }
    }

    // Every rows or packet method the reference server serves is called over
    // TCP, and what comes back must have the documented columns, in order.
    void servedAnswersHaveTheDocumentedColumns()
    {
        // A server of its own, started fresh, so the dealer's documents read below are those of
        // the seeded demo data.
        ServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        // The dealer calls what dealers may; the type-2 representative, for
        // the demo dealer it serves, the representatives' methods.
        auto connection = server.connectionAs(ServerFixture::demoAccount(ServerFixture::DealerAccount));
        connection->open();
        TServerMethods1Client signIn(connection.get());
        TSonucBilgisi dealer;
        // The dealer's sign-in record is copied out of the proxy's result, because a result lives
        // only until the same method runs again on that proxy.
        dealer.Kopyala(*signIn.BuyukGetir(u"DEMO-1005"_s));
        QCOMPARE(dealer.CARINO(), ServerFixture::DealerAccount);
        auto repConnection = server.connectionAs(ServerFixture::demoAccount(ServerFixture::accountOfType(2)));
        repConnection->open();
        TServerMethods1Client repSignIn(repConnection.get());
        TSonucBilgisi representative;
        representative.Kopyala(*repSignIn.BuyukGetir(u"DEMO-1002"_s));
        // The representative's record is kept but its CARINO is set to the dealer's, so
        // representative-only methods are asked about the demo dealer that this representative
        // serves.
        representative.setCARINO(ServerFixture::DealerAccount);

        // Document numbers are those of the dealer's own invoice and collection.
        int invoice = 0, collection = 0, other = 0;
        {
            ds::DataSet statement;
            // Walks the dealer's statement and keeps the first IDNO of each kind: a TURADI
            // containing "Fatura" fills invoice, exactly "Tahsilat" fills collection, anything
            // else goes to other; the idno == 0 test stops later rows from overwriting the first
            // one.
            statement.copyFrom(*signIn.CariEkstreVer(dealer.CARINO()));
            for (statement.first(); !statement.eof(); statement.next()) {
                const QString type = statement.FieldByName(u"TURADI"_s).AsString();
                int &idno = type.contains(u"Fatura"_s) ? invoice : type == u"Tahsilat"_s ? collection : other;
                if (idno == 0)
                    idno = statement.FieldByName(u"IDNO"_s).AsInteger();
            }
            QVERIFY(invoice > 0 && collection > 0);
        }
        // Both proxies bind commands by name against the same catalogue the loop walks, so
        // proxy.command(m.name) finds every method listed there.
        rpc::ProxyBase dealerProxy(connection.get(), false, remote::catalogue());
        rpc::ProxyBase repProxy(repConnection.get(), false, remote::catalogue());
        int called = 0;
        for (int i = 0; i < remote::catalogue().count(); ++i) {
            const rpc::MethodDef &m = remote::catalogue().at(i);
            // Only rows or packet methods that the dispatcher actually serves are called;
            // catalogue entries without a server handler are skipped.
            if (!isRows(m) || !server::defaultDispatcher().has(m.name))
                continue;
            QVERIFY2(!m.columns.empty(),
                     qPrintable(m.name + u" is served but its columns are not declared in src/remote/resultcolumns.cpp"_s));
            // Methods whose access class starts with "rep" go over the representative's connection
            // with the representative's record; all others use the dealer's.
            const bool forRepresentatives = server::accessWho(m.name).startsWith(u"rep"_s);
            rpc::ProxyBase &proxy = forRepresentatives ? repProxy : dealerProxy;
            TSonucBilgisi &record = forRepresentatives ? representative : dealer;
            rpc::ServerMethodCommand &command = proxy.command(m.name);
            for (size_t o = 0; o < m.params.size(); ++o) {
                const rpc::ParamDef &p = m.params[o];
                const int ord = int(o);
                const QString name = p.name.toLower();
                // Out parameters are switched on None, so they fall through to the default case
                // and are sent as null whatever their type.
                switch (p.direction == rpc::Direction::Out ? rpc::ValueType::None : p.type) {
                case rpc::ValueType::Text:
                    command.setText(ord, name == u"carino"_s ? QString::number(dealer.CARINO()) : u"DLM"_s);
                    break;
                case rpc::ValueType::Int:
                    command.setInt(ord, name.contains(u"carino"_s) || name == u"cario"_s ? dealer.CARINO()
                                        : name == u"idnosu"_s ? (m.name == u"Tahsilat"_s ? collection : invoice)
                                                              : 1);
                    break;
                case rpc::ValueType::Int64: command.setInt64(ord, 1); break;
                case rpc::ValueType::Double:
                    // Date parameters span a wide range so that rows come back.
                    command.setDouble(ord, name == u"tarih2"_s ? QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 1
                                           : name == u"tarih1"_s ? QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1))
                                                                 : 1.0);
                    break;
                case rpc::ValueType::Bool: command.setBool(ord, false); break;
                // Object parameters with a factory carry the chosen sign-in record; the rest are
                // sent as null.
                case rpc::ValueType::Object: command.setObject(ord, p.factory ? &record : nullptr); break;
                default: command.setNull(ord); break;
                }
            }
            // The sample values above suit every method served so far; one
            // that refuses them needs values of its own set above.
            try {
                command.execute();
            } catch (const rpc::Error &e) {
                // A server refusal fails the test with the method's name and the server's text,
                // rather than ending the loop with an uncaught exception.
                QFAIL(qPrintable(m.name + u": "_s + e.message()));
            }
            ds::DataSet answer;
            // A Reader result is copied out of the command; a DataPacket result is decoded with
            // loadPacket. Either way the result sits at the method's result ordinal.
            if (m.result == rpc::ValueType::Reader) {
                ds::DataSet *rows = command.reader(m.resultOrdinal());
                QVERIFY2(rows, qPrintable(m.name));
                answer.copyFrom(*rows);
            } else {
                QVERIFY2(answer.loadPacket(command.dataPacket(m.resultOrdinal())), qPrintable(m.name));
            }
            // Both sides are reduced to "name type" strings in order, so a column renamed,
            // retyped, added, dropped or moved makes the lists differ.
            const QStringList got = describe(answer), documented = describe(m.columns);
            QVERIFY2(got == documented, qPrintable(u"%1 answers [%2]; the document lists [%3]"_s.arg(
                                            m.name, got.join(u", "_s), documented.join(u", "_s))));
            ++called;
        }
        // Requires that at least four methods were actually exercised, so a filter that skipped
        // everything could not pass unnoticed.
        QVERIFY(called >= 4);
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
