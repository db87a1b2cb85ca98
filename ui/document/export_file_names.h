#pragma once
// The WAV file names of samples written side by side, from their rows'
// labels. Two rows may carry the same label (a Replace after a move), and
// one file must not silently take the place of the other.
#include <QString>
#include <QStringList>

namespace SBFManager {

// "LABEL.wav" for each label in the order given; a label met again gets
// "LABEL (2).wav", "LABEL (3).wav" and so on.
QStringList exportFileNames(const QStringList& labels);

} // namespace SBFManager
