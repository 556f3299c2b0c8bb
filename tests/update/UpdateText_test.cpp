// The update text's grammar, versions and accepted web addresses.
#include "platform/update/UpdateText.h"

#include <QCoreApplication>
#include <QTest>

Q_DECLARE_METATYPE(TVersion)

class TUpdateTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesTheUpdateText_data();
    void parsesTheUpdateText();
    void takesTextsUpToTheSizeLimit();
    void readsVersions_data();
    void readsVersions();
    void comparesVersionsPartByPart_data();
    void comparesVersionsPartByPart();
    void takesTheProgramVersionFromTheApplication();
    void acceptsOnlyWebAddresses_data();
    void acceptsOnlyWebAddresses();
};

void TUpdateTextTest::parsesTheUpdateText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");

    const QString site = QStringLiteral("http://example.invalid/setup.exe");
    QTest::newRow("two lines") << QByteArray(
                                      "version=1.0.9\nurl=http://example.invalid/setup.exe\n")
                               << true << "1.0.9" << site;
    QTest::newRow("no final newline")
        << QByteArray("version=1.0.9\nurl=http://example.invalid/setup.exe") << true << "1.0.9"
        << site;
    QTest::newRow("crlf, bom, comments, blanks and spaces")
        << QByteArray("\xEF\xBB\xBF# 手机号码吉凶测试\r\n\r\n  version = 2.0 \r\n\t"
                      "url=\thttp://example.invalid/setup.exe\r\n  # end\r\n")
        << true << "2.0" << site;
    QTest::newRow("url first, https, query")
        << QByteArray("url=https://example.invalid/get?v=2&os=win\nversion=3\n") << true << "3"
        << "https://example.invalid/get?v=2&os=win";
    QTest::newRow("unknown keys are skipped")
        << QByteArray(
               "note=新版本更快\nversion=1.1\nsize_kb=300\nurl=http://example.invalid/setup.exe\n")
        << true << "1.1" << site;
    QTest::newRow("leading zeros read as numbers")
        << QByteArray("version=01.002\nurl=http://example.invalid/setup.exe") << true << "1.2"
        << site;

    const QByteArray url = "url=http://example.invalid/setup.exe\n";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "";
    QTest::newRow("only comments") << QByteArray("# version=9\n\n") << false << ""
                                   << "";
    QTest::newRow("no url") << QByteArray("version=9\n") << false << ""
                            << "";
    QTest::newRow("no version") << url << false << ""
                                << "";
    QTest::newRow("version twice") << "version=9\nversion=9\n" + url << false << ""
                                   << "";
    QTest::newRow("url twice") << "version=9\n" + url + url << false << ""
                               << "";
    QTest::newRow("line without =") << "version=9\n" + url + "hello\n"
                                    << false << ""
                                    << "";
    QTest::newRow("upper-case key") << "Version=9\n" + url << false << ""
                                    << "";
    QTest::newRow("empty key") << "=9\nversion=9\n" + url << false << ""
                               << "";
    QTest::newRow("key with space") << "ver sion=9\nversion=9\n" + url << false << ""
                                    << "";
    QTest::newRow("ideographic space") << QByteArray("version=\xE3\x80\x80"
                                                     "9\n") +
                                              url
                                       << false << ""
                                       << "";
    QTest::newRow("bad version") << "version=v9\n" + url << false << ""
                                 << "";
    QTest::newRow("empty version") << "version=\n" + url << false << ""
                                   << "";
    QTest::newRow("file url") << QByteArray("version=9\nurl=file:///etc/passwd\n") << false << ""
                              << "";
    QTest::newRow("javascript url")
        << QByteArray("version=9\nurl=javascript:alert(1)\n") << false << ""
        << "";
    QTest::newRow("relative url") << QByteArray("version=9\nurl=/setup.exe\n") << false << ""
                                  << "";
    QTest::newRow("url with user")
        << QByteArray("version=9\nurl=http://a.invalid@b.invalid/\n") << false << ""
        << "";
    QTest::newRow("url with space")
        << QByteArray("version=9\nurl=http://example.invalid/set up.exe\n") << false << ""
        << "";
    QTest::newRow("url with chinese")
        << QByteArray("version=9\nurl=http://example.invalid/下载\n") << false << ""
        << "";
    QTest::newRow("invalid utf-8") << "version=9\n" + url + "# \xC3\x28\n"
                                   << false << ""
                                   << "";
    QTest::newRow("nul byte") << QByteArray("version=9\0\n", 11) + url << false << ""
                              << "";
    QTest::newRow("lone carriage return") << "version=9\rurl=x\n" + url << false << ""
                                          << "";
    QTest::newRow("html page") << QByteArray("<html><body>404 Not Found</body></html>\n") << false
                               << ""
                               << "";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false << ""
                            << "";
}

void TUpdateTextTest::parsesTheUpdateText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QString, version);
    QFETCH(QString, url);

    const std::optional<TUpdateText> parsed = ParseUpdateText(text);
    QCOMPARE(parsed.has_value(), valid);
    if (!parsed) return;
    QCOMPARE(VersionText(parsed->Version), version);
    QCOMPARE(parsed->Url.toString(), url);
}

