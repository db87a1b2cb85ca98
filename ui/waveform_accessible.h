#pragma once
// What assistive technology learns of the waveform pane: its name, and the
// playing position as its value (seconds, from 0 to the sample's length).

class QObject;
class QAccessibleInterface;
class QString;

namespace SBFManager {

// For QAccessible::installFactory: the pane's interface, null for any other object.
QAccessibleInterface* waveformAccessibleFactory(const QString& className, QObject* object);

} // namespace SBFManager
