#include "export_file_names.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace SBFManager {

QStringList exportFileNames(const QStringList& labels)
{
    QStringList names;
    names.reserve(labels.size());
    QSet<QString> taken;
    taken.reserve(labels.size());
    // The next number to try per label: a run of one label stays linear.
    QHash<QString, int> nextCopy;
    for (const QString& label : labels) {
        QString name = label + QStringLiteral(".wav");
        if (taken.contains(name)) {
            int& copy = nextCopy[label];
            copy = std::max(copy, 2);
            // A label may itself read "X (2)": skip the names already used.
            do
                name = QStringLiteral("%1 (%2).wav").arg(label).arg(copy++);
            while (taken.contains(name));
        }
        taken.insert(name);
        names.append(name);
    }
    return names;
}

} // namespace SBFManager
