#pragma once
// What assistive technology learns of the waveform pane: its name, and the
// position as its value (seconds, from 0 to the sample's length): the playing
// one, else the cursor's, which setting the value moves.

class QObject;
class QAccessibleInterface;
class QString;

namespace SBFManager {

// For QAccessible::installFactory: the pane's interface, null for any other object.
QAccessibleInterface* waveformAccessibleFactory(const QString& className, QObject* object);

} // namespace SBFManager
