#pragma once
// The model's UTF-8 texts as the window shows them.
#include <QString>

#include <string_view>

namespace SBFManager {

inline QString modelText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace SBFManager
