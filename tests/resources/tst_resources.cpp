// The compiled-in pictures: registration, stored form, and that each one
// decodes to what the window expects.
#include <QtTest>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QResource>

// Weak, so that naming them here does not pull the collection out of an
// archive: the test must see only what linking the library itself brings.
extern int qInitResources_tooltip_Icon() __attribute__((weak));
extern int qCleanupResources_tooltip_Icon() __attribute__((weak));

namespace {

const QStringList kPaths = {
    ":/image/connction.ICO", ":/image/disconnction.ICO", ":/image/download.ICO",
    ":/image/doing.ICO",     ":/image/upgrade.ICO",      ":/image/folder.ico",
    ":/image/logo.png",      ":/logo.icns",
};

const QStringList kStatusIcons = {
    ":/image/connction.ICO", ":/image/disconnction.ICO", ":/image/download.ICO",
    ":/image/doing.ICO",     ":/image/upgrade.ICO",
};

// Filled in main before any Qt object exists: what the static registration
// alone makes reachable.
QStringList g_resolvedBeforeApp;

QByteArray resourceBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Unsigned integers stored in the files; bytes past the end read as 0.
quint32 number(const QByteArray &b, int at, int width, bool bigEndian)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i) {
        const int k = bigEndian ? at + i : at + width - 1 - i;
        v = v << 8 | (k >= 0 && k < b.size() ? quint8(b[k]) : 0u);
    }
    return v;
}
quint16 le16(const QByteArray &b, int at) { return quint16(number(b, at, 2, false)); }
quint32 le32(const QByteArray &b, int at) { return number(b, at, 4, false); }
quint32 be32(const QByteArray &b, int at) { return number(b, at, 4, true); }

// The icns run-length coding: a control byte below 0x80 copies that many
// plus one bytes, above it repeats the next byte (control - 0x80 + 3) times.
QByteArray icnsUnpack(const QByteArray &packed)
{
    QByteArray out;
    for (int i = 0; i < packed.size();) {
        const auto c = static_cast<unsigned char>(packed[i++]);
        if (c < 0x80) {
            out += packed.mid(i, c + 1);
            i += c + 1;
        } else {
            out += QByteArray(c - 0x80 + 3, i < packed.size() ? packed[i] : '\0');
            ++i;
        }
    }
    return out;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void registeredBeforeMain();
    void collectionHoldsExactlyTheEntries();
    void storedUncompressed_data();
    void storedUncompressed();
    void icoFiles_data();
    void icoFiles();
    void statusIconsTellStatesApart();
    void logo();
    void applicationIconFamily();
    void namedInitAndCleanup();
};

void TestResources::registeredBeforeMain()
{
    QCOMPARE(g_resolvedBeforeApp, kPaths);
}

void TestResources::collectionHoldsExactlyTheEntries()
{
    QStringList images = QDir(":/image").entryList(QDir::Files, QDir::Name);
    QCOMPARE(images, QStringList({"connction.ICO", "disconnction.ICO", "doing.ICO",
                                  "download.ICO", "folder.ico", "logo.png", "upgrade.ICO"}));
    QVERIFY(QFileInfo(":/logo.icns").isFile());
    // The extensions' letter case is part of the path.
    QVERIFY(!QFile::exists(":/image/connction.ico"));
    QVERIFY(!QFile::exists(":/image/folder.ICO"));
}

void TestResources::storedUncompressed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("connction") << ":/image/connction.ICO" << qint64(766);
    QTest::newRow("disconnction") << ":/image/disconnction.ICO" << qint64(766);
    QTest::newRow("download") << ":/image/download.ICO" << qint64(766);
    QTest::newRow("doing") << ":/image/doing.ICO" << qint64(766);
    QTest::newRow("upgrade") << ":/image/upgrade.ICO" << qint64(766);
    QTest::newRow("folder") << ":/image/folder.ico" << qint64(3262);
    QTest::newRow("logo.png") << ":/image/logo.png" << qint64(-1);
    QTest::newRow("logo.icns") << ":/logo.icns" << qint64(-1);
}

void TestResources::storedUncompressed()
{
    QFETCH(QString, path);
    QFETCH(qint64, bytes);
    const QResource res(path);
    QVERIFY(res.isValid());
    QCOMPARE(res.compressionAlgorithm(), QResource::NoCompression);
    if (bytes >= 0)
        QCOMPARE(res.size(), bytes);
    QCOMPARE(QFileInfo(path).size(), res.size());
    // No language variant: a French locale finds the same entry.
    const QResource french(path, QLocale(QLocale::French, QLocale::France));
    QCOMPARE(french.data(), res.data());
}

void TestResources::icoFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bitsPerPixel");
    for (const QString &p : kStatusIcons)
        QTest::newRow(qPrintable(QFileInfo(p).fileName())) << p << 4;
    QTest::newRow("folder.ico") << ":/image/folder.ico" << 24;
}

