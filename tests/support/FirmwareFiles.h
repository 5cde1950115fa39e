#ifndef FIRMWAREFILES_H
#define FIRMWAREFILES_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs tools/firmware-scramble (FIRMWARE_SCRAMBLE_PATH); its exit code, or
// -1 when it did not run to its end.
inline int runScrambler(const QStringList &args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(FIRMWARE_SCRAMBLE_PATH), args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A firmware file in dir holding plain as the logger should get it, made as
// firmware files for the utility are made: with the scrambler. Empty on
// failure.
inline QString makeFirmwareFile(const QTemporaryDir &dir, const QString &name, const QByteArray &plain)
{
    const QString plainPath = dir.filePath(name + QStringLiteral(".plain"));
    const QString path = dir.filePath(name);
    if (!writeFile(plainPath, plain)
        || runScrambler({QStringLiteral("scramble"), plainPath, path}) != 0)
        return QString();
    return path;
}

// How many descriptors of this process have path open.
inline int openDescriptors(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

#endif // FIRMWAREFILES_H
