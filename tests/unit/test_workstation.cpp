// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "deployment.h"
#include "platform/os/folders.h"
#include "platform/os/inifile.h"
#include "platform/os/system.h"
#include "platform/os/workstation.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using Files = QMap<QString, QByteArray>;

class TestWorkstation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // In test mode QStandardPaths hands out separate test locations, so folders() creates
        // nothing among the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // A disk whose serial equals either alias is identified by diskAliasId instead of by its
        // serial.
        deployment().diskAlias1 = QStringLiteral("S3Z9NB0K123456A");
        deployment().diskAlias2 = QStringLiteral("WD2EZRX12345678");
        deployment().diskAliasId = QStringLiteral("100200300400");
    }
    // The fake facts are cleared after each test, so later tests read the real machine again.
    void cleanup() { os::setFakeFacts(std::nullopt); }

    void identifier_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QString>("expected");

        // The all-zero first adapter is skipped in favour of the second.
        const QStringList nic = {QStringLiteral("00:00:00:00:00:00"), QStringLiteral("52:54:00:ab:cd:ef")};
        QTest::newRow("plain serial") << u"WD-WCC4N1234567"_s << nic << u"WD-WCC4N1234567"_s;
        // The serial is upper-cased, and blanks are removed both around it and inside it.
        QTest::newRow("lower case serial") << u"wd-wcc4n1234567"_s << nic << u"WD-WCC4N1234567"_s;
        QTest::newRow("spaces around") << u"   S4EWNX0R123456  "_s << nic << u"S4EWNX0R123456"_s;
        QTest::newRow("spaces inside") << u" WD WCC 4N12 "_s << nic << u"WDWCC4N12"_s;
        // With no usable serial the first usable adapter is taken, upper-cased, with its colons
        // turned into dashes.
        QTest::newRow("no serial: adapter") << QString() << nic << u"52-54-00-AB-CD-EF"_s;
        QTest::newRow("blank serial: adapter") << u"    "_s << nic << u"52-54-00-AB-CD-EF"_s;
        QTest::newRow("first adapter ok")
            << QString() << QStringList{u"0a:1b:2c:3d:4e:5f"_s, u"52:54:00:ab:cd:ef"_s} << u"0A-1B-2C-3D-4E-5F"_s;
        // Empty, too short and eight-group adapter addresses are all skipped.
        QTest::newRow("odd adapters skipped")
            << QString() << QStringList{u""_s, u"aa:bb"_s, u"00:00:00:00:00:00:00:00"_s, u"de:ad:be:ef:00:01"_s}
            << u"DE-AD-BE-EF-00-01"_s;
        // Only when nothing else is usable does an all-zero adapter become the identifier.
        QTest::newRow("only zero adapters")
            << QString() << QStringList{u"00:00:00:00:00:00"_s, u"00:00:00:00:00:00"_s} << u"00-00-00-00-00-00"_s;
        QTest::newRow("first alias") << u"S3Z9NB0K123456A"_s << nic << u"100200300400"_s;
        QTest::newRow("second alias") << u"WD2EZRX12345678"_s << nic << u"100200300400"_s;
        // Aliases are compared after the same upper-casing and blank removal as any serial.
        QTest::newRow("alias in lower case with spaces") << u" s3z9 nb0k123456a "_s << nic << u"100200300400"_s;
        // Only the whole alias counts; a serial that is merely its prefix is kept as it is.
        QTest::newRow("alias prefix is not an alias") << u"S3Z9NB0K123456"_s << nic << u"S3Z9NB0K123456"_s;
        // With no serial and no adapters the identifier is empty.
        QTest::newRow("nothing readable") << QString() << QStringList() << QString();
    }
    void identifier()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, adapters);
        QFETCH(QString, expected);
        os::FakeFacts facts;
        facts.diskSerial = serial;
        facts.adapters = adapters;
        os::setFakeFacts(facts);
        QCOMPARE(os::workstationId(), expected);
        // The identifier never contains a blank.
        QVERIFY(!os::workstationId().contains(QLatin1Char(' ')));
    }

    void diskSerialFromSysfs_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("expected");

        // The length is given explicitly because the page holds zero bytes that would end a plain
        // char string; the serial inside is padded with blanks.
        QByteArray vpd("\x00\x80\x00\x0c  ZA1B2C3D  ", 16);
        // The serial file's text is trimmed and upper-cased.
        QTest::newRow("nvme serial file") << Files{{u"block/nvme0n1/device/serial"_s, "  s4ewnx0r123456  \n"}}
                                          << u"S4EWNX0R123456"_s;
        // loop, dm and zram devices are skipped; the first real disk, sda, gives the serial.
        QTest::newRow("virtual disks skipped")
            << Files{{u"block/loop0/device/serial"_s, "LOOP"},
                     {u"block/dm-0/device/serial"_s, "DM"},
                     {u"block/zram0/device/serial"_s, "ZRAM"},
                     {u"block/sda/device/serial"_s, "REAL1"}}
            << u"REAL1"_s;
        // Here the serial file sits directly under the block device rather than under device/, and
        // it is still read.
        QTest::newRow("no hardware behind it") << Files{{u"block/md0/size"_s, "1"}, {u"block/vda/serial"_s, "virt-42"},
                                                        {u"block/vda/device/vendor"_s, "0x1af4"}}
                                               << u"VIRT-42"_s;
        QTest::newRow("vpd page 80") << Files{{u"block/sda/device/vpd_pg80"_s, vpd}} << u"ZA1B2C3D"_s;
        // When sysfs has no serial, the udev record is found through the device's major:minor
        // numbers, and ID_SERIAL_SHORT is preferred over ID_SERIAL.
        QTest::newRow("udev database") << Files{{u"block/sda/device/model"_s, "X"},
                                                {u"block/sda/dev"_s, "8:0\n"},
                                                {u"udev/b8:0"_s, "S:disk/by-id/x\nE:ID_SERIAL=Model_WD-ABC\nE:ID_SERIAL_SHORT=wd-abc\n"}}
                                       << u"WD-ABC"_s;
        // A disk marked removable is skipped.
        QTest::newRow("removable stick skipped")
            << Files{{u"block/sda/removable"_s, "1\n"}, {u"block/sda/device/serial"_s, "STICK"},
                     {u"block/sdb/removable"_s, "0\n"}, {u"block/sdb/device/serial"_s, "DISK2"}}
            << u"DISK2"_s;
        // Only the first disk is tried: sda has no serial, so the result is empty and sdb's serial
        // is never used.
        QTest::newRow("first disk without serial")
            << Files{{u"block/sda/device/model"_s, "X"}, {u"block/sdb/device/serial"_s, "SECOND"}} << QString();
        QTest::newRow("no disks") << Files{{u"block/loop0/size"_s, "0"}} << QString();
    }
    void diskSerialFromSysfs()
    {
        QFETCH(Files, files);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The block folder is created even when a row puts nothing under it.
        QDir().mkpath(root.filePath(QStringLiteral("block")));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = root.filePath(it.key());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        // Both roots are passed in, so the real sysfs and udev database are never read.
        QCOMPARE(os::diskSerialFrom(root.filePath(QStringLiteral("block")), root.filePath(QStringLiteral("udev"))),
                 expected);
    }

    void namesAndAddress()
    {
        os::FakeFacts facts;
        facts.computerName = u"BAYI-PC"_s;
        facts.userName = u"muhasebe"_s;
        os::setFakeFacts(facts);
        QCOMPARE(os::computerName(), u"BAYI-PC"_s);
        QCOMPARE(os::userName(), u"muhasebe"_s);
        // Clearing the fakes here makes the address and user name come from the real machine.
        os::setFakeFacts(std::nullopt);

        // The machine's own: the address is always a usable dotted IPv4.
        const QHostAddress address(os::localAddress());
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!os::userName().isEmpty());
    }

    void folders()
    {
        const QString settings = os::settingsFolder();
        // The settings folder ends in /dalmiro and exists once asked for.
        QVERIFY(settings.endsWith(QStringLiteral("/dalmiro")));
        QVERIFY(QFileInfo(settings).isDir());
        for (const QString &folder : {os::documentsFolder(), os::desktopFolder(), os::localAppDataFolder()}) {
            QVERIFY(!folder.isEmpty());
            // No folder ends with a slash, so callers can append "/" plus a name.
            QVERIFY(!folder.endsWith(QLatin1Char('/')));
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        }
    }

    void iniLiteralUtf8Key()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ayar.ini"));
        {
            os::IniFile ini(path);
            QVERIFY(ini.writeString(u"kullanici"_s, u"isim"_s, u"ŞÜKRÜ"_s));
            QVERIFY(ini.writeString(u"kullanici"_s, u"sifre"_s, u"ÇİĞ 12"_s));
            QVERIFY(ini.writeBool(u"kullanici"_s, u"hatırla"_s, false));
            // Writing a key again replaces its value in place; it does not add a second line.
            QVERIFY(ini.writeString(u"kullanici"_s, u"isim"_s, u"AHMET"_s)); // rewrite keeps one entry
        }
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The file is written as raw UTF-8, with no escaping of keys or values; keys keep the
        // order they were first written, false becomes 0, and a blank line closes the section.
        QCOMPARE(bytes, QByteArray("[kullanici]\nisim=AHMET\nsifre=\xC3\x87\xC4\xB0\xC4\x9E 12\nhat\xC4\xB1rla=0\n\n"));

        const os::IniFile again(path);
        QCOMPARE(again.readString(u"kullanici"_s, u"isim"_s), u"AHMET"_s);
        // Section and key lookups ignore case, so KULLANICI and Sifre are found.
        QCOMPARE(again.readString(u"KULLANICI"_s, u"Sifre"_s), u"ÇİĞ 12"_s);
        QCOMPARE(again.readBool(u"kullanici"_s, u"hatırla"_s, true), false);
        // Dotless ı and plain i are different letters here, so "hatirla" is not found.
        QVERIFY(!again.contains(u"kullanici"_s, u"hatirla"_s));
    }

    void iniReadableByItsOwnerOnly()
    {
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto mode = [](const QString &path) {
            // ReadUser and friends depend on who runs the test; the owner and
            // other bits do not.
            return QFileInfo(path).permissions()
                   & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ayar.ini"));
        os::IniFile ini(path);
        QVERIFY(ini.writeString(u"kullanici"_s, u"sifre"_s, u"GİZLİ"_s));
        // The file is readable and writable by its owner only, from the first write on.
        QCOMPARE(mode(path), ownerOnly);
        QVERIFY(ini.writeBool(u"kullanici"_s, u"hatırla"_s, true));
        QCOMPARE(mode(path), ownerOnly);

        // A file an older version left readable by everyone is closed on the
        // next write.
        QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(os::IniFile(path).writeString(u"kullanici"_s, u"isim"_s, u"AHMET"_s));
        QCOMPARE(mode(path), ownerOnly);
        // Tightening the permissions leaves the stored values intact.
        QCOMPARE(os::IniFile(path).readString(u"kullanici"_s, u"sifre"_s), u"GİZLİ"_s);
    }

    void iniGarbled_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("writeDirectory");

        // An empty content with no directory means no file is written at all.
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("a directory") << QByteArray() << true;
        // The length is given because the content holds zero bytes.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[kullanici]\nisim=X\n", 35) << false;
        QTest::newRow("invalid utf-8") << QByteArray("[kullanici]\nisim=\xff\xfe\nhat\xC4\xB1rla=0\n") << false;
        QTest::newRow("keys outside a section") << QByteArray("isim=X\nhat\xC4\xB1rla=0\n") << false;
        QTest::newRow("broken header") << QByteArray("[kullanici\nisim=X\nhat\xC4\xB1rla=0\n") << false;
        // "belki" is not a boolean, and "isim" has no = sign.
        QTest::newRow("unreadable values") << QByteArray("[kullanici]\nhat\xC4\xB1rla=belki\nisim\n") << false;
    }
    void iniGarbled()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, writeDirectory);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ayar.ini"));
        if (writeDirectory) {
            QVERIFY(QDir().mkpath(path));
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        os::IniFile ini(path);
        // On every broken input, each read falls back to the default passed in.
        QCOMPARE(ini.readBool(u"kullanici"_s, u"hatırla"_s, true), true);
        QCOMPARE(ini.readString(u"kullanici"_s, u"isim"_s, u"yok"_s), u"yok"_s);

        // Saving replaces the rubbish with a clean file (a directory stays unwritable).
        QCOMPARE(ini.writeString(u"kullanici"_s, u"isim"_s, u"YENİ"_s), !writeDirectory);
        if (!writeDirectory)
            QCOMPARE(os::IniFile(path).readString(u"kullanici"_s, u"isim"_s), u"YENİ"_s);
    }

    void browserLookup()
    {
        QTemporaryDir dir;
        // The two files are created empty; the first candidate, google-chrome, is never created.
        const QString second = dir.filePath(QStringLiteral("chromium"));
        const QString third = dir.filePath(QStringLiteral("chrome"));
        for (const QString &p : {second, third}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        os::FakeFacts facts;
        facts.browserCandidates = QStringList{dir.filePath(QStringLiteral("google-chrome")), second, third};
        os::setFakeFacts(facts);
        // The first candidate that exists as a file is chosen, in list order.
        QCOMPARE(os::browserPath(), second);
        facts.browserCandidates = QStringList{dir.filePath(QStringLiteral("none")), dir.path()};
        os::setFakeFacts(facts);
        // A missing path and an existing folder both fail, so the result is empty.
        QCOMPARE(os::browserPath(), QString()); // a folder is no browser
    }

    void actionsAreRecorded()
    {
        // While log is alive, shellOpen, beep and endProcess are recorded in it, and the checks
        // below read those records.
        os::ActionLog log;
        QVERIFY(os::shellOpen(u"/usr/bin/chromium"_s, {u"https://x/pomika.html?carino=1"_s}));
        os::beep(os::StopSound);
        os::endProcess(); // recorded, so the test goes on
        QCOMPARE(log.shellOpens().size(), 1);
        QCOMPARE(log.shellOpens().first().target, u"/usr/bin/chromium"_s);
        QCOMPARE(log.shellOpens().first().arguments, QStringList{u"https://x/pomika.html?carino=1"_s});
        // Beeps are recorded as a list of sound numbers, in the order they were made.
        QCOMPARE(log.beeps(), QList<int>{os::StopSound});
        QCOMPARE(log.processEnds(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWorkstation)
#include "test_workstation.moc"
