/*
 * Makes the temporary picture's path for the editor hand-off and the parameter string that passes
 * that path to the editor.
 */
#include "HandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace mosvik::exporting {

QString RandomName() {
    QString name;
    for (int i = 0; i < 8; ++i)
        name += RandomNameAlphabet.at(
            static_cast<int>(QRandomGenerator::global()->bounded(RandomNameAlphabet.size())));
    return name;
}

// Draws names until one is free in folder; the loop ends only when the path does not exist.
QString HandOffFileName(const QString& folder) {
    for (;;) {
        const QString path = QDir(folder).filePath(QStringLiteral("ormel2016") + RandomName() +
                                                   QStringLiteral(".psd"));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString EditorParameters(const QString& path) {
    if (!path.contains(QLatin1Char(' ')) && !path.contains(QLatin1Char('"')) &&
        !path.contains(QLatin1Char('\t')))
        return path;
    QString quoted = path;
    // Each quote becomes three, then the whole is wrapped: a"b c becomes "a"""b c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace mosvik::exporting
