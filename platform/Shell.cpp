#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace mosvik::platform {

namespace {

QString notFound(const QString& program) {
    return QStringLiteral("无法启动程序“%1”：找不到该程序。").arg(program);
}

QString cannotRun(const QString& program) {
    return QStringLiteral("无法启动程序“%1”：该程序无法运行。").arg(program);
}

// The file to run, or an empty text when there is none. Tools are named as
// on Windows ("Photoshop.exe"); here programs carry no extension, so the bare
// name is the second choice.
QString resolveProgram(const QString& program, const QString& workingFolder) {
    const QString name = QDir::fromNativeSeparators(program);
    if (name.contains(QLatin1Char('/'))) {
        // The child changes to the working folder before it starts the
        // program, so a relative path is meant from there.
        const QDir base(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
        const QString path = base.absoluteFilePath(name);
        return QFileInfo::exists(path) ? path : QString();
    }
    QString found = QStandardPaths::findExecutable(name);
    const QLatin1String exe(".exe");
    if (found.isEmpty() && name.size() > exe.size() && name.endsWith(exe, Qt::CaseInsensitive))
        found = QStandardPaths::findExecutable(name.chopped(exe.size()));
    return found;
}

} // namespace

ShellOpenResult shellOpen(const QString& program, const QString& parameters,
                          const QString& workingFolder) {
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
        return {false, QStringLiteral("无法启动程序“%1”：工作文件夹“%2”不存在。")
                           .arg(program, QDir::toNativeSeparators(workingFolder))};
    const QString path =
        program.trimmed().isEmpty() ? QString() : resolveProgram(program, workingFolder);
    if (path.isEmpty())
        return {false, notFound(program)};
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return {false, cannotRun(program)};
    if (!QProcess::startDetached(path, QProcess::splitCommand(parameters), workingFolder))
        return {false, cannotRun(program)};
    return {true, {}};
}

std::optional<QDateTime> lastWriteTimeUtc(const QString& path) {
    // A fresh QFileInfo reads the file system now; the time keeps the
    // milliseconds the file system records, which tells a save made right
    // after a program started from the moment it started.
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toUTC();
}

} // namespace mosvik::platform
