/*
 * Maps an image key to an SVG icon in the Qt resources, under one prefix for each window.
 */
#include "artwork.h"

#include <QString>

namespace SBFManager {

QIcon dialogArtwork(QStringView key)
{
    // u"$this.Icon" reads ":/SBFManager.SBFManagerDialog/$this.Icon.svg".
    return QIcon(QStringLiteral(":/SBFManager.SBFManagerDialog/") + key.toString() + QStringLiteral(".svg"));
}

QIcon aboutArtwork(QStringView key)
{
    return QIcon(QStringLiteral(":/SBFManager.About/") + key.toString() + QStringLiteral(".svg"));
}

} // namespace SBFManager