void TUpdateTextTest::takesTextsUpToTheSizeLimit() {
    QByteArray text = "version=9\nurl=http://example.invalid/setup.exe\n#";
    text += QByteArray(MaxUpdateTextBytes - text.size(), 'x');
    QCOMPARE(text.size(), MaxUpdateTextBytes);
    QVERIFY(ParseUpdateText(text).has_value());
    QVERIFY(!ParseUpdateText(text + "x").has_value());
}

void TUpdateTextTest::readsVersions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TVersion>("version");
    QTest::newRow("four parts") << "1.0.8.3" << TVersion{1, 0, 8, 3};
    QTest::newRow("one part") << "7" << TVersion{7};
    QTest::newRow("eight parts") << "1.2.3.4.5.6.7.8" << TVersion{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("nine digits") << "999999999.0" << TVersion{999999999, 0};
    QTest::newRow("nine parts") << "1.2.3.4.5.6.7.8.9" << TVersion{};
    QTest::newRow("ten digits") << "4294967296" << TVersion{};
    QTest::newRow("empty") << "" << TVersion{};
    QTest::newRow("empty part") << "1..2" << TVersion{};
    QTest::newRow("trailing dot") << "1.0." << TVersion{};
    QTest::newRow("leading dot") << ".1" << TVersion{};
    QTest::newRow("sign") << "+1.0" << TVersion{};
    QTest::newRow("letters") << "1.0.8.3b" << TVersion{};
    QTest::newRow("full-width digits") << "１.０" << TVersion{};
    QTest::newRow("inner space") << "1. 0" << TVersion{};
}

void TUpdateTextTest::readsVersions() {
    QFETCH(QString, text);
    QFETCH(TVersion, version);
    const std::optional<TVersion> parsed = ParseVersion(text);
    QCOMPARE(parsed.value_or(TVersion{}), version);
}

void TUpdateTextTest::comparesVersionsPartByPart_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "1.0.8.3"
                           << "1.0.8.3" << 0;
    QTest::newRow("last part") << "1.0.8.4"
                               << "1.0.8.3" << 1;
    QTest::newRow("numeric, not text") << "1.0.10"
                                       << "1.0.9" << 1;
    QTest::newRow("first part wins") << "2"
                                     << "1.9.9.9" << 1;
    QTest::newRow("missing parts are zero") << "1.0.8"
                                            << "1.0.8.0" << 0;
    QTest::newRow("shorter is older") << "1.0.8"
                                      << "1.0.8.3" << -1;
    QTest::newRow("longer is newer") << "1.0.8.3.1"
                                     << "1.0.8.3" << 1;
    QTest::newRow("large parts") << "999999999"
                                 << "999999998.999999999" << 1;
}

void TUpdateTextTest::comparesVersionsPartByPart() {
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    const TVersion a = ParseVersion(left).value();
    const TVersion b = ParseVersion(right).value();
    const auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; };
    QCOMPARE(sign(CompareVersions(a, b)), order);
    QCOMPARE(sign(CompareVersions(b, a)), -order);
}

void TUpdateTextTest::takesTheProgramVersionFromTheApplication() {
    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(ProgramVersion(), (TVersion{1, 0, 8, 3})); // the project's, built in
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));
    QCOMPARE(ProgramVersion(), (TVersion{2, 5}));
    QCoreApplication::setApplicationVersion(QStringLiteral("not a version"));
    QCOMPARE(ProgramVersion(), (TVersion{1, 0, 8, 3}));
}

void TUpdateTextTest::acceptsOnlyWebAddresses_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the program's")
        << QByteArray("http://www.example.invalid/SiteBack/updateTxt/21.txt") << true;
    QTest::newRow("https with port") << QByteArray("https://127.0.0.1:8443/u.txt") << true;
    QTest::newRow("upper-case scheme") << QByteArray("HTTP://example.invalid/") << true;
    QTest::newRow("escaped path") << QByteArray("http://example.invalid/%E4%B8%8B") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("no scheme") << QByteArray("example.invalid/u.txt") << false;
    QTest::newRow("no host") << QByteArray("http:///u.txt") << false;
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("ftp") << QByteArray("ftp://example.invalid/u.txt") << false;
    QTest::newRow("data") << QByteArray("data:text/plain,version=9") << false;
    QTest::newRow("user info") << QByteArray("http://user:pass@example.invalid/") << false;
    QTest::newRow("leading space") << QByteArray(" http://example.invalid/") << false;
    QTest::newRow("newline inside") << QByteArray("http://example.invalid/\nx") << false;
    QTest::newRow("raw non-ascii") << QByteArray("http://example.invalid/\xCF\xC2") << false;
    QTest::newRow("bad port") << QByteArray("http://example.invalid:99999/") << false;
    QTest::newRow("too long") << "http://example.invalid/" + QByteArray(MaxAddressBytes, 'a')
                              << false;
}

void TUpdateTextTest::acceptsOnlyWebAddresses() {
    QFETCH(QByteArray, address);
    QFETCH(bool, accepted);
    QCOMPARE(ParseWebAddress(address).has_value(), accepted);
}

QTEST_GUILESS_MAIN(TUpdateTextTest)
#include "UpdateText_test.moc"
