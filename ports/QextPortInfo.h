#ifndef QEXTPORTINFO_H
#define QEXTPORTINFO_H

#include <QMetaType>
#include <QString>

// One serial port as the enumerator reports it.
struct QextPortInfo
{
    QString portName;   // device path, handed as is to the serial port's open
    QString physName;   // physical name, for diagnostics only
    QString friendName; // friendly name, for diagnostics only
    QString enumName;   // enumerator name, for diagnostics only
    int vendorID = 0;   // USB vendor id, 0 when the device has none
    int productID = 0;  // USB product id, 0 when the device has none
};

Q_DECLARE_METATYPE(QextPortInfo)

#endif // QEXTPORTINFO_H
