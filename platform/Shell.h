// Starting programs the way the shell's "open" verb does, and file times.
//
// Threads: any thread.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace mosvik::platform {

struct ShellOpenResult {
    bool started = false;
    QString error; // why not, in Chinese, for the user; empty when started
};

// Starts `program` detached with the arguments of `parameters` (split as a
// command line: double quotes group, so a quoted path may hold spaces; three
// double quotes stand for one), in
// `workingFolder` (empty: the current one), as a normal window. A program
// given without a folder is looked up on the search path, also without a
// trailing ".exe" (any letter case) when the name with it is not found; a
// path with a folder is taken as it is (a relative one from `workingFolder`).
// The program is not waited for: `started` says only that it could be run.
ShellOpenResult shellOpen(const QString& program, const QString& parameters,
                          const QString& workingFolder);

// The file's last write time in UTC, to the millisecond where the file system
// keeps that much; nothing when the file is not there.
std::optional<QDateTime> lastWriteTimeUtc(const QString& path);

} // namespace mosvik::platform
