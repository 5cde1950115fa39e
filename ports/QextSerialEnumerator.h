#ifndef QEXTSERIALENUMERATOR_H
#define QEXTSERIALENUMERATOR_H

#include "QextPortInfo.h"

#include <QList>
#include <QObject>

class QextSerialEnumeratorPrivate;

// Lists the serial ports present and reports ports that come and go. The
// interface is shared; each back end (udev for the program, a watched text
// file for tests) supplies its own implementation and private record.
class QextSerialEnumerator : public QObject
{
    Q_OBJECT

public:
    explicit QextSerialEnumerator(QObject *parent = nullptr);
    ~QextSerialEnumerator();

    // The ports present at the moment of the call, in a stable order.
    static QList<QextPortInfo> getPorts();

    // Arms the add and remove notifications on the calling thread's event
    // loop. On failure logs "Setup Notification Failed..." and nothing else.
    void setUpNotifications();

signals:
    void deviceDiscovered(const QextPortInfo &info);
    void deviceRemoved(const QextPortInfo &info);

private:
    Q_DISABLE_COPY(QextSerialEnumerator)
    friend class QextSerialEnumeratorPrivate;
    QextSerialEnumeratorPrivate *d;
};

#endif // QEXTSERIALENUMERATOR_H
