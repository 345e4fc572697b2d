// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// dalmiro-protocoldoc: rewrites the generated tables of docs/protocol.md from
// the method catalogue, the record classes and the declared result columns.
#include "protocoldoc.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Exit codes: 0 when the document is already up to date or has been rewritten, 1 when --check
// finds it stale, and 2 on bad arguments, an unreadable or unwritable file, or a document that
// regenerate refuses.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Rewrites the generated tables of the protocol document."));
    p.addHelpOption();
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Only say whether the document is up to date (exit 1 when not)."));
    p.addOption(check);
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The protocol document, docs/protocol.md."));
    p.process(app);
    // Exactly one positional FILE is accepted; anything else prints the usage and exits with code
    // 2.
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);

    const QString path = p.positionalArguments().first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 2;
    }
    const QString document = QString::fromUtf8(file.readAll());
    file.close();
    QString error;
    const QString fresh = protocoldoc::regenerate(document, &error);
    // regenerate reports failure as an empty string with the reason in error, so an unknown or
    // unclosed section stops the run before anything is written.
    if (fresh.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return 2;
    }
    // Comparing before writing leaves a file that is already current untouched, and the --check
    // run never writes.
    if (fresh == document) {
        std::printf("%s: up to date\n", qPrintable(path));
        return 0;
    }
    if (p.isSet(check)) {
        std::printf("%s: stale\n", qPrintable(path));
        return 1;
    }
    // The file is reopened with Truncate so a shorter fresh text leaves no tail of the old one; a
    // negative write count is reported the same way as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fresh.toUtf8()) < 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 2;
    }
    std::printf("%s: rewritten\n", qPrintable(path));
    return 0;
}
