// The pieces of the image-editor hand-off that need no window: the
// temporary file's name and the editor's parameter string.
//
// Threads: any thread.
#pragma once

#include <QString>

namespace mosvik::exporting {

// The 62 characters a random name is drawn from.
inline const QString RandomNameAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Eight characters, each drawn uniformly from the alphabet by the system's
// random source (names made in the same instant differ too).
QString RandomName();

// A path for the hand-off's picture in `folder` that no file has yet:
// folder, "ormel2016", RandomName(), ".psd".
QString HandOffFileName(const QString& folder);

// The parameter string that passes `path` as one argument, quoted when it
// holds spaces or quotes.
QString EditorParameters(const QString& path);

} // namespace mosvik::exporting
