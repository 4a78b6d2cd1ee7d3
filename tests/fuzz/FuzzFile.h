#pragma once
// For fuzz targets whose code reads files by name: each input is written to one temporary file
// (on the temporary folder, usually memory), kept open for the whole run and overwritten by
// every input, so a run makes one file however many inputs it tries. Only the user running the
// fuzzer may read or write it.

#include "FuzzCheck.h"

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

namespace zevrin::fuzz {

// The name of the file that now holds `data`. The file is made at the first call and ends in that
// call's `suffix` (".mov"), for readers that look at the name.
inline QString fileHolding(const std::uint8_t* data, std::size_t size, const QString& suffix)
{
    // Removed again when the program ends.
    static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zevrin-fuzz-XXXXXX") + suffix);
    require(file.isOpen() || file.open(), "a temporary file for the input");
    require(file.resize(0) && file.seek(0) &&
                file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                    static_cast<qint64>(size) &&
                file.flush(),
            "the input is written to the temporary file");
    return file.fileName();
}

} // namespace zevrin::fuzz
