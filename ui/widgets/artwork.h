#pragma once
// The windows' images, by the key of their resource set ("buttonPlay.Image",
// "$this.Icon", "pictureBox1.Image"). Drawn as SVG, so any size is crisp.
#include <QIcon>
#include <QStringView>

namespace SBFManager {

QIcon dialogArtwork(QStringView key);
QIcon aboutArtwork(QStringView key);

} // namespace SBFManager
