#include "ShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mosvik::platform {

namespace {

// Windows always has a desktop folder and tools save files there for the
// user to find; a fresh account here may have none yet. The folder the XDG
// settings name (else ~/Desktop) is created then, as the session's own
// user-dirs set-up would; when it cannot be (a file in the way, no rights)
// the home folder takes its place, the XDG way of saying "no desktop", so a
// save there still lands in a folder that exists.
QString desktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (QFileInfo(desktop).isDir() || QDir().mkpath(desktop))
        return desktop;
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

} // namespace

QString specialFolderPath(int csidl) {
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case CsidlDesktop:
    case CsidlDesktopDirectory:
        return QDir::fromNativeSeparators(desktopFolder());
    case CsidlPersonal:
        location = QStandardPaths::DocumentsLocation;
        break;
    case CsidlAppData:
        // The roaming application-data folder holds per-user settings of
        // programs; the XDG counterpart is the configuration home.
        location = QStandardPaths::GenericConfigLocation;
        break;
    case CsidlLocalAppData:
        location = QStandardPaths::GenericDataLocation;
        break;
    case CsidlMyPictures:
        location = QStandardPaths::PicturesLocation;
        break;
    case CsidlProfile:
        location = QStandardPaths::HomeLocation;
        break;
    default:
        return {};
    }
    return QDir::fromNativeSeparators(QStandardPaths::writableLocation(location));
}

QString tempFolder() {
    // Like the system's own call, the folder the environment names is taken
    // as it is, whether it exists or not: a missing one makes writing there
    // fail, instead of quietly writing somewhere else.
    QString path = qEnvironmentVariable("TMPDIR");
    if (path.isEmpty())
        path = QStringLiteral("/tmp");
    path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace mosvik::platform
