// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The rooms of the code and which may use which (README, docs/server.md):
// every #include of a project header is checked against the table, so an
// arrow up (a window into the main window, the store into a method) fails
// here before it grows into a circle.
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Platform rooms have two-part names; core and every room built on it may use all five.
const QStringList Platform = {QStringLiteral("platform/os"), QStringLiteral("platform/dataset"),
                              QStringLiteral("platform/rpc"), QStringLiteral("platform/grid"),
                              QStringLiteral("platform/ui")};
// Each window room may include every other window room, and mainwindow may include them all.
const QStringList Windows = {QStringLiteral("signin"), QStringLiteral("orders"), QStringLiteral("account"),
                             QStringLiteral("salesrep"), QStringLiteral("announcements")};

// Each room with the rooms it may include, besides itself.
QHash<QString, QSet<QString>> allowedUses()
{
    // Merges several string lists into one set; a name listed twice is kept once.
    auto set = [](std::initializer_list<QStringList> lists) {
        QSet<QString> s;
        for (const QStringList &l : lists)
            for (const QString &r : l)
                s.insert(r);
        return s;
    };
    // Turns a list of C string literals into a QStringList so it can be passed to set.
    const auto L = [](std::initializer_list<const char *> names) {
        QStringList l;
        for (const char *n : names)
            l << QString::fromLatin1(n);
        return l;
    };
    QHash<QString, QSet<QString>> a;
    // An empty set means the room may include only its own headers.
    a[QStringLiteral("common")] = {};
    a[QStringLiteral("tablefile")] = {};
    a[QStringLiteral("platform/os")] = {};
    a[QStringLiteral("platform/dataset")] = {};
    a[QStringLiteral("platform/rpc")] = set({L({"platform/dataset"})});
    // grid and ui each list the other, so includes between them pass in both directions.
    a[QStringLiteral("platform/grid")] = set({L({"platform/dataset", "platform/os", "platform/ui"})});
    a[QStringLiteral("platform/ui")] = set({L({"platform/dataset", "platform/os", "platform/grid"})});
    a[QStringLiteral("remote")] = set({L({"common", "platform/rpc", "platform/dataset"})});
    const QSet<QString> belowCore = set({Platform, L({"common", "tablefile", "remote"})});
    a[QStringLiteral("core")] = belowCore;
    // Rights build upward: each room gets everything its base room may use plus that base room
    // itself, e.g. windowkit is belowCore plus core.
    a[QStringLiteral("windowkit")] = belowCore + set({L({"core"})});
    // A window may open another room's window, never the main window.
    for (const QString &w : Windows)
        a[w] = a[QStringLiteral("windowkit")] + set({L({"windowkit"}), Windows});
    // mainwindow appears in no window's set, so a window including it is reported, while
    // mainwindow may include every window.
    a[QStringLiteral("mainwindow")] = a[QStringLiteral("signin")] + set({Windows});
    // app is the only room allowed to include mainwindow.
    a[QStringLiteral("app")] = a[QStringLiteral("mainwindow")] + set({L({"mainwindow"})});

    a[QStringLiteral("server/metrics")] = {};
    const QSet<QString> shared = set({L({"common", "remote", "platform/dataset", "platform/rpc", "server/metrics"})});
    a[QStringLiteral("server/store")] = shared;
    a[QStringLiteral("server/pdf")] = shared;
    a[QStringLiteral("server/rpc")] = shared + set({L({"server/store"})});
    a[QStringLiteral("server/methods")] = a[QStringLiteral("server/rpc")] + set({L({"server/rpc", "server/pdf"})});
    a[QStringLiteral("server/net")] = a[QStringLiteral("server/rpc")] + set({L({"server/rpc", "platform/os"})});
    a[QStringLiteral("server/mail")] = shared + set({L({"server/store"})});
    a[QStringLiteral("server/config")] = {};
    a[QStringLiteral("server/web")] =
        a[QStringLiteral("server/methods")] + set({L({"server/methods", "server/net", "platform/os"})});
    a[QStringLiteral("server/demo")] = a[QStringLiteral("server/methods")] + set({L({"server/methods"})});
    a[QStringLiteral("server/admin")] =
        a[QStringLiteral("server/methods")] + set({L({"server/methods", "server/mail", "server/config", "tablefile"})});
    a[QStringLiteral("server/app")] =
        a[QStringLiteral("server/web")]
        + set({L({"server/web", "server/demo", "server/admin", "server/net", "server/mail", "server/config", "platform/os"})});
    // The room "server" holds files lying directly in server/, such as "server/x.cpp", which
    // roomOf maps to "server".
    a[QStringLiteral("server")] = set({L({"server/app", "server/admin"})});
    return a;
}

// "src/orders/x.cpp" -> "orders"; "src/platform/rpc/x.h" -> "platform/rpc";
// "server/store/x.h" -> "server/store"; includes are written without "src/".
QString roomOf(const QString &path)
{
    QStringList parts = path.split(u'/');
    if (parts.first() == QLatin1StringView("src"))
        parts.removeFirst();
    // A path with one part left, such as "x.h" or "src/x.h", belongs to no room and yields an
    // empty string.
    if (parts.size() < 2)
        return QString();
    if (parts.first() == QLatin1StringView("server"))
        return parts.size() > 2 ? parts[0] + u'/' + parts[1] : parts[0];
    if (parts.first() == QLatin1StringView("platform"))
        return parts.size() > 2 ? parts[0] + u'/' + parts[1] : QString();
    return parts.first();
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void includesGoDown();
};

void TestLayout::includesGoDown()
{
    const QString root = qEnvironmentVariable("DALMIRO_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "DALMIRO_SOURCE_DIR is not set");
    const QHash<QString, QSet<QString>> allowed = allowedUses();
    // Only quoted includes at the start of a line match, so angle-bracket Qt and standard headers
    // are never checked; MultilineOption lets ^ match at each line start.
    static const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList wrong;
    int files = 0;
    // Only the src and server trees are scanned; the tests themselves are not.
    for (const QString &top : {QStringLiteral("src"), QStringLiteral("server")}) {
        QDirIterator it(root + u'/' + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Cuts the root and its slash: with root "/r", "/r/src/orders/x.cpp" becomes
            // "src/orders/x.cpp", room "orders".
            const QString path = it.next().mid(root.size() + 1);
            const QString room = roomOf(path);
            // Every scanned file must lie in a room of the table, so a new directory needs an
            // entry in allowedUses before this passes.
            QVERIFY2(allowed.contains(room), qPrintable(QStringLiteral("%1 lies in no known room").arg(path)));
            QFile f(it.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            auto matches = include.globalMatch(QString::fromUtf8(f.readAll()));
            while (matches.hasNext()) {
                const QString header = matches.next().captured(1);
                const QString used = roomOf(header);
                // Skipped: a same-directory include like "x.h" (no room), an include of the file's
                // own room, and a header whose room is not in the table.
                if (used.isEmpty() || used == room || !allowed.contains(used))
                    continue;
                // Breaches are gathered rather than failing at once, so one run lists them all.
                if (!allowed[room].contains(used))
                    wrong << QStringLiteral("%1 includes %2 (%3 may not use %4)").arg(path, header, room, used);
            }
        }
    }
    // Guards against a root that finds almost nothing and would let the check pass with no files
    // read.
    QVERIFY(files > 100);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