void TestResources::icoFiles()
{
    QFETCH(QString, path);
    QFETCH(int, bitsPerPixel);

    const QByteArray b = resourceBytes(path);
    QVERIFY(b.size() > 62);
    QCOMPARE(le16(b, 0), quint16(0));     // reserved
    QCOMPARE(le16(b, 2), quint16(1));     // an icon, not a cursor
    QCOMPARE(le16(b, 4), quint16(1));     // one image
    QCOMPARE(quint8(b[6]), quint8(32));
    QCOMPARE(quint8(b[7]), quint8(32));
    QCOMPARE(le16(b, 12), quint16(bitsPerPixel));
    QCOMPARE(qint64(le32(b, 14)) + le32(b, 18), qint64(b.size()));  // the image fills the file
    const int bmp = int(le32(b, 18));
    QCOMPARE(le32(b, bmp), quint32(40));                            // BITMAPINFOHEADER
    QCOMPARE(le16(b, bmp + 14), quint16(bitsPerPixel));
    if (bitsPerPixel == 4)
        QCOMPARE(quint8(b[8]), quint8(16));                        // 16-colour palette

    // The mask, last in the file, bottom row first, marks the top left
    // corner see-through and the middle solid.
    const QByteArray mask = b.right(32 * 4);
    QVERIFY(quint8(mask[31 * 4]) & 0x80);
    QVERIFY(!(quint8(mask[11 * 4 + 2]) & 0x80));   // pixel (16, 20)

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 1);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.pixelColor(16, 20).alpha(), 255);
    if (bitsPerPixel == 4) {
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    } else {
        // Qt drops the mask of 24-bit images; what shows there must be the
        // light background grey, not black.
        QVERIFY(qGray(image.pixel(0, 0)) > 200);
    }

    // The way the window asks for a status icon: 32 x 32, normal, off.
    const QIcon icon(path);
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    const QPixmap pm = icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off);
    QCOMPARE(pm.size(), QSize(32, 32));
    QCOMPARE(pm.toImage().convertToFormat(QImage::Format_ARGB32),
             image.convertToFormat(QImage::Format_ARGB32));
}

void TestResources::statusIconsTellStatesApart()
{
    QList<QImage> images;
    for (const QString &p : kStatusIcons)
        images << QImage(p).convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j) {
            const QByteArray pair = (kStatusIcons[i] + " / " + kStatusIcons[j]).toUtf8();
            QVERIFY2(images[i] != images[j], pair.constData());
            // Told apart at a glance: the discs below the glyphs differ in hue.
            const int hi = images[i].pixelColor(16, 28).hsvHue();
            const int hj = images[j].pixelColor(16, 28).hsvHue();
            QVERIFY2(hi >= 0 && hj >= 0, pair.constData());
            const int apart = qMin(qAbs(hi - hj), 360 - qAbs(hi - hj));
            QVERIFY2(apart >= 25, qPrintable(pair + " hues " + QByteArray::number(hi) + " and " +
                                             QByteArray::number(hj)));
        }
}

void TestResources::logo()
{
    QImageReader reader(":/image/logo.png");
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(461, 125));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.depth(), 32);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(64, 62).alpha(), 255);   // the mark
}

void TestResources::applicationIconFamily()
{
    const QByteArray b = resourceBytes(":/logo.icns");
    QVERIFY(b.size() > 8);
    QCOMPARE(b.left(4), QByteArray("icns"));
    QCOMPARE(qint64(be32(b, 4)), qint64(b.size()));

    QMap<QByteArray, QByteArray> chunks;
    QList<QByteArray> order;
    for (int at = 8; at < b.size();) {
        QVERIFY(at + 8 <= b.size());
        const QByteArray kind = b.mid(at, 4);
        const int length = int(be32(b, at + 4));
        QVERIFY(length >= 8 && at + length <= b.size());
        chunks.insert(kind, b.mid(at + 8, length - 8));
        order << kind;
        at += length;
    }
    QCOMPARE(order, QList<QByteArray>({"is32", "s8mk", "il32", "l8mk"}));
    QCOMPARE(icnsUnpack(chunks["is32"]).size(), 16 * 16 * 3);
    QCOMPARE(chunks["s8mk"].size(), 16 * 16);
    QCOMPARE(icnsUnpack(chunks["il32"]).size(), 32 * 32 * 3);
    QCOMPARE(chunks["l8mk"].size(), 32 * 32);
}

void TestResources::namedInitAndCleanup()
{
    QVERIFY(qInitResources_tooltip_Icon && qCleanupResources_tooltip_Icon);
    QCOMPARE(qCleanupResources_tooltip_Icon(), 1);
    QVERIFY(!QFile::exists(":/image/folder.ico"));
    QCOMPARE(qInitResources_tooltip_Icon(), 1);
    for (const QString &p : kPaths)
        QVERIFY2(QFile::exists(p), qPrintable(p));
}

int main(int argc, char **argv)
{
    // Before any Qt object: only static initialisation can have registered it.
    for (const QString &p : kPaths)
        if (QFile::exists(p))
            g_resolvedBeforeApp << p;

    QGuiApplication app(argc, argv);
    TestResources t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_resources.moc"
