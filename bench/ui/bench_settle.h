#pragma once
// Waiting, outside the timed part, for the window's background work.
#include "sample_measures.h"

#include <QCoreApplication>
#include <QWidget>

namespace sbfbench {

// Turns the event loop until the level columns' measures are all in.
inline void waitForMeasures(QWidget& window)
{
    auto* measures = window.findChild<SBFManager::SampleMeasures*>();
    while (measures != nullptr && measures->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace sbfbench
