#ifndef MAINWINDOWPROBE_H
#define MAINWINDOWPROBE_H

#include "MainWindow.h"
#include "QAsyncSerial.h"
#include "QextSerialEnumerator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTimerEvent>

// The window's inner state that no widget shows: the status word, the port
// and the download state. Tests set up a state with it and read what came of
// an event; the events themselves go through the window's real entry points.
class MainWindowProbe
{
public:
    static QString workState(const MainWindow &w) { return w.work_state; }
    static void setWorkState(MainWindow &w, const QString &state) { w.work_state = state; }

    static bool portOpen(MainWindow &w) { return w.serial.isOpen(); }
    // The port itself, for a test that watches its lines on the reader's
    // thread, and the port list's watcher, for its device events.
    static QAsyncSerial &port(MainWindow &w) { return w.serial; }
    static QextSerialEnumerator *enumerator(MainWindow &w) { return w.enumerator; }
    static bool portInError(MainWindow &w) { return w.serial.errorStatus(); }
    // Writes on the window's port as a feature would.
    static void write(MainWindow &w, const QString &text) { w.serial.write(text); }

    static bool isDownloading(const MainWindow &w) { return w.is_downloading; }
    static void setDownloadState(MainWindow &w, bool downloading, int expectedBytes,
                                 const QStringList &sentences, int dayStart)
    {
        w.is_downloading = downloading;
        w.expected_bytes = expectedBytes;
        w.gps_data_list = sentences;
        w.day_start_index = dayStart;
    }
    static int expectedBytes(const MainWindow &w) { return w.expected_bytes; }
    static QStringList sentences(const MainWindow &w) { return w.gps_data_list; }
    // The room the sentence list holds on to.
    static qsizetype sentenceCapacity(const MainWindow &w) { return w.gps_data_list.capacity(); }
    static int dayStart(const MainWindow &w) { return w.day_start_index; }

    static QProgressDialog *progressDialog(const MainWindow &w) { return w.pd; }

    // Whether an upgrade runs: the window holds its image (here an empty one).
    static bool upgrading(const MainWindow &w) { return w.firmware_image != nullptr; }
    static void setUpgrading(MainWindow &w, bool upgrading)
    {
        w.release_firmware_image();
        if (upgrading) {
            w.firmware_image = new QBuffer;
            w.firmware_image->open(QIODevice::ReadOnly);
        }
    }

    // One tick of the window's 200 ms timer, delivered as the event loop would.
    static void tick(MainWindow &w, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            QTimerEvent e(1);
            QCoreApplication::sendEvent(&w, &e);
        }
    }
};

#endif // MAINWINDOWPROBE_H
