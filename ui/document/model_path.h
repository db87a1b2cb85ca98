#pragma once
// Paths chosen in a file dialog become the 8-bit file names the model opens:
// the local file name encoding, so that names outside ASCII open and save.
#include <QFile>
#include <QString>

#include <string>

namespace SBFManager {

inline std::string modelPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace SBFManager
