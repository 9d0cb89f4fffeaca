/*
 * Decides a drawing file's format from its content and routes it: native files go through the
 * host's own open and save, SVG files through the SVG reader and writer.
 */
#include "DocumentFiles.h"

#include "host/files/SvgExport.h"
#include "host/files/SvgImport.h"

#include <QFile>
#include <QFileInfo>

namespace mosvik::app {

// Case-insensitive suffix test: "a.SVG" counts, "a.svg.bak" does not.
bool isSvgPath(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

DrawingFileKind drawingFileKind(const QString& path) {
    const DrawingFileKind byName = isSvgPath(path) ? DrawingFileKind::Svg : DrawingFileKind::Native;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return byName;
    // Both kinds start with their first mark after at most a byte order mark
    // and white space; a little of the file is plenty.
    const QByteArray head = file.read(4096);
    // A UTF-16 byte order mark of either byte order means SVG.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return DrawingFileKind::Svg; // UTF-16: only XML comes so
    // Skips a UTF-8 byte order mark and leading whitespace; a head that is empty or all blank
    // falls back to the extension.
    int i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && QChar::isSpace(static_cast<uchar>(head[i])))
        ++i;
    if (i == head.size())
        return byName;
    switch (head[i]) {
    case '{':
        return DrawingFileKind::Native;
    case '<':
        return DrawingFileKind::Svg;
    default:
        return byName;
    }
}

host::DocumentId openDrawingFile(host::Application& host, const QString& path,
                                 QStringList* warnings) {
    if (drawingFileKind(path) == DrawingFileKind::Native)
        return host.openFile(path.toStdU16String());
    // An SVG opens as a new document under its absolute path, so the document's path does not
    // depend on the working directory.
    auto drawing = host::files::loadSvg(path, warnings);
    return host.openDocument(QFileInfo(path).absoluteFilePath().toStdU16String(),
                             std::move(drawing));
}

void saveDrawingFile(host::Application& host, host::DocumentId doc, const QString& path) {
    if (!isSvgPath(path)) {
        host.saveDocument(doc, path.toStdU16String());
        return;
    }
    host::files::saveSvg(host.drawing(doc), path);
}

} // namespace mosvik::app
