#pragma once
// The main window's title once an archive is open.
#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace SBFManager {

// "SBF Manager - NAME : COUNT samples", "1 samples" included.
inline QString openedTitle(const QString& fileName, std::uint32_t sampleCount)
{
    return QCoreApplication::translate("SBFManager::ArchiveDocument", "SBF Manager - %1 : %2 samples").arg(fileName).arg(sampleCount);
}

} // namespace SBFManager
